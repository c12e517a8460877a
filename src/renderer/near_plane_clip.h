#pragma once

#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::renderer {

// a + (b - a) * t for every float of the vertex; colour bytes truncated.
vertex_pcu lerp_vertex(const vertex_pcu& a, const vertex_pcu& b, float t);

// Clips a view-space triangle against z = near. Writes up to two triangles
// into `out` and returns how many (0, 1 or 2). Crossing points are lifted
// slightly in front of the plane and near-duplicate corners are dropped.
int clip_triangle_near_plane(const vertex_pcu& a, const vertex_pcu& b, const vertex_pcu& c, float near,
                             vertex_pcu out[2][3]);

}  // namespace velmar::gamedev::renderer
