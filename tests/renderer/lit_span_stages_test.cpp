// Shortcuts inside the lit spans' stages against the full computation they stand for.

#include "renderer/lit_span_stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "core/owned_pixels.h"
#include "lit_span_lanes_avx2.h"
#include "core/sample_bilinear_wrap.h"
#include "renderer/bump_height_cache.h"
#include "renderer/material_shading.h"
#include "renderer/scene.h"
#include "renderer/simd4.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::renderer {
namespace {

using ops = simd4::ops;

std::shared_ptr<core::pixel_data> varied_image(int w, int h, int seed) {
    auto img = core::make_shared_pixels(w, h);
    for (int i = 0; i < w * h * 4; ++i) img->pixels[i] = static_cast<std::uint8_t>((i * 37 + seed * 101) % 251);
    return img;
}

std::uint32_t bits_of(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// floor_lanes on four SSE lanes (compares and conversions) and eight AVX2 lanes (one rounding)
// against std::floor, bit for bit: signed zeros, halves, whole numbers from 2^23 up, denormals,
// infinities; NaN stays NaN.
TEST(LitSpanStages, FloorLanesIsTheLibrarysFloor) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> xs = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -1.5f, 0.99999994f, -0.99999994f,
                             -1e-30f, 1e-30f, 1e-45f, -1e-45f, 8388607.5f, -8388607.5f, 8388608.0f, -8388608.0f,
                             8388609.0f, -8388609.0f, 3e38f, -3e38f, inf, -inf, 2.5f, -2.5f, 1234.567f, -0.3f,
                             std::numeric_limits<float>::quiet_NaN()};
    while (xs.size() % 8 != 0) xs.push_back(0.25f);
    for (std::size_t at = 0; at < xs.size(); at += 8) {
        alignas(32) float out[8];
        for (int half = 0; half < 8; half += 4) {
            ops::store(out + half, lit_span_stages::floor_lanes<ops>(ops::load(xs.data() + at + half)));
        }
        for (int k = 0; k < 8; ++k) {
            const float want = std::floor(xs[at + k]);
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(out[k])) << "four lanes, floor(" << xs[at + k] << ")";
            } else {
                EXPECT_EQ(bits_of(out[k]), bits_of(want)) << "four lanes, floor(" << xs[at + k] << ")";
            }
        }
        if (!vector_path_supported(vector_path::avx2)) continue;
        testing::floor_avx2(xs.data() + at, out);
        for (int k = 0; k < 8; ++k) {
            const float want = std::floor(xs[at + k]);
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(out[k])) << "eight lanes, floor(" << xs[at + k] << ")";
            } else {
                EXPECT_EQ(bits_of(out[k]), bits_of(want)) << "eight lanes, floor(" << xs[at + k] << ")";
            }
        }
    }
}

// The lanes' wrapped bilinear taps and samples against the scalar ones, four coordinates at a time
// with 1 to 4 live lanes. Where no live lane's second column wraps to texel 0, a row's two texels
// are read in one load: the taps must say so exactly then, and the texels read must be the same.
TEST(LitSpanStages, WrappedBilinearTapsAndSamplesMatchTheScalarSample) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Whole, negative, far, not finite, just below 1 and just below 0 (its wrap rounds up to 1).
    const float coords[] = {0.0f,  -0.0f, 0.25f, 0.5f,      0.99999994f, 1.0f,  1.75f, -0.3f,  -1e-30f,
                            3e9f,  -7.6f, inf,   -inf,      nan,         0.83f, 0.66f, 0.49f, 0.999f,
                            0.34f, 0.17f, 1e-7f, 12.0001f, -2.5f,        0.6f};
    const int count = static_cast<int>(std::size(coords));
    auto white = core::make_shared_pixels(3, 3);
    for (int i = 0; i < 3 * 3 * 4; ++i) white->pixels[i] = 255;
    const std::shared_ptr<core::pixel_data> images[] = {varied_image(7, 5, 4), white, varied_image(1, 4, 2),
                                                        varied_image(2, 2, 3), varied_image(256, 4, 6)};
    int paired = 0, unpaired = 0;
    for (const auto& image : images) {
        const int w = image->width, h = image->height;
        for (int live = 1; live <= ops::width; ++live) {
            for (int first = 0; first < count; ++first) {
                alignas(16) float u[4], v[4];
                for (int k = 0; k < 4; ++k) {
                    u[k] = coords[(first + k) % count];
                    v[k] = coords[(first * 7 + k * 3 + 1) % count];
                }
                const lit_span_stages::taps_lanes<ops> taps(w, h, ops::load(u), ops::load(v), live);
                ops::f texel[3];
                lit_span_stages::sample_taps<ops>(image.get(), taps, texel, false, live);
                // A height cache of the image's size, sampled at the same taps.
                bump_height_cache heights;
                heights.width = w;
                heights.height = h;
                for (int i = 0; i < w * h; ++i) heights.heights.push_back(static_cast<float>((i * 29) % 17) / 16.0f);
                const ops::f height = lit_span_stages::bump_height_lanes<ops>(&heights, nullptr, taps);
                bool next = w > 1;
                for (int k = 0; k < live; ++k) {
                    const engine::playback::bilinear_wrap_taps want = engine::playback::bilinear_wrap_taps_at(w, h, u[k], v[k]);
                    next = next && want.x1 == want.x0 + 1;
                    EXPECT_EQ(taps.at00[k], want.y0 * w + want.x0) << "u " << u[k] << " v " << v[k];
                    EXPECT_EQ(taps.at10[k], want.y0 * w + want.x1) << "u " << u[k] << " v " << v[k];
                    EXPECT_EQ(taps.at01[k], want.y1 * w + want.x0) << "u " << u[k] << " v " << v[k];
                    EXPECT_EQ(taps.at11[k], want.y1 * w + want.x1) << "u " << u[k] << " v " << v[k];
                    EXPECT_EQ(bits_of(taps.tx[k]), bits_of(want.tx)) << "u " << u[k];
                    EXPECT_EQ(bits_of(taps.ty[k]), bits_of(want.ty)) << "v " << v[k];
                    const engine::playback::rgb_bytes sample = engine::playback::sample_bilinear_wrap(image.get(), u[k], v[k]);
                    EXPECT_EQ(texel[0][k], static_cast<float>(sample.r)) << w << "x" << h << " at " << u[k] << ", " << v[k];
                    EXPECT_EQ(texel[1][k], static_cast<float>(sample.g)) << w << "x" << h << " at " << u[k] << ", " << v[k];
                    EXPECT_EQ(texel[2][k], static_cast<float>(sample.b)) << w << "x" << h << " at " << u[k] << ", " << v[k];
                    if (heights.is_valid()) {
                        EXPECT_EQ(bits_of(height[k]), bits_of(sample_bump_height(&heights, nullptr, u[k], v[k])))
                            << w << "x" << h << " at " << u[k] << ", " << v[k];
                    }
                }
                EXPECT_EQ(taps.pairs, next) << w << "x" << h << ", " << live << " live lanes from " << first;
                ++(taps.pairs ? paired : unpaired);
            }
        }
    }
    // Both ways of reading were taken.
    EXPECT_GT(paired, 0);
    EXPECT_GT(unpaired, 0);
}

// The fog stage passes over a register no pixel of which lies past the fog's start. Spans of every
// colour byte at depths before the start (on it, far before, not a number), inside the fog, past
// its end and mixed within a register must come out as scene::apply_fog leaves each pixel.
TEST(LitSpanStages, FogMatchesApplyFogAndPassesOverPixelsItDoesNotReach) {
    scene sc;
    sc.fog_enabled = true;
    sc.fog_start = 8.0f;
    sc.fog_end = 22.8f;
    sc.fog_color = {200, 90, 31};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct depth_case {
        const char* name;
        int count;
        float d[16];
    };
    const depth_case cases[] = {
        {"before the start", 16, {0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 7.5f, 7.9f, 7.99f, 0.0f, -3.0f, 1e-3f, 6.5f, 2.5f}},
        {"on the start", 16, {8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f}},
        {"not a number and far before", 16, {nan, -inf, nan, -1e30f, nan, nan, -inf, 0.0f, nan, nan, nan, nan, -inf, -inf, 1.0f, nan}},
        {"one pixel just past the start", 16, {1.0f, 2.0f, 3.0f, 8.000001f, 4.0f, 5.0f, 6.0f, 7.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 8.5f}},
        {"inside the fog", 16, {9.0f, 10.0f, 12.0f, 14.0f, 16.0f, 18.0f, 20.0f, 22.0f, 8.1f, 8.2f, 9.5f, 11.0f, 13.0f, 15.0f, 17.0f, 19.0f}},
        {"past the end", 16, {30.0f, 22.8f, 1e9f, inf, 25.0f, 40.0f, 23.0f, 100.0f, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f}},
        {"fogged padding", 5, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f, 30.0f}},
    };
    for (const depth_case& c : cases) {
        // Every byte in every channel.
        for (int first = 0; first < 256; first += c.count) {
            lit_span span;
            span.count = c.count;
            for (int i = 0; i < 16; ++i) {
                span.d[i] = c.d[i];
                span.r[i] = static_cast<std::uint8_t>(first + i);
                span.g[i] = static_cast<std::uint8_t>(255 - first - i);
                span.b[i] = static_cast<std::uint8_t>((first + i) * 7);
            }
            const lit_span before = span;
            lit_span_stages::fog_span<ops>(sc, span);
            for (int i = 0; i < c.count; ++i) {
                std::uint8_t r = before.r[i], g = before.g[i], b = before.b[i];
                sc.apply_fog(c.d[i], r, g, b);
                EXPECT_EQ(static_cast<int>(span.r[i]), static_cast<int>(r)) << c.name << ", lane " << i << ", byte " << first + i;
                EXPECT_EQ(static_cast<int>(span.g[i]), static_cast<int>(g)) << c.name << ", lane " << i << ", byte " << first + i;
                EXPECT_EQ(static_cast<int>(span.b[i]), static_cast<int>(b)) << c.name << ", lane " << i << ", byte " << first + i;
            }
        }
    }
}

// The look-up stage keeps the tint of a direction a whole register shared from span to span. The
// spans of the table go in turn through one span, as a triangle's do; every pixel must get the
// tint sampled in its own direction from the image of its step.
TEST(LitSpanStages, LookUpTintIsReusedOnlyForItsOwnDirectionAndImage) {
    const float directions[][3] = {
        {0.6f, 0.48f, 0.64f},    // 0
        {0.6f, -0.48f, 0.64f},   // 1: y turned
        {0.6f, 0.48f, -0.64f},   // 2: z turned
        {-0.6f, 0.48f, 0.64f},   // 3: x turned
        {0.0f, 1.0f, 0.0f},      // 4: straight up
    };
    struct step {
        const char* name;
        int image;  // 0 or 1
        int count;
        int lanes[16];  // direction of each lane (past `count`: padding)
    };
    const step steps[] = {
        {"one direction", 0, 16, {}},
        {"the same again", 0, 16, {}},
        {"one lane turned in y", 0, 16, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one lane turned in z", 0, 16, {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one lane turned in x", 0, 16, {0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"the first lane alone differs", 0, 16, {4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0}},
        {"another direction throughout", 0, 16, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"back to the first", 0, 16, {}},
        {"padding lanes differ", 0, 6, {0, 0, 0, 0, 0, 0, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3}},
        {"another image", 1, 16, {}},
        {"a register shares one direction, the next another", 1, 16, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"the first image again", 0, 5, {}},
    };
    const std::shared_ptr<core::pixel_data> images[2] = {varied_image(16, 8, 5), varied_image(16, 8, 9)};

    lit_span_setup setup;
    setup.look_up = true;
    setup.look_up_intensity = 1.3f;
    lit_span span;
    for (const step& st : steps) {
        setup.look_up_image = images[st.image].get();
        span.count = st.count;
        for (int i = 0; i < 16; ++i) {
            const float* d = directions[st.lanes[i]];
            span.ux[i] = d[0];
            span.uy[i] = d[1];
            span.uz[i] = d[2];
            span.r[i] = static_cast<std::uint8_t>(40 * i + 7);
            span.g[i] = static_cast<std::uint8_t>(255 - 13 * i);
            span.b[i] = static_cast<std::uint8_t>(90 + 9 * i);
        }
        const lit_span before = span;
        lit_span_stages::look_up_span<ops>(setup, span);
        for (int i = 0; i < st.count; ++i) {
            const float* d = directions[st.lanes[i]];
            ops::f tint[3];
            lit_span_stages::sample_direction<ops>(images[st.image].get(), ops::splat(d[0]), ops::splat(d[1]),
                                                   ops::splat(d[2]), ops::width, true, tint);
            const std::uint8_t* in[3] = {before.r, before.g, before.b};
            const std::uint8_t* out[3] = {span.r, span.g, span.b};
            for (int c = 0; c < 3; ++c) {
                const ops::f want = ops::channel(tint[c] / 255.0f * setup.look_up_intensity *
                                                 ops::splat(static_cast<float>(in[c][i])));
                EXPECT_EQ(static_cast<int>(out[c][i]), static_cast<int>(want[0]))
                    << st.name << ", lane " << i << ", channel " << c;
            }
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::renderer
