/*
 * Colours each pixel by computing one scalar from sine waves or noise and looking it up on a ramp
 * that runs through three HSV colours. build_plasma_texture gathers the parameters and passes them
 * to create_plasma, whose callback fills one range of rows at a time. For each pixel the point is
 * warped first, then wrapped into the image, then turned into the scalar, so rotation, twirl and
 * pinch bend the pattern rather than finished pixels.
 */
#include <algorithm>
#include <cmath>

#include "engine/assets/generator_helpers.h"
#include "engine/assets/generator_params.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/texture_registry.h"

namespace velmar::gamedev::engine::assets {

bool texture_factory::create_plasma(const std::string& name, int width, int height, int plasma_mode, float color_shift,
                                    float scale_x, float scale_y, float diagonal_scale, float radial_scale, float a_h,
                                    float a_s, float a_v, float b_h, float b_s, float b_v, float c_h, float c_s,
                                    float c_v, float rotate_degrees, float twirl_degrees, float pinch) {
    return generate_rows(name, width, height, [=](core::pixel_data* image, int y0, int y1) {
        // Out-of-range modes fall to the nearest end: -3 acts as 0 and 7 as 2.
        const int mode = std::clamp(plasma_mode, 0, 2);
        const float sx = std::max(scale_x, 0.001f);
        const float sy = std::max(scale_y, 0.001f);
        const float sd = std::max(diagonal_scale, 0.001f);
        const float sr = std::max(radial_scale, 0.001f);
        // Keeps the fraction of a turn, so 1.25 becomes 0.25 and -0.25 becomes 0.75.
        const float shift = color_shift - std::floor(color_shift);
        const float_color a = hsv_to_rgb(a_h + shift, a_s, a_v);
        const float_color b = hsv_to_rgb(b_h + shift, b_s, b_v);
        const float_color c = hsv_to_rgb(c_h + shift, c_s, c_v);
        const float w = static_cast<float>(image->width);
        const float h = static_cast<float>(image->height);
        const float l = std::max(w, h);
        // Edges meet when these counts are whole: sin(two_pi * fx * u) then has the same value at
        // u = 0 and u = 1.
        const float fx = static_cast<float>(whole_waves(sx, w));
        const float fy = static_cast<float>(whole_waves(sy, h));
        const float fd = static_cast<float>(whole_waves(sd, l));
        const float fr = static_cast<float>(whole_waves(sr, l));
        const pixel_warp warp = make_pixel_warp(*image, rotate_degrees, twirl_degrees, pinch);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = row_pointer(image, y);
            for (int x = 0; x < image->width; ++x, p += 4) {
                float px, py;
                warped_pixel_point(warp, x, y, px, py);
                const float u = wrap_coordinate(px, w) / w;
                const float v = wrap_coordinate(py, h) / h;
                // Distance from the middle of the tile; u = 0 and u = 1 both give 0.5, so the
                // radial term agrees across the seam.
                const float au = std::fabs(u - 0.5f);
                const float av = std::fabs(v - 0.5f);
                const float du = std::min(au, 1.0f - au);
                const float dv = std::min(av, 1.0f - av);
                const float r = std::sqrt(du * du + dv * dv);
                float val;
                if (mode == 0) {
                    // Four sines add up to -4..4, which the offset and the factor bring to 0..1.
                    val = (std::sin(two_pi * fx * u) + std::sin(two_pi * fy * v) + std::sin(two_pi * fd * (u + v)) +
                           std::sin(two_pi * fr * r) + 4.0f) *
                          0.125f;
                } else if (mode == 1) {
                    // du and dv are never negative, so the angle covers a quarter turn and is
                    // mirrored into the other quadrants; the factor 8 puts two full waves in each
                    // quarter.
                    val = (std::sin(8.0f * std::atan2(dv, du) + two_pi * fd * (u + v)) + std::sin(two_pi * fr * r) +
                           2.0f) *
                          0.25f;
                } else {
                    // The 80 and 40 pixel offsets make the weaker layer read another part of the
                    // noise than the stronger one, so the two do not line up even at equal scales.
                    val = (0.35f * tileable_noise(px + 80.0f, py + 40.0f, w, h, std::max(sr, sd)) +
                           0.65f * tileable_noise(px, py, w, h, std::max(sy, sx)) + 1.0f) *
                          0.5f;
                }
                // Because only the fraction is kept, a value of exactly 1.0 wraps to 0 and lands
                // on colour a, not c.
                const float t = val - std::floor(val);
                float_color colour;
                // Each half of the ramp is stretched to 0..1: t = 0.25 is midway from a to b, 0.5
                // is b, and 0.75 is midway from b to c.
                if (t < 0.5f)
                    colour = mix(a, b, std::min(std::max(2.0f * t, 0.0f), 1.0f));
                else
                    colour = mix(b, c, std::min(std::max(2.0f * (t - 0.5f), 0.0f), 1.0f));
                put_rgb(p, colour);
            }
        }
    });
}

bool build_plasma_texture(const TextureBuildContext& context) {
    const parameter_list& params = *context.params;
    const hsv_values c_defaults{0.2f, 1.0f, 1.0f};
    const generator_inputs in = read_generator_inputs(params, {0.92f, 1.0f, 1.0f}, {0.5f, 1.0f, 1.0f}, &c_defaults);
    const float radial = require_float_parameter(params, "radial_scale");
    const float diagonal = require_float_parameter(params, "diagonal_scale");
    const float scale_y = require_float_parameter(params, "scale_y");
    const float scale_x = require_float_parameter(params, "scale_x");
    const float shift = require_float_parameter(params, "color_shift");
    const int mode = require_int_parameter(params, "plasma_mode");
    // The arguments are matched by position and nearly all are floats, so a swapped pair would
    // still compile; the reads above run in a different order from this list.
    return context.manager->factory().create_plasma(texture_id_of(context), context.width, context.height, mode, shift,
                                                    scale_x, scale_y, diagonal, radial, in.a.h, in.a.s, in.a.v, in.b.h,
                                                    in.b.s, in.b.v, in.c.h, in.c.s, in.c.v, in.warp.rotate_degrees,
                                                    in.warp.twirl_degrees, in.warp.pinch);
}

}  // namespace velmar::gamedev::engine::assets
