/*
 * Bakes the caustics pattern into a named texture. build_caustics_texture turns a parameter list
 * into a caustics record, warp values and output choices, and hands them to create_caustics, which
 * fills the image in bands of rows through generate_rows. Each pixel is worked out from its own
 * position, so no band needs another's result. The record goes in unclamped because sample_color
 * sanitises a copy at every sample.
 */
#include <algorithm>
#include <cmath>

#include "engine/assets/generator_helpers.h"
#include "engine/assets/generator_params.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/texture_registry.h"

namespace velmar::gamedev::engine::assets {

bool texture_factory::create_caustics(const std::string& name, int width, int height, float bake_time,
                                      const caustics::params& params, bool grey_mask, float rotate_degrees,
                                      float twirl_degrees, float pinch, int warp_mode) {
    // Capture by value gives the row function its own copy of the record, so it does not depend on
    // the caller's reference.
    return generate_rows(name, width, height, [=](core::pixel_data* image, int y0, int y1) {
        if (!core::has_pixels(image)) return;
        // Dividing by the size minus one puts the last column at u = 1, where the period-1 pattern
        // equals the first column: at width 256, x = 255 gives 255 / 255. The minimum of 1 avoids
        // a division by zero for a one-pixel side.
        const float sx = static_cast<float>(std::max(image->width - 1, 1));
        const float sy = static_cast<float>(std::max(image->height - 1, 1));
        const float cx = sx * 0.5f;
        const float cy = sy * 0.5f;
        auto point_sample = [&](float u, float v) {
            float wx = 0.0f;
            float wy = 0.0f;
            // The warp works in pixel units around the image centre, so u and v are scaled up
            // before it and back down after; results outside 0..1 wrap in the pattern.
            warp_sample_point(sx * u, sy * v, cx, cy, rotate_degrees, twirl_degrees, pinch, wx, wy);
            return caustics::sample_color(wx / sx, wy / sy, bake_time, params);
        };
        // The smoothstep blend of four shifted samples makes opposite edges meet although the warp does not repeat.
        const bool tile_blend = warp_mode == 1 && warp_is_active(rotate_degrees, twirl_degrees, pinch);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = row_pointer(image, y);
            const float v = static_cast<float>(y) / sy;
            for (int x = 0; x < image->width; ++x, p += 4) {
                const float u = static_cast<float>(x) / sx;
                caustics::color_sample s = point_sample(u, v);
                if (tile_blend) {
                    // At u = 0 the weight a is 0 and the plain sample counts; at u = 1 it is 1 and
                    // s10 counts, which is again the sample at 0, so both edges match. At u =
                    // 0.25, a = 2.5 * 0.0625 = 0.156. b does the same for v.
                    const float a = (3.0f - 2.0f * u) * (u * u);
                    const float b = (3.0f - 2.0f * v) * (v * v);
                    const caustics::color_sample s10 = point_sample(u - 1.0f, v);
                    const caustics::color_sample s01 = point_sample(u, v - 1.0f);
                    const caustics::color_sample s11 = point_sample(u - 1.0f, v - 1.0f);
                    auto blend = [a, b](float v00, float v10, float v01, float v11) {
                        return (1.0f - b) * ((1.0f - a) * v00 + a * v10) + b * ((1.0f - a) * v01 + a * v11);
                    };
                    s = {blend(s.intensity, s10.intensity, s01.intensity, s11.intensity),
                         blend(s.r, s10.r, s01.r, s11.r), blend(s.g, s10.g, s01.g, s11.g),
                         blend(s.b, s10.b, s01.b, s11.b)};
                }
                put_rgb(p, grey_mask ? float_color{s.intensity, s.intensity, s.intensity} : float_color{s.r, s.g, s.b});
            }
        }
    });
}

bool build_caustics_texture(const TextureBuildContext& context) {
    const parameter_list& params = *context.params;
    caustics::params record;
    record.scale = parameter_float(params, "scale", 6.0f);
    record.speed = parameter_float(params, "speed", 0.35f);
    record.intensity = parameter_float(params, "intensity", 1.0f);
    record.contrast = parameter_float(params, "contrast", 2.0f);
    record.turbulence = parameter_float(params, "turbulence", 0.65f);
    record.distortion = parameter_float(params, "distortion", 0.4f);
    // Negative seeds all become 0 and so draw the same pattern.
    record.seed = std::max(parameter_int(params, "seed", 0), 0);
    const hsv_values tint = read_hsv(params, "color_tint", {0.53f, 0.28f, 1.0f});
    const float_color tint_rgb = hsv_to_rgb(tint.h, tint.s, tint.v);
    record.color[0] = tint_rgb.r;
    record.color[1] = tint_rgb.g;
    record.color[2] = tint_rgb.b;
    record.time_offset = parameter_float(params, "time_offset", 0.0f);
    record.mode = parameter_int(params, "mode", 0);
    // The default of 1 asks for edge blending, which takes effect only with an active warp and
    // costs three more samples a pixel.
    const int warp_mode = parameter_int(params, "post_warp_mode", 1);
    const warp_values warp = read_warp_values(params);
    const int output_mode = parameter_int(params, "output_mode", 0);
    const float preview_time = parameter_float(params, "preview_time", 0.0f);
    return context.manager->factory().create_caustics(texture_id_of(context), context.width, context.height,
                                                      preview_time, record, output_mode == 1, warp.rotate_degrees,
                                                      warp.twirl_degrees, warp.pinch, warp_mode);
}

}  // namespace velmar::gamedev::engine::assets
