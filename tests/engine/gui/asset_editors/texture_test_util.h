#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "core/owned_pixels.h"

namespace texture_test {

namespace core = velmar::gamedev::core;

using rgba = std::array<std::uint8_t, 4>;

// A shared w x h image whose pixel (x, y) is colour(x, y).
template <typename Colour>
std::shared_ptr<core::pixel_data> make_image(int w, int h, Colour colour) {
    std::shared_ptr<core::pixel_data> image = core::make_shared_pixels(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const rgba c = colour(x, y);
            std::uint8_t* p = image->pixels + (static_cast<std::size_t>(y) * w + x) * 4;
            for (int k = 0; k < 4; ++k) p[k] = c[k];
        }
    return image;
}

// Opaque, different in every pixel of images up to 16 x 16.
inline rgba distinct(int x, int y) {
    return {static_cast<std::uint8_t>(16 * x + 8), static_cast<std::uint8_t>(16 * y + 8),
            static_cast<std::uint8_t>(200 - 8 * (x + y)), 255};
}

inline rgba pixel_of(const core::pixel_data& image, int x, int y) {
    const std::uint8_t* p = image.pixels + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace texture_test
