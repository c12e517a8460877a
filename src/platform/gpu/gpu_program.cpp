/*
 * Compiles GLSL stages and links them into one program. The vertex and fragment stages go through
 * compile_hlsl; link_program joins the two, or link_three compiles a geometry stage and joins all
 * three. The stage objects are deleted once the link has been tried, so only the program's name
 * leaves, and deleting it falls to the caller.
 */
#include "platform/gpu/gpu_program.h"

#include "platform/gpu/compile_hlsl.h"
#include "platform/gpu/dx11_device.h"
#include "platform/gpu/gl_api.h"

namespace velmar::gamedev::runtime {

namespace {

// The info log of a shader (is_program false) or program, or `fallback` when it is empty.
std::string object_log(GLuint object, bool is_program, const char* fallback) {
    GLint length = 0;
    (is_program ? glGetProgramiv : glGetShaderiv)(object, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(length > 1 ? length : 0), '\0');
    // The length GL reports counts the closing null, so 1 means an empty log.
    if (length > 1) (is_program ? glGetProgramInfoLog : glGetShaderInfoLog)(object, length, nullptr, text.data());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text.empty() ? std::string(fallback) : text;
}

// The shader compiler front knows vertex and pixel stages; the scene program's geometry
// stage and the three-stage link are done here.
GLuint link_three(GLuint vs, const char* geometry, GLuint ps, std::string* error) {
    const GLuint gs = glCreateShader(GL_GEOMETRY_SHADER);
    glShaderSource(gs, 1, &geometry, nullptr);
    glCompileShader(gs);
    GLint status = GL_FALSE;
    glGetShaderiv(gs, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        if (error != nullptr) *error = object_log(gs, false, "D3DCompile failed");
        glDeleteShader(gs);
        return 0;
    }
    GLuint program = glCreateProgram();
    for (GLuint s : {vs, gs, ps}) glAttachShader(program, s);
    glLinkProgram(program);
    // A shader that is still attached is only marked for deletion and lives as long as the
    // program, so the stages are detached before they are deleted.
    for (GLuint s : {vs, gs, ps}) glDetachShader(program, s);
    glDeleteShader(gs);
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        // The log belongs to the program and must be read before the program is deleted.
        if (error != nullptr) *error = object_log(program, true, "D3DCompile failed");
        glDeleteProgram(program);
        program = 0;
    }
    return program;
}

}  // namespace

std::uint32_t build_gpu_program(const dx11_device& device, const char* vertex, const char* geometry,
                                const char* fragment, std::string* error) {
    std::uint32_t program = 0;
    const bool ran = device.run([&] {
        std::uint32_t vs = 0, ps = 0;
        // Nothing has been made yet when the vertex stage fails, so returning here leaks nothing.
        // Past this point each path runs on to the delete of vs.
        if (!compile_hlsl(device, vertex, "vs_5_0", &vs, error)) return;
        if (compile_hlsl(device, fragment, "ps_5_0", &ps, error)) {
            if (geometry == nullptr) {
                if (!link_program(vs, ps, &program, error)) program = 0;
            } else {
                program = link_three(vs, geometry, ps, error);
            }
            glDeleteShader(ps);
        }
        glDeleteShader(vs);
    });
    if (!ran && error != nullptr) *error = "DX11 device unavailable";
    return program;
}

}  // namespace velmar::gamedev::runtime
