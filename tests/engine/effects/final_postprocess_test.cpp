#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/gaussian_kernel.h"
#include "core/postprocess_rows.h"
#include "core/row_blend.h"
#include "effects_test_util.h"
#include "engine/effects/final_postprocess.h"
#include "engine/effects/opaque_frame_watch.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::bytes_of;
using test::fill;
using test::fill_pattern;
using test::pixel;

TEST(GaussianKernel, NormalisedSymmetricSigmaOne) {
    core::fill_gaussian_kernel_5x5();
    const float* k = core::gaussian_kernel_5x5;
    EXPECT_NEAR(std::accumulate(k, k + 25, 0.0f), 1.0f, 1e-6f);
    // Centre: 1 / (1 + 2 e^-1/2 + 2 e^-2)^2.
    EXPECT_NEAR(k[12], 0.16210282f, 1e-6f);
    EXPECT_NEAR(k[13], 0.16210282f * std::exp(-0.5f), 1e-6f);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) EXPECT_EQ(k[i * 5 + j], k[j * 5 + i]);
    }
    core::fill_gaussian_kernel_5x5();  // a second call changes nothing
    EXPECT_NEAR(k[12], 0.16210282f, 1e-6f);
}

TEST(GaussianKernel, EntriesAreDoubleExpOfFloatArgumentOverTheFloatSum) {
    // exp and the division by 2 pi in double, stored as floats, then divided by their float sum:
    // the six distinct weights to the bit (by squared distance 0, 1, 2, 4, 5, 8 from the centre).
    core::fill_gaussian_kernel_5x5();
    const float* k = core::gaussian_kernel_5x5;
    EXPECT_EQ(k[12], 0x1.4bfc94p-3f);  // d2 0
    EXPECT_EQ(k[7], 0x1.92b85cp-4f);   // d2 1
    EXPECT_EQ(k[6], 0x1.e88636p-5f);   // d2 2
    EXPECT_EQ(k[2], 0x1.676fa2p-6f);   // d2 4
    EXPECT_EQ(k[1], 0x1.b4049ap-7f);   // d2 5
    EXPECT_EQ(k[0], 0x1.8527b2p-9f);   // d2 8
}

TEST(GaussianKernel, BlurRowsFillTheTableBeforeUse) {
    // The chain never blurs to black, whether or not start-up filled the table.
    core::owned_pixels src(5, 5);
    core::owned_pixels dst(5, 5);
    fill(*src, 100, 100, 100, 255);
    core::gaussian_blur_rows(*src, *dst, 0, 5);
    EXPECT_EQ(pixel(*dst, 2, 2)[0], 100);  // the full kernel sums to 1
    EXPECT_LT(pixel(*dst, 0, 0)[0], 60);  // corner: 9 of 25 weights
}

std::vector<core::blend_path> supported_blend_paths() {
    std::vector<core::blend_path> paths;
    for (const core::blend_path p : {core::blend_path::sse2, core::blend_path::avx2, core::blend_path::avx512})
        if (core::blend_path_supported(p)) paths.push_back(p);
    return paths;
}

// Every pixel as the plain clipped 5x5 sum: rows outer, columns inner, neighbours outside skipped.
std::vector<std::uint8_t> reference_blur(core::pixel_data& src) {
    core::fill_gaussian_kernel_5x5();
    const float* k = core::gaussian_kernel_5x5;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(src.width) * static_cast<std::size_t>(src.height) * 4u);
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x) {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    if (x + dx < 0 || x + dx >= src.width || y + dy < 0 || y + dy >= src.height) continue;
                    const std::uint8_t* s = pixel(src, x + dx, y + dy);
                    for (int c = 0; c < 4; ++c) sum[c] += k[(dx + 2) * 5 + (dy + 2)] * static_cast<float>(s[c]);
                }
            }
            for (int c = 0; c < 4; ++c) {
                const float v = sum[c];
                out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(src.width) + static_cast<std::size_t>(x)) * 4u + c] =
                    !(v > 0.0f) ? 0 : (v >= 255.0f ? 255 : static_cast<std::uint8_t>(v));
            }
        }
    }
    return out;
}

TEST(GaussianKernel, BlurRowsMatchThePlainSumEverywhere) {
    // Inside pixels take the vector sum (and skip all-zero neighbourhoods), and so do the rows
    // next to the top and bottom edges, from copies where the rows beyond read as zero (in column
    // segments: widths past one and two of them), the outer two columns the clipped sum: the
    // same bytes as the plain sum, whatever the size and however the rows are split.
    struct size_case {
        int w, h;
    };
    const core::blend_path before = core::active_blend_path();
    for (const size_case c :
         {size_case{1, 1}, {4, 4}, {5, 5}, {6, 9}, {33, 17}, {64, 3}, {139, 9}, {203, 6}, {300, 7}, {530, 3}}) {
        core::owned_pixels src(c.w, c.h);
        core::owned_pixels dst(c.w, c.h);
        fill_pattern(*src, 11);
        // A dark patch (a bloom mask is mostly zeros) with one lit pixel inside it.
        for (int y = 0; y < c.h / 2; ++y) {
            for (int x = 0; x < c.w / 2; ++x) std::fill_n(pixel(*src, x, y), 4, std::uint8_t{0});
        }
        if (c.w > 8 && c.h > 8) pixel(*src, 3, 3)[1] = 255;
        const auto expected = reference_blur(*src);
        for (const core::blend_path path : supported_blend_paths()) {
            ASSERT_TRUE(core::force_blend_path(path));
            for (int split = 1; split <= 3; ++split) {
                fill(*dst, 9, 9, 9, 9);
                for (int part = 0; part < split; ++part) {
                    core::gaussian_blur_rows(*src, *dst, c.h * part / split, c.h * (part + 1) / split);
                }
                EXPECT_EQ(bytes_of(*dst), expected)
                    << c.w << "x" << c.h << " in " << split << " on path " << static_cast<int>(path);
            }
        }
    }
    core::force_blend_path(before);
}

TEST(BloomRows, ThresholdAndAddGiveTheOnePixelBytes) {
    // Every channel sum from 0 to 765 against a few thresholds, and the add at strengths that
    // saturate, go negative or are NaN; widths that end inside a group of four.
    core::owned_pixels src(769, 1);
    for (int x = 0; x < 769; ++x) {
        std::uint8_t* p = pixel(*src, x, 0);
        const int sum = x < 766 ? x : 765;
        p[0] = static_cast<std::uint8_t>(std::min(sum, 255));
        p[1] = static_cast<std::uint8_t>(std::min(std::max(sum - 255, 0), 255));
        p[2] = static_cast<std::uint8_t>(std::max(sum - 510, 0));
        p[3] = static_cast<std::uint8_t>(x * 7);
    }
    for (const int threshold : {0, 100, 170, 254, 255}) {
        core::owned_pixels out(769, 1);
        fill(*out, 1, 2, 3, 4);
        core::bloom_threshold_rows(*src, *out, static_cast<std::uint8_t>(threshold), 0, 1);
        for (int x = 0; x < 769; ++x) {
            const std::uint8_t* s = pixel(*src, x, 0);
            const bool bright = (s[0] + s[1] + s[2]) / 3 > threshold;
            const std::uint8_t want[4] = {bright ? s[0] : std::uint8_t{0}, bright ? s[1] : std::uint8_t{0},
                                          bright ? s[2] : std::uint8_t{0}, bright ? std::uint8_t{255} : std::uint8_t{0}};
            ASSERT_EQ(std::memcmp(pixel(*out, x, 0), want, 4), 0) << "threshold " << threshold << " x " << x;
        }
    }
    const auto channel = [](float v) -> std::uint8_t {
        return !(v > 0.0f) ? 0 : (v >= 255.0f ? 255 : static_cast<std::uint8_t>(v));
    };
    core::owned_pixels blurred(23, 3);
    fill_pattern(*blurred, 61);
    for (const float strength : {0.5f, 1.0f, 2.7f, -0.4f, NAN, INFINITY}) {
        for (const int width : {23, 20, 3}) {
            core::owned_pixels frame(width, 3);
            fill_pattern(*frame, 62);
            std::vector<std::uint8_t> expected = bytes_of(*frame);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    std::uint8_t* f = expected.data() + (static_cast<std::size_t>(y) * width + x) * 4u;
                    const std::uint8_t* b = pixel(*blurred, x, y);
                    for (int c = 0; c < 3; ++c) {
                        f[c] = channel(std::min(static_cast<float>(f[c]) + static_cast<float>(b[c]) * strength, 255.0f));
                    }
                    f[3] = channel(std::min(std::max(static_cast<float>(f[3]), static_cast<float>(b[3]) * strength), 255.0f));
                }
            }
            core::owned_pixels sized_blur(width, 3);
            for (int y = 0; y < 3; ++y) std::memcpy(pixel(*sized_blur, 0, y), pixel(*blurred, 0, y), static_cast<std::size_t>(width) * 4u);
            core::bloom_add_rows(*frame, *sized_blur, strength, 0, 3);
            EXPECT_EQ(bytes_of(*frame), expected) << "strength " << strength << " width " << width;
        }
    }
}

TEST(FinalPostprocess, NegligibleLevelsChangeNothing) {
    core::owned_pixels frame(16, 12);
    fill_pattern(*frame);
    const auto before = bytes_of(*frame);
    bloom_postprocess_buffers buffers;
    apply_bloom_postprocess(frame.get(), buffers, 0.01f, 0);
    apply_final_gaussian_blur(frame.get(), buffers, 0.01f);
    apply_final_screen_distortions(frame.get(), buffers, 0.01f, 0.001f, -0.001f);
    apply_final_composite_glitches(frame.get(), buffers, 0.001f, 0.001f, 3.0f);
    apply_final_fade(frame.get(), 0.01f, {255, 0, 0, 255});
    apply_final_screen_distortions(frame.get(), buffers, NAN, NAN, NAN);
    apply_final_fade(frame.get(), NAN, {255, 0, 0, 255});
    EXPECT_EQ(bytes_of(*frame), before);
    // Null frames are ignored.
    apply_final_postprocess_chain(nullptr, buffers, final_postprocess_values{1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0});
}

TEST(FinalPostprocess, BloomOfOneBrightPixel) {
    core::owned_pixels frame(9, 9);
    fill(*frame, 0, 0, 0, 255);
    std::uint8_t* centre = pixel(*frame, 4, 4);
    centre[0] = centre[1] = centre[2] = 200;
    bloom_postprocess_buffers buffers;
    apply_bloom_postprocess(frame.get(), buffers, 1.0f, 100);
    // Blurred 200 * weight, truncated, times 2.5 added: centre 32 -> 255; beside 19 -> 47;
    // diagonal 11 -> 27; two away 4 -> 10.
    EXPECT_EQ(pixel(*frame, 4, 4)[0], 255);
    EXPECT_EQ(pixel(*frame, 5, 4)[1], 47);
    EXPECT_EQ(pixel(*frame, 5, 5)[2], 27);
    EXPECT_EQ(pixel(*frame, 4, 6)[0], 10);
    EXPECT_EQ(pixel(*frame, 0, 0)[0], 0);
    EXPECT_EQ(pixel(*frame, 0, 0)[3], 255);

    // Threshold 255 finds nothing bright: the frame keeps its colours and alpha.
    fill_pattern(*frame, 3);
    const auto before = bytes_of(*frame);
    apply_bloom_postprocess(frame.get(), buffers, 4.0f, 255);
    EXPECT_EQ(bytes_of(*frame), before);
}

TEST(FinalPostprocess, BandedBloomAndFadeGiveThePassesOneAfterAnother) {
    // The bloom runs its passes band by band and row by row, the fade with it when nothing comes
    // between them, else with the blur's last pass: the bytes of each pass over the whole frame in
    // turn, for heights below, at and above a band's window, bands of a few rows, with 1, 2 and 8
    // workers, and with one or several blur passes between them.
    struct size_case {
        int w, h;
    };
    final_postprocess_values v;
    v.bloom_intensity = 0.6f;
    v.bloom_threshold = 90;
    v.fade_level = 0.4f;
    v.fade_r = 200;
    v.fade_g = 30;
    v.fade_b = 90;
    for (const size_case c : {size_case{9, 7}, {23, 24}, {41, 50}, {70, 131}, {130, 260}, {64, 600}, {300, 47}}) {
        core::owned_pixels input(c.w, c.h);
        fill_pattern(*input, 21);
        for (int y = c.h / 3; y < c.h / 2; ++y) {
            for (int x = 0; x < c.w; ++x) std::fill_n(pixel(*input, x, y), 3, std::uint8_t{0});
        }
        for (const bool with_fade : {false, true}) {
            for (const float blur : {0.0f, 1.0f, 2.5f}) {
                core::owned_pixels want(c.w, c.h);
                std::memcpy(want->pixels, input->pixels, bytes_of(*input).size());
                {
                    core::owned_pixels bright(c.w, c.h);
                    core::owned_pixels blurred(c.w, c.h);
                    test::thread_count_scope one(1);
                    core::bloom_threshold_rows(*want, *bright, v.bloom_threshold, 0, c.h);
                    core::gaussian_blur_rows(*bright, *blurred, 0, c.h);
                    core::bloom_add_rows(*want, *blurred, v.bloom_intensity * 2.5f, 0, c.h);
                    bloom_postprocess_buffers buffers;
                    apply_final_gaussian_blur(want.get(), buffers, blur);
                    if (with_fade) apply_final_fade(want.get(), v.fade_level, {200, 30, 90, 255});
                }
                final_postprocess_values chain = v;
                chain.fade_level = with_fade ? v.fade_level : 0.0f;
                chain.blur_level = blur;
                for (const int workers : {1, 2, 8}) {
                    test::thread_count_scope threads(workers);
                    core::owned_pixels frame(c.w, c.h);
                    std::memcpy(frame->pixels, input->pixels, bytes_of(*input).size());
                    bloom_postprocess_buffers buffers;
                    apply_final_postprocess_chain(frame.get(), buffers, chain);
                    EXPECT_EQ(bytes_of(*frame), bytes_of(*want))
                        << c.w << "x" << c.h << (with_fade ? " with the fade" : "") << " blur " << blur << " on "
                        << workers << " workers";
                }
            }
        }
    }
}

TEST(FinalPostprocess, BloomWhereItsAddReaches255GivesThePassesBytes) {
    // Where the bloom's add takes a pixel's channels to 255 whatever its blur, the blur may be
    // left out. Patches of one value on every value around the least that saturates at each
    // strength (the blur of a flat patch of 117 or 234 is one below it, and two of the strengths
    // take such a patch to 254 rather than 255), frames whose alpha is
    // below 255, a channel below the rest, a bright edge, dark and white parts, widths with a part
    // group at the row's end, whole rows that saturate and black rows below them: the bytes
    // of the three passes over the whole frame, on every path.
    struct strength_case {
        float intensity;
        int low, high;  // patch values
    };
    struct size_case {
        int w, h;
    };
    const core::blend_path before = core::active_blend_path();
    for (const size_case c : {size_case{531, 60}, {98, 140}}) {
        for (const strength_case k : {strength_case{0.6f, 92, 116}, {0.4735f, 110, 124}, {0.036f, 226, 240}, {0.13f, 190, 214}, {3.0f, 80, 104}}) {
            core::owned_pixels input(c.w, c.h);
            fill_pattern(*input, 5);
            // Flat 20x6 patches, one value each (wide enough for a group of eight whose
            // neighbourhoods lie inside), some of them opaque and some not.
            int value = k.low;
            for (int y0 = 0; y0 + 6 <= c.h; y0 += 6) {
                for (int x0 = 0; x0 + 20 <= c.w; x0 += 20, value = value < k.high ? value + 1 : k.low) {
                    const int kind = (x0 / 20 + y0 / 6) % 9;
                    for (int y = y0; y < y0 + 6; ++y) {
                        for (int x = x0; x < x0 + 20; ++x) {
                            std::uint8_t* p = pixel(*input, x, y);
                            const auto v = static_cast<std::uint8_t>(value);
                            p[0] = p[1] = p[2] = v;
                            p[3] = kind == 1 ? 100 : (kind == 2 ? 254 : 255);
                            // One darker pixel, at each place in a group of eight across the patches.
                            if (kind == 3 && x == x0 + 6 + value % 8 && y == y0 + 3) p[1] = static_cast<std::uint8_t>(value - 30);
                            if (kind == 4) p[0] = p[1] = p[2] = 255;
                            if (kind == 5 && x >= x0 + 10) p[0] = p[1] = p[2] = 0;
                        }
                    }
                }
            }
            // Rows across the whole width that saturate, and black ones a few rows below them.
            for (int y = 36; y < std::min(c.h, 60); ++y) {
                for (int x = 0; x < c.w; ++x) {
                    std::uint8_t* p = pixel(*input, x, y);
                    const auto v = static_cast<std::uint8_t>(y < 53 ? k.high : (y < 55 ? 60 : 0));
                    p[0] = p[1] = p[2] = v;
                    p[3] = 255;
                }
            }
            core::owned_pixels want(c.w, c.h);
            std::memcpy(want->pixels, input->pixels, bytes_of(*input).size());
            {
                core::owned_pixels bright(c.w, c.h);
                core::owned_pixels blurred(c.w, c.h);
                test::thread_count_scope one(1);
                core::force_blend_path(core::blend_path::sse2);
                core::bloom_threshold_rows(*want, *bright, 90, 0, c.h);
                core::gaussian_blur_rows(*bright, *blurred, 0, c.h);
                core::bloom_add_rows(*want, *blurred, k.intensity * 2.5f, 0, c.h);
            }
            for (const core::blend_path path : supported_blend_paths()) {
                ASSERT_TRUE(core::force_blend_path(path));
                for (const int workers : {1, 8}) {
                    test::thread_count_scope threads(workers);
                    core::owned_pixels frame(c.w, c.h);
                    std::memcpy(frame->pixels, input->pixels, bytes_of(*input).size());
                    bloom_postprocess_buffers buffers;
                    apply_bloom_postprocess(frame.get(), buffers, k.intensity, 90);
                    EXPECT_EQ(bytes_of(*frame), bytes_of(*want)) << c.w << "x" << c.h << " at intensity " << k.intensity
                                                                 << " on path " << static_cast<int>(path) << ", "
                                                                 << workers << " workers";
                }
            }
        }
    }
    core::force_blend_path(before);
}

TEST(FinalPostprocess, BlurPassCountFollowsTheLevel) {
    struct level_case {
        float level;
        int passes;
    };
    for (const level_case c : {level_case{0.3f, 1}, {2.5f, 3}, {20.0f, 8}}) {
        core::owned_pixels frame(10, 7);
        core::owned_pixels expected(10, 7);
        core::owned_pixels tmp(10, 7);
        fill_pattern(*frame, 5);
        fill_pattern(*expected, 5);
        for (int p = 0; p < c.passes; ++p) {
            core::gaussian_blur_rows(*expected, *tmp, 0, 7);
            std::swap(*expected, *tmp);
        }
        bloom_postprocess_buffers buffers;
        apply_final_gaussian_blur(frame.get(), buffers, c.level);
        EXPECT_EQ(bytes_of(*frame), bytes_of(*expected)) << c.level;
    }
}

TEST(FinalPostprocess, FadeTowardsItsColour) {
    core::owned_pixels frame(3, 2);
    fill(*frame, 100, 100, 100, 10);
    apply_final_fade(frame.get(), 0.5f, {200, 0, 0, 0});
    EXPECT_EQ(pixel(*frame, 2, 1)[0], 150);
    EXPECT_EQ(pixel(*frame, 2, 1)[1], 50);
    EXPECT_EQ(pixel(*frame, 2, 1)[3], 255);
    for (float level : {1.0f, 2.0f, INFINITY}) {
        fill_pattern(*frame, 9);
        apply_final_fade(frame.get(), level, {7, 8, 9, 0});
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(frame->pixels[i * 4 + 0], 7);
            EXPECT_EQ(frame->pixels[i * 4 + 2], 9);
            EXPECT_EQ(frame->pixels[i * 4 + 3], 255);
        }
    }
    // Every byte value at a level between: (1 - level) * byte + colour * level, truncated.
    core::owned_pixels ramp(256, 1);
    for (int v = 0; v < 256; ++v) std::fill_n(pixel(*ramp, v, 0), 4, static_cast<std::uint8_t>(v));
    apply_final_fade(ramp.get(), 0.37f, {201, 13, 99, 0});
    const float keep = 1.0f - 0.37f;
    for (int v = 0; v < 256; ++v) {
        const float byte = static_cast<float>(v);
        EXPECT_EQ(pixel(*ramp, v, 0)[0], static_cast<std::uint8_t>(keep * byte + 201.0f * 0.37f)) << v;
        EXPECT_EQ(pixel(*ramp, v, 0)[1], static_cast<std::uint8_t>(keep * byte + 13.0f * 0.37f)) << v;
        EXPECT_EQ(pixel(*ramp, v, 0)[2], static_cast<std::uint8_t>(keep * byte + 99.0f * 0.37f)) << v;
    }
}

TEST(FinalPostprocess, AFullFadeLeavesOnlyItsColourOnEveryPathOfTheChain) {
    // A scene faded out fully is not drawn but filled with the fade colour: the chain must leave
    // exactly that, opaque, whatever the frame held, with the fade after the bloom, after the blur
    // or on its own after a distortion, on every vector path.
    struct row {
        const char* name;
        float blur;
        float twirl;
        float fade;
        bool flat;
    };
    const core::blend_path before = core::active_blend_path();
    for (const row r : {row{"bloom then fade", 0.0f, 0.0f, 1.0f, true}, row{"blur then fade", 2.0f, 0.0f, 1.0f, true},
                        row{"twirl then fade", 0.0f, 0.5f, 1.0f, true}, row{"almost full", 0.0f, 0.0f, 0.99f, false}}) {
        final_postprocess_values values;
        values.bloom_intensity = 0.7f;
        values.bloom_threshold = 90;
        values.blur_level = r.blur;
        values.twirl_level = r.twirl;
        values.fade_level = r.fade;
        values.fade_r = 30;
        values.fade_g = 60;
        values.fade_b = 90;
        renderer::color_u8 colour{};
        ASSERT_EQ(frame_postprocess_flattens(values, &colour), r.flat) << r.name;
        if (!r.flat) continue;
        EXPECT_EQ(colour, (renderer::color_u8{30, 60, 90, 255})) << r.name;
        for (const core::blend_path path : supported_blend_paths()) {
            ASSERT_TRUE(core::force_blend_path(path));
            core::owned_pixels frame(300, 300);
            fill_pattern(*frame, 8);
            bloom_postprocess_buffers buffers;
            apply_frame_postprocess(frame.get(), buffers, values);
            std::vector<std::uint8_t> flat(static_cast<std::size_t>(300 * 300) * 4u);
            for (std::size_t i = 0; i < flat.size(); i += 4) std::memcpy(&flat[i], &colour, 4);
            EXPECT_EQ(bytes_of(*frame), flat) << r.name << " on path " << static_cast<int>(path);
        }
    }
    core::force_blend_path(before);
}

TEST(FinalPostprocess, ZoomBlurLeavesTheCentreAndEvensOutUniformImages) {
    core::owned_pixels frame(8, 8);
    fill_pattern(*frame, 2);
    const std::uint8_t centre[4] = {pixel(*frame, 4, 4)[0], pixel(*frame, 4, 4)[1], pixel(*frame, 4, 4)[2],
                                    pixel(*frame, 4, 4)[3]};
    bloom_postprocess_buffers buffers;
    apply_final_screen_distortions(frame.get(), buffers, 1.0f, 0.0f, 0.0f);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(pixel(*frame, 4, 4)[c], centre[c]);  // d = 0: every tap there
    fill(*frame, 60, 70, 80, 90);
    apply_final_screen_distortions(frame.get(), buffers, 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(pixel(*frame, 0, 7)[1], 70);
}

TEST(FinalPostprocess, TwirlTurnsTheMiddleAndKeepsTheCorners) {
    core::owned_pixels frame(33, 33);
    for (int y = 0; y < 33; ++y) {
        for (int x = 0; x < 33; ++x) {
            std::uint8_t* p = pixel(*frame, x, y);
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 7);
            p[2] = 0;
            p[3] = 255;
        }
    }
    bloom_postprocess_buffers buffers;
    apply_final_screen_distortions(frame.get(), buffers, 0.0f, 1.0f, 0.0f);
    // The exact centre (r = 0) stays; a pixel just right of it turns by almost pi.
    EXPECT_EQ(pixel(*frame, 16, 16)[0], 112);
    EXPECT_NEAR(pixel(*frame, 17, 16)[0], 105, 1);
    EXPECT_NEAR(pixel(*frame, 0, 0)[0], 0, 1);
    EXPECT_NEAR(pixel(*frame, 32, 32)[1], 224, 1);
}

TEST(FinalPostprocess, WaveShiftsRowsThenColumns) {
    core::owned_pixels frame(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = pixel(*frame, x, y);
            p[0] = static_cast<std::uint8_t>(y * 4);
            p[1] = static_cast<std::uint8_t>(x * 4);
            p[2] = 0;
            p[3] = 255;
        }
    }
    bloom_postprocess_buffers buffers;
    apply_final_screen_distortions(frame.get(), buffers, 0.0f, 0.0f, 0.5f);
    // Pixel (0, 0): x stays (sin 0), then y += cos(0) * 32, so it shows row 32.
    EXPECT_EQ(pixel(*frame, 0, 0)[0], 128);
    EXPECT_EQ(pixel(*frame, 0, 0)[1], 0);
}

TEST(FinalPostprocess, GlitchesRepeatForTheSameTime) {
    core::owned_pixels a(40, 30);
    core::owned_pixels b(40, 30);
    fill_pattern(*a, 4);
    fill_pattern(*b, 4);
    bloom_postprocess_buffers buffers;
    apply_final_composite_glitches(a.get(), buffers, 0.8f, 0.6f, 2.01f);
    apply_final_composite_glitches(b.get(), buffers, 0.8f, 0.6f, 2.01f);
    EXPECT_EQ(bytes_of(*a), bytes_of(*b));
    fill_pattern(*b, 4);
    apply_final_composite_glitches(b.get(), buffers, 0.8f, 0.6f, 2.5f);
    EXPECT_NE(bytes_of(*a), bytes_of(*b));
    // Hostile times never reach an undefined conversion.
    for (float t : {NAN, INFINITY, -INFINITY, 1e30f, -5.0f}) {
        apply_final_composite_glitches(b.get(), buffers, 1.0f, 1.0f, t);
    }
}

TEST(FinalPostprocess, SameBytesWithOneTwoAndEightThreads) {
    final_postprocess_values values;
    values.bloom_intensity = 0.7f;
    values.bloom_threshold = 90;
    values.blur_level = 1.0f;
    values.zoom_blur_level = 0.4f;
    values.twirl_level = 0.5f;
    values.wave_level = 0.1f;
    values.image_displacement_level = 0.5f;
    values.vhs_glitch_level = 0.5f;
    values.time = 1.3f;
    values.fade_level = 0.2f;
    values.fade_r = 30;
    // 300 x 300: the cost-1 passes stay serial (90000), the others split.
    const auto runs = test::bytes_for_thread_counts(300, 300, [&](core::pixel_data& frame) {
        fill_pattern(frame, 8);
        bloom_postprocess_buffers buffers;
        apply_final_postprocess_chain(&frame, buffers, values);
    });
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

TEST(FinalPostprocess, ReportsItsFrameOpaqueOnlyWhenEveryAlphaIs255) {
    // The chain tells a watch of its frame that every alpha is 255 when it knows it (a fade last,
    // or a bloom over an opaque frame with nothing after it); the layer group's settle, left out
    // then, would have changed no pixel. Opaque frames, and frames with one alpha below 255 at a
    // corner, an edge, the middle or by a band's seam; sizes under one band's rows and split in
    // bands; one and eight workers.
    struct chain_case {
        const char* name;
        float bloom, blur, twirl, vhs, fade;
        int reports;  // 0 never, 1 when the frame is opaque, 2 always
    };
    const chain_case cases[] = {
        {"the bloom", 0.4f, 0, 0, 0, 0, 1},
        {"a bloom at a huge intensity", 1e30f, 0, 0, 0, 0, 1},
        {"the bloom and the fade", 0.4f, 0, 0, 0, 0.3f, 2},
        {"the bloom then the blur", 0.4f, 1.0f, 0, 0, 0, 0},
        {"the bloom then the twirl", 0.4f, 0, 0.5f, 0, 0, 0},
        {"the bloom then the VHS glitch", 0.4f, 0, 0, 0.5f, 0, 0},
        {"the blur then the fade", 0, 1.0f, 0, 0, 0.5f, 2},
        {"the twirl then the fade", 0, 0, 0.5f, 0, 0.5f, 2},
        {"nothing", 0, 0, 0, 0, 0, 0},
        {"a negligible bloom", 0.005f, 0, 0, 0, 0, 0},
    };
    struct size_case {
        int w, h;
    };
    for (const size_case c : {size_case{37, 20}, {64, 300}, {130, 47}}) {
        // Where the one translucent pixel goes (-1: nowhere).
        const int spots[][2] = {{-1, -1}, {0, 0}, {c.w - 1, c.h - 1}, {c.w / 2, c.h / 2}, {3, c.h / 8}, {c.w - 2, c.h / 8 + 1}};
        for (const chain_case& k : cases) {
            final_postprocess_values v;
            v.bloom_intensity = k.bloom;
            v.bloom_threshold = 110;
            v.blur_level = k.blur;
            v.twirl_level = k.twirl;
            v.vhs_glitch_level = k.vhs;
            v.time = 0.7f;
            v.fade_level = k.fade;
            for (const auto& spot : spots) {
                for (const std::uint8_t alpha : {std::uint8_t{254}, std::uint8_t{0}}) {
                    for (const int workers : {1, 8}) {
                        test::thread_count_scope threads(workers);
                        core::owned_pixels frame(c.w, c.h);
                        fill_pattern(*frame, 3);
                        for (int y = 0; y < c.h; ++y) {
                            for (int x = 0; x < c.w; ++x) pixel(*frame, x, y)[3] = 255;
                        }
                        if (spot[0] >= 0) pixel(*frame, spot[0], spot[1])[3] = alpha;
                        bloom_postprocess_buffers buffers;
                        const opaque_frame_watch watch(frame.get());
                        apply_final_postprocess_chain(frame.get(), buffers, v);
                        const bool expected = k.reports == 2 || (k.reports == 1 && spot[0] < 0);
                        EXPECT_EQ(watch.opaque(), expected)
                            << k.name << " at " << c.w << "x" << c.h << ", alpha " << int{alpha} << " at (" << spot[0]
                            << ", " << spot[1] << ") on " << workers << " workers";
                        if (!watch.opaque()) continue;
                        for (int y = 0; y < c.h; ++y) {
                            for (int x = 0; x < c.w; ++x) {
                                ASSERT_EQ(pixel(*frame, x, y)[3], 255) << k.name << " at (" << x << ", " << y << ")";
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(FinalPostprocess, AReportReachesOnlyTheWatchesOfItsFrame) {
    core::owned_pixels frame(40, 30);
    core::owned_pixels other(40, 30);
    fill(*frame, 200, 200, 200, 255);
    const core::pixel_data narrower{frame->pixels, 20, 30};
    final_postprocess_values fade;
    fade.fade_level = 0.5f;
    bloom_postprocess_buffers buffers;
    {
        const opaque_frame_watch outer(frame.get());
        {
            const opaque_frame_watch inner(other.get());
            const opaque_frame_watch same(frame.get());
            apply_final_postprocess_chain(frame.get(), buffers, fade);
            EXPECT_FALSE(inner.opaque());
            EXPECT_TRUE(same.opaque());
        }
        EXPECT_TRUE(outer.opaque());
        // The last report holds: a pass that cannot tell takes the word back.
        final_postprocess_values blur;
        blur.blur_level = 1.0f;
        apply_final_postprocess_chain(frame.get(), buffers, blur);
        EXPECT_FALSE(outer.opaque());
        // The same pixels at another size are not the frame watched.
        report_frame_opacity(&narrower, true);
        EXPECT_FALSE(outer.opaque());
    }
    // With no watch left, a report goes nowhere.
    report_frame_opacity(frame.get(), true);
    const opaque_frame_watch late(frame.get());
    EXPECT_FALSE(late.opaque());
}

TEST(FinalPostprocess, RowsSplitOnlyAboveTheWeightThreshold) {
    test::thread_count_scope eight(8);
    struct split_case {
        int width, height, cost;
        int calls;
    };
    // Split rows go out in chunks, four a thread: 300 rows on eight threads in 30 chunks of 10.
    for (const split_case c : {split_case{300, 300, 1, 1}, {300, 300, 9, 30}, {100000, 1, 9, 1}, {400, 300, 1, 30},
                               {399, 300, 1, 1}, {100, 3, 1000, 3}}) {
        std::atomic<int> calls{0};
        std::atomic<int> rows{0};
        run_postprocess_rows(c.width, c.height, c.cost, [&](int first, int end) {
            calls.fetch_add(1);
            rows.fetch_add(end - first);
        });
        EXPECT_EQ(calls.load(), c.calls) << c.width << "x" << c.height << " cost " << c.cost;
        EXPECT_EQ(rows.load(), c.height);
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
