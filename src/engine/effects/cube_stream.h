#pragma once

#include <cmath>
#include <cstdint>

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

}  // namespace velmar::gamedev::engine::playback
