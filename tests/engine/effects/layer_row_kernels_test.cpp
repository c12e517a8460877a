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
                    std::vector<std::uint8_t> expected = test::bytes_of(*frame);
                    std::uint64_t expected_blended = 0;
                    for (int i = 0; i < count; ++i) {
                        const std::uint8_t* t = test::pixel(*texel_image, i, 0);
                        std::uint8_t* p = expected.data() + static_cast<std::size_t>(i) * 4u;
                        if (key && std::abs(t[0] - k[0]) <= 40 && std::abs(t[1] - k[1]) <= 40 &&
                            std::abs(t[2] - k[2]) <= 40)
                            continue;
                        if (t[3] == 0) continue;
                        ++expected_blended;
                        const renderer::color_u8 out = blend_framebuffer_pixel(
                            mode, {t[0], t[1], t[2], t[3]}, {p[0], p[1], p[2], p[3]}, opacity, 17 + i, 9);
                        p[0] = out.r;
                        p[1] = out.g;
                        p[2] = out.b;
                        p[3] = out.a;
                    }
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

TEST(LayerRowKernels, HorizontalAndVerticalRowsGiveTheBilinearTexels) {
    // Every column of a 5-texel row spread over 37 target columns, at several row weights.
    core::owned_pixels source(5, 2);
    test::fill_pattern(*source, 43);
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
    const std::size_t plane = static_cast<std::size_t>(padded);
    for (const kernel_set& set : runnable_kernel_sets()) {
        std::vector<float> top(plane * 4u), bottom(plane * 4u);
        set.kernels->horizontal(source->pixels, i0.data(), i1.data(), fx.data(), count, top.data(), plane);
        set.kernels->horizontal(source->pixels + source->width * 4, i0.data(), i1.data(), fx.data(), count,
                                bottom.data(), plane);
        for (const float fy : {0.0f, 0.3f, 0.5f, 0.9999f, 1.0f}) {
            std::vector<std::uint32_t> texels(plane);
            set.kernels->vertical(top.data(), bottom.data(), plane, fy, count, texels.data());
            for (int i = 0; i < count; ++i) {
                const layer_tap tx{i0[static_cast<std::size_t>(i)], i1[static_cast<std::size_t>(i)], fx[static_cast<std::size_t>(i)]};
                const layer_texel t = bilinear_layer_texel(*source, tx, layer_tap{0, 1, fy});
                const std::uint8_t want[4] = {t.r, t.g, t.b, t.a};
                EXPECT_EQ(texels[static_cast<std::size_t>(i)], packed(want)) << set.name << " column " << i << " fy " << fy;
            }
        }
    }
}

TEST(LayerRowKernels, PlainLayersMatchTheGeneralLoopInEveryModeOnEveryPath) {
    // Whole layers through the row kernels of each path against the one-pixel loop: stretched
    // bilinear, tiled nearest with a key, and tiled bilinear placed off the target and cropped.
    struct layer_case {
        const char* name;
        int target_w, target_h, source_w, source_h, filter;
        float opacity, x, y, sx, sy;
        const char* fit;
        bool key, crop;
    };
    const layer_case cases[] = {
        {"stretch bilinear", 53, 11, 13, 5, 1, 0.8f, 0.0f, 0.0f, 1.0f, 1.0f, "stretch", false, false},
        {"tile nearest keyed", 45, 9, 7, 3, 0, 1.0f, 0.1f, -0.3f, 0.4f, 0.6f, "tile", true, false},
        {"tile bilinear cropped", 39, 13, 17, 9, 1, 1.3f, -0.45f, 0.2f, 0.7f, 0.5f, "tile", false, true},
    };
    const renderer::vector_path before = renderer::active_vector_path();
    test::thread_count_scope one_thread(1);
    for (const layer_case& c : cases) {
        core::owned_pixels source(c.source_w, c.source_h);
        test::fill_pattern(*source, 51);
        for (int i = 0; i < c.source_w * c.source_h; i += 4) source->pixels[i * 4 + 3] = 0;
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
