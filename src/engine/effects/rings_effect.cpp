#include <cmath>
#include <memory>
#include <vector>

#include "core/channel_byte.h"
#include "engine/effects/centred_axes.h"
#include "engine/effects/effect_polar_table.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"
#include "engine/effects/sine_lanes.h"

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

        // The four sample points of each pixel keep their radius and angle between frames (a table
        // twice as wide and high as the picture); each row takes its sines together.
        polar_view view;
        view.kind = polar_view::layout::quarter_samples;
        view.width = 2 * width;
        view.height = 2 * target->height;
        view.cx = axes.cx;
        view.cy = axes.cy;
        view.scale_x = axes.norm_x;
        view.scale_y = axes.norm_y;

        run_effect_rows(width, target->height, [&](int first, int end) {
            thread_local std::vector<float> polar_room[2];
            thread_local std::vector<float> sine_room;
            const std::size_t columns = static_cast<std::size_t>(2 * width);
            if (sine_room.size() < 4 * columns) sine_room.resize(4 * columns);
            const std::shared_ptr<effect_polar_table> table = effect_polar_table::for_view(view);
            for (int y = first; y < end; ++y) {
                // Per sample row j: the rings' sines, then the spokes'.
                const float* ring[2];
                const float* spoke[2];
                const float* radius[2];
                for (int j = 0; j < 2; ++j) {
                    const effect_polar_table::row_values polar =
                        effect_polar_table::row_of(table.get(), view, 2 * y + j, polar_room[j]);
                    float* rs = sine_room.data() + static_cast<std::size_t>(2 * j) * columns;
                    float* ss = rs + columns;
                    for (std::size_t c = 0; c < columns; ++c) {
                        rs[c] = polar.radius[c] * frequency - 3.0f * t;
                        ss[c] = polar.angle[c] * spokes + t;
                    }
                    sine_row(rs, rs, static_cast<int>(columns));
                    sine_row(ss, ss, static_cast<int>(columns));
                    ring[j] = rs;
                    spoke[j] = ss;
                    radius[j] = polar.radius;
                }
                for (int x = 0; x < width; ++x) {
                    float red = 0.0f;
                    float green = 0.0f;
                    float blue = 0.0f;
                    for (int j = 0; j < 2; ++j) {
                        for (int i = 0; i < 2; ++i) {
                            const std::size_t c = static_cast<std::size_t>(2 * x + i);
                            const float r = radius[j][c];
                            red += ((ring[j][c] * 0.5f + 0.5f) * 200.0f + 35.0f) * intensity;
                            green += ((spoke[j][c] * 0.5f + 0.5f) * 120.0f + 25.0f) * intensity;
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
