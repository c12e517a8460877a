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

// Twelve triangles wound so every cross product points into the cube.
constexpr std::uint8_t cube_faces[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1},
                                            {3, 2, 6}, {3, 6, 7}, {0, 3, 7}, {0, 7, 4}, {1, 5, 6}, {1, 6, 2}};

// Solid cubes flowing right to left in three waving lanes, every face lit
// flat by a moving point light with a specular peak, nearest face kept by a
// depth buffer.
class shaded_cube_particles_effect_renderer final : public procedural_effect_renderer {
public:
    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (target == nullptr || context.layer == nullptr) return;
        const cube_stream_settings s =
            read_cube_stream_settings(context.layer->params, 27, 0.85f, 1.25f, "effect_specular", 1.2f);
        const int w = target->width;
        const int h = target->height;
        if (target->pixels == nullptr || w <= 0 || h <= 0) return;  // no pixels: no background, no faces

        core::float_data depth;
        depth.width = w;
        depth.height = h;
        depth.values.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 1000000000.0f);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) context.blend_pixel(x, y, 6, 3, 12, 255);
        }

        const float d = static_cast<float>(context.time) * s.speed;
        const core::vec3 light{1.2f * std::cos(d), 0.7f * std::sin(0.5f * d), 1.2f};
        const float roll = 0.35f * d;
        const float cg = std::cos(roll);
        const float sg = std::sin(roll);
        const float half_w = static_cast<float>(w) / 2.0f;
        const float half_h = static_cast<float>(h) / 2.0f;
        const float focal = static_cast<float>(w) * 0.8f;

        for (std::int32_t i = 0; i < s.count; ++i) {
            const float fi = static_cast<float>(i);
            const cube_stream_slot slot = cube_stream_slot_of(i, s.count, -1.0f, d);
            const float t = slot.t;
            const float cx = (t * 2.8f - 1.4f) * s.scale;
            const float cy = (std::sin(2.0f * t * cube_stream_pi * s.frequency + 2.3f * d + 1.371f * fi) * s.distortion +
                              static_cast<float>(slot.lane - 1) * 0.42f) *
                             s.scale;
            const float cz = std::cos(1.371f * fi + 1.6f * d) * s.distortion * 0.25f + std::sin(12.9898f * fi) * 0.35f +
                             2.0f;
            const float size = std::fmax(s.size_start + (s.size_end - s.size_start) * t, 0.01f) * s.scale * 0.22f;
            const float a = (static_cast<float>(i % 5) * 0.13f + 0.5f) * d;
            const float b = (static_cast<float>(i % 7) * 0.11f + 0.8f) * d;
            const float ca = std::cos(a), sa = std::sin(a);
            const float cb = std::cos(b), sb = std::sin(b);

            core::vec3 view[8];
            core::vec3 screen[8];
            for (int k = 0; k < 8; ++k) {
                const core::vec3 p = cube_stream_corners[k] * size;
                const float y1 = ca * p.y - sa * p.z;
                const float z1 = ca * p.z + sa * p.y;
                const float x2 = cb * p.x - sb * z1;
                const float z2 = cb * z1 + sb * p.x;
                view[k] = {x2 * cg - y1 * sg + cx, x2 * sg + y1 * cg + cy, z2 + cz};
                screen[k] = cube_stream_project(view[k].x, view[k].y, view[k].z, half_w, half_h, focal);
            }
            for (const auto& face : cube_faces) {
                const core::vec3& p0 = view[face[0]];
                const core::vec3& p1 = view[face[1]];
                const core::vec3& p2 = view[face[2]];
                core::vec3 n = core::cross(p1 - p0, p2 - p0);
                n = n / std::fmax(core::length(n), 0.0001f);
                core::vec3 l = light - (p0 + p1 + p2) / 3.0f;
                l = l / std::fmax(core::length(l), 0.0001f);
                const float lambert = std::fmax(0.0f, -core::dot(n, l));
                float shade = std::pow(lambert, 10.0f) * s.extra + lambert * 0.75f + 0.25f;
                shade = shade > 0.0f ? (shade < 1.5f ? shade : 1.5f) : 0.0f;
                const core::vec3 s0 = screen[face[0]], s1 = screen[face[1]], s2 = screen[face[2]];
                if (!usable_screen_vertex(s0) || !usable_screen_vertex(s1) || !usable_screen_vertex(s2)) continue;
                core::fill_triangle_depth(target, &depth, s0, s1, s2, core::channel_byte(shade * 180.0f),
                                          core::channel_byte(shade * 30.0f), core::channel_byte(shade * 75.0f));
            }
        }
    }
};

}  // namespace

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
