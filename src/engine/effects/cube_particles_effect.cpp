/*
 * Draws a stream of solid cubes over a dark background. Each frame first derives the values all
 * cubes share, then places each cube's corners in view space and on the screen. View corners
 * decide a face's colour, while screen corners decide where it is filled and at what depth. All
 * faces go through one depth buffer, so cubes need no sorting.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/channel_byte.h"
#include "core/float_data.h"
#include "core/triangle_fill.h"
#include "engine/effects/cube_stream.h"
#include "engine/effects/effect_mesh_primitives.h"
#include "engine/effects/procedural_effect_registry.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Solid cubes flowing right to left in three waving lanes, every face lit
// flat by a moving point light with a specular peak, nearest face kept by a
// depth buffer.
class shaded_cube_particles_effect_renderer final : public procedural_effect_renderer {
public:
    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (target == nullptr || context.layer == nullptr) return;
        const cube_stream_settings s = read_solid_cube_settings(context.layer->params);
        const int w = target->width;
        const int h = target->height;
        if (target->pixels == nullptr || w <= 0 || h <= 0) return;  // no pixels: no background, no faces

        // The starting depth lies far beyond the cubes, whose centres stay near z = 2 at the
        // default distortion.
        core::float_data& depth = picture_depth_room(w, h, 1000000000.0f);
        // The opaque background must come before the cubes, or it would cover them.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) context.blend_pixel(x, y, 6, 3, 12, 255);
        }

        const solid_cube_frame frame = solid_cube_frame_of(s, w, h, context.time);
        for (std::int32_t i = 0; i < s.count; ++i) {
            core::vec3 view[8];
            core::vec3 screen[8];
            // Three consecutive cubes share one progress value, one per lane. With 27 cubes there
            // are 9 rows, spaced 1/9 apart; progress falls as time grows at positive speed and
            // wraps at 0.
            solid_cube_corners(s, frame, i, view, screen);
            for (const auto& face : cube_stream_faces) {
                std::uint8_t colour[3];
                // Lighting needs the view corners, since projection distorts angles. A face turned
                // squarely to the light with specular 1.2 reaches 1.2 + 0.75 + 0.25 = 2.2, capped
                // at 1.5; an unlit one keeps 0.25, giving bytes 45, 7, 18.
                solid_cube_face_colour(view[face[0]], view[face[1]], view[face[2]], frame.light, s.extra, colour);
                const core::vec3 s0 = screen[face[0]], s1 = screen[face[1]], s2 = screen[face[2]];
                // One unusable corner drops the whole triangle; it isn't clipped.
                if (!usable_screen_vertex(s0) || !usable_screen_vertex(s1) || !usable_screen_vertex(s2)) continue;
                core::fill_triangle_depth(target, &depth, s0, s1, s2, colour[0], colour[1], colour[2]);
            }
        }
    }
};

}  // namespace

// The defaults here match the fallbacks in read_solid_cube_settings and must change with them, or
// a layer without a stored value would differ from the declared default.
procedural_effect_definition make_cube_particles_effect_definition() {
    return procedural_effect_definition("cube_particles", "Cube Particles", "Dense flat-shaded specular cube flow.",
                                        std::make_shared<shaded_cube_particles_effect_renderer>(),
                                        {
                                            {"effect_count", "Count", 27, 1, 96},
                                            {"effect_speed", "Speed", 1.0f, -4.0f, 4.0f, 0.01f},
                                            {"effect_scale", "Scale", 1.0f, 0.1f, 4.0f, 0.01f},
                                            {"effect_motion_distortion", "Motion Distortion", 0.18f, 0.0f, 4.0f, 0.01f},
                                            {"effect_motion_frequency", "Motion Frequency", 1.7f, 0.0f, 24.0f, 0.01f},
                                            {"effect_size_start", "Size Start", 0.85f, 0.0f, 4.0f, 0.01f},
                                            {"effect_size_end", "Size End", 1.25f, 0.0f, 4.0f, 0.01f},
                                            {"effect_specular", "Specular", 1.2f, 0.0f, 4.0f, 0.01f},
                                        });
}

}  // namespace velmar::gamedev::engine::playback
