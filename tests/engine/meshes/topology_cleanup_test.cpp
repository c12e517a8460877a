/*
 * Checks topology validation and the two clean-up calls on meshes small enough to count by hand.
 * Validation only reports, in the order degenerate faces, open edges, non-manifold edges. The
 * clean-up calls change the mesh and its id lists together, and they empty the edge list once they
 * have removed something.
 */
#include "engine/meshes/topology_cleanup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mesh_fixtures.h"

namespace velmar::gamedev::engine::assets {
namespace {

using ::testing::ElementsAre;
using namespace fixtures;

// Returns the messages in the order they were written, and the tests depend on that order.
std::vector<std::string> validated(const renderer::mesh& m) {
    std::vector<std::string> out;
    validate_editable_topology(m, fresh_ids(m), out);
    return out;
}

TEST(TopologyValidation, CountsByLogicalVertex) {
    renderer::mesh open_cube = closed_cube();
    // Without this face, its three sides each belong to one remaining face only, which gives 3
    // open edges.
    open_cube.triangles.pop_back();
    struct row {
        const char* what;
        renderer::mesh mesh;
        std::vector<std::string> messages;
    };
    // The split cube shares no index between faces, yet has no open edge, because corners at the
    // same place count as one logical vertex. Three faces on one side have 9 sides: 3 fall on the
    // shared edge, the other 6 are open. Degenerate faces are left out of the edge count, so the
    // dangling face adds no open edges.
    const row rows[] = {
        {"closed cube", closed_cube(), {}},
        {"cube split for flat normals", split_cube(), {}},
        {"cube without a face", open_cube, {"Mesh contains 3 open boundary edge(s)."}},
        {"one triangle", mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}),
         {"Mesh contains 3 open boundary edge(s)."}},
        {"three faces on one side",
         mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}),
         {"Mesh contains 6 open boundary edge(s).", "Mesh contains 1 non-manifold edge(s)."}},
        {"repeated index and collinear corners",
         mesh_of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 0, 1}, {0, 1, 2}}),
         {"Mesh contains 2 degenerate face(s)."}},
        {"dangling index", mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 1, 9}}),
         {"Mesh contains 1 degenerate face(s).", "Mesh contains 3 open boundary edge(s)."}},
    };
    for (const row& r : rows) EXPECT_EQ(validated(r.mesh), r.messages) << r.what;
}

TEST(TopologyCleanup, DegenerateFacesGoWithTheirIdsAndOnlyTheirVertices) {
    // Face 1 is a sliver on vertices 3, 4 and 0; nothing else uses 3 and 4.
    renderer::mesh m = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}}, {{0, 1, 2}, {3, 4, 0}, {2, 1, 0}});
    editable_mesh_topology t = fresh_ids(m);
    const editable_mesh_topology before = t;
    EXPECT_EQ(remove_degenerate_faces(m, t), 1u);
    ASSERT_EQ(m.triangles.size(), 2u);
    // Faces that stay keep their old ids and are not numbered again, so references to them still
    // hold.
    EXPECT_THAT(t.face_ids, ElementsAre(before.face_ids[0], before.face_ids[2]));
    EXPECT_THAT(t.face_corner_ids, ElementsAre(before.face_corner_ids[0], before.face_corner_ids[2]));
    EXPECT_EQ(m.vertices.size(), 3u);
    // The five vertices had ids 1 to 5 and logical ids 6 to 10; dropping the last two leaves the
    // first three of each.
    EXPECT_THAT(t.vertex_ids, ElementsAre(1u, 2u, 3u));
    EXPECT_THAT(t.logical_ids, ElementsAre(6u, 7u, 8u));
    EXPECT_TRUE(t.edges.empty());

    // Nothing to remove: nothing changes, the edges stay.
    editable_mesh_topology clean = fresh_ids(m);
    const editable_mesh_topology kept = clean;
    EXPECT_EQ(remove_degenerate_faces(m, clean), 0u);
    EXPECT_EQ(clean, kept);
}

TEST(TopologyCleanup, UnusedVerticesCompactAndShortListsGetFreshIds) {
    renderer::mesh m = mesh_of({{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
    editable_mesh_topology t;
    // Missing ids are drawn from this counter, so the first gap, the logical id of vertex 1, gets
    // 50. Vertex 0 is unused, so its ids 10 and 20 go with it.
    t.next_component_id = 50;
    t.vertex_ids = {10, 11};
    t.logical_ids = {20};
    t.edges = {{30, 10, 11}};
    remove_unused_vertices(m, t);
    ASSERT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.vertices[0].position, (core::vec3{0, 0, 0}));
    // Vertex 1 kept its vertex id but had no logical id; 2 and 3 had neither: vertex id first, then logical.
    EXPECT_THAT(t.vertex_ids, ElementsAre(11u, 51u, 53u));
    EXPECT_THAT(t.logical_ids, ElementsAre(50u, 52u, 54u));
    // Faces are renumbered to follow the vertices: 1, 2, 3 become 0, 1, 2.
    EXPECT_EQ(m.triangles[0].indices[0], 0u);
    EXPECT_EQ(m.triangles[0].indices[2], 2u);
    EXPECT_TRUE(t.edges.empty());

    // A dangling index stays dangling; nothing is read or written past the lists.
    renderer::mesh d = mesh_of({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 5}});
    editable_mesh_topology dt;
    remove_unused_vertices(d, dt);
    EXPECT_EQ(d.vertices.size(), 2u);
    // Only an index past the two vertices is required, not the old value 5. If it came into range,
    // a broken face would turn into one that looks valid.
    EXPECT_GE(d.triangles[0].indices[2], 2u);
    EXPECT_TRUE(is_degenerate_face(d, d.triangles[0]));
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
