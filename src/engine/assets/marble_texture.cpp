/*
 * Paints marble by blending two colours along noise-bent sine bands and then tinting the result
 * towards a third. build_marble_texture gathers the parameters, and create_marble_tileable passes
 * generate_rows a callback that fills a range of rows. One noise value per pixel, t, drives the
 * bending of both waves and the strength of the tint, so veins and tint follow the same structure.
 */
#include <algorithm>
#include <cmath>

#include "engine/assets/generator_helpers.h"
#include "engine/assets/generator_params.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/texture_registry.h"

namespace velmar::gamedev::engine::assets {

bool texture_factory::create_marble_tileable(const std::string& name, int width, int height, float base_scale,
                                             float detail_scale, float vein_frequency, float tint_strength, float a_h,
                                             float a_s, float a_v, float b_h, float b_s, float b_v, float c_h,
                                             float c_s, float c_v, float rotate_degrees, float twirl_degrees,
                                             float pinch) {
    return generate_rows(name, width, height, [=](core::pixel_data* image, int y0, int y1) {
        // Zero or a negative value selects a built-in default. The detail default follows the base
        // already resolved here: with both at 0, base is 0.008 and detail 0.032.
        const float base = base_scale <= 0.0f ? 0.008f : base_scale;
        const float detail = detail_scale <= 0.0f ? base * 4.0f : detail_scale;
        const float veins = vein_frequency <= 0.0f ? 12.0f : vein_frequency;
        const float tint = std::min(std::max(tint_strength, 0.0f), 1.0f);
        const float_color a = hsv_to_rgb(a_h, a_s, a_v);
        const float_color b = hsv_to_rgb(b_h, b_s, b_v);
        const float_color c = hsv_to_rgb(c_h, c_s, c_v);
        const float w = static_cast<float>(image->width);
        const float h = static_cast<float>(image->height);
        const pixel_warp warp = make_pixel_warp(*image, rotate_degrees, twirl_degrees, pinch);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = row_pointer(image, y);
            for (int x = 0; x < image->width; ++x, p += 4) {
                float sx, sy;
                warped_pixel_point(warp, x, y, sx, sy);
                const float t = 0.7f * tileable_noise(sx, sy, w, h, base) + 0.3f * tileable_noise(sx, sy, w, h, detail);
                // sx / w + sy / h is constant along a diagonal, so the main bands run diagonally.
                // The noise shifts their phase by 8 radians per unit, which turns straight bands
                // into veins.
                const float s1 = std::sin((sx / w + sy / h) * veins + 8.0f * t);
                const float s2 = std::sin(20.0f * sx / w + 5.0f * t);
                // The clamp is needed because the second wave pushes the sum past the range: with
                // both sines at 1 the result is 1.1, with both at -1 it is -0.1.
                const float v = std::min(std::max((s1 + 0.2f * s2 + 1.0f) * 0.5f, 0.0f), 1.0f);
                // v = 1 gives pure a and v = 0 pure b.
                float_color colour = mix(b, a, v);
                // Negative noise adds no tint, and the cap keeps at least 35% of the a/b blend.
                // For example t = 0.5 with tint 0.4 mixes in 20% of c.
                const float k = std::min(std::max(t * tint, 0.0f), 0.65f);
                colour = mix(colour, c, k);
                put_rgb(p, colour);
            }
        }
    });
}

bool build_marble_texture(const TextureBuildContext& context) {
    const parameter_list& params = *context.params;
    const hsv_values c_defaults{0.08f, 0.25f, 0.35f};
    const generator_inputs in = read_generator_inputs(params, {0.1f, 0.05f, 0.82f}, {0.62f, 0.18f, 0.22f}, &c_defaults);
    // These must be present, but a base, detail or vein value of 0 is a valid way to ask for the
    // default chosen in create_marble_tileable.
    const float tint = require_float_parameter(params, "tint_strength");
    const float veins = require_float_parameter(params, "vein_frequency");
    const float detail = require_float_parameter(params, "detail_scale");
    const float base = require_float_parameter(params, "base_scale");
    return context.manager->factory().create_marble_tileable(
        texture_id_of(context), context.width, context.height, base, detail, veins, tint, in.a.h, in.a.s, in.a.v,
        in.b.h, in.b.s, in.b.v, in.c.h, in.c.s, in.c.v, in.warp.rotate_degrees, in.warp.twirl_degrees, in.warp.pinch);
}

}  // namespace velmar::gamedev::engine::assets
