/*
 * Draws one fragment shader over a whole framebuffer, using a triangle generated in the vertex
 * shader instead of vertex data. create compiles both stages, then links them and makes the
 * buffer, sampler and vertex array in a single GPU job, storing the handles in the members only
 * once that has succeeded. draw pads the caller's constants in staging_, then uploads them and
 * draws in one job. release and the destructor delete through the stored device pointer, so the
 * device object must outlive the pass.
 */
#include "platform/gpu/dx11_fullscreen_pass.h"

#include <cstring>
#include <limits>

#include "platform/gpu/compile_hlsl.h"
#include "platform/gpu/dx11_device.h"
#include "platform/gpu/gl_api.h"

namespace velmar::gamedev::runtime {

namespace {

// Vertex i of three: u = (i << 1) & 2, v = i & 2, position (2u - 1, 1 - 2v): one triangle over
// the target, (0, 0) at its top-left.
constexpr const char* fullscreen_vertex_source = R"(#version 450 core
layout(location = 0) out vec2 texcoord;
void main() {
    float u = float((gl_VertexID << 1) & 2);
    float v = float(gl_VertexID & 2);
    texcoord = vec2(u, v);
    gl_Position = vec4(2.0 * u - 1.0, 1.0 - 2.0 * v, 0.0, 1.0);
}
)";

}  // namespace

dx11_fullscreen_pass::~dx11_fullscreen_pass() { release(); }

bool dx11_fullscreen_pass::create(const dx11_device& dev, const char* pixel_source, std::size_t size,
                                  bool linear_filter, std::string* error, bool wrap_u) {
    // Old resources go first, so a failed create leaves an empty pass that draw refuses.
    release();
    if (!dev.usable() || pixel_source == nullptr) {
        if (error != nullptr) *error = "DX11 device or pixel shader source is unavailable";
        return false;
    }
    GLuint vs = 0;
    GLuint ps = 0;
    if (!compile_hlsl(dev, fullscreen_vertex_source, "vs_4_0", &vs, error)) return false;
    if (!compile_hlsl(dev, pixel_source, "ps_4_0", &ps, error)) {
        // The vertex shader is already compiled at this point and no member holds it yet, so it
        // has to be deleted here.
        dev.run([&] { glDeleteShader(vs); });
        return false;
    }
    // std140 blocks are sized in 16-byte steps: 20 becomes 35 / 16 * 16 = 32, 16 stays 16, and 0
    // stays 0, in which case no buffer is made.
    const std::size_t rounded = (size + 15) / 16 * 16;
    bool ok = false;
    std::string link_error;
    GLuint prog = 0;
    GLuint buffer = 0;
    GLuint samp = 0;
    GLuint vao = 0;
    dev.run([&] {
        // Clears an error flag left by earlier work, so that the check at the end of the job
        // speaks for these calls.
        glGetError();
        const bool linked = link_program(vs, ps, &prog, &link_error);
        // link_program has detached both shaders whatever its result, so they are freed here on
        // either path.
        glDeleteShader(vs);
        glDeleteShader(ps);
        if (!linked) return;
        if (rounded > 0) {
            glCreateBuffers(1, &buffer);
            // The storage is immutable, and without GL_DYNAMIC_STORAGE_BIT the
            // glNamedBufferSubData in draw would be an error.
            glNamedBufferStorage(buffer, static_cast<GLsizeiptr>(rounded), nullptr, GL_DYNAMIC_STORAGE_BIT);
        }
        glCreateSamplers(1, &samp);
        const GLint filter = linear_filter ? GL_LINEAR : GL_NEAREST;
        // Minification chooses among mip levels, so an input must be mipmap complete; a texture
        // with immutable storage of a single level is.
        glSamplerParameteri(samp, GL_TEXTURE_MIN_FILTER, linear_filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
        glSamplerParameteri(samp, GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(samp, GL_TEXTURE_WRAP_S, wrap_u ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glSamplerParameteri(samp, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(samp, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        glSamplerParameterf(samp, GL_TEXTURE_MIN_LOD, 0.0f);
        glSamplerParameterf(samp, GL_TEXTURE_MAX_LOD, std::numeric_limits<float>::max());
        glCreateVertexArrays(1, &vao);
        ok = glGetError() == GL_NO_ERROR;
        if (!ok) {
            // Names still at 0, such as the buffer when no constants were asked for, are silently
            // ignored by the delete calls.
            glDeleteVertexArrays(1, &vao);
            glDeleteSamplers(1, &samp);
            glDeleteBuffers(1, &buffer);
            glDeleteProgram(prog);
        }
    });
    if (!ok) {
        if (error != nullptr) {
            if (!link_error.empty()) *error = link_error;
            else if (error->empty()) *error = "DX11 fullscreen pass resource creation failed";
        }
        return false;
    }
    device = &dev;
    constants_size = rounded;
    program = prog;
    constants = buffer;
    sampler = samp;
    vertex_array = vao;
    // Sized once here, so that draw can copy and pad without allocating.
    staging_.assign(rounded, 0);
    return true;
}

void dx11_fullscreen_pass::release() {
    // On a lost device run refuses the job and the handles are merely zeroed below. A second call
    // finds device null and does nothing on the GPU.
    if (device != nullptr && program != 0) {
        device->run([&] {
            glDeleteVertexArrays(1, &vertex_array);
            glDeleteSamplers(1, &sampler);
            glDeleteBuffers(1, &constants);
            glDeleteProgram(program);
        });
    }
    device = nullptr;
    constants_size = 0;
    program = 0;
    constants = 0;
    sampler = 0;
    vertex_array = 0;
    staging_.clear();
}

bool dx11_fullscreen_pass::draw(std::uint32_t target_framebuffer, int width, int height,
                                const std::array<std::uint32_t, 4>& inputs, const void* data, std::size_t size,
                                std::uint32_t storage_buffer) {
    // A pass without a constant buffer is never drawn: every pass writes its constants.
    if (device == nullptr || program == 0 || sampler == 0 || constants == 0 || target_framebuffer == 0 ||
        width <= 0 || height <= 0 || data == nullptr || size > constants_size) {
        return false;
    }
    std::memcpy(staging_.data(), data, size);
    // With 20 bytes given for a 32-byte buffer, bytes 20 to 31 become zero, so values from an
    // earlier, larger upload do not linger.
    std::memset(staging_.data() + size, 0, constants_size - size);
    bool ok = false;
    const bool ran = device->run([&] {
        glGetError();
        glNamedBufferSubData(constants, 0, static_cast<GLsizeiptr>(constants_size), staging_.data());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_framebuffer);
        glViewport(0, 0, width, height);
        glDepthRangef(0.0f, 1.0f);
        // The context is shared by all jobs on the device, so the state this draw depends on is
        // set each time and not assumed.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glUseProgram(program);
        glBindVertexArray(vertex_array);
        for (GLuint unit = 0; unit < 4; ++unit) {
            glBindTextureUnit(unit, inputs[unit]);
            // A bound sampler object overrides the texture's own filter and wrap settings, so the
            // four inputs are read alike.
            glBindSampler(unit, sampler);
        }
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, constants);
        if (storage_buffer != 0) glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, storage_buffer);
        // Vertices 0, 1 and 2 get texcoords (0, 0), (2, 0), (0, 2) and positions (-1, 1), (3, 1),
        // (-1, -3). Clipping leaves exactly the target, with texcoords from 0 to 1.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        if (storage_buffer != 0) glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
        // Left bound, the sampler would go on overriding the texture settings of later work on
        // these units.
        for (GLuint unit = 0; unit < 4; ++unit) {
            glBindTextureUnit(unit, 0);
            glBindSampler(unit, 0);
        }
        glBindVertexArray(0);
        glUseProgram(0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        ok = glGetError() == GL_NO_ERROR;
    });
    // ran can be false while ok is true, when a reset is noticed just after the job.
    return ran && ok;
}

}  // namespace velmar::gamedev::runtime
