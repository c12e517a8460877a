#pragma once

#include <cstddef>
#include <cstdint>

#include "core/vec3.h"
#include "renderer/lighting_system.h"

namespace velmar::gamedev::renderer {

struct scene;

// Pixels shaded together: the per-pixel lighting of up to this many covered pixels of a triangle
// runs stage by stage over all of them, so the compiler can use vector registers.
inline constexpr int lit_span_lanes = 8;

// What every pixel of a per-pixel lit triangle shares: corner attributes and the lights.
// Only for triangles without texture, surface shading, look-up image or shadow lookups.
struct lit_span_setup {
    const scene* sc = nullptr;
    const PreparedLight* lights = nullptr;
    std::size_t light_count = 0;
    core::vec3 eye{0.0f, 0.0f, 0.0f};
    int specular_mode = 2;
    float wx[3], wy[3], wz[3];  // world position
    float nx[3], ny[3], nz[3];  // world normal
    float r[3], g[3], b[3], a[3];
};

// Covered pixels of one triangle, from one row or several: perspective weights in, colour
// bytes out. Lanes past `count` are scratch.
struct lit_span {
    int count = 0;
    float p0[lit_span_lanes], p1[lit_span_lanes], p2[lit_span_lanes], d[lit_span_lanes];
    std::uint8_t r[lit_span_lanes], g[lit_span_lanes], b[lit_span_lanes], a[lit_span_lanes];
};

// Lights and colours the span's pixels with the very float operations, in the same order, of
// one pixel of the per-pixel path (normal, evaluate_lighting, apply_lighting_to).
void shade_lit_span(const lit_span_setup& setup, lit_span& span);

}  // namespace velmar::gamedev::renderer
