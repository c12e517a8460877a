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

// The same result, with a short way for a triangle wholly at or past the plane: the clipper
// would hand it back as (b, c, a), or drop it when two corners nearly coincide.
inline int clip_or_pass_near_plane(const vertex_pcu& a, const vertex_pcu& b, const vertex_pcu& c, float near,
                                   vertex_pcu out[2][3]) {
    if (!(a.position.z >= near && b.position.z >= near && c.position.z >= near)) {
        return clip_triangle_near_plane(a, b, c, near, out);
    }
    auto close = [](const vertex_pcu& p, const vertex_pcu& q) {
        const core::vec3 d = p.position - q.position;
        return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
    };
    if (close(c, b) || close(a, b) || close(a, c)) return 0;
    out[0][0] = b;
    out[0][1] = c;
    out[0][2] = a;
    return 1;
}

}  // namespace velmar::gamedev::renderer
