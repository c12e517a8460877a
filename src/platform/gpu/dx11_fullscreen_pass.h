#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmar::gamedev::runtime {

class dx11_device;

// One fragment shader drawn as a single triangle over a whole render target.
// The fragment source is GLSL 4.50 and sees:
//   layout(location = 0) in vec2 texcoord;       (0, 0) top-left, (1, 1) bottom-right
//   layout(location = 0) out vec4 ...;           the colour written
//   layout(std140, binding = 0) uniform ...;     the constants, groups of four floats
//   layout(binding = 0..3) uniform sampler2D ...; up to four inputs, one sampler for all
//   layout(std430, binding = 0) readonly buffer ...; optional, a dx11_storage_buffer's name
struct dx11_fullscreen_pass {
    const dx11_device* device = nullptr;
    std::size_t constants_size = 0;  // the requested size rounded up to a multiple of 16
    std::uint32_t program = 0;
    std::uint32_t constants = 0;     // uniform buffer of constants_size bytes
    std::uint32_t sampler = 0;
    std::uint32_t vertex_array = 0;

    dx11_fullscreen_pass() = default;
    ~dx11_fullscreen_pass();
    dx11_fullscreen_pass(const dx11_fullscreen_pass&) = delete;
    dx11_fullscreen_pass& operator=(const dx11_fullscreen_pass&) = delete;

    bool create(const dx11_device& device, const char* pixel_source, std::size_t constants_size, bool linear_filter,
                std::string* error, bool wrap_u);
    void release();
    // Draws into target_framebuffer (width x height) with the four input textures (0: none).
    // The constants fill the buffer's front; the rest of it is zeroed. Fails without constants,
    // with more bytes than the buffer holds, or on any GL error. storage_buffer (0: none) is
    // bound as shader storage buffer 0 for this draw.
    bool draw(std::uint32_t target_framebuffer, int width, int height, const std::array<std::uint32_t, 4>& inputs,
              const void* constants, std::size_t size, std::uint32_t storage_buffer = 0);

private:
    std::vector<unsigned char> staging_;
};

}  // namespace velmar::gamedev::runtime
