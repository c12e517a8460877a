#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/pixel_data.h"
#include "engine/effects/procedural_effect.h"

namespace velmar::gamedev::engine::playback {

// A context's effect texture looked up once per render: the same texels as
// procedural_effect_context::sample_effect_texture without a look-up (and the
// resource manager's lock) per pixel. Holds the texture alive while in use.
class effect_texture_source {
public:
    explicit effect_texture_source(const procedural_effect_context& context);

    int wrap_mode() const { return wrap_mode_; }
    // The image sample() reads with repeat addressing (wrap modes other than 2), or null where it
    // draws the checkerboard or white.
    const core::pixel_data* repeat_image() const {
        return !checkerboard_ && core::has_pixels(texture_.get()) ? texture_.get() : nullptr;
    }

    std::uint32_t sample(float u, float v, int wrap_mode) const {
        if (checkerboard_) return checker_texel(u, v);
        if (wrap_mode == 2) return mirrored_texel(texture_.get(), u, v);
        return sample_nearest_wrap(texture_.get(), u, v);
    }

    // The 16 x 16 blue and white checkerboard of a layer without a texture source.
    static std::uint32_t checker_texel(float u, float v) {
        const int cu = checker_cell(u);
        const int cv = checker_cell(v);
        return ((cu + cv) & 1) != 0 ? 0xFF501414u : 0xFFFFF0F0u;
    }

    // Mirrored-repeat nearest texel; opaque white for a missing or empty image.
    static std::uint32_t mirrored_texel(const core::pixel_data* image, float u, float v) {
        if (!core::has_pixels(image)) return 0xFFFFFFFFu;
        const int x = mirrored_index(u, image->width);
        const int y = mirrored_index(v, image->height);
        const std::uint8_t* p = image->pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width) +
                                                 static_cast<std::size_t>(x)) * 4u;
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }

private:
    static int checker_cell(float u) {
        if (!std::isfinite(u)) return 0;
        return static_cast<int>(std::floor((u - std::floor(u)) * 16.0f));
    }

    static int mirrored_index(float u, int size) {
        float m = std::isfinite(u) ? std::fmod(u, 2.0f) : 0.0f;
        if (m < 0.0f) m += 2.0f;
        if (m > 1.0f) m = 2.0f - m;
        int x = static_cast<int>(std::floor(static_cast<float>(size) * m));
        if (x > size - 1) x = size - 1;
        if (x < 0) x = 0;
        return x;
    }

    std::shared_ptr<core::pixel_data> texture_;
    bool checkerboard_ = false;
    int wrap_mode_ = 1;
};

}  // namespace velmar::gamedev::engine::playback
