#include <cmath>

#include "core/channel_byte.h"
#include "engine/effects/centred_axes.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Three sine fields mixed into one value that drives the three channels.
class plasma_effect_renderer final : public procedural_effect_renderer {
public:
    bool draws_in_row_bands() const override { return true; }

    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const parameter_list& params = context.layer->params;
        const float speed = parameter_float(params, "effect_speed", 1.0f);
        const float scale = parameter_float(params, "effect_scale", 1.0f);
        const float intensity = parameter_float(params, "effect_intensity", 1.0f);

        const float t = static_cast<float>(context.time);
        const float m = t * 2.0f * speed;
        const int width = target->width;
        const centred_axes axes(width, target->height);
        constexpr float pi = 3.1415927f;

        run_effect_rows(width, target->height, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const float ny = axes.ny(static_cast<float>(y));
                const float v = std::sin(ny * 10.0f * scale - m * 0.8f);
                for (int x = 0; x < width; ++x) {
                    const float nx = axes.nx(static_cast<float>(x));
                    const float s1 = std::sin(nx * 8.0f * scale + m);
                    const float s3 = std::sin((nx + ny) * 7.0f * scale + m * 1.4f);
                    const float p = (s1 + v + s3) / 3.0f;
                    const float red = (p * 110.0f + 120.0f) * intensity;
                    const float green = (std::sin(p * pi + m) * 90.0f + 80.0f) * intensity;
                    const float blue = (std::cos(p * pi - m) * 70.0f + 180.0f) * intensity;
                    context.blend_pixel(x, y, core::channel_byte(red), core::channel_byte(green),
                                        core::channel_byte(blue), 255);
                }
            }
        });
    }
};

}  // namespace

procedural_effect_definition make_plasma_effect_definition() {
    return procedural_effect_definition("plasma", "Plasma", "Layered sine plasma color field.",
                                        std::make_shared<plasma_effect_renderer>(),
                                        {
                                            {"effect_speed", "Speed", 1.0f, -4.0f, 4.0f, 0.01f},
                                            {"effect_scale", "Scale", 1.0f, 0.05f, 8.0f, 0.01f},
                                            {"effect_intensity", "Intensity", 1.0f, 0.0f, 4.0f, 0.01f},
                                        });
}

}  // namespace velmar::gamedev::engine::playback
