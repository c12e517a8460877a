#pragma once
// Whether an edge is matched along its whole length by edges running the other
// way, T-junctions allowed: the closedness test shared by the boolean's guard
// and the checks on its output.

#include <optional>
#include <span>

#include "core/vec3.h"

namespace velmar::gamedev::renderer::csg {

struct directed_edge {
    core::vec3 p, q;
};

// A stretch of an edge, at t (0 at p, 1 at q) along it, that is not covered by
// exactly one edge running each way.
struct open_stretch {
    float t = 0.0f;
    int forward = 0;
    int back = 0;
};

// The first open stretch of e (the one nearest p) among edges, which should
// hold e itself; edges within tol of e's line count, stretches and edges no
// longer than tol are passed over. None for an edge no longer than tol.
std::optional<open_stretch> first_open_stretch(const directed_edge& e, std::span<const directed_edge> edges,
                                               float tol);

}  // namespace velmar::gamedev::renderer::csg
