#include <cmath>

#include "core/channel_byte.h"
#include "engine/effects/centred_axes.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Concentric rings crossed by spokes, four samples a pixel.
class rings_effect_renderer final : public procedural_effect_renderer {
public:
    bool draws_in_row_bands() const override { return true; }

    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const parameter_list& params = context.layer->params;
        const float speed = parameter_float(params, "effect_speed", 1.0f);
        const float frequency = parameter_float(params, "effect_ring_frequency", 42.0f);
        const float spokes = parameter_float(params, "effect_spokes", 12.0f);
        const float intensity = parameter_float(params, "effect_intensity", 1.0f);

        const float t = static_cast<float>(context.time) * 2.0f * speed;
        const int width = target->width;
        const centred_axes axes(width, target->height);

        run_effect_rows(width, target->height, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                for (int x = 0; x < width; ++x) {
                    float red = 0.0f;
                    float green = 0.0f;
                    float blue = 0.0f;
                    for (int j = 0; j < 2; ++j) {
                        const float py = static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(j);
                        const float dy = axes.ny(py);
                        for (int i = 0; i < 2; ++i) {
                            const float px = static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(i);
                            const float dx = axes.nx(px);
                            const float r = std::sqrt(dx * dx + dy * dy);
                            const float theta = std::atan2(dy, dx);
                            red += ((std::sin(r * frequency - 3.0f * t) * 0.5f + 0.5f) * 200.0f + 35.0f) * intensity;
                            green += ((std::sin(theta * spokes + t) * 0.5f + 0.5f) * 120.0f + 25.0f) * intensity;
                            blue += ((1.0f - r) * 150.0f + 90.0f) * intensity;
                        }
                    }
                    context.blend_pixel(x, y, core::channel_byte(red * 0.25f), core::channel_byte(green * 0.25f),
                                        core::channel_byte(blue * 0.25f), 255);
                }
            }
        });
    }
};

}  // namespace

procedural_effect_definition make_rings_effect_definition() {
    return procedural_effect_definition("rings", "Rings", "Radial rings with angular spokes.",
                                        std::make_shared<rings_effect_renderer>(),
                                        {
                                            {"effect_speed", "Speed", 1.0f, -4.0f, 4.0f, 0.01f},
                                            {"effect_ring_frequency", "Ring Frequency", 42.0f, 1.0f, 128.0f, 0.01f},
                                            {"effect_spokes", "Spokes", 12.0f, 0.0f, 64.0f, 0.01f},
                                            {"effect_intensity", "Intensity", 1.0f, 0.0f, 4.0f, 0.01f},
                                        });
}

}  // namespace velmar::gamedev::engine::playback
