/*
 * Draws a grey picture of a sphere lit by one point light, adding diffuse and specular terms to a
 * constant ambient level. build_phong_lut_texture reads the three parameters and calls
 * create_phong_lut through the manager's factory, which gives generate_rows a callback that fills
 * rows y0 up to but not including y1. The callback captures its settings by value and works out
 * its constants again on every call, so row ranges share no scratch values.
 */
#include <algorithm>
#include <cmath>

#include "engine/assets/generator_helpers.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/texture_registry.h"

namespace velmar::gamedev::engine::assets {

bool texture_factory::create_phong_lut(const std::string& name, int width, int height, float falloff, float center_x,
                                       float center_y) {
    const float exponent = std::max(falloff, 0.1f);
    return generate_rows(name, width, height, [=](core::pixel_data* image, int y0, int y1) {
        const float w = static_cast<float>(std::max(image->width, 1));
        const float h = static_cast<float>(std::max(image->height, 1));
        const float e = std::max(exponent, 0.1f);
        // Moves the light from the 0..1 parameter range to -4..4 in sphere units: 0.5 sits over
        // the middle and 0.75 gives 2.0.
        const float lx = (std::min(std::max(center_x, 0.0f), 1.0f) - 0.5f) * 8.0f;
        const float ly = (0.5f - std::min(std::max(center_y, 0.0f), 1.0f)) * 8.0f;
        const float lz = 4.0f;
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = row_pointer(image, y);
            // The half pixel samples pixel centres, so an image four rows high gives -0.75, -0.25,
            // 0.25 and 0.75.
            const float ny = (static_cast<float>(y) + 0.5f - h / 2.0f) / (h / 2.0f);
            for (int x = 0; x < image->width; ++x, p += 4) {
                const float nx = (static_cast<float>(x) + 0.5f - w / 2.0f) / (w / 2.0f);
                const float d = 1.0f - nx * nx - ny * ny;
                float n[3] = {0.0f, 0.0f, 1.0f};
                // Outside the unit disc the normal stays (0, 0, 1), which also keeps negative
                // values out of the square root.
                if (d > 0.0f) {
                    n[0] = nx;
                    n[1] = ny;
                    n[2] = std::sqrt(d);
                }
                float l[3] = {lx - n[0] * 0.5f, ly - n[1] * 0.5f, lz - n[2] * 0.5f};
                const float dist = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
                if (dist > 0.0001f) {
                    l[0] /= dist;
                    l[1] /= dist;
                    l[2] /= dist;
                } else {
                    l[0] = 0.0f;
                    l[1] = 0.0f;
                    l[2] = 1.0f;
                }
                const float attenuation = 1.0f / (1.0f + 0.05f * (dist * dist));
                const float diffuse = std::max(n[0] * l[0] + n[1] * l[1] + n[2] * l[2], 0.0f);
                float hv[3] = {l[0], l[1], l[2] + 1.0f};
                const float hlen = std::sqrt(hv[0] * hv[0] + hv[1] * hv[1] + hv[2] * hv[2]);
                if (hlen > 0.0f) {
                    hv[0] /= hlen;
                    hv[1] /= hlen;
                    hv[2] /= hlen;
                } else {
                    hv[0] = hv[1] = hv[2] = 0.0f;
                }
                // The dot product is held at zero first, because pow of a negative base with a
                // fractional exponent is NaN.
                const float specular = std::pow(std::max(n[0] * hv[0] + n[1] * hv[1] + n[2] * hv[2], 0.0f), e);
                // With the light over the middle and the normal facing it, dist is 3.5,
                // attenuation about 0.62 and both terms 1, so the result is about 0.975.
                float intensity = (specular * 0.6f + diffuse * 0.4f) * (attenuation * 1.25f) + 0.2f;
                intensity = std::min(std::max(intensity, 0.0f), 1.0f);
                const std::uint8_t value = unit_to_byte(intensity);
                p[0] = value;
                p[1] = value;
                p[2] = value;
                p[3] = 255;
            }
        }
    });
}

bool build_phong_lut_texture(const TextureBuildContext& context) {
    const parameter_list& params = *context.params;
    const float center_y = require_float_parameter(params, "center_y");
    const float center_x = require_float_parameter(params, "center_x");
    const float falloff = require_float_parameter(params, "falloff");
    // Sizes below 4 are raised to 4 here; create_phong_lut does not apply that minimum itself.
    return context.manager->factory().create_phong_lut(texture_id_of(context), std::max(context.width, 4),
                                                       std::max(context.height, 4), falloff, center_x, center_y);
}

}  // namespace velmar::gamedev::engine::assets
