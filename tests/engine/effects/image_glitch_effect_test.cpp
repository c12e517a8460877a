#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "effect_render_util.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/glitch_image_sampler.h"
#include "engine/effects/image_glitch_effect.h"
#include "engine/effects/procedural_effect.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::effect_layer;
using test::pixel;
using test::render_effect;

// An image whose texel (x, y) is (40 x + 1, 30 y + 2, 200, 255), stored under `name`.
void store_ramp(assets::resource_manager& resources, const std::string& name, int w, int h,
                std::uint8_t alpha = 255) {
    core::owned_pixels image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = pixel(*image, x, y);
            p[0] = static_cast<std::uint8_t>(40 * x + 1);
            p[1] = static_cast<std::uint8_t>(30 * y + 2);
            p[2] = 200;
            p[3] = alpha;
        }
    }
    resources.store_texture(name, std::move(*image));
}

void store_flat(assets::resource_manager& resources, const std::string& name, std::uint8_t v) {
    core::owned_pixels image(2, 2);
    test::fill(*image, v, v, v, 255);
    resources.store_texture(name, std::move(*image));
}

framebuffer_layer glitch_layer(const char* id, const char* texture) {
    framebuffer_layer layer = effect_layer(id);
    layer.filter_mode = 0;
    set_parameter(layer.params, "effect_texture_id", std::string(texture));
    return layer;
}

// 1. Fit rows: a 4 x 2 image in an 8 x 8 target with fit draws dw = 8, dh = 4, rows 2 to 6
// (v = (y - 2) / 4, and v = 1 still inside); with strength 0 both passes draw the plain image.
TEST(ImageGlitchEffects, FitRowsShowThePlainImageAtStrengthZero) {
    assets::resource_manager resources;
    store_ramp(resources, "img", 4, 2);
    for (const char* id : {"effect.glitch_vhs", "effect.glitch_breakup"}) {
        core::owned_pixels target(8, 8);
        render_effect(id, glitch_layer(id, "img"), *target, 1.0, 0, &resources);
        for (int y = 0; y < 8; ++y) {
            const bool inside = y >= 2 && y <= 6;
            EXPECT_EQ(pixel(*target, 3, y)[3], inside ? 255 : 0) << id << " row " << y;
        }
        // Row 3: v = 0.25 -> texel row 0; column 5: u = 0.625 -> texel column 2.
        EXPECT_EQ(pixel(*target, 5, 3)[0], 81) << id;
        EXPECT_EQ(pixel(*target, 5, 3)[1], 2) << id;
        EXPECT_EQ(pixel(*target, 5, 3)[2], 200) << id;
        // Row 4: v = 0.5 -> texel row 1; row 6: v = 1 wraps to row 0.
        EXPECT_EQ(pixel(*target, 0, 4)[1], 32) << id;
        EXPECT_EQ(pixel(*target, 0, 6)[1], 2) << id;
    }
}

// 2. Fill covers the target: the same image filled into 8 x 8 is 16 x 8, cropped at both sides.
TEST(ImageGlitchEffects, FillCropsAndOffsetsShift) {
    assets::resource_manager resources;
    store_ramp(resources, "img", 4, 2);
    framebuffer_layer layer = glitch_layer("effect.glitch_vhs", "img");
    set_parameter(layer.params, "fit", std::string("fill"));
    core::owned_pixels target(8, 8);
    render_effect("effect.glitch_vhs", layer, *target, 0.0, 0, &resources);
    for (int y = 0; y < 8; ++y) EXPECT_EQ(pixel(*target, 0, y)[3], 255) << y;
    // x = 0: u = 4 / 16 = 0.25 -> column 1; y = 0 -> row 0.
    EXPECT_EQ(pixel(*target, 0, 0)[0], 41);

    framebuffer_layer shifted = glitch_layer("effect.glitch_breakup", "img");
    set_parameter(shifted.params, "effect_offset_x", 0.5f);
    core::owned_pixels moved(8, 8);
    render_effect("effect.glitch_breakup", shifted, *moved, 0.0, 0, &resources);
    EXPECT_EQ(pixel(*moved, 3, 3)[3], 0);      // uncovered left half
    EXPECT_EQ(pixel(*moved, 4, 3)[0], 1);      // the image's first column
}

// 3. Missing pieces draw nothing: no resource manager, an unknown image id; a missing alpha
// source renders without one; the layer's source asset id names the image when the parameter is absent.
TEST(ImageGlitchEffects, MissingImageOrResourcesDrawNothing) {
    assets::resource_manager resources;
    store_ramp(resources, "img", 4, 4);
    core::owned_pixels target(4, 4);
    render_effect("effect.glitch_vhs", glitch_layer("effect.glitch_vhs", "img"), *target, 0.0, 0, nullptr);
    EXPECT_EQ(test::bytes_of(*target), std::vector<std::uint8_t>(64, 0));
    render_effect("effect.glitch_vhs", glitch_layer("effect.glitch_vhs", "nope"), *target, 0.0, 0, &resources);
    EXPECT_EQ(test::bytes_of(*target), std::vector<std::uint8_t>(64, 0));

    framebuffer_layer by_source = effect_layer("effect.glitch_breakup");
    by_source.filter_mode = 0;
    by_source.source_asset_id = "img";
    set_parameter(by_source.params, "alpha_source_texture_id", std::string("missing"));
    render_effect("effect.glitch_breakup", by_source, *target, 0.0, 0, &resources);
    EXPECT_EQ(pixel(*target, 1, 2)[0], 41);
    EXPECT_EQ(pixel(*target, 1, 2)[3], 255);
}

// 4. Alpha source: its brightness becomes the opacity; inverted, white gives transparency.
TEST(ImageGlitchEffects, AlphaSourceBrightnessAndInversion) {
    assets::resource_manager resources;
    store_ramp(resources, "img", 4, 4);
    store_flat(resources, "white", 255);
    store_flat(resources, "grey", 128);
    framebuffer_layer layer = glitch_layer("effect.glitch_vhs", "img");
    set_parameter(layer.params, "alpha_source_texture_id", std::string("grey"));
    core::owned_pixels target(4, 4);
    render_effect("effect.glitch_vhs", layer, *target, 0.0, 0, &resources);
    EXPECT_EQ(pixel(*target, 2, 2)[3], 128);  // grey 128 under weights that sum to 1

    set_parameter(layer.params, "alpha_source_texture_id", std::string("white"));
    set_parameter(layer.params, "alpha_source_invert", 1);
    core::owned_pixels clear(4, 4);
    render_effect("effect.glitch_vhs", layer, *clear, 0.0, 0, &resources);
    EXPECT_EQ(test::bytes_of(*clear), std::vector<std::uint8_t>(64, 0));
}

// 5. Break-up: probability 1 and dropout 1 at strength 1 leave everything transparent.
TEST(ImageGlitchEffects, FullDropoutLeavesTheImageTransparent) {
    assets::resource_manager resources;
    store_ramp(resources, "img", 4, 4);
    framebuffer_layer layer = glitch_layer("effect.glitch_breakup", "img");
    set_parameter(layer.params, "effect_strength", 1.0f);
    set_parameter(layer.params, "effect_block_probability", 1.0f);
    set_parameter(layer.params, "effect_dropout", 1.0f);
    core::owned_pixels target(16, 16);
    render_effect("effect.glitch_breakup", layer, *target, 0.3, 0, &resources);
    EXPECT_EQ(test::bytes_of(*target), std::vector<std::uint8_t>(16 * 16 * 4, 0));
}

// 6. Frame index: speed 8 at time 1 is frame 96; speed 0 freezes it at 0; hostile values stay in range.
TEST(ImageGlitchEffects, FrameIndexAndPassParameters) {
    EXPECT_EQ(glitch_frame_index(8.0f, 1.0), 96);
    EXPECT_EQ(glitch_frame_index(0.0f, 1e9), 0);
    EXPECT_EQ(glitch_frame_index(std::numeric_limits<float>::quiet_NaN(), 1.0), 0);
    EXPECT_EQ(glitch_frame_index(3e38f, 1e300), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(glitch_frame_index(8.0f, -1e300), std::numeric_limits<std::int32_t>::min());

    const parameter_list none;
    EXPECT_FLOAT_EQ(resolve_glitch_pass_parameters(none, 0).noise, 0.18f);
    EXPECT_FLOAT_EQ(resolve_glitch_pass_parameters(none, 1).noise, 0.08f);
    parameter_list set = {{"effect_noise", 0.12f}, {"effect_block_size", 1}, {"effect_scanline_count", -4}};
    EXPECT_FLOAT_EQ(resolve_glitch_pass_parameters(set, 1).noise, 0.12f);
    EXPECT_EQ(resolve_glitch_pass_parameters(set, 1).block_size, 2);
    EXPECT_EQ(resolve_glitch_pass_parameters(set, 0).scanline_count, 1);
    set_parameter(set, "effect_block_size", 1000);
    EXPECT_EQ(resolve_glitch_pass_parameters(set, 1).block_size, 256);
}

// 7. Bilinear wrap sampling spans width - 1 intervals and wraps u = 1 to the first column.
TEST(ImageGlitchEffects, BilinearWrapSample) {
    core::owned_pixels image(3, 1);
    test::fill(*image, 0, 0, 0, 255);
    pixel(*image, 1, 0)[0] = 100;
    pixel(*image, 2, 0)[0] = 200;
    EXPECT_EQ(sample_bilinear_wrap_packed(image.get(), 0.25f, 0.0f) & 0xFFu, 50u);
    EXPECT_EQ(sample_bilinear_wrap_packed(image.get(), 0.75f, 0.0f) & 0xFFu, 150u);
    EXPECT_EQ(sample_bilinear_wrap_packed(image.get(), 1.0f, 0.0f) & 0xFFu, 0u);
    EXPECT_EQ(sample_bilinear_wrap_packed(nullptr, 0.5f, 0.5f), 0xFFFFFFFFu);
}

// The four channels are blended side by side in lanes: each must be the one-channel blend, over
// images of one column or row, every edge position and positions between texels.
TEST(ImageGlitchEffects, BilinearChannelsInLanesAsOneByOne) {
    const auto one_by_one = [](core::pixel_data& image, float u, float v) {
        const float xf = static_cast<float>(image.width - 1) * (u - std::floor(u));
        const float yf = static_cast<float>(image.height - 1) * (v - std::floor(v));
        const int x0 = static_cast<int>(std::floor(xf));
        const int y0 = static_cast<int>(std::floor(yf));
        const int x1 = (x0 + 1) % image.width;
        const int y1 = (y0 + 1) % image.height;
        const float tx = xf - static_cast<float>(x0);
        const float ty = yf - static_cast<float>(y0);
        std::uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            float v4 = static_cast<float>(pixel(image, x0, y0)[c]) * (1.0f - tx) * (1.0f - ty) +
                       static_cast<float>(pixel(image, x1, y0)[c]) * tx * (1.0f - ty) +
                       static_cast<float>(pixel(image, x0, y1)[c]) * (1.0f - tx) * ty +
                       static_cast<float>(pixel(image, x1, y1)[c]) * tx * ty;
            v4 = v4 > 0.0f ? (v4 < 255.0f ? v4 : 255.0f) : 0.0f;
            out |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(v4)) << (8 * c);
        }
        return out;
    };
    for (const auto& size : {std::pair{1, 5}, std::pair{7, 1}, std::pair{5, 4}}) {
        core::owned_pixels image(size.first, size.second);
        for (int k = 0; k < size.first * size.second * 4; ++k) image->pixels[k] = static_cast<std::uint8_t>(k * 53 + 200);
        for (const float u : {0.0f, 0.1f, 0.5f, 0.73f, 0.999999f, 1.0f}) {
            for (const float v : {0.0f, 0.26f, 0.5f, 0.999999f, 1.0f}) {
                EXPECT_EQ(sample_bilinear_wrap_packed(image.get(), u, v), one_by_one(*image, u, v))
                    << size.first << "x" << size.second << " at " << u << ", " << v;
            }
        }
    }
}

// The passes sample runs of a row together: on every vector path each pixel must be the one-pixel
// function's, over a letterboxed image (rows and columns outside it), runs cut by the target's
// edge and blocks wider and narrower than a run, blended over a coloured target.
TEST(ImageGlitchEffects, RowRunsAsTheOnePixelFunctionsOnEveryPath) {
    assets::resource_manager resources;
    core::owned_pixels image(37, 23);
    for (int k = 0; k < 37 * 23 * 4; ++k) image->pixels[k] = static_cast<std::uint8_t>(k * 53 + 200);
    resources.store_texture("img", std::move(*image));
    const std::shared_ptr<core::pixel_data> stored = resources.find_texture_with_revision("img").texture;
    struct run_case {
        const char* id;
        std::int32_t kind;
        int block_size;
    };
    const run_case cases[] = {{"effect.glitch_vhs", 0, 24}, {"effect.glitch_breakup", 1, 24},
                              {"effect.glitch_breakup", 1, 100}};
    const int w = 150, h = 37;
    const double time = 0.7;
    const renderer::vector_path before = renderer::active_vector_path();
    for (const run_case& c : cases) {
        framebuffer_layer layer = glitch_layer(c.id, "img");
        layer.filter_mode = 1;
        set_parameter(layer.params, "effect_strength", 0.8f);
        set_parameter(layer.params, "effect_offset_x", 0.1f);
        set_parameter(layer.params, "effect_offset_y", -0.05f);
        set_parameter(layer.params, "effect_seed", 3);
        set_parameter(layer.params, "effect_block_size", c.block_size);
        set_parameter(layer.params, "effect_color_separation", 0.05f);

        core::owned_pixels expected(w, h);
        test::fill(*expected, 30, 60, 90, 120);
        procedural_effect_context context;
        context.target = expected.get();
        const glitch_image_sampler sampler(stored.get(), nullptr, w, h, 1, false, false);
        const glitch_pass_parameters pass = resolve_glitch_pass_parameters(layer.params, c.kind);
        const std::int32_t frame = glitch_frame_index(8.0f, time);
        const float offset_x = static_cast<float>(w) * 0.1f;
        const float offset_y = static_cast<float>(h) * -0.05f;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (c.kind == 0)
                    glitch_vhs_pixel(context, sampler, pass, x, y, frame, 3, 0.8f, offset_x, offset_y);
                else
                    glitch_breakup_pixel(context, sampler, pass, x, y, frame, 3, 0.8f, offset_x, offset_y);
            }
        }
        for (const renderer::vector_path path :
             {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
            if (!renderer::force_vector_path(path)) continue;
            core::owned_pixels target(w, h);
            test::fill(*target, 30, 60, 90, 120);
            render_effect(c.id, layer, *target, time, 0, &resources);
            EXPECT_EQ(test::hex_of(*target), test::hex_of(*expected))
                << c.id << ", block " << c.block_size << ", path " << static_cast<int>(path);
        }
    }
    renderer::force_vector_path(before);
}

// 8. Golden images of both passes at full strength, and the same bytes on 1, 2 and 8 threads.
TEST(ImageGlitchEffects, GoldenImagesAndThreadCounts) {
    assets::resource_manager resources;
    store_ramp(resources, "img", 5, 4);
    struct golden_case {
        const char* id;
        const char* hex;
    };
    const golden_case cases[] = {
        {"effect.glitch_vhs",
         "000000001a0000ff5818deff5200b8ff7700bdff0000b1ff000000002f2512ff4623acff430791ff68139cff1629b2fe000000001a2300fe4831caff6c35ceff832cc5ff0026bfff00000000143000fe474ab0ff5d47aeff7344aaff063ca2ff"},
        {"effect.glitch_breakup",
         "00000000000000000000000000000000000000000000000000000000000000001b1dd1ff3719cdff0000000000000000000000000937cdff3a38d1ff5533ccff7634cdff9b39d2ff00000000064acaff273bbdff493dc0ff774bcdff974bceff"},
    };
    for (const golden_case& c : cases) {
        framebuffer_layer layer = glitch_layer(c.id, "img");
        layer.filter_mode = 1;
        set_parameter(layer.params, "effect_strength", 1.0f);
        set_parameter(layer.params, "effect_block_size", 2);
        set_parameter(layer.params, "effect_color_separation", 0.1f);
        core::owned_pixels target(6, 4);
        render_effect(c.id, layer, *target, 0.4, 0, &resources);
        test::expect_golden(*target, c.hex, c.id);

        const auto runs = test::bytes_for_thread_counts(
            256, 256, [&](core::pixel_data& t) { render_effect(c.id, layer, t, 0.4, 0, &resources); });
        EXPECT_EQ(runs[0], runs[1]) << c.id;
        EXPECT_EQ(runs[0], runs[2]) << c.id;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
