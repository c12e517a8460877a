#pragma once
// Plane quadrics of the level-of-detail reduction.

#include <array>

#include "core/vec3.h"

namespace velmar::gamedev::engine::assets {

// Row-major 4x4 matrix of doubles.
using quadric = std::array<double, 16>;

struct quadric_position {
    core::vec3 position{};
    bool valid = false;
};

inline void add_quadric(quadric& to, const quadric& q) {
    for (int i = 0; i < 16; ++i) to[i] += q[i];
}

// p p^T of the face's unit plane (unweighted); zero for a face whose cross
// product is no longer than 1e-8.
quadric plane_quadric(const core::vec3& p0, const core::vec3& p1, const core::vec3& p2);

// v^T Q v with v = (x, y, z, 1).
double quadric_cost(const quadric& q, const core::vec3& v);

// The position minimising the quadric, by Cramer's rule; invalid when the
// system is singular (|det| <= 1e-10) or the answer is not a finite float.
quadric_position solve_quadric_position(const quadric& q);

}  // namespace velmar::gamedev::engine::assets
