/*
 * Draws a stream of wireframe cubes over a nearly black background and defines it as the
 * "wired_cube_particles" effect with its settings. The layer's settings, the picture's size and
 * the time are turned into one frame record; from that, wired_cube_corners gives each cube's
 * corners and colour, and the edge table says which corners to join.
 */
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/channel_byte.h"
#include "engine/effects/cube_stream.h"
#include "engine/effects/procedural_effect_registry.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Wireframe cubes flowing left to right in three waving lanes and coming
// toward the viewer as they cross; lines blended in order, no depth test.
class cube_particles_effect_renderer final : public procedural_effect_renderer {
public:
    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        // Both pointers are checked before the settings and the size are read through them.
        if (target == nullptr || context.layer == nullptr) return;
        const cube_stream_settings s = read_wired_cube_settings(context.layer->params);
        const int w = target->width;
        const int h = target->height;
        if (target->pixels == nullptr || w <= 0 || h <= 0) return;  // the lines would touch nothing
        // The background has to go down before the first line, since it covers the whole picture
        // at alpha 255 and the lines are blended over it.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) context.blend_pixel(x, y, 4, 4, 12, 255);
        }

        // Shared by the whole stream, so it is worked out once; only the index i tells the cubes
        // apart.
        const wired_cube_frame frame = wired_cube_frame_of(s, w, h, context.time);
        // A count of zero or less leaves just the background.
        for (std::int32_t i = 0; i < s.count; ++i) {
            core::vec3 screen[8];
            std::uint8_t colour[3];
            wired_cube_corners(s, frame, i, screen, colour);
            // Edges share corners, so the eight are worked out once per cube and looked up here.
            // The table's indices must stay within 0 to 7, and only x and y of a corner reach the
            // line.
            for (const auto& edge : cube_stream_edges) {
                const core::vec3& p = screen[edge[0]];
                const core::vec3& q = screen[edge[1]];
                context.draw_wire_primitive(p.x, p.y, q.x, q.y, colour[0], colour[1], colour[2]);
            }
        }
    }
};

}  // namespace

procedural_effect_definition make_wired_cube_particles_effect_definition() {
    return procedural_effect_definition("wired_cube_particles", "Wired Cube Particles",
                                        "Wireframe fake-3D cube particle stream.",
                                        std::make_shared<cube_particles_effect_renderer>(),
                                        {
                                            {"effect_count", "Count", 18, 1, 96},
                                            {"effect_speed", "Speed", 1.0f, -4.0f, 4.0f, 0.01f},
                                            {"effect_scale", "Scale", 1.0f, 0.1f, 4.0f, 0.01f},
                                            {"effect_motion_distortion", "Motion Distortion", 0.18f, 0.0f, 4.0f, 0.01f},
                                            {"effect_motion_frequency", "Motion Frequency", 1.7f, 0.0f, 24.0f, 0.01f},
                                            {"effect_size_start", "Size Start", 1.25f, 0.0f, 4.0f, 0.01f},
                                            {"effect_size_end", "Size End", 0.55f, 0.0f, 4.0f, 0.01f},
                                            {"effect_intensity", "Intensity", 1.0f, 0.0f, 4.0f, 0.01f},
                                        });
}

}  // namespace velmar::gamedev::engine::playback
