/*
 * Deforms and recentres a mesh, recolours chosen triangles, and rebuilds the normals and bounds
 * that depend on its positions. Bend and twirl share one input check, move each position together
 * with its base copy, and finish in recalculate_normals, which also refreshes the bounds.
 * compute_vertex_normals is the narrower variant: it leaves base normals and bounds alone.
 */
#include "renderer/geometry/mesh.h"

#include <cmath>
#include <limits>


namespace velmar::gamedev::renderer {

namespace {

constexpr float k_min_face_length = 0.00000001f;
constexpr float k_min_deform = 0.000001f;

// The length is twice the triangle's area, so summing these weights large faces more. Indices must
// be checked beforehand.
core::vec3 face_normal(const std::vector<vertex_pcu>& v, const triangle& t) {
    const core::vec3& p0 = v[t.indices[0]].position;
    const core::vec3& p1 = v[t.indices[1]].position;
    const core::vec3& p2 = v[t.indices[2]].position;
    return core::cross(p1 - p0, p2 - p0);
}

bool indices_in_range(const triangle& t, std::size_t count) {
    return t.indices[0] < count && t.indices[1] < count && t.indices[2] < count;
}

// Shared checks of bend and twirl: 1 = deform, 0 = nothing to do, -1 = refuse.
int deform_precheck(const core::vec3& direction, float strength, float& length_out) {
    const float length = core::length(direction);
    // NaN would pass the length comparison, hence the separate finite test.
    if (!std::isfinite(length) || length <= k_min_deform) return -1;
    if (!std::isfinite(strength)) return -1;
    // Bend divides by strength, so values near zero must stop here; length_out is written only
    // when the answer is 1.
    if (std::fabs(strength) <= k_min_deform) return 0;
    length_out = length;
    return 1;
}

}  // namespace

void aabb::update_extent_and_center() {
    // A box that took in no points still has min above max and collapses to zero instead of
    // yielding infinite sizes.
    if (max.x >= min.x && max.y >= min.y && max.z >= min.z) {
        size = max - min;
        center = (max - min) * 0.5f + min;
    } else {
        min = max = size = center = core::vec3{0.0f, 0.0f, 0.0f};
    }
}

// Inverted on purpose: any finite point lies below this min and above this max.
aabb aabb::empty() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    aabb box;
    box.min = {inf, inf, inf};
    box.max = {-inf, -inf, -inf};
    return box;
}

void mesh::update_bounds() {
    bounds = aabb::empty();
    for (const vertex_pcu& v : vertices) bounds.include(v.position);
    bounds.update_extent_and_center();
}

void mesh::compute_vertex_normals() {
    std::vector<core::vec3> sums(vertices.size(), core::vec3{0.0f, 0.0f, 0.0f});
    for (const triangle& t : triangles) {
        // Builders never produce a dangling index; meshes from elsewhere must not read past the list.
        if (!indices_in_range(t, vertices.size())) continue;
        const core::vec3 n = face_normal(vertices, t);
        if (core::length(n) > k_min_face_length) {
            for (std::uint32_t index : t.indices) sums[index] += n;
        }
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].normal =
            core::length(sums[i]) > k_min_face_length ? core::normalize(sums[i]) : core::vec3{0.0f, 1.0f, 0.0f};
    }
}

void mesh::recalculate_normals() {
    // The normals serve as accumulators below, so old values must be cleared first.
    for (vertex_pcu& v : vertices) v.normal = v.base_normal = core::vec3{0.0f, 0.0f, 0.0f};
    const std::size_t count = vertices.size();
    for (const triangle& t : triangles) {
        if (!indices_in_range(t, count)) continue;
        const core::vec3 n = face_normal(vertices, t);
        if (core::length(n) > k_min_face_length) {
            for (std::uint32_t index : t.indices) vertices[index].normal += n;
        }
    }
    for (vertex_pcu& v : vertices) {
        const float len = core::length(v.normal);
        v.normal = len > k_min_face_length ? v.normal / len : core::vec3{0.0f, 1.0f, 0.0f};
        v.base_normal = v.normal;
    }
    update_bounds();
}

void mesh::assign_triangle_material(const std::vector<std::uint64_t>& triangle_indices, std::uint16_t slot,
                                    color_u8 color) {
    for (std::uint64_t t : triangle_indices) {
        if (t >= triangles.size()) continue;
        triangle& tri = triangles[static_cast<std::size_t>(t)];
        if (!indices_in_range(tri, vertices.size())) continue;
        for (std::uint32_t& corner : tri.indices) {
            // Each corner gets its own copy because neighbouring triangles may share the vertex
            // and must keep their colour. In a mesh of 4 vertices, the first triangle assigned
            // ends up with corners 4, 5 and 6. Old vertices stay, so other indices remain valid,
            // and a triangle listed twice is split twice.
            vertex_pcu copy = vertices[corner];
            copy.color = color;
            vertices.push_back(copy);
            corner = static_cast<std::uint32_t>(vertices.size() - 1);
        }
        tri.material_slot = slot;
    }
    update_bounds();
}

bool mesh::bend(const core::vec3& center, const core::vec3& direction, float strength) {
    float length = 0.0f;
    const int check = deform_precheck(direction, strength, length);
    // Negligible strength counts as success with the mesh untouched; invalid input returns false.
    if (check <= 0) return check == 0;

    const core::vec3 a = direction / length;
    // The reference must not be nearly parallel to the axis, or the cross product below would
    // almost vanish.
    const core::vec3 reference = std::fabs(a.y) < 0.9f ? core::vec3{0.0f, 1.0f, 0.0f} : core::vec3{1.0f, 0.0f, 0.0f};
    core::vec3 b = core::cross(a, reference);
    const float b_length = core::length(b);
    b = b_length != 0.0f ? b / b_length : core::vec3{0.0f, 0.0f, 0.0f};
    const core::vec3 n = core::cross(b, a);

    for (vertex_pcu& v : vertices) {
        const core::vec3 d = v.position - center;
        const float s = core::dot(d, a);
        const core::vec3 q = d - a * s;
        // Distance along the axis becomes arc length on a circle of radius 1 / strength. With the
        // centre at the origin, axis +y and strength 1, a point 1.571 up the axis lands near (1,
        // 1, 0), since n is then +x.
        const float theta = s * strength;
        const core::vec3 turned = rotate_about_axis(q, b, theta);
        const core::vec3 along = a * (std::sin(theta) / strength);
        const core::vec3 across = n * ((1.0f - std::cos(theta)) / strength);
        v.position = center + turned + along + across;
        v.base_position = v.position;
    }
    recalculate_normals();
    return true;
}

bool mesh::twirl(const core::vec3& center, const core::vec3& direction, float strength) {
    float length = 0.0f;
    const int check = deform_precheck(direction, strength, length);
    if (check <= 0) return check == 0;

    const core::vec3 a = direction / length;
    for (vertex_pcu& v : vertices) {
        const core::vec3 d = v.position - center;
        const float s = core::dot(d, a);
        const core::vec3 u = a * s;
        const core::vec3 q = d - u;
        // Only the part perpendicular to the axis turns, by an angle that grows along it: at s = 2
        // and strength 0.5 it is 1 radian.
        const core::vec3 turned = rotate_about_axis(q, a, s * strength);
        v.position = center + u + turned;
        v.base_position = v.position;
    }
    recalculate_normals();
    return true;
}

bool mesh::center_at_origin() {
    // The centre is read from the bounds, so stale ones would shift the mesh by the wrong amount.
    update_bounds();
    if (vertices.empty()) return false;
    const core::vec3 c = bounds.center;
    for (vertex_pcu& v : vertices) {
        v.position = v.position - c;
        v.base_position = v.position;
    }
    update_bounds();
    return true;
}

// Rodrigues' rotation formula; the axis must have unit length. A quarter turn about +z takes +x to
// +y.
core::vec3 rotate_about_axis(const core::vec3& v, const core::vec3& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return v * c + core::cross(axis, v) * s + axis * core::dot(axis, v) * (1.0f - c);
}

}  // namespace velmar::gamedev::renderer
