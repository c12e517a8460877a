#pragma once
// Closing the seam between the two operands' kept pieces. Each side is cut
// along the other on its own, so the two copies of a cut point can differ by
// rounding; on grazing cuts that is more than the weld's grid, and the seam
// opens by a hair.

#include <cstddef>

#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::renderer::csg {

// Moves the ends of open edges (edges not matched by one running the other way,
// by exact position) onto the first earlier such end within tol. Vertices of
// closed edges stay where they are, so an already closed result is unchanged.
// Returns the number of positions moved.
std::size_t close_open_seams(renderer::mesh& m, float tol);

// The seam tolerance for a result: a small fraction of its bounding box.
float seam_tolerance(const renderer::mesh& m);

}  // namespace velmar::gamedev::renderer::csg
