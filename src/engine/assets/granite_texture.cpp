/*
 * Fills an image with a three-colour stone pattern made from value noise and two layers of cell
 * noise. build_granite_texture reads the parameters and calls create_granite, which gives
 * generate_rows a callback that fills rows y0 up to but not including y1. The callback works only
 * from captured copies and the image size, so a pixel does not depend on how the rows are divided.
 * Each pixel is warped, given one of three colours, shaded, turned into byte values, and then
 * adjusted by speckle, fine grain and darkening in that order.
 */
#include <algorithm>
#include <cmath>

#include "engine/assets/generator_helpers.h"
#include "engine/assets/generator_params.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/texture_registry.h"

namespace velmar::gamedev::engine::assets {

bool texture_factory::create_granite(const std::string& name, int width, int height, float grain_scale,
                                     float crystal_scale, float speckle_strength, float a_h, float a_s, float a_v,
                                     float b_h, float b_s, float b_v, float c_h, float c_s, float c_v,
                                     float rotate_degrees, float twirl_degrees, float pinch) {
    return generate_rows(name, width, height, [=](core::pixel_data* image, int y0, int y1) {
        const float_color colour_a = hsv_to_rgb(a_h, a_s, a_v);
        const float_color colour_b = hsv_to_rgb(b_h, b_s, b_v);
        const float_color colour_c = hsv_to_rgb(c_h, c_s, c_v);
        const float w = static_cast<float>(image->width);
        const float h = static_cast<float>(image->height);
        const float crystal = std::max(crystal_scale, 0.001f);
        const float g = std::max(grain_scale, 0.001f);
        const float speckle = std::min(std::max(speckle_strength, 0.0f), 1.0f);
        const pixel_warp warp = make_pixel_warp(*image, rotate_degrees, twirl_degrees, pinch);
        // The image size serves as the repeat period, so opposite edges of an unwarped image join
        // up.
        auto noise = [w, h](float x, float y, float f) { return tileable_noise(x, y, w, h, f); };
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = row_pointer(image, y);
            for (int x = 0; x < image->width; ++x, p += 4) {
                float px, py;
                warped_pixel_point(warp, x, y, px, py);
                const float c1 = tileable_cell_noise(px, py, w, h, crystal, 300.0f);
                const float c2 = tileable_cell_noise(px, py, w, h, crystal * 5.0f, 400.0f);
                // Bends the position before the broad noise is sampled: a noise value of 1 moves
                // it by 3% of the image, about 15 pixels at a size of 512. The 50-pixel offset
                // makes the two axes read different noise, so they do not shift in step.
                const float wy = py + noise(px + 50.0f, py + 50.0f, 0.018f) * h * 0.03f;
                const float wx = px + noise(px, py, 0.02f) * w * 0.03f;
                // Half broad noise, half grain. The three grain weights add up to 1, and the
                // grain's share grows with the cell value, from 0.5 at c1 = 0 to 0.75 at c1 = 1.
                const float v = 0.5f * noise(wx, wy, 0.012f) +
                                0.5f * (1.0f + 0.5f * std::fabs(c1)) *
                                    (0.3f * noise(px + 100.0f, py + 100.0f, g * 1.5f) + 0.5f * noise(px, py, g) +
                                     0.2f * noise(px + 200.0f, py + 200.0f, g * 0.8f));
                float_color colour;
                float f;
                // Hard thresholds with no blending between colours; exactly 0.4 falls to colour_b.
                // Noise and c1 then vary the brightness f around 0.88 or 0.78.
                if (v > 0.4f) {
                    colour = colour_a;
                    f = noise(px, py, 0.05f) * 0.12f + 0.88f + c1 * 0.08f;
                } else if (v > -0.1f) {
                    colour = colour_b;
                    f = noise(px, py, 0.04f) * 0.16f + 0.78f + c1 * 0.08f;
                } else {
                    colour = colour_c;
                    f = noise(px, py, 0.06f) * 0.16f + 0.78f + c1 * 0.05f;
                }
                f = std::min(std::max(f, 0.0f), 1.25f);
                // From here the channels are whole byte values held in floats, and each later step
                // truncates again: 0.5 x 0.88 x 255 = 112.2 is stored as 112.
                float channel[3] = {static_cast<float>(clamp_to_byte(colour.r * f * 255.0f)),
                                    static_cast<float>(clamp_to_byte(colour.g * f * 255.0f)),
                                    static_cast<float>(clamp_to_byte(colour.b * f * 255.0f))};
                // At full speckle strength a bright spot gains 20 byte steps, 112 becoming 132; at
                // strength 0 it is unchanged.
                if (c2 > 0.8f) {
                    for (float& ch : channel) ch = clamp_to_byte(ch + speckle * 20.0f);
                } else if (c2 < -0.8f) {
                    for (float& ch : channel) ch = clamp_to_byte(ch * (1.0f - speckle * 0.3f));
                }
                // The factor is 0.45, less than one byte step for noise within -1..1. Since the
                // conversion truncates, 112 + 0.3 stays 112 while 112 - 0.3 drops to 111.
                const float fine = noise(px, py, 0.15f) * 0.03f * 15.0f;
                for (float& ch : channel) ch = clamp_to_byte(ch + fine);
                // Runs last, so it darkens speckles and grain too: 112 x 0.85 = 95.2 gives 95.
                if (std::fabs(c1) < 0.2f) {
                    for (float& ch : channel) ch = clamp_to_byte(ch * 0.85f);
                }
                p[0] = static_cast<std::uint8_t>(channel[0]);
                p[1] = static_cast<std::uint8_t>(channel[1]);
                p[2] = static_cast<std::uint8_t>(channel[2]);
                p[3] = 255;
            }
        }
    });
}

bool build_granite_texture(const TextureBuildContext& context) {
    const parameter_list& params = *context.params;
    const hsv_values c_defaults{0.6f, 0.08f, 0.32f};
    const generator_inputs in =
        read_generator_inputs(params, {0.08f, 0.04f, 0.92f}, {0.04f, 0.36f, 0.86f}, &c_defaults);
    // Unlike the warp and the colours, these three have no default and must be present in the
    // list.
    const float speckle = require_float_parameter(params, "speckle_strength");
    const float crystal = require_float_parameter(params, "crystal_scale");
    const float grain = require_float_parameter(params, "grain_scale");
    return context.manager->factory().create_granite(
        texture_id_of(context), context.width, context.height, grain, crystal, speckle, in.a.h, in.a.s, in.a.v, in.b.h,
        in.b.s, in.b.v, in.c.h, in.c.s, in.c.v, in.warp.rotate_degrees, in.warp.twirl_degrees, in.warp.pinch);
}

}  // namespace velmar::gamedev::engine::assets
