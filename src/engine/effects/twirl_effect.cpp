/*
 * Paints sine bands that wind round the centre of the picture and defines them as the "twirl"
 * effect with four settings. Each pixel's centred position becomes a radius and an angle; a sine
 * of both plus a time phase gives a band value from 0 to 1, which drives red and blue, while the
 * radius alone drives green.
 */
#include <cmath>

#include "core/channel_byte.h"
#include "engine/effects/centred_axes.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Coloured bands winding around the image centre.
class tunnel_effect_renderer final : public procedural_effect_renderer {
public:
    // This holds because a pixel's colour depends only on its own position and on values fixed
    // before the rows are split.
    bool draws_in_row_bands() const override { return true; }

    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const parameter_list& params = context.layer->params;
        const float speed = parameter_float(params, "effect_speed", 1.0f);
        const float frequency = parameter_float(params, "effect_frequency", 18.0f);
        const float angular_frequency = parameter_float(params, "effect_angular_frequency", 6.0f);
        const float intensity = parameter_float(params, "effect_intensity", 1.0f);

        const float t = static_cast<float>(context.time);
        const float phase = t * 2.0f * speed;
        const int width = target->width;
        const centred_axes axes(width, target->height);

        run_effect_rows(width, target->height, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const float ny = axes.ny(static_cast<float>(y));
                for (int x = 0; x < width; ++x) {
                    const float nx = axes.nx(static_cast<float>(x));
                    const float r = std::sqrt(nx * nx + ny * ny);
                    const float theta = std::atan2(ny, nx);
                    // With the default frequency of 18, bands along one direction lie 2 pi / 18,
                    // about 0.35, apart in radius. The angle jumps by 2 pi across the negative x
                    // axis, and the bands meet there when the angular frequency is a whole number.
                    const float s = std::sin(r * frequency - theta * angular_frequency + phase) * 0.5f + 0.5f;
                    const float red = (s * 120.0f + 40.0f) * intensity;
                    // At intensity 1 green falls from 100 at the centre to 20 at r = 1 and goes
                    // negative beyond r = 1.25.
                    const float green = ((1.0f - r) * 80.0f + 20.0f) * intensity;
                    const float blue = (s * 60.0f + 180.0f) * intensity;
                    context.blend_pixel(x, y, core::channel_byte(red), core::channel_byte(green),
                                        core::channel_byte(blue), 255);
                }
            }
        });
    }
};

}  // namespace

// Keep the keys and defaults equal to those that render passes to parameter_float.
procedural_effect_definition make_twirl_effect_definition() {
    return procedural_effect_definition(
        "twirl", "Twirl", "Polar twirl bands with time-based movement.", std::make_shared<tunnel_effect_renderer>(),
        {
            {"effect_speed", "Speed", 1.0f, -4.0f, 4.0f, 0.01f},
            {"effect_frequency", "Frequency", 18.0f, 1.0f, 80.0f, 0.01f},
            {"effect_angular_frequency", "Angular Frequency", 6.0f, 0.0f, 32.0f, 0.01f},
            {"effect_intensity", "Intensity", 1.0f, 0.0f, 4.0f, 0.01f},
        });
}

}  // namespace velmar::gamedev::engine::playback
