#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/channel_byte.h"
#include "engine/effects/centred_axes.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"
#include "engine/effects/sine_lanes.h"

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

        // The first field depends on the column only: its sines once per picture, kept on the
        // rendering thread between renders.
        // The columns' nx too, for the rows' second field.
        thread_local std::vector<float> column_room;
        if (column_room.size() < 2 * static_cast<std::size_t>(width))
            column_room.resize(2 * static_cast<std::size_t>(width));
        float* const column_wave = column_room.data();
        float* const column_nx = column_wave + width;
        for (int x = 0; x < width; ++x) column_nx[x] = axes.nx(static_cast<float>(x));
        for (int x = 0; x < width; ++x) column_wave[x] = column_nx[x] * 8.0f * scale + m;
        sine_row(column_wave, column_wave, width);
        const std::size_t row_bytes = static_cast<std::size_t>(width) * 4u;

        run_effect_rows(width, target->height, [&](int first, int end) {
            // Room kept on each thread: a picture of a new time allocates nothing once it has grown.
            thread_local std::vector<float> room;
            const std::size_t row = static_cast<std::size_t>(width);
            if (room.size() < 3 * row) room.resize(3 * row);
            float* const mixed = room.data();
            float* const wave = mixed + row;
            float* const blue_wave = wave + row;
            for (int y = first; y < end; ++y) {
                const float ny = axes.ny(static_cast<float>(y));
                const float v = std::sin(ny * 10.0f * scale - m * 0.8f);
                for (int x = 0; x < width; ++x) wave[x] = (column_nx[x] + ny) * 7.0f * scale + m * 1.4f;
                sine_row(wave, wave, width);
                for (int x = 0; x < width; ++x) {
                    mixed[x] = (column_wave[x] + v + wave[x]) / 3.0f;
                    wave[x] = mixed[x] * pi + m;
                }
                sine_row(wave, wave, width);
                // The cosines on their own (a library call each), then whole rows of channels stored
                // as their bytes: blend_pixel at alpha 255 writes them as they are.
                for (int x = 0; x < width; ++x) blue_wave[x] = std::cos(mixed[x] * pi - m);
                std::uint8_t* const out = target->pixels + static_cast<std::size_t>(y) * row_bytes;
                for (int x = 0; x < width; ++x) {
                    const float p = mixed[x];
                    const float red = (p * 110.0f + 120.0f) * intensity;
                    const float green = (wave[x] * 90.0f + 80.0f) * intensity;
                    const float blue = (blue_wave[x] * 70.0f + 180.0f) * intensity;
                    out[4 * x] = core::channel_byte(red);
                    out[4 * x + 1] = core::channel_byte(green);
                    out[4 * x + 2] = core::channel_byte(blue);
                    out[4 * x + 3] = 255;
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
