/*
 * Fills a pixel buffer with a grid of soft flare spots and describes the settings that steer it.
 * The factory bundles one shared renderer and the parameter table into a definition. On render,
 * the layer's parameters, the target size and the time go into a flare_particle_field, which
 * yields one particle per grid cell, and draw_flare_spot blends each into the target. The renderer
 * class declares no fields, so it carries nothing from one frame to the next.
 */
#include <cstdint>

#include "engine/effects/flare_particle_field.h"
#include "engine/effects/flare_spot.h"
#include "engine/effects/procedural_effect_registry.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Soft spots streaming from an emitter in lanes beside the direction of
// travel; every particle follows from its row, column and the time alone.
class flare_particles_effect_renderer final : public procedural_effect_renderer {
public:
    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        // The field's constructor call below reads through both pointers, so a missing layer or a
        // target without pixels has to end the draw here.
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const flare_particle_field field(context.layer->params, target->width, target->height, context.time);
        // Spots blend onto what earlier ones left in the target, so the loop order is part of the
        // picture. The work grows with rows times columns: 8 by 40 means 320 spots.
        for (std::int32_t i = 0; i < field.rows; ++i) {
            for (std::int32_t j = 0; j < field.columns; ++j) {
                const flare_particle p = field.at(i, j);
                // Colours go in on the 0..255 scale, because the spot mixes them with destination
                // bytes. Particles outside the target need no test here, as the call clips them.
                draw_flare_spot(target, p.x, p.y, p.size, p.r, p.g, p.b, p.alpha);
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
