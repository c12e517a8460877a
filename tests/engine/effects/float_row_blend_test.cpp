// Rows of float colours blended in lanes must give blend_pixel's bytes of channel_byte's values on
// every vector path: over clear, opaque and half-covered pixels, with colours out of range, NaN,
// alpha 0 and 255, and row lengths that leave a short end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/channel_byte.h"
#include "core/owned_pixels.h"
#include "engine/effects/float_row_blend.h"
#include "engine/effects/procedural_effect.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

TEST(FloatRowBlend, GivesBlendPixelsBytesOnEveryPath) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f, -0.0f, 1.0f, 0.5f, 0.0039f, 0.00392157f, 0.999f, 1.7f, -0.3f, nan, inf, -inf, 0.2f, 0.73f};
    constexpr int n_values = static_cast<int>(sizeof values / sizeof values[0]);
    std::vector<renderer::vector_path> paths;
    for (const renderer::vector_path p :
         {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        // Forcing a path is asserted to succeed further down, so only paths this machine supports
        // go on the list.
        if (renderer::vector_path_supported(p)) paths.push_back(p);
    }
    // Forcing a path outlasts the call, so the current one is kept here and put back after the
    // loops for whatever runs next.
    const renderer::vector_path active = renderer::active_vector_path();
    // With 4, 8 or 16 floats to a lane group, 16 and 64 divide evenly, 37 leaves 1, 5 and 5 pixels
    // over, and 1 and 3 never fill a group.
    for (const int count : {1, 3, 16, 37, 64}) {
        // At alpha 0 an infinite coverage value turns into NaN (inf * 0), a case the other two
        // alphas do not produce.
        for (const float alpha : {1.0f, 0.6f, 0.0f}) {
            std::vector<float> r(static_cast<std::size_t>(count));
            std::vector<float> g(r.size());
            std::vector<float> b(r.size());
            std::vector<float> c(r.size());
            // Seeded from the count alone, so the three alphas of one count see the same colours
            // and the same pixels beneath.
            std::uint32_t s = 12345u + static_cast<std::uint32_t>(count);
            const auto next = [&s] {
                s = s * 1664525u + 1013904223u;
                // The low bits of this generator repeat quickly (the lowest just alternates), and
                // the modulo below would expose that, hence the shift.
                return s >> 8;
            };
            for (std::size_t k = 0; k < r.size(); ++k) {
                r[k] = values[next() % n_values];
                g[k] = values[next() % n_values];
                b[k] = values[next() % n_values];
                c[k] = values[next() % n_values];
            }
            // Clear, opaque and half-covered pixels beneath.
            core::owned_pixels start(count, 1);
            for (int k = 0; k < count * 4; ++k) {
                // k / 4 is the pixel: 0, 3, 6... are all zero, 1, 4, 7... get random colour with
                // alpha 255, and 2, 5, 8... are random in alpha too.
                start->pixels[k] = static_cast<std::uint8_t>((k / 4) % 3 == 0 ? 0 : ((k % 4) == 3 && (k / 4) % 3 == 1 ? 255 : next()));
            }
            core::owned_pixels expected(count, 1);
            std::copy(start->pixels, start->pixels + count * 4, expected->pixels);
            procedural_effect_context context;
            context.target = expected.get();
            for (int x = 0; x < count; ++x) {
                const std::size_t k = static_cast<std::size_t>(x);
                // The scalar side scales each float to a byte range itself, while blend_float_row
                // takes the unscaled floats and the alpha separately.
                context.blend_pixel(x, 0, core::channel_byte(r[k] * 255.0f), core::channel_byte(g[k] * 255.0f),
                                    core::channel_byte(b[k] * 255.0f), core::channel_byte(c[k] * alpha * 255.0f));
            }
            for (const renderer::vector_path path : paths) {
                ASSERT_TRUE(renderer::force_vector_path(path));
                // Blending writes in place, so each path needs its own copy of the starting row.
                core::owned_pixels actual(count, 1);
                std::copy(start->pixels, start->pixels + count * 4, actual->pixels);
                blend_float_row(actual->pixels, {r.data(), g.data(), b.data(), c.data()}, alpha, count);
                EXPECT_TRUE(std::equal(actual->pixels, actual->pixels + count * 4, expected->pixels))
                    << count << " pixels at alpha " << alpha << ", path " << static_cast<int>(path);
            }
        }
    }
    renderer::force_vector_path(active);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
