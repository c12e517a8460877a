#include <algorithm>
#include <cstdint>

#include "core/channel_byte.h"
#include "engine/assets/caustics_pattern.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Tint channel from a 0..255 parameter.
float tint(const parameter_list& params, const char* key, float fallback) {
    return std::clamp(parameter_float(params, key, fallback) / 255.0f, 0.0f, 1.0f);
}

// The caustics pattern over the whole layer, tiled, optionally split by
// channel, and masked by its own brightness.
class caustics_effect_renderer final : public procedural_effect_renderer {
public:
    bool draws_in_row_bands() const override { return true; }

    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const parameter_list& params = context.layer->params;

        caustics::params raw;
        raw.scale = parameter_float(params, "effect_scale", 6.0f);
        raw.speed = parameter_float(params, "effect_speed", 0.35f);
        raw.intensity = parameter_float(params, "effect_intensity", 1.0f);
        raw.contrast = parameter_float(params, "effect_contrast", 2.0f);
        raw.turbulence = parameter_float(params, "effect_turbulence", 0.65f);
        raw.distortion = parameter_float(params, "effect_distortion", 0.4f);
        const std::int32_t seed = parameter_int(params, "effect_seed", context.seed);
        raw.seed = seed < 1 ? 0 : seed;
        raw.color[0] = tint(params, "effect_color_r", 70.0f);
        raw.color[1] = tint(params, "effect_color_g", 180.0f);
        raw.color[2] = tint(params, "effect_color_b", 255.0f);
        raw.time_offset = parameter_float(params, "effect_time_offset", 0.0f);
        raw.mode = parameter_int(params, "effect_mode", 0);
        const caustics::params p = caustics::sanitize_params(raw);

        const float tiles_x = std::clamp(parameter_float(params, "effect_tiles_x", 1.0f), 0.25f, 16.0f);
        const float tiles_y = std::clamp(parameter_float(params, "effect_tiles_y", 1.0f), 0.25f, 16.0f);
        const float split = std::clamp(parameter_float(params, "effect_chromatic_split", 0.0f), 0.0f, 0.1f);
        const float threshold = std::clamp(parameter_float(params, "effect_mask_threshold", 0.1f), 0.0f, 1.0f);
        const float softness = std::clamp(parameter_float(params, "effect_edge_softness", 0.12f), 0.001f, 0.5f);
        const float alpha = std::clamp(parameter_float(params, "effect_alpha", 1.0f), 0.0f, 1.0f);
        const float t = static_cast<float>(context.time);

        const int width = target->width;
        const float su = static_cast<float>(std::max(width - 1, 1));
        const float sv = static_cast<float>(std::max(target->height - 1, 1));
        const bool has_split = split > 1e-5f;

        run_effect_rows(width, target->height, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const float v = static_cast<float>(y) / sv * tiles_y;
                for (int x = 0; x < width; ++x) {
                    const float u = static_cast<float>(x) / su * tiles_x;
                    const caustics::color_sample s = caustics::sample_color(u, v, t, p);
                    float red = s.r;
                    float blue = s.b;
                    if (has_split) {
                        red = caustics::evaluate_pattern(u + split, v, t, p) * p.color[0];
                        blue = caustics::evaluate_pattern(u - split, v, t, p) * p.color[2];
                    }
                    const float m = std::clamp((s.intensity - (threshold - softness)) / (2.0f * softness), 0.0f, 1.0f);
                    const float a = m * m * (3.0f - 2.0f * m) * alpha * 255.0f;
                    context.blend_pixel(x, y, core::channel_byte(red * 255.0f), core::channel_byte(s.g * 255.0f),
                                        core::channel_byte(blue * 255.0f), core::channel_byte(a));
                }
            }
        });
    }
};

}  // namespace

procedural_effect_definition make_caustics_effect_definition() {
    return procedural_effect_definition(
        "effect.caustics", "Caustics", "Tileable animated water and fluid light patterns.",
        std::make_shared<caustics_effect_renderer>(),
        {
            {"effect_scale", "Scale", 6.0f, 0.25f, 64.0f, 0.01f},
            {"effect_speed", "Speed", 0.35f, -8.0f, 8.0f, 0.01f},
            {"effect_intensity", "Intensity", 1.0f, 0.0f, 4.0f, 0.01f},
            {"effect_contrast", "Contrast", 2.0f, 0.1f, 8.0f, 0.01f},
            {"effect_turbulence", "Turbulence", 0.65f, 0.0f, 2.0f, 0.01f},
            {"effect_distortion", "Distortion", 0.4f, 0.0f, 2.0f, 0.01f},
            {"effect_seed", "Seed", 0, 0, 65535},
            {"effect_mode", "Mode", 0, 0, 3},
            {"effect_color_r", "Tint R", 70, 0, 255},
            {"effect_color_g", "Tint G", 180, 0, 255},
            {"effect_color_b", "Tint B", 255, 0, 255},
            {"effect_time_offset", "Time Offset", 0.0f, -10000.0f, 10000.0f, 0.01f},
            {"effect_tiles_x", "Tiles X", 1.0f, 0.25f, 16.0f, 0.01f},
            {"effect_tiles_y", "Tiles Y", 1.0f, 0.25f, 16.0f, 0.01f},
            {"effect_chromatic_split", "Chromatic Split", 0.0f, 0.0f, 0.1f, 0.001f},
            {"effect_mask_threshold", "Mask Threshold", 0.1f, 0.0f, 1.0f, 0.01f},
            {"effect_edge_softness", "Edge Softness", 0.12f, 0.001f, 0.5f, 0.01f},
            {"effect_alpha", "Effect Alpha", 1.0f, 0.0f, 1.0f, 0.01f},
        });
}

}  // namespace velmar::gamedev::engine::playback
