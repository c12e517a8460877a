#pragma once

#include <cmath>
#include <cstdint>

#include "core/channel_byte.h"
#include "core/vec3.h"
#include "engine/effects/procedural_effect.h"

namespace velmar::gamedev::engine::playback {

// The unit cube shared by both cube particle streams.
inline constexpr core::vec3 cube_stream_corners[8] = {
    {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
    {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};

// The eight settings both streams read; only the fallbacks differ.
struct cube_stream_settings {
    std::int32_t count;
    float speed;
    float scale;
    float distortion;
    float frequency;
    float size_start;
    float size_end;
    float extra;  // specular (solid cubes) or intensity (wireframes)
};

inline cube_stream_settings read_cube_stream_settings(const parameter_list& params, std::int32_t count,
                                                      float size_start, float size_end, const char* extra_key,
                                                      float extra) {
    cube_stream_settings s;
    s.count = parameter_int(params, "effect_count", count);
    if (s.count < 1) s.count = 1;
    s.speed = parameter_float(params, "effect_speed", 1.0f);
    s.scale = parameter_float(params, "effect_scale", 1.0f);
    s.distortion = parameter_float(params, "effect_motion_distortion", 0.18f);
    s.frequency = parameter_float(params, "effect_motion_frequency", 1.7f);
    s.size_start = parameter_float(params, "effect_size_start", size_start);
    s.size_end = parameter_float(params, "effect_size_end", size_end);
    s.extra = parameter_float(params, extra_key, extra);
    return s;
}

// The solid stream's settings (27 cubes growing from 0.85 to 1.25, specular 1.2).
inline cube_stream_settings read_solid_cube_settings(const parameter_list& params) {
    return read_cube_stream_settings(params, 27, 0.85f, 1.25f, "effect_specular", 1.2f);
}

// The wireframe stream's settings (18 cubes shrinking from 1.25 to 0.55, intensity 1).
inline cube_stream_settings read_wired_cube_settings(const parameter_list& params) {
    return read_cube_stream_settings(params, 18, 1.25f, 0.55f, "effect_intensity", 1.0f);
}

// Cube i of a stream of `count`: its lane (0, 1, 2) and its progress t along
// the stream, shared by the cubes of one row. `flow` is -D * 0.18 for the
// solid stream and +D * 0.18 for the wireframes.
struct cube_stream_slot {
    std::int32_t lane;
    float t;
};

inline cube_stream_slot cube_stream_slot_of(std::int32_t i, std::int32_t count, float flow_sign, float d) {
    const std::int32_t row = i / 3;
    const float rows = static_cast<float>(count / 3 > 1 ? count / 3 : 1);
    const float v = static_cast<float>(row) / rows + flow_sign * (d * 0.18f);
    return {i - 3 * row, v - std::floor(v)};
}

// Pinhole projection about the target centre; a point closer than 0.2 is
// projected at 0.2. Keeps the clamped depth in z.
inline core::vec3 cube_stream_project(float x, float y, float z, float half_w, float half_h, float focal) {
    const float zc = z < 0.2f ? 0.2f : z;
    const float f = focal / zc;
    return {half_w + x * f, half_h + y * f, zc};
}

inline constexpr float cube_stream_pi = 3.14159265f;

// Twelve triangles of the solid stream, wound so every cross product points
// into the cube.
inline constexpr std::uint8_t cube_stream_faces[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6},
                                                          {0, 4, 5}, {0, 5, 1}, {3, 2, 6}, {3, 6, 7},
                                                          {0, 3, 7}, {0, 7, 4}, {1, 5, 6}, {1, 6, 2}};

// Twelve edges of the wireframe stream, in drawing order.
inline constexpr std::uint8_t cube_stream_edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                                          {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// What every cube of one solid-stream frame shares.
struct solid_cube_frame {
    float d;
    core::vec3 light;
    float cg;
    float sg;
    float half_w;
    float half_h;
    float focal;
};

inline solid_cube_frame solid_cube_frame_of(const cube_stream_settings& s, int w, int h, double time) {
    solid_cube_frame f;
    f.d = static_cast<float>(time) * s.speed;
    f.light = {1.2f * std::cos(f.d), 0.7f * std::sin(0.5f * f.d), 1.2f};
    const float roll = 0.35f * f.d;
    f.cg = std::cos(roll);
    f.sg = std::sin(roll);
    f.half_w = static_cast<float>(w) / 2.0f;
    f.half_h = static_cast<float>(h) / 2.0f;
    f.focal = static_cast<float>(w) * 0.8f;
    return f;
}

// Solid cube i: its eight corners in view space and on the screen (depth in z).
inline void solid_cube_corners(const cube_stream_settings& s, const solid_cube_frame& f, std::int32_t i,
                               core::vec3 view[8], core::vec3 screen[8]) {
    const float d = f.d;
    const float fi = static_cast<float>(i);
    const cube_stream_slot slot = cube_stream_slot_of(i, s.count, -1.0f, d);
    const float t = slot.t;
    const float cx = (t * 2.8f - 1.4f) * s.scale;
    const float cy = (std::sin(2.0f * t * cube_stream_pi * s.frequency + 2.3f * d + 1.371f * fi) * s.distortion +
                      static_cast<float>(slot.lane - 1) * 0.42f) *
                     s.scale;
    const float cz =
        std::cos(1.371f * fi + 1.6f * d) * s.distortion * 0.25f + std::sin(12.9898f * fi) * 0.35f + 2.0f;
    const float size = std::fmax(s.size_start + (s.size_end - s.size_start) * t, 0.01f) * s.scale * 0.22f;
    const float a = (static_cast<float>(i % 5) * 0.13f + 0.5f) * d;
    const float b = (static_cast<float>(i % 7) * 0.11f + 0.8f) * d;
    const float ca = std::cos(a), sa = std::sin(a);
    const float cb = std::cos(b), sb = std::sin(b);
    for (int k = 0; k < 8; ++k) {
        const core::vec3 p = cube_stream_corners[k] * size;
        const float y1 = ca * p.y - sa * p.z;
        const float z1 = ca * p.z + sa * p.y;
        const float x2 = cb * p.x - sb * z1;
        const float z2 = cb * z1 + sb * p.x;
        view[k] = {x2 * f.cg - y1 * f.sg + cx, x2 * f.sg + y1 * f.cg + cy, z2 + cz};
        screen[k] = cube_stream_project(view[k].x, view[k].y, view[k].z, f.half_w, f.half_h, f.focal);
    }
}

// Flat colour of the solid face with view corners p0, p1, p2: lit by the
// frame's point light with a specular peak, bytes truncated.
inline void solid_cube_face_colour(const core::vec3& p0, const core::vec3& p1, const core::vec3& p2,
                                   const core::vec3& light, float specular, std::uint8_t out[3]) {
    core::vec3 n = core::cross(p1 - p0, p2 - p0);
    n = n / std::fmax(core::length(n), 0.0001f);
    core::vec3 l = light - (p0 + p1 + p2) / 3.0f;
    l = l / std::fmax(core::length(l), 0.0001f);
    const float lambert = std::fmax(0.0f, -core::dot(n, l));
    float shade = std::pow(lambert, 10.0f) * specular + lambert * 0.75f + 0.25f;
    shade = shade > 0.0f ? (shade < 1.5f ? shade : 1.5f) : 0.0f;
    out[0] = core::channel_byte(shade * 180.0f);
    out[1] = core::channel_byte(shade * 30.0f);
    out[2] = core::channel_byte(shade * 75.0f);
}

// What every cube of one wireframe-stream frame shares.
struct wired_cube_frame {
    float d;
    float half_w;
    float half_h;
    float focal;
};

inline wired_cube_frame wired_cube_frame_of(const cube_stream_settings& s, int w, int h, double time) {
    return {static_cast<float>(time) * s.speed, static_cast<float>(w) / 2.0f, static_cast<float>(h) / 2.0f,
            static_cast<float>(w) * 0.9f};
}

// Wireframe cube i: its eight screen corners and its line colour.
inline void wired_cube_corners(const cube_stream_settings& s, const wired_cube_frame& f, std::int32_t i,
                               core::vec3 screen[8], std::uint8_t colour[3]) {
    const float d = f.d;
    const float fi = static_cast<float>(i);
    const cube_stream_slot slot = cube_stream_slot_of(i, s.count, 1.0f, d);
    const float t = slot.t;
    const float lane = static_cast<float>(slot.lane - 1);
    const float cx = (t * 2.4f - 1.2f) * s.scale;
    const float cy =
        (std::sin(2.0f * t * cube_stream_pi * s.frequency + 2.1f * d + 1.731f * fi) * s.distortion + lane * 0.45f) *
        s.scale;
    const float cz = std::cos(1.3f * d + 1.731f * fi) * s.distortion * 0.35f + (1.0f - t) * 4.0f + 1.2f;
    const float size =
        std::fmax(s.size_start + (s.size_end - s.size_start) * t, 0.01f) * ((1.0f - t) * 0.16f + 0.12f) * s.scale;
    const float a1 = fi + 1.7f * d;
    const float a2 = 0.31f * fi + 2.1f * d;
    const float a3 = 0.17f * fi + 1.3f * d;
    const float c1 = std::cos(a1), s1 = std::sin(a1);
    const float c2 = std::cos(a2), s2 = std::sin(a2);
    const float c3 = std::cos(a3), s3 = std::sin(a3);
    for (int k = 0; k < 8; ++k) {
        const core::vec3 p = cube_stream_corners[k] * size;
        const float z1 = c1 * p.z + s1 * p.y;
        const float y1 = c1 * p.y - s1 * p.z;
        const float x2 = c2 * p.x - s2 * z1;
        const float z = c2 * z1 + s2 * p.x + cz;
        const float x = c3 * x2 - s3 * y1 + cx;
        const float y = c3 * y1 + s3 * x2 + cy;
        screen[k] = cube_stream_project(x, y, z, f.half_w, f.half_h, f.focal);
    }
    colour[0] = core::channel_byte((t * 185.0f + 70.0f) * s.extra);
    colour[1] = core::channel_byte((lane * 35.0f + 130.0f + t * 90.0f) * s.extra);
    colour[2] = core::channel_byte((255.0f - t * 90.0f) * s.extra);
}

}  // namespace velmar::gamedev::engine::playback
