/*
 * Owns the colour and depth storage for one picture and exposes both through a render target, so
 * whatever a renderer writes there is what the pixel accessors read back. Each test starts from a
 * freshly built image. The target holds the address of the depth member, so the object has to stay
 * where it was built while the target is in use.
 */
#pragma once

// A 320 x 180 colour and depth target for the GPU comparison tests: opaque background,
// depth infinite (nothing drawn).

#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/owned_pixels.h"
#include "core/render_target.h"

namespace velmar::gamedev::testing_gpu {

constexpr int test_width = 320;
constexpr int test_height = 180;

struct test_image {
    core::owned_pixels color{test_width, test_height};
    core::float_data depth;
    core::render_target target;

    explicit test_image(std::uint8_t r = 30, std::uint8_t g = 40, std::uint8_t b = 60) {
        depth.width = test_width;
        depth.height = test_height;
        // A pixel counts as covered once its depth is finite.
        depth.values.assign(static_cast<std::size_t>(test_width) * test_height, std::numeric_limits<float>::infinity());
        for (int i = 0; i < test_width * test_height; ++i) {
            std::uint8_t* p = color->pixels + static_cast<std::size_t>(i) * 4;
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
        target.color = color.get();
        target.depth = &depth;
        target.viewport = {0, 0, test_width, test_height};
    }
    const std::uint8_t* px(int x, int y) const {
        return color->pixels + (static_cast<std::size_t>(y) * test_width + x) * 4;
    }
    float depth_at(int x, int y) const { return depth.values[static_cast<std::size_t>(y) * test_width + x]; }
    bool covered(int x, int y) const { return depth_at(x, y) < std::numeric_limits<float>::infinity(); }
    // Sum of the three colour channels, 0 to 765, with alpha left out.
    int brightness(int x, int y) const { return px(x, y)[0] + px(x, y)[1] + px(x, y)[2]; }
};

}  // namespace velmar::gamedev::testing_gpu
