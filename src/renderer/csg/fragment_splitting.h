/*
 * Declares the steps that turn one triangle and another mesh into fragments, from pairwise
 * intersection and segment clipping to splitting by a line and by a whole mesh.
 */
#pragma once
// Cutting one triangle along its intersections with another mesh.

#include <cstdint>
#include <vector>

#include "core/vec3.h"
#include "renderer/csg/classification.h"
#include "renderer/csg/csg_result.h"
#include "renderer/csg/mesh_query.h"

namespace velmar::gamedev::renderer::csg {

// The values are explicit and 32 bits wide, so reordering the names does not change the numbers.
enum class intersection_kind : std::int32_t { none = 0, point = 1, segment = 2, coplanar = 3, degenerate = 4 };

// A default object means no intersection; first and second are then only zero, not points at the
// origin.
struct triangle_intersection {
    intersection_kind kind = intersection_kind::none;
    core::vec3 first{};
    core::vec3 second{};
    int count = 0;
};

// Starts as a miss, so t and point mean nothing until hit is checked.
struct segment_plane_hit {
    bool hit = false;
    bool coplanar = false;
    float t = 0.0f;
    core::vec3 point{};
};

// Holds positions only; normals, colours and material must come from the triangle being split.
struct corner_triangle {
    core::vec3 a, b, c;
};

triangle_intersection intersect_triangles(const core::vec3& a1, const core::vec3& b1, const core::vec3& c1,
                                          const core::vec3& a2, const core::vec3& b2, const core::vec3& c2,
                                          float eps);
segment_plane_hit intersect_segment_plane(const core::vec3& p, const core::vec3& q, const plane& pl, float eps);
// Splits along the infinite line through p and q in the triangle's plane.
std::vector<corner_triangle> split_triangle_by_line(const core::vec3& a, const core::vec3& b, const core::vec3& c,
                                                    const core::vec3& p, const core::vec3& q, float eps);

// `diag` may be null: then nothing is recorded or counted.
std::vector<fragment> split_triangle_by_mesh(const renderer::mesh& source, const triangle& t, const mesh_query& other,
                                             diagnostics* diag, std::uint32_t cut_colour);
// Takes a plain mesh; a caller cutting many triangles against one mesh can build a mesh_query once
// and use the other overload.
std::vector<fragment> split_triangle_by_mesh(const renderer::mesh& source, const triangle& t,
                                             const renderer::mesh& other, diagnostics* diag,
                                             std::uint32_t cut_colour);

}  // namespace velmar::gamedev::renderer::csg
