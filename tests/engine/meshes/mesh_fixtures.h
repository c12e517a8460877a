/*
 * Builds small meshes and recipe operators by hand, so that tests can name exact indices and ids.
 * Meshes are put together by mesh_of; split_cube starts from closed_cube, and fresh_ids numbers a
 * finished mesh. For edits, action makes one step and mesh_edit nests a list of steps inside a
 * single operator.
 */
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/meshes/component_ids.h"
#include "engine/project/editable_mesh.h"
#include "engine/project/object_asset.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::assets::fixtures {

inline renderer::vertex_pcu vertex_at(float x, float y, float z) {
    renderer::vertex_pcu v;
    // Both positions start equal, so a test can tell whether a transform moved position alone or
    // base_position too.
    v.position = v.base_position = {x, y, z};
    return v;
}

inline renderer::triangle face(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    renderer::triangle t;
    t.indices[0] = a;
    t.indices[1] = b;
    t.indices[2] = c;
    return t;
}

// Indices go in unchecked, which lets a test build a dangling face such as {0, 1, 9} on three
// points. Bounds are not computed here.
inline renderer::mesh mesh_of(const std::vector<core::vec3>& points,
                              const std::vector<std::array<std::uint32_t, 3>>& faces) {
    renderer::mesh m;
    for (const core::vec3& p : points) m.vertices.push_back(vertex_at(p.x, p.y, p.z));
    for (const auto& f : faces) m.triangles.push_back(face(f[0], f[1], f[2]));
    return m;
}

// A closed cube of half extent `h` round the origin: 8 shared corners, 12 outward faces.
inline renderer::mesh closed_cube(float h = 1.0f) {
    return mesh_of({{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                    {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},
                   {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                    {3, 6, 2}, {3, 7, 6}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}});
}

// The same cube with every face on corners of its own (split for flat normals).
inline renderer::mesh split_cube(float h = 1.0f) {
    const renderer::mesh shared = closed_cube(h);
    renderer::mesh m;
    for (const renderer::triangle& t : shared.triangles) {
        // Read before the corners are added, so it is the index of the first one: face 0 gets 0,
        // 1, 2 and face 1 gets 3, 4, 5, up to 36 vertices.
        const std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
        for (std::uint32_t v : t.indices) m.vertices.push_back(shared.vertices[v]);
        m.triangles.push_back(face(base, base + 1, base + 2));
    }
    return m;
}

// The mesh with fresh ids from a counter of 1, as the file reader would give it.
inline editable_mesh_topology fresh_ids(const renderer::mesh& m) {
    editable_mesh_topology t;
    refresh_topology_ids(m, t);
    return t;
}

// target_ids is added even when empty, component only when it is not null.
inline mesh_recipe_operator action(const char* type, const char* targets = "", const char* component = nullptr) {
    mesh_recipe_operator op;
    op.type = type;
    op.params.push_back({"target_ids", std::string(targets)});
    if (component != nullptr) op.params.push_back({"component", std::string(component)});
    return op;
}

inline mesh_recipe_operator mesh_edit(std::vector<mesh_recipe_operator> actions) {
    mesh_recipe_operator op;
    op.type = "mesh_edit";
    op.operand_operators = std::move(actions);
    return op;
}

}  // namespace velmar::gamedev::engine::assets::fixtures
