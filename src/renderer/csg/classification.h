#pragma once
// Where points and fragments lie relative to a triangle soup, and the small
// predicates the whole CSG engine shares.

#include <cmath>
#include <cstdint>

#include "core/vec3.h"
#include "renderer/csg/csg_result.h"
#include "renderer/csg/mesh_query.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::renderer::csg {

struct plane {
    float nx = 0.0f;
    float ny = 1.0f;
    float nz = 0.0f;
    float d = 0.0f;
    bool valid = false;

    float distance(const core::vec3& p) const { return nx * p.x + ny * p.y + nz * p.z + d; }
};

struct sample_counts {
    std::uint32_t inside = 0;
    std::uint32_t outside = 0;
    std::uint32_t boundary = 0;
    std::uint32_t ambiguous = 0;
};

plane plane_from_triangle(const core::vec3& a, const core::vec3& b, const core::vec3& c, float eps);
bool point_in_triangle(const core::vec3& p, const core::vec3& a, const core::vec3& b, const core::vec3& c,
                       float eps);
float triangle_area(const core::vec3& a, const core::vec3& b, const core::vec3& c);
bool is_degenerate_triangle(const core::vec3& a, const core::vec3& b, const core::vec3& c, float eps);
bool ray_hits_triangle(const core::vec3& origin, const core::vec3& dir, const core::vec3& k0, const core::vec3& k1,
                       const core::vec3& k2, float eps, float* t_out);

// Full scans of the mesh.
classification classify_point(const core::vec3& p, const renderer::mesh& m, float eps);
classification classify_fragment(const fragment& f, const renderer::mesh& m, float eps);
sample_counts count_sample_classes(const fragment& f, const renderer::mesh& m, const tuning_parameters& tuning);

// The same answers through a prepared query (what the operations use).
classification classify_point(const core::vec3& p, const mesh_query& q, float eps);
classification classify_fragment(const fragment& f, const mesh_query& q, float eps);
sample_counts count_sample_classes(const fragment& f, const mesh_query& q, const tuning_parameters& tuning);

// The first triangle, in mesh order, holding p within eps (plane distance and
// barycentric slack); q.triangle_count() when none does.
std::size_t holding_triangle(const core::vec3& p, const mesh_query& q, float eps);

// Within eps of each other on every axis (the engine's point-identity test).
inline bool near_all_axes(const core::vec3& p, const core::vec3& q, float eps) {
    return std::fabs(p.x - q.x) <= eps && std::fabs(p.y - q.y) <= eps && std::fabs(p.z - q.z) <= eps;
}

inline core::vec3 centroid(const core::vec3& a, const core::vec3& b, const core::vec3& c) {
    return (a + b + c) / 3.0f;
}

}  // namespace velmar::gamedev::renderer::csg
