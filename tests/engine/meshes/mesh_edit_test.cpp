/*
 * Pins down the exact results of mesh edits: id allocation, progress reports, diagnostics, moved
 * positions and face index order. A typical test builds a small mesh, gives it ids with fresh_ids,
 * names targets by those ids as comma-separated text and calls run, which edits mesh and topology
 * in place. Several tests feed one run's mesh into the next, so the order of their steps matters.
 * Literal ids in the targets depend on the order of allocation.
 */
#include "engine/meshes/mesh_edit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "mesh_fixtures.h"

namespace velmar::gamedev::engine::assets {
namespace {

using ::testing::ElementsAre;
using namespace fixtures;

const char* const k_unresolved = "Mesh Edit contains unresolved targets; bake or repair the action.";

// With fresh ids its vertices have ids 1-3 and logical ids 4-6 and its face has 7, which is where
// literal targets such as "4,5" and "7" come from.
renderer::mesh one_triangle() { return mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}); }

struct run_record {
    mesh_edit_result result;
    std::vector<std::pair<float, std::string>> reports;
};

run_record run(renderer::mesh& m, editable_mesh_topology& t, std::vector<mesh_recipe_operator> actions) {
    run_record r;
    r.result = apply_mesh_edit(m, t, mesh_edit(std::move(actions)),
                               [&r](float f, const std::string& s) { r.reports.emplace_back(f, s); });
    return r;
}

TEST(MeshEditIds, DetachOfFaceSevenAllocatesInOrder) {
    renderer::mesh m = one_triangle();
    editable_mesh_topology t;
    t.next_component_id = 0;
    // The first refresh gives vertex ids 1-3, logical 4-6, face 7, corners 8-10, edges 11-13.
    const run_record r = run(m, t, {action("edit_detach", "7", "face")});
    // Each copied vertex takes a vertex id and then a logical id: 14 and 15, 16 and 17, 18 and 19.
    // The face keeps id 7 but gets corner ids 20-22, and three new edges take 23-25, so the
    // counter ends at 26.
    EXPECT_TRUE(r.result.changed);
    EXPECT_THAT(t.vertex_ids, ElementsAre(1u, 2u, 3u, 14u, 16u, 18u));
    EXPECT_THAT(t.logical_ids, ElementsAre(4u, 5u, 6u, 15u, 17u, 19u));
    EXPECT_THAT(t.face_ids, ElementsAre(7u));
    EXPECT_EQ(t.face_corner_ids[0], (std::array<std::uint64_t, 3>{20, 21, 22}));
    EXPECT_EQ(m.triangles[0].indices[0], 3u);
    EXPECT_EQ(t.next_component_id, 26u);
    EXPECT_EQ(t.edges.size(), 3u);  // the old vertices are left without faces, so their edges go
    EXPECT_THAT(r.result.diagnostics, ElementsAre("Mesh contains 3 open boundary edge(s)."));
    EXPECT_TRUE(topology_ids_consistent(m, t));
}

TEST(MeshEditIds, EmptyTopologyAndNoActions) {
    renderer::mesh m = one_triangle();
    editable_mesh_topology t;
    // Ids are filled in even with no actions, yet changed stays false. The 3 vertex, 3 logical, 1
    // face, 3 corner and 3 edge ids use up 1-13, so the counter ends at 14.
    const run_record r = run(m, t, {});
    EXPECT_TRUE(r.reports.empty());
    EXPECT_FALSE(r.result.changed);
    EXPECT_THAT(r.result.diagnostics, ElementsAre("Mesh contains 3 open boundary edge(s)."));
    EXPECT_EQ(t.next_component_id, 14u);

    // A disabled operator, or another type, leaves everything as it was.
    for (const char* type : {"mesh_edit", "lod"}) {
        editable_mesh_topology untouched;
        mesh_recipe_operator op = mesh_edit({action("edit_delete", "7", "face")});
        op.type = type;
        // Each pass has one reason to be ignored: the right type but disabled, or enabled but the
        // wrong type. Unlike the empty recipe above, neither fills in ids.
        op.enabled = std::string(type) != "mesh_edit";
        const mesh_edit_result res = apply_mesh_edit(m, untouched, op, nullptr);
        EXPECT_TRUE(res.diagnostics.empty());
        EXPECT_TRUE(untouched.vertex_ids.empty());
    }
}

TEST(MeshEditRun, ProgressReportsAndTheirExceptions) {
    renderer::mesh m = closed_cube();
    editable_mesh_topology t = fresh_ids(m);
    mesh_recipe_operator disabled = action("edit_translate", "9");
    disabled.enabled = false;
    const run_record r = run(m, t,
                             {action("edit_smooth", "9", "vertex"), disabled, action("edit_split_vertex", "999"),
                              action("edit_weld", "9"), action("edit_bevel", "", "object"), action("no_such_action")});
    // The fraction counts all six actions, disabled ones included: index / 6 at the start and
    // (index + 1) / 6 at the finish. The weld with a single target and the unknown type still
    // report a finish.
    const std::vector<std::pair<float, std::string>> expected = {
        {0.0f / 6, "Smoothing selected geometry"}, {1.0f / 6, "Finishing mesh edit"},
        {1.0f / 6, "Applying mesh edit"},                              // disabled: no finishing report
        {2.0f / 6, "Applying mesh edit"},                              // split with a missing target: none either
        {3.0f / 6, "Applying mesh edit"},          {4.0f / 6, "Finishing mesh edit"},
        {4.0f / 6, "Beveling selected geometry"},  {5.0f / 6, "Finishing mesh edit"},
        {5.0f / 6, "Applying mesh edit"},          {6.0f / 6, "Finishing mesh edit"},
    };
    EXPECT_EQ(r.reports, expected);
    EXPECT_THAT(r.result.unresolved_ids, ElementsAre(999u));
}

// Missing ids from several actions are merged into one ascending list without repeats (77 is named
// twice) and share one message. The changed flag is the telling check, because a translate without
// amounts still sets it when its targets resolve.
TEST(MeshEditRun, OneUnresolvedMessageBeforeTheValidation) {
    renderer::mesh m = one_triangle();
    editable_mesh_topology t = fresh_ids(m);
    const run_record r = run(m, t,
                             {action("edit_translate", "4, 77"), action("edit_flip", "77,76", "face"),
                              action("edit_translate", "4,5", "vertices")});
    EXPECT_FALSE(r.result.changed);  // every action had a missing target
    EXPECT_THAT(r.result.unresolved_ids, ElementsAre(4u, 5u, 76u, 77u));
    EXPECT_THAT(r.result.diagnostics, ElementsAre(k_unresolved, "Mesh contains 3 open boundary edge(s)."));
    EXPECT_EQ(m.vertices[0].position, (core::vec3{0, 0, 0}));
}

// Rotates two points as one object and returns the first, writing the second to other, which must
// not be null. Callers pass opposite points, so their midpoint is the origin and the expected
// positions are plain rotations about it.
core::vec3 rotated(core::vec3 p, core::vec3 q, float x, float y, float z, core::vec3* other) {
    renderer::mesh m = mesh_of({p, q}, {});
    editable_mesh_topology t = fresh_ids(m);
    mesh_recipe_operator op = action("edit_rotate", "", "object");
    op.params.push_back({"x", x});
    op.params.push_back({"y", y});
    op.params.push_back({"z", z});
    run(m, t, {op});
    *other = m.vertices[1].position;
    return m.vertices[0].position;
}

// A quarter turn in float leaves tiny remainders, about 4e-8 in place of a zero cosine, so rotated
// positions can't be compared exactly.
void expect_near(const core::vec3& a, const core::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
}

// Angles are in degrees. A positive turn about X takes +Y to +Z and one about Z takes +X to +Y,
// but one about Y takes +X to +Z, the opposite of the right-hand rule.
TEST(MoveActions, RotationAxesAndOrder) {
    struct row {
        core::vec3 p, q;
        float x, y, z;
        core::vec3 p_to, q_to;
    };
    // The last row tells the order apart: with Y first, (0, 1, 0) would stay put and then end at
    // (0, 0, 1).
    const row rows[] = {
        {{0, 1, 0}, {0, -1, 0}, 90, 0, 0, {0, 0, 1}, {0, 0, -1}},
        {{1, 0, 0}, {-1, 0, 0}, 0, 0, 90, {0, 1, 0}, {0, -1, 0}},
        {{1, 0, 0}, {-1, 0, 0}, 0, 90, 0, {0, 0, 1}, {0, 0, -1}},
        // X first, then Y: (0, 1, 0) goes to (0, 0, 1), then to (-1, 0, 0).
        {{0, 1, 0}, {0, -1, 0}, 90, 90, 0, {-1, 0, 0}, {1, 0, 0}},
    };
    for (const row& r : rows) {
        core::vec3 q;
        expect_near(rotated(r.p, r.q, r.x, r.y, r.z, &q), r.p_to);
        expect_near(q, r.q_to);
    }
}

TEST(MoveActions, TranslateScaleAndPivots) {
    renderer::mesh m = mesh_of({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 0, 0}}, {{0, 1, 2}});
    editable_mesh_topology t = fresh_ids(m);
    // No amounts: nothing moves, but the normals are recomputed.
    m.vertices[0].normal = {5, 5, 5};
    run_record r = run(m, t, {action("edit_translate", "", "object")});
    EXPECT_TRUE(r.result.changed);
    EXPECT_EQ(m.vertices[1].position, (core::vec3{2, 0, 0}));
    EXPECT_EQ(m.vertices[0].normal, (core::vec3{0, 0, 1}));

    // A corner target moves its vertex and the copy at the same place (vertex 3).
    mesh_recipe_operator move = action("edit_translate", std::to_string(t.face_corner_ids[0][0]).c_str(), "corner");
    move.params.push_back({"y", 1.5f});
    run(m, t, {move});
    EXPECT_EQ(m.vertices[0].position, (core::vec3{0, 1.5f, 0}));
    EXPECT_EQ(m.vertices[3].position, (core::vec3{0, 1.5f, 0}));
    EXPECT_EQ(m.vertices[3].base_position, (core::vec3{0, 1.5f, 0}));

    mesh_recipe_operator scale = action("edit_scale", "", "object");
    scale.params.push_back({"x", 2});  // an int amount is read as a float
    scale.params.push_back({"pivot", std::string("custom")});
    // Scaling works on the distance from the pivot: x = 0 becomes 1 + (0 - 1) * 2 = -1 and x = 2
    // becomes 3. With no y amount, y keeps the 1.5 from the move before.
    scale.params.push_back({"pivot_x", 1.0f});
    run(m, t, {scale});
    EXPECT_EQ(m.vertices[0].position, (core::vec3{-1, 1.5f, 0}));
    EXPECT_EQ(m.vertices[1].position, (core::vec3{3, 0, 0}));
}

renderer::mesh strip_of_seven() {
    // Seven faces in a fan round vertex 0, each on its own outer vertices 1..8.
    std::vector<core::vec3> points{{0, 0, 0}};
    for (int i = 0; i < 8; ++i) points.push_back({std::cos(i * 0.5f), std::sin(i * 0.5f), 0});
    std::vector<std::array<std::uint32_t, 3>> faces;
    for (std::uint32_t i = 1; i <= 7; ++i) faces.push_back({0, i, i + 1});
    return mesh_of(points, faces);
}

TEST(ElementActions, DeleteKeepsTheOtherFacesIdsAndDropsTheirVertices) {
    renderer::mesh m = strip_of_seven();
    editable_mesh_topology t = fresh_ids(m);
    const editable_mesh_topology before = t;
    const std::string targets = std::to_string(t.face_ids[5]) + "," + std::to_string(t.face_ids[2]);
    run(m, t, {action("edit_delete", targets.c_str())});
    ASSERT_EQ(m.triangles.size(), 5u);
    for (int k : {0, 1, 3, 4, 6}) {
        // Maps an old face index to its place after faces 2 and 5 are gone: 3 and 4 move down by
        // one, and 6 moves down by two to 4.
        const std::size_t now = static_cast<std::size_t>(k < 2 ? k : k < 5 ? k - 1 : k - 2);
        EXPECT_EQ(t.face_ids[now], before.face_ids[k]);
        EXPECT_EQ(t.face_corner_ids[now], before.face_corner_ids[k]);
    }
    // Faces 2 and 5 share their outer vertices with neighbours, so every vertex stays in use.
    EXPECT_EQ(m.vertices.size(), 9u);
    // Here no face is left, so the delete takes the three vertices and their ids with it, whereas
    // a detach leaves its old vertices behind.
    renderer::mesh lone = one_triangle();
    editable_mesh_topology lt = fresh_ids(lone);
    run(lone, lt, {action("edit_delete", "7")});
    EXPECT_TRUE(lone.vertices.empty());
    EXPECT_TRUE(lt.vertex_ids.empty());
}

TEST(ElementActions, FlipTwiceAndDuplicate) {
    renderer::mesh m = strip_of_seven();
    editable_mesh_topology t = fresh_ids(m);
    const renderer::mesh before = m;
    const editable_mesh_topology ids_before = t;
    const std::string face0 = std::to_string(t.face_ids[0]);
    run(m, t, {action("edit_flip", face0.c_str()), action("edit_flip", face0.c_str())});
    EXPECT_EQ(m.triangles[0].indices[1], before.triangles[0].indices[1]);
    EXPECT_EQ(t.face_corner_ids[0], ids_before.face_corner_ids[0]);

    const std::string two = std::to_string(t.face_ids[0]) + "," + std::to_string(t.face_ids[1]);
    run(m, t, {action("edit_duplicate", two.c_str())});
    EXPECT_EQ(m.vertices.size(), 9u + 6u);  // adjacent faces share no copies
    EXPECT_EQ(m.triangles.size(), 9u);
    // The copied faces follow the original seven, and their vertices start at index 9. The centre
    // copy gets a logical id of its own although it lies at the same place as the original.
    EXPECT_EQ(m.triangles[7].indices[0], 9u);
    EXPECT_NE(t.logical_ids[9], t.logical_ids[0]);
}

TEST(ElementActions, CreateFaceOrderOrientationAndRejections) {
    // Isolated points: ascending logical ids, whatever order the text gives.
    renderer::mesh m = mesh_of({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {});
    editable_mesh_topology t = fresh_ids(m);  // logical ids 4, 5, 6
    mesh_recipe_operator create = action("edit_create_face", "6,4,5");
    create.params.push_back({"material_slot", 70000});
    run_record r = run(m, t, {create});
    ASSERT_EQ(m.triangles.size(), 1u);
    EXPECT_THAT(m.triangles[0].indices, ElementsAre(0u, 1u, 2u));
    // A slot above the 16-bit range is clamped to 65535, not wrapped, which would give 70000 -
    // 65536 = 4464.
    EXPECT_EQ(m.triangles[0].material_slot, 65535u);
    EXPECT_EQ(t.face_ids[0], 7u);

    // The same vertices again: a duplicate. A copy at the same places: accepted.
    r = run(m, t, {action("edit_create_face", "4,5,6")});
    EXPECT_THAT(r.result.diagnostics, ::testing::Contains("Create Face rejected a duplicate face."));

    // A neighbour sharing a side turns the new face its way.
    renderer::mesh n = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}});
    editable_mesh_topology nt = fresh_ids(n);  // logical 5..8
    // The first face runs along the shared side from 1 to 2. Ascending order 1, 2, 3 would run the
    // same way, so the new face becomes 1, 3, 2, which runs from 2 to 1.
    run(n, nt, {action("edit_create_face", "6,7,8")});
    ASSERT_EQ(n.triangles.size(), 2u);
    EXPECT_THAT(n.triangles[1].indices, ElementsAre(1u, 3u, 2u));
    mesh_recipe_operator flipped = action("edit_create_face", "6,7,8");
    flipped.params.push_back({"flip_winding", 1});
    renderer::mesh n2 = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}});
    editable_mesh_topology n2t = fresh_ids(n2);
    run(n2, n2t, {flipped});
    EXPECT_THAT(n2.triangles[1].indices, ElementsAre(1u, 2u, 3u));

    // Collinear points; a missing id; two targets.
    renderer::mesh line = mesh_of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {});
    editable_mesh_topology lt = fresh_ids(line);
    r = run(line, lt, {action("edit_create_face", "4,5,6"), action("edit_create_face", "4,5,99"),
                       action("edit_create_face", "4,5")});
    // The action with two targets adds no face, no unresolved id and no message of its own. The
    // rejection is listed ahead of the unresolved message.
    EXPECT_TRUE(line.triangles.empty());
    EXPECT_THAT(r.result.unresolved_ids, ElementsAre(99u));
    EXPECT_THAT(r.result.diagnostics, ElementsAre("Create Face rejected a zero-area face.", k_unresolved));
}

TEST(ElementActions, SplitAndWeld) {
    // Four faces round vertex 0.
    renderer::mesh m = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
                               {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
    editable_mesh_topology t = fresh_ids(m);
    const std::uint64_t centre = t.logical_ids[0];
    run_record r = run(m, t, {action("edit_split_vertex", std::to_string(centre).c_str(), "face")});
    EXPECT_TRUE(r.result.changed);
    ASSERT_EQ(m.vertices.size(), 8u);  // 5 - 1 + 4
    // The centre vertex is gone and the outer four move down to 0-3, leaving the four copies from
    // index 4. Sorting comes first because std::unique compares only neighbours.
    std::vector<std::uint64_t> logical(t.logical_ids.begin() + 4, t.logical_ids.end());
    std::sort(logical.begin(), logical.end());
    EXPECT_EQ(std::unique(logical.begin(), logical.end()), logical.end());
    EXPECT_EQ(std::count(t.logical_ids.begin(), t.logical_ids.end(), centre), 0);

    // Welding two coincident vertices along a seam keeps both faces.
    renderer::mesh s = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {3, 4, 2}});
    editable_mesh_topology st = fresh_ids(s);
    // Vertices 1 and 3 lie at one place and share a logical id, so a single target names both.
    const std::string both = std::to_string(st.logical_ids[1]);
    r = run(s, st, {action("edit_weld", both.c_str())});
    EXPECT_TRUE(r.result.changed);
    EXPECT_EQ(s.triangles.size(), 2u);
    EXPECT_EQ(s.triangles[1].indices[0], 1u);
    // Vertex 3 is no longer used by a face but stays in the list.
    EXPECT_EQ(s.vertices.size(), 5u);

    // Welding two corners of one face removes it, and with it the unused vertices.
    renderer::mesh w = one_triangle();
    editable_mesh_topology wt = fresh_ids(w);
    mesh_recipe_operator weld = action("edit_weld", "4,5");
    // Logical ids 4 and 5 are vertices 0 and 1, so the face ends up with a repeated vertex
    // whichever of the two is kept.
    weld.params.push_back({"target_mode", std::string("last")});
    run(w, wt, {weld});
    EXPECT_TRUE(w.triangles.empty());
    EXPECT_TRUE(w.vertices.empty());
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
