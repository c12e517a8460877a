#include <cmath>
#include <cstdint>

#include "engine/effects/flare_spot.h"
#include "engine/effects/procedural_effect_registry.h"

namespace velmar::gamedev::engine::playback {

namespace {

inline float frac(float v) { return v - std::floor(v); }

// Soft spots streaming from an emitter in lanes beside the direction of
// travel; every particle follows from its row, column and the time alone.
class flare_particles_effect_renderer final : public procedural_effect_renderer {
public:
    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const parameter_list& params = context.layer->params;
        std::int32_t rows = parameter_int(params, "effect_rows", 8);
        std::int32_t columns = parameter_int(params, "effect_columns", 40);
        if (rows < 1) rows = 1;
        if (columns < 1) columns = 1;
        const float speed = parameter_float(params, "effect_speed", 0.6f);
        const float radius = parameter_float(params, "effect_radius", 8.0f);
        const float intensity = parameter_float(params, "effect_intensity", 1.0f);
        const float distortion = parameter_float(params, "effect_motion_distortion", 0.12f);
        const float frequency = parameter_float(params, "effect_motion_frequency", 2.0f);
        const float size_start = parameter_float(params, "effect_size_start", 0.7f);
        const float size_end = parameter_float(params, "effect_size_end", 1.35f);
        const float color_r = parameter_float(params, "effect_color_r", 70.0f);
        const float color_g = parameter_float(params, "effect_color_g", 180.0f);
        const float color_b = parameter_float(params, "effect_color_b", 255.0f);
        const float dx = parameter_float(params, "effect_direction_x", -1.0f);
        const float dy = parameter_float(params, "effect_direction_y", 1.0f);
        const float emitter_x = parameter_float(params, "effect_emitter_x", 1.15f);
        const float emitter_y = parameter_float(params, "effect_emitter_y", -0.15f);
        // A layer without a lifetime renders with 1, not the inspector's default of 2.
        float lifetime = parameter_float(params, "effect_lifetime", 1.0f);
        lifetime = std::fmax(lifetime, 0.1f);  // a NaN lifetime becomes 0.1 too

        const float len = std::sqrt(dx * dx + dy * dy);
        float ux = -1.0f;
        float uy = 0.0f;
        if (!(len < 0.0001f)) {
            ux = dx / len;
            uy = dy / len;
        }
        const float w = static_cast<float>(target->width);
        const float h = static_cast<float>(target->height);
        const float t = static_cast<float>(context.time);
        const float extent = std::fmax(w, h);
        const float travel = std::fmax(lifetime * speed * extent, 1.0f);
        const float spacing = extent / static_cast<float>(columns > 8 ? columns : 8);
        const float phase = t / lifetime;
        const float a = t * 1.7f;
        const float b = t * 4.0f;
        constexpr float pi = 3.1415927f;
        const float fcolumns = static_cast<float>(columns);

        for (std::int32_t i = 0; i < rows; ++i) {
            const float fi = static_cast<float>(i);
            const float o = (fi - static_cast<float>(rows - 1) * 0.5f) * spacing * 0.75f;
            for (std::int32_t j = 0; j < columns; ++j) {
                const float fj = static_cast<float>(j);
                // 37 i + 11 j in float: exact for every count an inspector allows, no int overflow beyond.
                const float seed = 37.0f * fi + 11.0f * fj;
                const float age = frac(fj / fcolumns + phase);
                const float dist = age * travel;
                const float fade = std::sin(age * pi);
                const float twinkle = std::sin((13.0f * fi + fj) * 0.37f + b);
                const float bright = twinkle * 0.35f + 0.65f;
                const float gain = bright * 0.75f + 0.65f;
                const float wobble1 =
                    std::sin((frac(seed * 0.17f) * 9.0f + 5.0f) * t + seed) * (fade * 0.65f + 0.35f) * 0.28f;
                const float wobble2 = std::sin(2.0f * age * pi * frequency + a + seed * 0.13f) * 0.72f;
                const float lateral = (wobble1 + wobble2) * distortion * spacing + o;
                const float x = dist * ux + w * emitter_x + lateral * -uy;
                const float y = dist * uy + h * emitter_y + lateral * ux;
                const float size = std::fmax(size_start + (size_end - size_start) * age, 0.01f) * radius * bright;
                const float alpha = intensity * std::fmin(std::fmax(fade, 0.0f), 1.0f);
                draw_flare_spot(target, x, y, size, color_r * gain, color_g * gain, color_b * gain, alpha);
            }
        }
    }
};

}  // namespace

procedural_effect_definition make_flare_particles_effect_definition() {
    return procedural_effect_definition("flare_particles", "Particle Flares",
                                        "Directional particle flare field with emitter control.",
                                        std::make_shared<flare_particles_effect_renderer>(),
                                        {
                                            {"effect_direction_x", "Direction X", -1.0f, -1.0f, 1.0f, 0.01f},
                                            {"effect_direction_y", "Direction Y", 1.0f, -1.0f, 1.0f, 0.01f},
                                            {"effect_speed", "Speed", 0.6f, 0.0f, 4.0f, 0.01f},
                                            {"effect_emitter_x", "Emitter X", 1.15f, -2.0f, 2.0f, 0.01f},
                                            {"effect_emitter_y", "Emitter Y", -0.15f, -2.0f, 2.0f, 0.01f},
                                            {"effect_lifetime", "Lifetime", 2.0f, 0.1f, 20.0f, 0.01f},
                                            {"effect_rows", "Rows", 8, 1, 32},
                                            {"effect_columns", "Columns", 40, 1, 160},
                                            {"effect_radius", "Radius", 8.0f, 1.0f, 64.0f, 0.01f},
                                            {"effect_motion_distortion", "Motion Distortion", 0.12f, 0.0f, 4.0f, 0.01f},
                                            {"effect_motion_frequency", "Motion Frequency", 2.0f, 0.0f, 24.0f, 0.01f},
                                            {"effect_size_start", "Size Start", 0.7f, 0.0f, 4.0f, 0.01f},
                                            {"effect_size_end", "Size End", 1.35f, 0.0f, 4.0f, 0.01f},
                                            {"effect_intensity", "Intensity", 1.0f, 0.0f, 4.0f, 0.01f},
                                            {"effect_color_r", "Color R", 70.0f, 0.0f, 255.0f, 0.01f},
                                            {"effect_color_g", "Color G", 180.0f, 0.0f, 255.0f, 0.01f},
                                            {"effect_color_b", "Color B", 255.0f, 0.0f, 255.0f, 0.01f},
                                        });
}

}  // namespace velmar::gamedev::engine::playback
