#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effects_test_util.h"
#include "engine/effects/framebuffer_blend.h"
#include "engine/effects/image_framebuffer_layer.h"
#include "engine/effects/layer_row_kernels.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

struct kernel_set {
    const char* name;
    renderer::vector_path path;
    const layer_row_kernels* kernels;
};

// The kernel sets this processor can run, with the vector path that picks each.
std::vector<kernel_set> runnable_kernel_sets() {
    std::vector<kernel_set> sets;
    sets.push_back({"sse", renderer::vector_path::sse, &layer_row_kernels_sse()});
    if (renderer::vector_path_supported(renderer::vector_path::avx2))
        sets.push_back({"avx2", renderer::vector_path::avx2, &layer_row_kernels_avx2()});
    if (renderer::vector_path_supported(renderer::vector_path::avx512))
        sets.push_back({"avx512", renderer::vector_path::avx512, &layer_row_kernels_avx512()});
    return sets;
}

std::uint32_t packed(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The one-pixel code's blend of `count` packed texels over `frame` (a copy), as a row kernel at
// pixels (x0 + i, y) must give it, and how many texels it blended.
std::vector<std::uint8_t> blended_by_one_pixel_code(int mode, const std::uint32_t* texels, std::vector<std::uint8_t> frame,
                                                    int count, const layer_row_params& params, int x0, int y,
                                                    std::uint64_t& blended) {
    blended = 0;
    for (int i = 0; i < count; ++i) {
        std::uint8_t t[4];
        std::memcpy(t, &texels[i], 4);
        std::uint8_t* p = frame.data() + static_cast<std::size_t>(i) * 4u;
        if (params.key_on && std::abs(t[0] - params.key_r) <= params.key_tolerance &&
            std::abs(t[1] - params.key_g) <= params.key_tolerance && std::abs(t[2] - params.key_b) <= params.key_tolerance)
            continue;
        if (t[3] == 0) continue;
        ++blended;
        const renderer::color_u8 out =
            blend_framebuffer_pixel(mode, {t[0], t[1], t[2], t[3]}, {p[0], p[1], p[2], p[3]}, params.opacity, x0 + i, y);
        p[0] = out.r;
        p[1] = out.g;
        p[2] = out.b;
        p[3] = out.a;
    }
    return frame;
}

TEST(LayerRowKernels, ChannelUnitsAreTheQuotientsBitForBit) {
    // The kernels take c / 255 without a division; every channel value must give the very float
    // the division gives, on every path.
    for (const kernel_set& set : runnable_kernel_sets()) {
        for (int first = 0; first < 256; first += layer_row_group) {
            std::int32_t channels[layer_row_group];
            float units[layer_row_group];
            for (int i = 0; i < layer_row_group; ++i) channels[i] = first + i;
            set.kernels->units(channels, units);
            for (int i = 0; i < layer_row_group; ++i) {
                const float quotient = static_cast<float>(channels[i]) / 255.0f;
                std::uint32_t got, want;
                std::memcpy(&got, &units[i], 4);
                std::memcpy(&want, &quotient, 4);
                EXPECT_EQ(got, want) << set.name << " channel " << channels[i];
            }
        }
    }
}

TEST(LayerRowKernels, BlendRowsGiveTheOnePixelBytesInEveryMode) {
    // Texels and pixels from a seeded pattern with the values where the formulas turn (0, 1, 64,
    // 127, 128, 191, 254, 255, greys, clear and keyed texels) mixed in; 203 pixels, so every width
    // ends on a partial group; several opacities, the key on and off.
    constexpr int count = 203;
    core::owned_pixels texel_image(count, 1);
    core::owned_pixels frame(count, 1);
    test::fill_pattern(*texel_image, 41);
    test::fill_pattern(*frame, 42);
    const std::uint8_t turns[] = {0, 1, 64, 127, 128, 191, 254, 255};
    for (int i = 0; i < count; i += 3) {
        std::uint8_t* t = test::pixel(*texel_image, i, 0);
        std::uint8_t* d = test::pixel(*frame, (i * 7) % count, 0);
        t[i % 4] = turns[i % 8];
        d[(i + 1) % 4] = turns[(i / 3) % 8];
        if (i % 9 == 0) t[0] = t[1] = t[2] = turns[(i / 9) % 8];  // grey
        if (i % 12 == 0) d[0] = d[1] = d[2] = turns[(i / 12) % 8];
    }
    for (int i = 0; i < count; i += 11) test::pixel(*texel_image, i, 0)[3] = 0;

    const float opacities[] = {0.35f, 1.0f, 1.7f, 1e-40f};
    for (const kernel_set& set : runnable_kernel_sets()) {
        for (int mode = 0; mode < 28; ++mode) {
            for (const float opacity : opacities) {
                for (const bool key : {false, true}) {
                    const std::uint8_t* k = test::pixel(*texel_image, 5, 0);
                    const layer_row_params params{opacity, key, k[0], k[1], k[2], 40};
                    std::vector<std::uint32_t> texels(count);
                    std::memcpy(texels.data(), texel_image->pixels, texels.size() * 4u);
                    std::uint64_t expected_blended = 0;
                    const std::vector<std::uint8_t> expected = blended_by_one_pixel_code(
                        mode, texels.data(), test::bytes_of(*frame), count, params, 17, 9, expected_blended);
                    std::vector<std::uint8_t> row = test::bytes_of(*frame);
                    const std::uint64_t blended = set.kernels->blend[mode](texel_image->pixels, row.data(), count, params, 17, 9);
                    const std::string where = std::string(set.name) + " mode " + std::to_string(mode) + " opacity " +
                                              std::to_string(opacity) + (key ? " keyed" : "");
                    ASSERT_EQ(row, expected) << where;
                    EXPECT_EQ(blended, expected_blended) << where;
                }
            }
        }
    }
}

TEST(LayerRowKernels, HorizontalAndVerticalBlendRowsGiveTheBilinearTexelsBlended) {
    // Every column of a 5-texel row spread over 37 target columns, at several row weights, blended
    // in every mode over a patterned row; some texels clear, the key on for one weight. The source
    // rows are the last of their picture, so a load past a row's end would leave the picture.
    core::owned_pixels source(5, 2);
    test::fill_pattern(*source, 43);
    source->pixels[3] = 0;
    source->pixels[4 * 4 + 3] = 0;
    constexpr int count = 37;
    const int padded = layer_row_padded(count);
    std::vector<int> i0(static_cast<std::size_t>(padded), 0), i1(static_cast<std::size_t>(padded), 0);
    std::vector<float> fx(static_cast<std::size_t>(padded), 0.0f);
    for (int i = 0; i < count; ++i) {
        const layer_tap tap = bilinear_layer_tap(source->width, (static_cast<float>(i) + 0.5f) / count);
        i0[static_cast<std::size_t>(i)] = tap.i0;
        i1[static_cast<std::size_t>(i)] = tap.i1;
        fx[static_cast<std::size_t>(i)] = tap.f;
    }
    core::owned_pixels frame(count, 1);
    test::fill_pattern(*frame, 44);
    const std::size_t plane = static_cast<std::size_t>(padded);
    for (const kernel_set& set : runnable_kernel_sets()) {
        std::vector<float> top(plane * 4u), bottom(plane * 4u);
        set.kernels->horizontal(source->pixels, source->width, i0.data(), i1.data(), fx.data(), count, top.data(),
                                plane, nullptr);
        set.kernels->horizontal(source->pixels + source->width * 4, source->width, i0.data(), i1.data(), fx.data(),
                                count, bottom.data(), plane, nullptr);
        for (const float fy : {0.0f, 0.3f, 0.5f, 0.9999f, 1.0f}) {
            std::vector<std::uint32_t> texels(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                const layer_tap tx{i0[static_cast<std::size_t>(i)], i1[static_cast<std::size_t>(i)], fx[static_cast<std::size_t>(i)]};
                const layer_texel t = bilinear_layer_texel(*source, tx, layer_tap{0, 1, fy});
                const std::uint8_t bytes[4] = {t.r, t.g, t.b, t.a};
                texels[static_cast<std::size_t>(i)] = packed(bytes);
            }
            const std::uint8_t* k = reinterpret_cast<const std::uint8_t*>(&texels[20]);
            const layer_row_params params{0.7f, fy == 0.3f, k[0], k[1], k[2], 30};
            for (int mode = 0; mode < 28; ++mode) {
                std::uint64_t expected_blended = 0;
                const std::vector<std::uint8_t> expected = blended_by_one_pixel_code(
                    mode, texels.data(), test::bytes_of(*frame), count, params, 3, 7, expected_blended);
                std::vector<std::uint8_t> row = test::bytes_of(*frame);
                const std::uint64_t blended =
                    set.kernels->vertical_blend[mode](top.data(), bottom.data(), plane, fy, row.data(), count, params, 3, 7);
                const std::string where = std::string(set.name) + " mode " + std::to_string(mode) + " fy " + std::to_string(fy);
                ASSERT_EQ(row, expected) << where;
                EXPECT_EQ(blended, expected_blended) << where;
            }
        }
    }
}

TEST(LayerRowKernels, AdjacentTapRowsGiveTheHorizontalPlanesBitForBit) {
    // Rising bilinear taps of a patterned source row (its own allocation, so a read past its end
    // is caught), enlarged and not, over all columns or a run of them from a later whole group
    // (as the layer rows ask for them): the two-step kernel must give the plain kernel's planes,
    // float for float, in every whole group it writes, and the colour kernels its three colour
    // planes, leaving the alpha plane. Widths cover the twofold limit, the widest run the two
    // steps take and pictures past it, and shrinking.
    struct row_case {
        const char* name;
        int source_w, columns, first, end;
        bool to_last;  // the last column's tap at 1, on the last pixel (whose i1 is itself)
    };
    const row_case cases[] = {
        {"small picture over full HD", 320, 1920, 0, 1920, false},
        {"run of columns", 320, 1920, 48, 1203, false},
        {"one group", 320, 1920, 64, 70, false},
        {"five pixels", 5, 37, 0, 37, false},
        {"reaching the last pixel", 7, 40, 0, 40, true},
        {"twice", 13, 26, 0, 26, false},
        {"under twice", 13, 25, 0, 25, false},
        {"widest run", 1024, 2055, 0, 2055, false},
        {"past the widest run", 1025, 4000, 0, 4000, true},
        {"shrunk", 100, 40, 0, 40, false},
        {"two pixels", 2, 29, 16, 29, true},
    };
    for (const kernel_set& set : runnable_kernel_sets()) {
        for (const row_case& c : cases) {
            core::owned_pixels picture(c.source_w, 1);
            test::fill_pattern(*picture, 47);
            const std::vector<std::uint8_t> row = test::bytes_of(*picture);
            const int padded = layer_row_padded(c.columns);
            std::vector<int> i0(static_cast<std::size_t>(padded), 0), i1(static_cast<std::size_t>(padded), 0);
            std::vector<float> fx(static_cast<std::size_t>(padded), 0.0f);
            for (int i = 0; i < c.columns; ++i) {
                const float t = c.to_last ? static_cast<float>(i) / static_cast<float>(c.columns - 1)
                                          : (static_cast<float>(i) + 0.5f) / static_cast<float>(c.columns);
                const layer_tap tap = bilinear_layer_tap(c.source_w, t);
                i0[static_cast<std::size_t>(i)] = tap.i0;
                i1[static_cast<std::size_t>(i)] = tap.i1;
                fx[static_cast<std::size_t>(i)] = tap.f;
            }
            const std::size_t plane = static_cast<std::size_t>(padded);
            std::vector<float> expected(plane * 4u, -1.0f);
            const std::size_t at = static_cast<std::size_t>(c.first);
            set.kernels->horizontal(row.data(), c.source_w, i0.data() + at, i1.data() + at, fx.data() + at,
                                    c.end - c.first, expected.data() + at, plane, nullptr);
            // The group offsets as the layer rows make them, over all the columns.
            std::vector<int> groups(static_cast<std::size_t>(padded), -2);
            set.kernels->adjacent_groups(i0.data(), c.columns, groups.data());
            for (const int* offsets : {static_cast<const int*>(nullptr), static_cast<const int*>(groups.data() + at)}) {
                const std::string where =
                    std::string(set.name) + " " + c.name + (offsets != nullptr ? " with group offsets" : "");
                std::vector<float> planes(plane * 4u, -1.0f);
                set.kernels->horizontal_adjacent(row.data(), c.source_w, i0.data() + at, i1.data() + at, fx.data() + at,
                                                 c.end - c.first, planes.data() + at, plane, offsets);
                ASSERT_EQ(std::memcmp(planes.data(), expected.data(), planes.size() * sizeof(float)), 0) << where;
                // The colour kernels of opaque rows: the same three colour planes, the alpha plane untouched.
                for (const layer_row_horizontal_fn colours :
                     {set.kernels->horizontal_colours, set.kernels->horizontal_adjacent_colours}) {
                    std::vector<float> colour_planes(plane * 4u, -1.0f);
                    colours(row.data(), c.source_w, i0.data() + at, i1.data() + at, fx.data() + at, c.end - c.first,
                            colour_planes.data() + at, plane, offsets);
                    ASSERT_EQ(std::memcmp(colour_planes.data(), expected.data(), plane * 3u * sizeof(float)), 0) << where;
                    EXPECT_EQ(std::vector<float>(colour_planes.begin() + static_cast<std::ptrdiff_t>(plane * 3u),
                                                 colour_planes.end()),
                              std::vector<float>(plane, -1.0f))
                        << where;
                }
            }
        }
    }
}

TEST(LayerRowKernels, TexelsBetweenZeroAndFullBytesAtWeightsNearOneStayBytes) {
    // Texels between 0 and 255 in every channel, both ways, at column and row weights up to the
    // last float below 1: the kernels work these out without a clamp, so they must give the bytes
    // the clamped one-pixel code gives, in every mode, faded and not.
    core::owned_pixels source(2, 2);
    const std::uint8_t corners[4][4] = {{0, 255, 0, 255}, {255, 0, 255, 1}, {255, 255, 0, 200}, {0, 0, 255, 255}};
    for (int i = 0; i < 4; ++i) std::memcpy(test::pixel(*source, i % 2, i / 2), corners[i], 4);
    const float weights[] = {0.0f, 0x1p-24f, 0x1.fffffep-2f, 0.5f, 0x1.fffffcp-1f, 0x1.fffffep-1f};
    constexpr int per_side = static_cast<int>(sizeof weights / sizeof weights[0]);
    constexpr int count = 2 * per_side;
    const int padded = layer_row_padded(count);
    std::vector<int> i0(static_cast<std::size_t>(padded), 0), i1(static_cast<std::size_t>(padded), 0);
    std::vector<float> fx(static_cast<std::size_t>(padded), 0.0f);
    for (int i = 0; i < count; ++i) {
        const std::size_t c = static_cast<std::size_t>(i);
        i0[c] = i < per_side ? 0 : 1;
        i1[c] = 1 - i0[c];
        fx[c] = weights[i % per_side];
    }
    core::owned_pixels frame(count, 1);
    test::fill_pattern(*frame, 46);
    const std::size_t plane = static_cast<std::size_t>(padded);
    for (const kernel_set& set : runnable_kernel_sets()) {
        std::vector<float> top(plane * 4u), bottom(plane * 4u);
        set.kernels->horizontal(source->pixels, 2, i0.data(), i1.data(), fx.data(), count, top.data(), plane, nullptr);
        set.kernels->horizontal(source->pixels + 8, 2, i0.data(), i1.data(), fx.data(), count, bottom.data(), plane,
                                nullptr);
        for (const float fy : weights) {
            for (const bool upward : {false, true}) {
                std::vector<std::uint32_t> texels(static_cast<std::size_t>(count));
                for (int i = 0; i < count; ++i) {
                    const std::size_t at = static_cast<std::size_t>(i);
                    const layer_tap ty{upward ? 1 : 0, upward ? 0 : 1, fy};
                    const layer_texel t = bilinear_layer_texel(*source, layer_tap{i0[at], i1[at], fx[at]}, ty);
                    const std::uint8_t bytes[4] = {t.r, t.g, t.b, t.a};
                    texels[at] = packed(bytes);
                }
                const float* first = upward ? bottom.data() : top.data();
                const float* second = upward ? top.data() : bottom.data();
                for (const float opacity : {1.0f, 0.6f}) {
                    const layer_row_params params{opacity, false, 0, 0, 0, 0};
                    for (int mode = 0; mode < 28; ++mode) {
                        std::uint64_t expected_blended = 0;
                        const std::vector<std::uint8_t> expected = blended_by_one_pixel_code(
                            mode, texels.data(), test::bytes_of(*frame), count, params, 2, 9, expected_blended);
                        std::vector<std::uint8_t> row = test::bytes_of(*frame);
                        const std::uint64_t blended = set.kernels->vertical_blend[mode](
                            first, second, plane, fy, row.data(), count, params, 2, 9);
                        const std::string where = std::string(set.name) + " mode " + std::to_string(mode) + " fy " +
                                                  std::to_string(fy) + (upward ? " upward" : "") + " opacity " +
                                                  std::to_string(opacity);
                        ASSERT_EQ(row, expected) << where;
                        EXPECT_EQ(blended, expected_blended) << where;
                    }
                }
            }
        }
    }
}

TEST(LayerRowKernels, OpaqueRowsBlendAsTheOnePixelCodeInEveryMode) {
    // Two opaque source rows holding every byte in every colour channel: the first 256 columns
    // take one texel each (at fy 0 and 1 the texels are those bytes), the rest fall between
    // texels. At full opacity in normal mode without a key the texels cover the row, which must
    // give each byte back; faded, keyed and in every other mode the opaque rows blend as the
    // one-pixel code does.
    constexpr int width = 256;
    core::owned_pixels source(width, 2);
    for (int i = 0; i < width; ++i) {
        std::uint8_t* a = test::pixel(*source, i, 0);
        std::uint8_t* b = test::pixel(*source, i, 1);
        const std::uint8_t first[4] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                       static_cast<std::uint8_t>(i * 37), 255};
        const std::uint8_t second[4] = {static_cast<std::uint8_t>(i * 91), static_cast<std::uint8_t>(i),
                                        static_cast<std::uint8_t>(255 - i), 255};
        std::memcpy(a, first, 4);
        std::memcpy(b, second, 4);
    }
    constexpr int count = width + 45;
    const int padded = layer_row_padded(count);
    std::vector<int> i0(static_cast<std::size_t>(padded), 0), i1(static_cast<std::size_t>(padded), 0);
    std::vector<float> fx(static_cast<std::size_t>(padded), 0.0f);
    for (int i = 0; i < count; ++i) {
        const std::size_t c = static_cast<std::size_t>(i);
        if (i < width) {
            i0[c] = i1[c] = i;
        } else {
            const layer_tap tap = bilinear_layer_tap(width, (static_cast<float>(i - width) * 5.7f + 0.5f) / width);
            i0[c] = tap.i0;
            i1[c] = tap.i1;
            fx[c] = tap.f;
        }
    }
    core::owned_pixels frame(count, 1);
    test::fill_pattern(*frame, 45);
    const std::size_t plane = static_cast<std::size_t>(padded);
    struct row_case {
        float fy, opacity;
        bool key;
    };
    const row_case cases[] = {
        {0.0f, 1.0f, false}, {1.0f, 1.0f, false}, {0.3f, 1.0f, false}, {0.9999f, 1.7f, false},
        {0.0f, 0.35f, false}, {0.6f, 0.999f, false}, {0.3f, 1.0f, true},  {1.0f, 0.5f, true},
    };
    for (const kernel_set& set : runnable_kernel_sets()) {
        std::vector<float> top(plane * 4u), bottom(plane * 4u);
        set.kernels->horizontal(source->pixels, width, i0.data(), i1.data(), fx.data(), count, top.data(), plane,
                                nullptr);
        set.kernels->horizontal(source->pixels + width * 4, width, i0.data(), i1.data(), fx.data(), count,
                                bottom.data(), plane, nullptr);
        for (const row_case& c : cases) {
            std::vector<std::uint32_t> texels(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                const layer_texel t = bilinear_layer_texel(*source, layer_tap{i0[at], i1[at], fx[at]}, layer_tap{0, 1, c.fy});
                const std::uint8_t bytes[4] = {t.r, t.g, t.b, t.a};
                texels[at] = packed(bytes);
            }
            const std::uint8_t* k = reinterpret_cast<const std::uint8_t*>(&texels[77]);
            const layer_row_params params{c.opacity, c.key, k[0], k[1], k[2], 50};
            for (int mode = 0; mode < 28; ++mode) {
                std::uint64_t expected_blended = 0;
                const std::vector<std::uint8_t> expected = blended_by_one_pixel_code(
                    mode, texels.data(), test::bytes_of(*frame), count, params, 5, 3, expected_blended);
                std::vector<std::uint8_t> row = test::bytes_of(*frame);
                const std::uint64_t blended = set.kernels->vertical_blend_opaque[mode](
                    top.data(), bottom.data(), plane, c.fy, row.data(), count, params, 5, 3);
                const std::string where = std::string(set.name) + " mode " + std::to_string(mode) + " fy " +
                                          std::to_string(c.fy) + " opacity " + std::to_string(c.opacity) +
                                          (c.key ? " keyed" : "");
                ASSERT_EQ(row, expected) << where;
                EXPECT_EQ(blended, expected_blended) << where;
            }
        }
    }
}

TEST(LayerRowKernels, EveryTexelByteOverEveryPixelByteBlendsAsTheOnePixelCode) {
    // Each channel pairs every texel byte with every pixel byte (65536 columns), where sums and
    // screens run past 1 and the kernels may leave the clamp of the blended value to their pack;
    // opaque rows and rows whose alpha runs through every byte, faded, full and above full.
    constexpr int count = 256 * 256;
    const int padded = layer_row_padded(count);
    const std::size_t plane = static_cast<std::size_t>(padded);
    std::vector<float> opaque(plane * 4u, 0.0f), translucent(plane * 4u, 0.0f);
    std::vector<std::uint32_t> opaque_texels(static_cast<std::size_t>(count)), translucent_texels(static_cast<std::size_t>(count));
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(count) * 4u);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        const std::uint8_t s = static_cast<std::uint8_t>(i >> 8);
        const std::uint8_t d = static_cast<std::uint8_t>(i & 255);
        // Red and green take the pairs both ways round, blue a mix of them.
        const std::uint8_t texel[4] = {s, d, static_cast<std::uint8_t>(s ^ d), 255};
        const std::uint8_t pixel[4] = {d, s, static_cast<std::uint8_t>(s + d), static_cast<std::uint8_t>(i * 7)};
        std::memcpy(frame.data() + at * 4u, pixel, 4);
        for (int c = 0; c < 4; ++c) {
            opaque[static_cast<std::size_t>(c) * plane + at] = static_cast<float>(texel[c]);
            translucent[static_cast<std::size_t>(c) * plane + at] = static_cast<float>(texel[c]);
        }
        const std::uint8_t alpha = static_cast<std::uint8_t>(i * 13 + (i >> 8));
        translucent[3u * plane + at] = static_cast<float>(alpha);
        const std::uint8_t faded[4] = {texel[0], texel[1], texel[2], alpha};
        opaque_texels[at] = packed(texel);
        translucent_texels[at] = packed(faded);
    }
    for (const kernel_set& set : runnable_kernel_sets()) {
        for (const bool is_opaque : {true, false}) {
            const float* planes = is_opaque ? opaque.data() : translucent.data();
            const std::uint32_t* texels = is_opaque ? opaque_texels.data() : translucent_texels.data();
            for (const float opacity : {0.45f, 1.0f, 1.7f}) {
                const layer_row_params params{opacity, false, 0, 0, 0, 0};
                for (int mode = 0; mode < 28; ++mode) {
                    std::uint64_t expected_blended = 0;
                    const std::vector<std::uint8_t> expected = blended_by_one_pixel_code(
                        mode, texels, frame, count, params, 0, 5, expected_blended);
                    std::vector<std::uint8_t> row = frame;
                    const layer_row_vertical_blend_fn kernel =
                        is_opaque ? set.kernels->vertical_blend_opaque[mode] : set.kernels->vertical_blend[mode];
                    const std::uint64_t blended = kernel(planes, planes, plane, 0.0f, row.data(), count, params, 0, 5);
                    const std::string where = std::string(set.name) + " mode " + std::to_string(mode) + " opacity " +
                                              std::to_string(opacity) + (is_opaque ? " opaque" : "");
                    ASSERT_EQ(row, expected) << where;
                    EXPECT_EQ(blended, expected_blended) << where;
                }
            }
        }
    }
}

TEST(LayerRowKernels, PlainLayersMatchTheGeneralLoopInEveryModeOnEveryPath) {
    // Whole layers through the row kernels of each path against the one-pixel loop: stretched
    // bilinear, tiled nearest with a key, and tiled bilinear placed off the target and cropped,
    // over sources with clear texels and over opaque ones (whose rows skip the alpha, and cover
    // the target at full opacity in normal mode), one of them with a translucent texel in two of
    // its rows (the last texel of an odd-width row, and one within a row).
    enum class alpha { clear_every_fourth, opaque, two_translucent };
    struct layer_case {
        const char* name;
        int target_w, target_h, source_w, source_h, filter;
        float opacity, x, y, sx, sy;
        const char* fit;
        bool key, crop;
        alpha source_alpha;
    };
    const layer_case cases[] = {
        {"stretch bilinear", 53, 11, 13, 5, 1, 0.8f, 0.0f, 0.0f, 1.0f, 1.0f, "stretch", false, false, alpha::clear_every_fourth},
        {"tile nearest keyed", 45, 9, 7, 3, 0, 1.0f, 0.1f, -0.3f, 0.4f, 0.6f, "tile", true, false, alpha::clear_every_fourth},
        {"tile bilinear cropped", 39, 13, 17, 9, 1, 1.3f, -0.45f, 0.2f, 0.7f, 0.5f, "tile", false, true, alpha::clear_every_fourth},
        {"stretch bilinear opaque", 53, 11, 13, 5, 1, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, "stretch", false, false, alpha::opaque},
        {"stretch bilinear opaque faded", 53, 11, 13, 5, 1, 0.6f, 0.0f, 0.0f, 1.0f, 1.0f, "stretch", false, false, alpha::opaque},
        {"stretch bilinear opaque keyed", 53, 11, 13, 5, 1, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, "stretch", true, false, alpha::opaque},
        {"tile bilinear cropped opaque", 39, 13, 17, 9, 1, 1.3f, -0.45f, 0.2f, 0.7f, 0.5f, "tile", false, true, alpha::opaque},
        {"stretch bilinear two translucent", 53, 11, 13, 5, 1, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, "stretch", false, false, alpha::two_translucent},
    };
    const renderer::vector_path before = renderer::active_vector_path();
    test::thread_count_scope one_thread(1);
    for (const layer_case& c : cases) {
        core::owned_pixels source(c.source_w, c.source_h);
        test::fill_pattern(*source, 51);
        for (int i = 0; i < c.source_w * c.source_h; ++i) {
            std::uint8_t& a = source->pixels[i * 4 + 3];
            if (c.source_alpha != alpha::clear_every_fourth) {
                a = 255;
            } else if (i % 4 == 0) {
                a = 0;
            }
        }
        if (c.source_alpha == alpha::two_translucent) {
            test::pixel(*source, c.source_w - 1, 2)[3] = 254;
            test::pixel(*source, 4, 0)[3] = 128;
        }
        for (int mode = 0; mode < 28; ++mode) {
            framebuffer_layer layer;
            layer.filter_mode = c.filter;
            layer.blend_mode = mode;
            layer.opacity = c.opacity;
            layer.position[0] = c.x;
            layer.position[1] = c.y;
            layer.scale[0] = c.sx;
            layer.scale[1] = c.sy;
            set_parameter(layer.params, "fit", std::string(c.fit));
            if (c.key) test::set_colour_key(layer, test::pixel(*source, 1, 1), 60);
            if (c.crop) test::set_crop_pixels(layer, 2, 1, 11, 6);
            const auto draw = [&](bool plain, framebuffer_layer_render_stats& stats) {
                set_plain_layer_rows_enabled(plain);
                core::owned_pixels target(c.target_w, c.target_h);
                test::fill_pattern(*target, 52);
                draw_image_framebuffer_layer(target.get(), *source, layer, &stats, nullptr, nullptr);
                set_plain_layer_rows_enabled(true);
                return test::bytes_of(*target);
            };
            framebuffer_layer_render_stats general_stats;
            const std::vector<std::uint8_t> general = draw(false, general_stats);
            for (const kernel_set& set : runnable_kernel_sets()) {
                ASSERT_TRUE(renderer::force_vector_path(set.path));
                framebuffer_layer_render_stats stats;
                const std::string where = std::string(c.name) + " " + set.name + " mode " + std::to_string(mode);
                EXPECT_EQ(draw(true, stats), general) << where;
                EXPECT_EQ(stats.blended_pixels, general_stats.blended_pixels) << where;
                EXPECT_EQ(stats.skipped_pixels, general_stats.skipped_pixels) << where;
                EXPECT_GT(stats.blended_pixels, 0u) << where;
            }
        }
    }
    renderer::force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
