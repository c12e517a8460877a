/*
 * Checks the tunnel's vector row code against a scalar model of the same pixel, demanding equal
 * 32-bit results. The test builds one row of awkward radii, angles and distances, then for each
 * vector path it can force runs three stages: coordinates, texels, shading. Each stage reads
 * arrays that an earlier one filled, so their order is fixed. The model takes the same constants
 * and inputs and does all three stages for one pixel at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/channel_byte.h"
#include "core/owned_pixels.h"
#include "engine/effects/procedural_effect.h"
#include "engine/effects/tunnel_row_lanes.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

// NaN fails v > lo and so comes back as lo. Testing v < lo first would let NaN through, and the
// shading would then differ from this model.
float clamp_to(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// The tunnel's pixel one at a time, as it was written before its rows went into lanes.
std::uint32_t one_pixel(const tunnel_row_constants& c, const core::pixel_data& image, float r, float theta, float a,
                        float b) {
    constexpr float two_pi = 6.2831855f;
    const float m = c.morph;
    // The 0.0001 keeps a zero distance finite: with no camera depth it gives 1 / 0.0001 = 10000.
    // Keep the grouping of these float sums, since a last-bit change can move u into the next
    // texel or a channel across a byte boundary.
    const float depth = 1.0f / (a * (1.0f - m) + b * m + c.camera_depth + 0.0001f);
    const float u = c.zoom * depth + c.drift;
    float v = theta / two_pi + 0.5f + c.spin;
    // Doubling comes after the spin is added, so the spin is doubled as well: theta = 0 with spin
    // -0.6 gives -0.1, then -0.2.
    if (c.mirrored) v *= 2.0f;
    const std::uint32_t texel = sample_nearest_wrap(&image, u, v);
    const float shade = clamp_to(c.fade * depth, 0.0f, 1.0f);
    const float light = clamp_to(1.2f - 0.35f * r, 0.0f, 1.2f);
    // A quarter of the light survives full shade. With fade 0.2 that is reached at depth 5, and
    // from there on lit stays at 0.25 * light.
    const float lit = ((1.0f - shade) * 0.75f + 0.25f) * light;
    const float f = clamp_to((depth - c.fog_near) / c.fog_span, 0.0f, 1.0f);
    // Smooth ramp from 0 to fog_strength. At depth 2.175, with near 0.85 and span 2.65, f = 0.5,
    // the ramp gives 0.5 and the fog is 0.375 for strength 0.75.
    const float fog = f * f * (3.0f - 2.0f * f) * c.fog_strength;
    const float keep = 1.0f - fog;
    const float red = static_cast<float>(texel & 0xFFu) * lit * keep + fog * c.fog_r;
    const float green = static_cast<float>((texel >> 8) & 0xFFu) * lit * keep + fog * c.fog_g;
    const float blue = static_cast<float>((texel >> 16) & 0xFFu) * lit * keep + fog * c.fog_b;
    // Alpha is neither lit nor blended: the larger of fog and texel alpha wins, so fog can make a
    // pixel more opaque but never less.
    const float alpha = std::fmax(fog * c.fog_alpha * 255.0f, static_cast<float>(texel >> 24));
    return static_cast<std::uint32_t>(core::channel_byte(red)) |
           static_cast<std::uint32_t>(core::channel_byte(green)) << 8 |
           static_cast<std::uint32_t>(core::channel_byte(blue)) << 16 |
           static_cast<std::uint32_t>(core::channel_byte(alpha)) << 24;
}

// The four arguments are what the cases vary. The fixed spin of -0.6 puts v between about -0.6 and
// 0.4 before any doubling, so wrapping of negative coordinates is covered too.
tunnel_row_constants constants(bool mirrored, float fog_alpha, float camera_depth, float drift) {
    tunnel_row_constants c;
    c.morph = 0.37f;
    c.camera_depth = camera_depth;
    c.zoom = 0.85f;
    c.drift = drift;
    c.spin = -0.6f;
    c.mirrored = mirrored;
    c.fade = 0.2f;
    c.fog_near = 0.85f;
    c.fog_span = 2.65f;
    c.fog_strength = 0.75f;
    c.fog_r = 20.0f;
    c.fog_g = 140.0f;
    c.fog_b = 255.0f;
    c.fog_alpha = fog_alpha;
    return c;
}

TEST(TunnelRowLanes, EveryPixelAsTheOnePixelCodeOnEveryPath) {
    // Images of odd sizes whose texels vary in every byte, alpha included.
    std::vector<core::owned_pixels> images;
    for (const auto& size : {std::pair{5, 3}, std::pair{1, 1}, std::pair{128, 128}}) {
        images.emplace_back(size.first, size.second);
        core::pixel_data& image = *images.back().get();
        for (int k = 0; k < image.width * image.height * 4; ++k) {
            image.pixels[k] = static_cast<std::uint8_t>(k * 37 + 11);
        }
    }
    // A row of 203 pixels (the last lanes partly filled): radii from the centre to past the
    // corners, every angle, and shaped distances that make the depth tiny, huge, infinite (a zero
    // sum), negative, or push u past 2^23 where floats are whole.
    const float inf = std::numeric_limits<float>::infinity();
    // 203 leaves a remainder for float lanes of 4, 8 and 16: 3, 3 and 11 pixels. Radii beyond
    // about 3.43 take 1.2 - 0.35 * r below zero and so reach the clamp of the light.
    std::vector<float> radius, angle, a, b;
    for (int x = 0; x < 203; ++x) {
        const float s = static_cast<float>(x) / 202.0f;
        radius.push_back(s * 4.0f);
        angle.push_back((s * 2.0f - 1.0f) * 3.1415927f);
        // Cycling through six kinds of input mixes them inside one vector, so a lane that disturbs
        // its neighbours would show. In case 3 the infinite distance gives depth 0, which leaves u
        // equal to the drift.
        switch (x % 6) {
            case 0: a.push_back(-0.0001f); b.push_back(0.0f); break;
            case 1: a.push_back(1.0e-9f); b.push_back(1.0e-9f); break;
            case 2: a.push_back(-s); b.push_back(-0.5f * s); break;
            case 3: a.push_back(inf); b.push_back(s); break;
            default: a.push_back(s * 3.0f + 0.01f); b.push_back(s * 0.5f); break;
        }
    }
    const int count = static_cast<int>(radius.size());
    const tunnel_row_constants cases[] = {
        constants(false, 0.0f, 0.0f, 0.8f),
        constants(true, 0.6f, -0.3f, -3.5f),
        constants(false, 1.0f, 0.0f, 9.0e6f),
    };
    // Forcing a path changes state outside this test, so the active path is remembered and put
    // back after the loops.
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path :
         {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        // A path that cannot be forced is skipped, so how many paths are compared depends on the
        // machine.
        if (!renderer::force_vector_path(path)) continue;
        for (const tunnel_row_constants& c : cases) {
            for (const core::owned_pixels& owned : images) {
                const core::pixel_data& image = *owned.get();
                // The stages take raw pointers and a count, so every array is given its full
                // length before the first call.
                std::vector<float> u(radius.size()), v(radius.size()), depth(radius.size());
                std::vector<std::uint32_t> texels(radius.size()), out(radius.size());
                tunnel_row_coordinates(c, a.data(), b.data(), angle.data(), count, u.data(), v.data(), depth.data());
                tunnel_row_texels(image, u.data(), v.data(), count, texels.data());
                tunnel_row_shade(c, radius.data(), depth.data(), texels.data(), count, out.data());
                for (int x = 0; x < count; ++x) {
                    ASSERT_EQ(out[x], one_pixel(c, image, radius[x], angle[x], a[x], b[x]))
                        << "path " << static_cast<int>(path) << ", image " << image.width << "x" << image.height
                        << ", mirrored " << c.mirrored << ", pixel " << x;
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
