#include "engine/meshes/bevel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/meshes/mesh_edit.h"
#include "mesh_fixtures.h"

namespace velmar::gamedev::engine::assets {
namespace {

using ::testing::ElementsAre;
using namespace fixtures;

const char* const k_connected = "Bevel skipped a connected edge; bevel non-adjacent edges in separate actions.";

mesh_edit_result bevel(renderer::mesh& m, editable_mesh_topology& t, const std::string& targets, const char* component,
                       float width) {
    mesh_recipe_operator a = action("edit_bevel", targets.c_str(), component);
    a.params.push_back({"width", width});
    return apply_mesh_edit(m, t, mesh_edit({a}), nullptr);
}

// The cube edge from (-1, -1, -1) to (1, -1, -1): vertex ids 1 and 2, the first edge listed.
std::string bottom_front_edge(const editable_mesh_topology& t) {
    EXPECT_EQ(t.edges[0].vertex_a, 1u);
    EXPECT_EQ(t.edges[0].vertex_b, 2u);
    return std::to_string(t.edges[0].id);
}

// Distance from the nearer end of the chamfered edge.
float cut_back(const core::vec3& p) {
    const float dy = p.y + 1, dz = p.z + 1;
    const float d0 = std::sqrt((p.x + 1) * (p.x + 1) + dy * dy + dz * dz);
    const float d1 = std::sqrt((p.x - 1) * (p.x - 1) + dy * dy + dz * dz);
    return std::min(d0, d1);
}

TEST(Chamfer, OneCubeEdgeGivesTwentyFacesStillClosed) {
    renderer::mesh m = closed_cube();
    editable_mesh_topology t = fresh_ids(m);
    const mesh_edit_result r = bevel(m, t, bottom_front_edge(t) + ",999", "edge", 0.25f);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(m.triangles.size(), 20u);
    EXPECT_EQ(m.vertices.size(), 12u);
    EXPECT_THAT(r.unresolved_ids, ElementsAre(999u));
    // Only the unresolved message: no open, degenerate or non-manifold edges.
    EXPECT_THAT(r.diagnostics, ElementsAre("Mesh Edit contains unresolved targets; bake or repair the action."));
    EXPECT_TRUE(topology_ids_consistent(m, t));
    // Every new vertex is cut back 0.25 from an end of the edge.
    for (std::size_t v = 8; v < 12; ++v) EXPECT_NEAR(cut_back(m.vertices[v].position), 0.25f, 1e-6f) << v;
}

TEST(Chamfer, WidthBoundsAndSkippedEdges) {
    // A width past the sides cuts back 45 % (of the face diagonal here); a width of 0 still 0.0001.
    for (const auto& [width, cut] : {std::pair{5.0f, 0.45f * std::sqrt(8.0f)}, std::pair{0.0f, 0.0001f}}) {
        renderer::mesh m = closed_cube();
        editable_mesh_topology t = fresh_ids(m);
        bevel(m, t, bottom_front_edge(t), "edge", width);
        EXPECT_NEAR(cut_back(m.vertices[8].position), cut, 1e-5f) << width;
    }

    // Two edges meeting at corner 0: the first in the edge list runs, the other is reported.
    renderer::mesh m = closed_cube();
    editable_mesh_topology t = fresh_ids(m);
    const std::string both = std::to_string(t.edges[0].id) + "," + std::to_string(t.edges[1].id);
    mesh_edit_result r = bevel(m, t, both, "edge", 0.1f);
    EXPECT_EQ(m.triangles.size(), 20u);
    EXPECT_THAT(r.diagnostics, ElementsAre(k_connected));

    // An open border edge has one face.
    renderer::mesh tri = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    editable_mesh_topology tt = fresh_ids(tri);
    r = bevel(tri, tt, std::to_string(tt.edges[0].id), "edge", 0.1f);
    EXPECT_FALSE(r.changed);
    EXPECT_THAT(r.diagnostics, ElementsAre("Bevel requires an edge shared by exactly two faces.",
                                           "Mesh contains 3 open boundary edge(s)."));
}

TEST(ObjectBevel, RoundsInsideTheBox) {
    struct row {
        float width;
        float corner;  // where the corner (1, 1, 1) lands on each axis
    };
    const row rows[] = {
        {0.2f, 0.8f + 0.2f / std::sqrt(3.0f)},
        {5.0f, 0.05f + 0.95f / std::sqrt(3.0f)},  // the radius is lowered to 0.95
    };
    for (const row& r : rows) {
        renderer::mesh m = closed_cube();
        editable_mesh_topology t = fresh_ids(m);
        const mesh_edit_result res = bevel(m, t, "", "object", r.width);
        EXPECT_TRUE(res.changed);
        EXPECT_EQ(m.triangles.size(), 24u);  // one pass halves each diagonal
        EXPECT_TRUE(res.diagnostics.empty());
        EXPECT_NEAR(m.vertices[6].position.x, r.corner, 1e-5f);
        for (const renderer::vertex_pcu& v : m.vertices) {
            for (float c : {v.position.x, v.position.y, v.position.z}) EXPECT_LE(std::fabs(c), 1.0f);
        }
        // The midpoint of the bottom face's diagonal is the face centre and stays there.
        bool centre_found = false;
        for (const renderer::vertex_pcu& v : m.vertices) centre_found |= v.position == core::vec3{0, 0, -1};
        EXPECT_TRUE(centre_found) << r.width;
    }

    // A flat square: subdivided, nothing rounded, not changed.
    renderer::mesh flat = mesh_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    editable_mesh_topology ft = fresh_ids(flat);
    const mesh_edit_result res = bevel(flat, ft, "", "object", 0.2f);
    EXPECT_FALSE(res.changed);
    EXPECT_EQ(flat.triangles.size(), 4u);
    EXPECT_EQ(flat.vertices[0].position, (core::vec3{0, 0, 0}));
}

TEST(ObjectBevel, OrientedFacesFollowTheReference) {
    const renderer::mesh m = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    renderer::triangle ref = m.triangles[0];
    ref.material_slot = 3;
    ref.alpha = 9;
    const renderer::triangle t = make_oriented_face(m, 0, 2, 1, ref);
    EXPECT_THAT(t.indices, ElementsAre(0u, 1u, 2u));
    EXPECT_EQ(t.material_slot, 3u);
    EXPECT_EQ(t.alpha, 9u);
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
