#include <cmath>
#include <cstdint>
#include <memory>

#include "core/channel_byte.h"
#include "engine/effects/cube_stream.h"
#include "engine/effects/procedural_effect_registry.h"

namespace velmar::gamedev::engine::playback {

namespace {

constexpr std::uint8_t cube_edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Wireframe cubes flowing left to right in three waving lanes and coming
// toward the viewer as they cross; lines blended in order, no depth test.
class cube_particles_effect_renderer final : public procedural_effect_renderer {
public:
    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (target == nullptr || context.layer == nullptr) return;
        const cube_stream_settings s =
            read_cube_stream_settings(context.layer->params, 18, 1.25f, 0.55f, "effect_intensity", 1.0f);
        const int w = target->width;
        const int h = target->height;
        if (target->pixels == nullptr || w <= 0 || h <= 0) return;  // the lines would touch nothing
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) context.blend_pixel(x, y, 4, 4, 12, 255);
        }

        const float d = static_cast<float>(context.time) * s.speed;
        const float half_w = static_cast<float>(w) / 2.0f;
        const float half_h = static_cast<float>(h) / 2.0f;
        const float focal = static_cast<float>(w) * 0.9f;
        for (std::int32_t i = 0; i < s.count; ++i) {
            const float fi = static_cast<float>(i);
            const cube_stream_slot slot = cube_stream_slot_of(i, s.count, 1.0f, d);
            const float t = slot.t;
            const float lane = static_cast<float>(slot.lane - 1);
            const float cx = (t * 2.4f - 1.2f) * s.scale;
            const float cy =
                (std::sin(2.0f * t * cube_stream_pi * s.frequency + 2.1f * d + 1.731f * fi) * s.distortion + lane * 0.45f) *
                s.scale;
            const float cz = std::cos(1.3f * d + 1.731f * fi) * s.distortion * 0.35f + (1.0f - t) * 4.0f + 1.2f;
            const float size = std::fmax(s.size_start + (s.size_end - s.size_start) * t, 0.01f) *
                               ((1.0f - t) * 0.16f + 0.12f) * s.scale;
            const float a1 = fi + 1.7f * d;
            const float a2 = 0.31f * fi + 2.1f * d;
            const float a3 = 0.17f * fi + 1.3f * d;
            const float c1 = std::cos(a1), s1 = std::sin(a1);
            const float c2 = std::cos(a2), s2 = std::sin(a2);
            const float c3 = std::cos(a3), s3 = std::sin(a3);

            core::vec3 screen[8];
            for (int k = 0; k < 8; ++k) {
                const core::vec3 p = cube_stream_corners[k] * size;
                const float z1 = c1 * p.z + s1 * p.y;
                const float y1 = c1 * p.y - s1 * p.z;
                const float x2 = c2 * p.x - s2 * z1;
                const float z = c2 * z1 + s2 * p.x + cz;
                const float x = c3 * x2 - s3 * y1 + cx;
                const float y = c3 * y1 + s3 * x2 + cy;
                screen[k] = cube_stream_project(x, y, z, half_w, half_h, focal);
            }
            const std::uint8_t r = core::channel_byte((t * 185.0f + 70.0f) * s.extra);
            const std::uint8_t g = core::channel_byte((lane * 35.0f + 130.0f + t * 90.0f) * s.extra);
            const std::uint8_t b = core::channel_byte((255.0f - t * 90.0f) * s.extra);
            for (const auto& edge : cube_edges) {
                const core::vec3& p = screen[edge[0]];
                const core::vec3& q = screen[edge[1]];
                context.draw_wire_primitive(p.x, p.y, q.x, q.y, r, g, b);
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
