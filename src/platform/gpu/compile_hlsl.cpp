/*
 * Turns GLSL text into shader objects and two of those into a linked program, reporting failure as
 * false plus optional text. compile_hlsl does its GL work inside device.run, while link_program
 * calls GL directly and relies on the context being current. Both read the driver's log before
 * deleting the failed object, because the log goes with it, and both fall back to one fixed text
 * when the log is empty.
 */
#include "platform/gpu/compile_hlsl.h"

#include <cstring>

#include "platform/gpu/dx11_device.h"
#include "platform/gpu/gl_api.h"

namespace velmar::gamedev::runtime {

namespace {

constexpr const char* fallback_error = "D3DCompile failed";

std::string shader_log(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The length counts the closing null, so 1 means an empty log. For 11 characters it is 12,
    // written comes back as 11, and the resize drops the null.
    if (length <= 1) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, text.data());
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::string program_log(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, text.data());
    text.resize(static_cast<std::size_t>(written));
    return text;
}

}  // namespace

bool compile_hlsl(const dx11_device& device, const char* source, const char* target, std::uint32_t* shader,
                  std::string* error) {
    GLenum stage = 0;
    // Only the first three characters count. A null or other target leaves stage at 0, which the
    // check below refuses.
    if (target != nullptr && std::strncmp(target, "vs_", 3) == 0) stage = GL_VERTEX_SHADER;
    if (target != nullptr && std::strncmp(target, "ps_", 3) == 0) stage = GL_FRAGMENT_SHADER;
    if (source == nullptr || stage == 0 || shader == nullptr) {
        if (error != nullptr) *error = fallback_error;
        return false;
    }
    bool ok = false;
    std::string log;
    // Capturing locals by reference works because run returns only after the job has finished or
    // been refused.
    const bool ran = device.run([&] {
        const GLuint s = glCreateShader(stage);
        if (s == 0) return;
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        GLint status = GL_FALSE;
        glGetShaderiv(s, GL_COMPILE_STATUS, &status);
        if (status == GL_TRUE) {
            *shader = s;
            ok = true;
        } else {
            log = shader_log(s);
            glDeleteShader(s);
        }
    });
    if (!ran || !ok) {
        if (error != nullptr) *error = log.empty() ? std::string(fallback_error) : log;
        return false;
    }
    return true;
}

bool link_program(std::uint32_t vertex_shader, std::uint32_t pixel_shader, std::uint32_t* program,
                  std::string* error) {
    const GLuint p = glCreateProgram();
    if (p == 0) {
        if (error != nullptr) *error = fallback_error;
        return false;
    }
    glAttachShader(p, vertex_shader);
    glAttachShader(p, pixel_shader);
    glLinkProgram(p);
    // The linked program keeps its own executable. Detaching, even after a failed link, lets the
    // caller's glDeleteShader free the shaders at once instead of when the program goes.
    glDetachShader(p, vertex_shader);
    glDetachShader(p, pixel_shader);
    GLint status = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        if (error != nullptr) {
            const std::string log = program_log(p);
            *error = log.empty() ? std::string(fallback_error) : log;
        }
        glDeleteProgram(p);
        return false;
    }
    *program = p;
    return true;
}

}  // namespace velmar::gamedev::runtime
