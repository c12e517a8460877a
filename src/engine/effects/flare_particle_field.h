#pragma once

#include <cmath>
#include <cstdint>

#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::playback {

// One flare spot as the particle field places it: centre, radius, colour on
// the 0..255 scale (not clamped), peak opacity, and the colour gain.
struct flare_particle {
    float x;
    float y;
    float size;
    float r;
    float g;
    float b;
    float alpha;
    float gain;
};

// The flare field's settings for one frame. Every particle follows from its
// row, column and the time alone, so the CPU renderer and the GPU packing
// place the same spots from here.
struct flare_particle_field {
    std::int32_t rows = 8;
    std::int32_t columns = 40;
    float radius = 8.0f;
    float intensity = 1.0f;
    float distortion = 0.12f;
    float frequency = 2.0f;
    float size_start = 0.7f;
    float size_end = 1.35f;
    float color_r = 70.0f;
    float color_g = 180.0f;
    float color_b = 255.0f;
    float ux = -1.0f;
    float uy = 0.0f;
    float emitter_x = 0.0f;  // pixels
    float emitter_y = 0.0f;
    float t = 0.0f;
    float travel = 1.0f;
    float spacing = 1.0f;
    float phase = 0.0f;
    float a = 0.0f;
    float b = 0.0f;

    static inline float frac(float v) { return v - std::floor(v); }

    flare_particle_field(const parameter_list& params, int width, int height, double time) {
        rows = parameter_int(params, "effect_rows", 8);
        columns = parameter_int(params, "effect_columns", 40);
        if (rows < 1) rows = 1;
        if (columns < 1) columns = 1;
        const float speed = parameter_float(params, "effect_speed", 0.6f);
        radius = parameter_float(params, "effect_radius", 8.0f);
        intensity = parameter_float(params, "effect_intensity", 1.0f);
        distortion = parameter_float(params, "effect_motion_distortion", 0.12f);
        frequency = parameter_float(params, "effect_motion_frequency", 2.0f);
        size_start = parameter_float(params, "effect_size_start", 0.7f);
        size_end = parameter_float(params, "effect_size_end", 1.35f);
        color_r = parameter_float(params, "effect_color_r", 70.0f);
        color_g = parameter_float(params, "effect_color_g", 180.0f);
        color_b = parameter_float(params, "effect_color_b", 255.0f);
        const float dx = parameter_float(params, "effect_direction_x", -1.0f);
        const float dy = parameter_float(params, "effect_direction_y", 1.0f);
        const float ex = parameter_float(params, "effect_emitter_x", 1.15f);
        const float ey = parameter_float(params, "effect_emitter_y", -0.15f);
        // A layer without a lifetime renders with 1, not the inspector's default of 2.
        float lifetime = parameter_float(params, "effect_lifetime", 1.0f);
        lifetime = std::fmax(lifetime, 0.1f);  // a NaN lifetime becomes 0.1 too

        const float len = std::sqrt(dx * dx + dy * dy);
        if (!(len < 0.0001f)) {
            ux = dx / len;
            uy = dy / len;
        }
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        emitter_x = w * ex;
        emitter_y = h * ey;
        t = static_cast<float>(time);
        const float extent = std::fmax(w, h);
        travel = std::fmax(lifetime * speed * extent, 1.0f);
        spacing = extent / static_cast<float>(columns > 8 ? columns : 8);
        phase = t / lifetime;
        a = t * 1.7f;
        b = t * 4.0f;
    }

    // Particle j of row i.
    flare_particle at(std::int32_t i, std::int32_t j) const {
        constexpr float pi = 3.1415927f;
        const float fi = static_cast<float>(i);
        const float o = (fi - static_cast<float>(rows - 1) * 0.5f) * spacing * 0.75f;
        const float fj = static_cast<float>(j);
        // 37 i + 11 j in float: exact for every count an inspector allows, no int overflow beyond.
        const float seed = 37.0f * fi + 11.0f * fj;
        const float age = frac(fj / static_cast<float>(columns) + phase);
        const float dist = age * travel;
        const float fade = std::sin(age * pi);
        const float twinkle = std::sin((13.0f * fi + fj) * 0.37f + b);
        const float bright = twinkle * 0.35f + 0.65f;
        const float gain = bright * 0.75f + 0.65f;
        const float wobble1 =
            std::sin((frac(seed * 0.17f) * 9.0f + 5.0f) * t + seed) * (fade * 0.65f + 0.35f) * 0.28f;
        const float wobble2 = std::sin(2.0f * age * pi * frequency + a + seed * 0.13f) * 0.72f;
        const float lateral = (wobble1 + wobble2) * distortion * spacing + o;
        flare_particle p;
        p.x = dist * ux + emitter_x + lateral * -uy;
        p.y = dist * uy + emitter_y + lateral * ux;
        p.size = std::fmax(size_start + (size_end - size_start) * age, 0.01f) * radius * bright;
        p.r = color_r * gain;
        p.g = color_g * gain;
        p.b = color_b * gain;
        p.alpha = intensity * std::fmin(std::fmax(fade, 0.0f), 1.0f);
        p.gain = gain;
        return p;
    }
};

}  // namespace velmar::gamedev::engine::playback
