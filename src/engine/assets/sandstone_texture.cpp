/*
 * Builds a layered stone pattern by summing a bent sine of horizontal bands and several layers of
 * noise into one blend weight between two colours, then laying a third colour over patches picked
 * by another noise. build_sandstone_texture reads the parameters and create_sandstone fills the
 * rows through generate_rows. Everything is sampled at the warped position, so the bands, grain
 * and patches turn and twist together.
 */
#include <algorithm>
#include <cmath>

#include "engine/assets/generator_helpers.h"
#include "engine/assets/generator_params.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/texture_registry.h"

namespace velmar::gamedev::engine::assets {

bool texture_factory::create_sandstone(const std::string& name, int width, int height, float layer_scale,
                                       float grain_scale, float rust_strength, float a_h, float a_s, float a_v,
                                       float b_h, float b_s, float b_v, float c_h, float c_s, float c_v,
                                       float rotate_degrees, float twirl_degrees, float pinch) {
    return generate_rows(name, width, height, [=](core::pixel_data* image, int y0, int y1) {
        const float rust = std::min(std::max(rust_strength, 0.0f), 4.0f);
        const float grain = std::max(grain_scale, 0.001f);
        const float layer = std::max(layer_scale, 0.001f);
        const float_color a = hsv_to_rgb(a_h, a_s, a_v);
        const float_color b = hsv_to_rgb(b_h, b_s, b_v);
        const float_color c = hsv_to_rgb(c_h, c_s, c_v);
        const float w = static_cast<float>(image->width);
        const float h = static_cast<float>(image->height);
        // The bands join at the top and bottom edges when this count is whole, as the sine then
        // ends where it began.
        const float strata_count = static_cast<float>(whole_waves(layer, h));
        const pixel_warp warp = make_pixel_warp(*image, rotate_degrees, twirl_degrees, pinch);
        auto noise = [w, h](float x, float y, float f) { return tileable_noise(x, y, w, h, f); };
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = row_pointer(image, y);
            // Without a warp the bend depends on the row alone, so one noise call serves the whole
            // row; with a warp, sy varies along the row and the bend is computed per pixel below.
            const float row_bend = warp.active ? 0.0f : 0.08f * noise(0.0f, static_cast<float>(y), 0.008f);
            for (int x = 0; x < image->width; ++x, p += 4) {
                float sx, sy;
                warped_pixel_point(warp, x, y, sx, sy);
                const float bend = warp.active ? 0.08f * noise(0.0f, sy, 0.008f) : row_bend;
                const float v = wrap_coordinate(sy, h) / h;
                const float strata = 0.2f * std::sin(two_pi * strata_count * (v + bend));
                // The finer layer is shifted by 50 pixels and runs at 1.7 times the frequency, so
                // it does not simply repeat the main grain.
                const float grain_noise =
                    0.2f * noise(sx + 50.0f, sy + 50.0f, grain * 1.7f) + 0.3f * noise(sx, sy, grain);
                const float rust_noise = noise(sx, sy, 0.02f);
                // Patches appear where the noise exceeds 0.25. A noise of 0.65 gives 0.36 at rust
                // 1 and 1.44 at rust 4, which the later mix limits to 0.85 so that some stone
                // colour remains.
                const float rust_weight = rust_noise > 0.25f ? (rust_noise - 0.25f) * 0.9f * rust : 0.0f;
                float t = 0.15f * noise(sx, sy, 0.01f) + 0.7f + strata + grain_noise + 0.25f * noise(sx, sy, 0.03f);
                // The weight centres on 0.7 and is held to 0.4..0.95, so neither a nor b ever
                // appears pure.
                t = std::max(std::min(t, 0.95f), 0.4f);
                float_color colour = mix(b, a, t);
                colour = mix(colour, c, std::min(std::max(rust_weight, 0.0f), 0.85f));
                put_rgb(p, colour);
            }
        }
    });
}

bool build_sandstone_texture(const TextureBuildContext& context) {
    const parameter_list& params = *context.params;
    // Defaults for the third colour, passed by address, so they must outlive the call that reads
    // them.
    const hsv_values c_defaults{0.05f, 0.82f, 0.78f};
    const generator_inputs in = read_generator_inputs(params, {0.1f, 0.5f, 0.82f}, {0.12f, 0.28f, 0.45f}, &c_defaults);
    const float rust = require_float_parameter(params, "rust_strength");
    const float grain = require_float_parameter(params, "grain_scale");
    const float layer = require_float_parameter(params, "layer_scale");
    return context.manager->factory().create_sandstone(
        texture_id_of(context), context.width, context.height, layer, grain, rust, in.a.h, in.a.s, in.a.v, in.b.h,
        in.b.s, in.b.v, in.c.h, in.c.s, in.c.v, in.warp.rotate_degrees, in.warp.twirl_degrees, in.warp.pinch);
}

}  // namespace velmar::gamedev::engine::assets
