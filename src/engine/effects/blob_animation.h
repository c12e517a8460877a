#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/effects/procedural_effect.h"

namespace velmar::gamedev::engine::playback {

// One animation path: amplitude, frequency, phase (radians), colour 0..255.
struct blob_path {
    float amplitude = 0.0f;
    float frequency = 0.0f;
    float phase = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

struct blob {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float size = 0.0f;
    std::int32_t path = 0;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

struct blob_field_sample {
    float field = 0.0f;
    float gradient_x = 0.0f;
    float gradient_y = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

struct blob_paths {
    blob_path path[3];
};

blob_paths read_blob_paths(const procedural_effect_context& context);
std::vector<blob> compute_blobs(const procedural_effect_context& context);
// The same into `out`, whose room is reused: a renderer keeping its list allocates once.
void compute_blobs(const procedural_effect_context& context, std::vector<blob>& out);

// The 2D metaball field at (x, y). The colour sums start at 255, not 0, so
// the mean colour carries 255/field on top: kept, the soft edge relies on it.
inline blob_field_sample sample_blob_field_2d(float x, float y, const std::vector<blob>& blobs, float radius) {
    blob_field_sample s;
    s.r = 255.0f;
    s.g = 255.0f;
    s.b = 255.0f;
    for (const blob& b : blobs) {
        float R = radius * b.size;
        if (!(R > 0.01f)) R = 0.01f;
        const float dx = (x - b.x) / R;
        const float dy = (y - b.y) / R;
        const float q = dx * dx + dy * dy;
        if (!(q < 4.0f)) continue;
        const float h = 1.0f / (q + 0.12f) - 0.24271846f;
        const float g = -2.0f / ((q + 0.12f) * (q + 0.12f) * R);
        s.field += h;
        s.gradient_x += g * dx;
        s.gradient_y += g * dy;
        s.r += h * b.r;
        s.g += h * b.g;
        s.b += h * b.b;
    }
    if (s.field > 0.0001f) {
        s.r /= s.field;
        s.g /= s.field;
        s.b /= s.field;
    }
    return s;
}

// The raymarched 3D blob renderer, for make_blob_effect_definitions.
std::shared_ptr<procedural_effect_renderer> make_blob_3d_effect_renderer();

}  // namespace velmar::gamedev::engine::playback
