#include "engine/meshes/face_subdivision.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/meshes/mesh_edit.h"
#include "engine/meshes/topology_cleanup.h"
#include "mesh_fixtures.h"

namespace velmar::gamedev::engine::assets {
namespace {

using ::testing::ElementsAre;
using namespace fixtures;

TEST(Subdivision, SharedLongestSideSplitsBothFaces) {
    // A unit quad of two faces on the diagonal (0, 2), the longest side of each.
    const renderer::mesh quad = mesh_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    renderer::mesh m = quad;
    editable_mesh_topology t = fresh_ids(m);  // vertex ids 1-4, logical 5-8, faces 9, 10, corners 11-16, edges 17-21
    const vertex_index_set touched = subdivide_faces(m, t, {0});
    ASSERT_EQ(m.triangles.size(), 4u);
    ASSERT_EQ(m.vertices.size(), 5u);
    EXPECT_EQ(m.vertices[4].position, (core::vec3{0.5f, 0.5f, 0}));
    // Logical id of the side first, then the vertex id; the first piece keeps the face id.
    EXPECT_EQ(t.logical_ids[4], 22u);
    EXPECT_EQ(t.vertex_ids[4], 23u);
    EXPECT_THAT(t.face_ids, ElementsAre(9u, 27u, 10u, 34u));
    EXPECT_EQ(t.face_corner_ids[0], (std::array<std::uint64_t, 3>{24, 25, 26}));
    EXPECT_TRUE(t.edges.empty());
    // Face (0, 1, 2) has flag 4 for side (2, 0): (C, mCA, B), (mCA, A, B).
    EXPECT_THAT(m.triangles[0].indices, ElementsAre(2u, 4u, 1u));
    EXPECT_THAT(m.triangles[1].indices, ElementsAre(4u, 0u, 1u));
    // The listed face's corners and the midpoint; vertex 3 only belongs to the unlisted face.
    EXPECT_EQ(touched, (vertex_index_set{0, 1, 2, 4}));

    // Along a seam (the second face on copies of 0 and 2) each side gets its own midpoint, with one logical id.
    renderer::mesh seam = mesh_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                  {{0, 1, 2}, {3, 4, 5}});
    editable_mesh_topology st = fresh_ids(seam);
    subdivide_faces(seam, st, {0});
    ASSERT_EQ(seam.vertices.size(), 8u);
    EXPECT_EQ(st.logical_ids[6], st.logical_ids[7]);
    std::vector<std::string> messages;
    validate_editable_topology(seam, st, messages);
    EXPECT_THAT(messages, ElementsAre("Mesh contains 4 open boundary edge(s)."));
}

TEST(Subdivision, TiesGoToTheLowerSideAndRepeatsCountOnce) {
    renderer::mesh m = mesh_of({{0, 0, 0}, {1, 0, 0}, {0.5f, 10, 0}}, {{0, 1, 2}});
    editable_mesh_topology t = fresh_ids(m);
    subdivide_faces(m, t, {0, 0, 7});
    ASSERT_EQ(m.triangles.size(), 2u);
    EXPECT_EQ(m.vertices[3].position, (core::vec3{0.75f, 5, 0}));  // side 1 joins corners 1 and 2
    EXPECT_THAT(m.triangles[0].indices, ElementsAre(1u, 3u, 0u));
    EXPECT_THAT(m.triangles[1].indices, ElementsAre(3u, 2u, 0u));
}

TEST(Subdivision, MidpointAttributes) {
    renderer::mesh m = mesh_of({{0, 0, 0}, {2, 0, 0}, {1, 0.5f, 0}}, {{0, 1, 2}});
    m.vertices[0].normal = {0, 0, 1};
    m.vertices[1].normal = {0, 0, -1};
    m.vertices[0].color = {255, 0, 3, 255};
    m.vertices[1].color = {255, 1, 0, 254};
    m.vertices[1].uv = {1, 0.5f};
    editable_mesh_topology t = fresh_ids(m);
    subdivide_faces(m, t, {0});
    const renderer::vertex_pcu& mid = m.vertices[3];
    EXPECT_EQ(mid.position, (core::vec3{1, 0, 0}));
    EXPECT_EQ(mid.normal, (core::vec3{0, 0, 0}));  // opposite normals cancel
    EXPECT_EQ(mid.color.r, 255);
    EXPECT_EQ(mid.color.g, 0);
    EXPECT_EQ(mid.color.b, 1);
    EXPECT_EQ(mid.color.a, 254);
    EXPECT_EQ(mid.uv.u, 0.5f);
    EXPECT_EQ(mid.uv.v, 0.25f);
}

TEST(Subdivision, WholeObjectStaysConformingAcrossSeams) {
    renderer::mesh m = split_cube();
    editable_mesh_topology t = fresh_ids(m);
    mesh_recipe_operator op = mesh_edit({action("edit_subdivide", "", "object"), action("edit_subdivide", "", "object")});
    const mesh_edit_result r = apply_mesh_edit(m, t, op, nullptr);
    EXPECT_TRUE(r.changed);
    EXPECT_GT(m.triangles.size(), 24u);
    EXPECT_TRUE(r.diagnostics.empty()) << r.diagnostics.front();
    EXPECT_TRUE(topology_ids_consistent(m, t));
}

mesh_edit_result smooth(renderer::mesh& m, editable_mesh_topology& t, const char* targets, const char* component,
                        float strength, float depth = -1) {
    mesh_recipe_operator a = action("edit_smooth", targets, component);
    a.params.push_back({"strength", strength});
    if (depth >= 0) a.params.push_back({"depth", depth});
    return apply_mesh_edit(m, t, mesh_edit({a}), nullptr);
}

TEST(Smoothing, PullsTowardsTheEnclosingSphere) {
    // Every cube corner already lies on the sphere through the corners.
    renderer::mesh cube = closed_cube();
    editable_mesh_topology ct = fresh_ids(cube);
    EXPECT_FALSE(smooth(cube, ct, "9,10,11,12,13,14,15,16", "vertex", 1).changed);

    // A point in the middle of a face moves out by the depth, not the strength.
    renderer::mesh m = mesh_of({{-1, -1, -1}, {1, 1, 1}, {1, 0, 0}, {0, 0, 0}}, {});
    editable_mesh_topology t = fresh_ids(m);  // logical ids 5..8
    EXPECT_FALSE(smooth(m, t, "7,8", "vertex", 1, 0).changed);
    EXPECT_TRUE(smooth(m, t, "7,8", "vertex", 0, 0.5f).changed);
    const float r = std::sqrt(3.0f);
    EXPECT_NEAR(m.vertices[2].position.x, 0.5f * r + 0.5f, 1e-6f);
    EXPECT_EQ(m.vertices[3].position, (core::vec3{0, 0, 0}));  // the centre never moves

    renderer::mesh flat = mesh_of({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{0, 1, 2}});
    editable_mesh_topology ft = fresh_ids(flat);
    EXPECT_FALSE(spherize_vertices(flat, {0, 1, 2}, 1));
}

TEST(Smoothing, FaceComponentSubdividesFirst) {
    renderer::mesh m = closed_cube();
    editable_mesh_topology t = fresh_ids(m);
    const mesh_edit_result r = smooth(m, t, "17", "face", 0.5f);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(m.triangles.size(), 14u);  // the face and its neighbour across the diagonal split
    EXPECT_TRUE(r.diagnostics.empty());
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
