#pragma once

#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::runtime {

class dx11_device;

// An RGBA8 texture with a framebuffer around it: drawn into, sampled, uploaded to and, when
// created readable, read back. Rows are top-down as in core::pixel_data. Every operation runs
// on the device's GPU thread (in place when called there).
struct dx11_render_texture {
    const dx11_device* device = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t texture = 0;      // GL texture name, 0 when not created
    std::uint32_t framebuffer = 0;  // GL framebuffer with the texture as colour 0
    bool readable = false;
    bool float_texels = false;  // 32-bit float channels: drawn into and sampled, never uploaded or read back

    dx11_render_texture() = default;
    ~dx11_render_texture();
    dx11_render_texture(const dx11_render_texture&) = delete;
    dx11_render_texture& operator=(const dx11_render_texture&) = delete;

    bool created() const { return texture != 0; }
    bool create(const dx11_device& device, int width, int height, bool readable);
    // A float texture for intermediate results that must not be quantised to bytes.
    bool create_float(const dx11_device& device, int width, int height);
    void release();
    // Only pixel data of exactly this size.
    bool upload(const core::pixel_data& image);
    // Only into pixel data of exactly this size, and only when created readable; on failure
    // the pixels are untouched.
    bool read_back(core::pixel_data& image);
    void clear(float r, float g, float b, float a);

private:
    bool create_storage(const dx11_device& device, int width, int height, bool readable, bool float_texels);
};

}  // namespace velmar::gamedev::runtime
