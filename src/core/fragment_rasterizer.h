#pragma once

#include <cstdint>
#include <functional>

#include "core/float_data.h"
#include "core/fragment_input.h"
#include "core/pixel_data.h"
#include "core/vec3.h"

namespace velmar::gamedev::core {

// Per-pixel callback: receives the fragment and its colour, which it may change.
using fragment_shader =
    std::function<void(const fragment_input&, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, std::uint8_t& a)>;

// Edge-function rasterizer over the triangle's bounding box with
// perspective-correct attributes and a strict depth test. Corners: x, y in
// pixels, z = w. corners[k] holds the attributes of A, B, C. Centres on or
// just outside an edge count as inside; a centre exactly on an edge takes its
// depth from that edge alone, so of two triangles sharing the edge only the
// first draws it. Nothing happens without a target, a depth buffer or a
// callback.
void rasterize_triangle_fragments(pixel_data* target, float_data* depth, const vec3& a, const vec3& b,
                                  const vec3& c, const fragment_input (&corners)[3], const fragment_shader& shade);

}  // namespace velmar::gamedev::core
