/*
 * Paints wood grain by summing three sine waves across the width, bending them with noise and
 * blending three colours by the resulting tone. The builder reads the parameters from the context
 * and calls the create method, which gives generate_rows a filler for a range of rows. The filler
 * works from copied values and its own rows alone, so bands can run in any order or at the same
 * time.
 */
#include <algorithm>
#include <cmath>

#include "engine/assets/generator_helpers.h"
#include "engine/assets/generator_params.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/texture_registry.h"

namespace velmar::gamedev::engine::assets {

bool texture_factory::create_wood_grain(const std::string& name, int width, int height, float grain_scale,
                                        float flow_scale, float knot_strength, float color_variation, float a_h,
                                        float a_s, float a_v, float b_h, float b_s, float b_v, float c_h, float c_s,
                                        float c_v, float rotate_degrees, float twirl_degrees, float pinch) {
    return generate_rows(name, width, height, [=](core::pixel_data* image, int y0, int y1) {
        // The floors keep both scales above zero, and the next two values are limited to 0 to 2.
        const float flow = std::max(flow_scale, 0.0001f);
        const float grain = std::max(grain_scale, 0.001f);
        const float knot = std::min(std::max(knot_strength, 0.0f), 2.0f);
        const float variation = std::min(std::max(color_variation, 0.0f), 2.0f);
        const float_color a = hsv_to_rgb(a_h, a_s, a_v);
        const float_color b = hsv_to_rgb(b_h, b_s, b_v);
        const float_color c = hsv_to_rgb(c_h, c_s, c_v);
        const float w = static_cast<float>(image->width);
        const float h = static_cast<float>(image->height);
        const int r1 = whole_waves(grain, w);
        // The finer waves are rounded to whole counts so that they also meet at the left and right
        // edges: 10 base waves give 27 and 53. At least one wave is kept.
        const int r2 = std::max(round_half_away_to_int(static_cast<float>(r1) * 2.7f), 1);
        const int r3 = std::max(round_half_away_to_int(static_cast<float>(r1) * 5.3f), 1);
        const int m = whole_waves(0.02f, h);
        const float fr1 = static_cast<float>(r1);
        const float fr2 = static_cast<float>(r2);
        const float fr3 = static_cast<float>(r3);
        const float fm = static_cast<float>(m);
        const pixel_warp warp = make_pixel_warp(*image, rotate_degrees, twirl_degrees, pinch);
        auto noise = [w, h](float x, float y, float f) { return tileable_noise(x, y, w, h, f); };
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = row_pointer(image, y);
            // Without a warp the row-only terms are the same for the whole row.
            const float row_flow = warp.active ? 0.0f : noise(0.0f, static_cast<float>(y), flow);
            const float row_slow = warp.active ? 0.0f : noise(0.0f, static_cast<float>(y), 0.003f);
            for (int x = 0; x < image->width; ++x, p += 4) {
                float sx, sy;
                warped_pixel_point(warp, x, y, sx, sy);
                // The noise is taken at x = 0, so it depends on the height alone. A warp can
                // change sy from pixel to pixel, which makes the value cached for the row
                // unusable.
                const float flow_noise = warp.active ? noise(0.0f, sy, flow) : row_flow;
                // Shifts the grain sideways by 8% of the width per unit of noise. The shifted
                // position can leave the image, so it is wrapped before it becomes the fraction u.
                const float xd = sx + flow_noise * w * 0.08f;
                const float u = wrap_coordinate(xd, w) / w;
                const float s1 = std::sin(two_pi * fr1 * u);
                const float s2 = std::sin(two_pi * fr2 * u);
                const float s3 = std::sin(two_pi * fr3 * u);
                const float n = noise(sx, sy, 0.01f);
                // Knots start where the noise passes 0.7 and grow from zero, so they have no hard
                // rim: noise 0.85 with knot 1 gives k = 0.5.
                const float k = n > 0.7f ? (n - 0.7f) / 0.3f * knot : 0.0f;
                const float slow = warp.active ? noise(0.0f, sy, 0.003f) : row_slow;
                const float g = s1 + 0.3f * s2 + 0.15f * s3 + 0.4f * noise(sx, sy, 0.02f) +
                                0.2f * noise(sx, sy, 0.05f) + 0.3f * slow - k;
                const float v = wrap_coordinate(sy, h) / h;
                // Brings the signed wave sum to a tone around 0.5: a sum of -2 gives 0, 0 gives
                // 0.5 and 2 gives 1. The clamp below then cuts off the darkest and brightest ends.
                float r = (g + 0.1f * std::sin(two_pi * fm * v + 2.0f * noise(sx, 0.0f, 0.01f)) + 2.0f) * 0.25f;
                r = std::max(std::min(r, 0.9f), 0.3f);
                const float mix_a = std::min(std::max(r * (0.65f + noise(sx, sy, 0.012f) * variation), 0.0f), 1.0f);
                // The third colour enters above tone 0.65. At the highest tone, 0.9, the formula
                // gives 0.4, which the cap lowers to 0.35.
                const float mix_c = std::min(std::max((r - 0.65f) * 1.6f, 0.0f), 0.35f);
                float_color colour = mix(b, a, mix_a);
                colour = mix(colour, c, mix_c);
                // The absolute value catches both the crests and the troughs of the base wave,
                // which are pulled 22% towards b.
                if (std::fabs(s1) > 0.7f) colour = mix(colour, b, 0.22f);
                // k can reach 2 at full knot strength, so the cap leaves at least 15% of the
                // underlying colour.
                if (k > 0.1f) colour = mix(colour, b, std::min(std::max(k, 0.0f), 0.85f));
                put_rgb(p, colour);
            }
        }
    });
}

bool build_wood_grain_texture(const TextureBuildContext& context) {
    const parameter_list& params = *context.params;
    const hsv_values c_defaults{0.1f, 0.45f, 1.0f};
    const generator_inputs in =
        read_generator_inputs(params, {0.08f, 0.75f, 0.86f}, {0.07f, 0.82f, 0.28f}, &c_defaults);
    // These are read in a different order from the one create_wood_grain expects, which is grain,
    // flow, knot, variation. All four are floats, so a mix-up would compile.
    const float variation = require_float_parameter(params, "color_variation");
    const float knot = require_float_parameter(params, "knot_strength");
    const float flow = require_float_parameter(params, "flow_scale");
    const float grain = require_float_parameter(params, "grain_scale");
    return context.manager->factory().create_wood_grain(
        texture_id_of(context), context.width, context.height, grain, flow, knot, variation, in.a.h, in.a.s, in.a.v,
        in.b.h, in.b.s, in.b.v, in.c.h, in.c.s, in.c.v, in.warp.rotate_degrees, in.warp.twirl_degrees, in.warp.pinch);
}

}  // namespace velmar::gamedev::engine::assets
