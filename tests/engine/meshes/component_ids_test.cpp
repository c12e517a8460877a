/*
 * Pins down how component ids are read from text, handed out and turned back into face or vertex
 * indices. Target texts are parsed into sorted id lists, and the resolvers look such ids up in a
 * topology that fresh_ids numbers from 1 in one running sequence: vertices, logical ids, faces,
 * corners, then edges. The expected numbers in the tests depend on that order. Ids that match
 * nothing come back in a separate unresolved list.
 */
#include "engine/meshes/component_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "mesh_fixtures.h"

namespace velmar::gamedev::engine::assets {
namespace {

using ::testing::ElementsAre;
using namespace fixtures;

TEST(TargetList, ReadsLikeStrtoullSortedWithoutDuplicates) {
    // 18446744073709551616 is one past the 64-bit maximum and is held at it, while -1 wraps round
    // to the same value, so the two leave a single entry.
    EXPECT_THAT(parse_sorted_id_list("5, 3,3,x,,18446744073709551616,-1"),
                ElementsAre(3u, 5u, std::numeric_limits<std::uint64_t>::max()));
    struct row {
        const char* text;
        std::vector<std::uint64_t> ids;
    };
    const row rows[] = {
        {"", {}},
        {",,,", {}},
        {"12abc, +7, \t9", {7, 9, 12}},
        {"18446744073709551615", {18446744073709551615u}},
        {"-", {}},
        {" -0", {0}},
        {"4 5", {4}},  // the rest of a piece is ignored
    };
    for (const row& r : rows) EXPECT_EQ(parse_sorted_id_list(r.text), r.ids) << r.text;
}

TEST(ComponentIds, AllocationWrapsPastTheTopSkippingZero) {
    editable_mesh_topology t;
    // Zero is never handed out: a counter of 0 gives 1, and after the top value has been given the
    // counter wraps to 0, which the next call again turns into 1.
    t.next_component_id = 0;
    EXPECT_EQ(allocate_component_id(t), 1u);
    EXPECT_EQ(t.next_component_id, 2u);
    t.next_component_id = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(allocate_component_id(t), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(t.next_component_id, 0u);
    EXPECT_EQ(allocate_component_id(t), 1u);
}

TEST(ComponentIds, TheEditSourceSkipsIdsPresentOnlyWhenTheCounterIsUnsound) {
    const renderer::mesh m = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    editable_mesh_topology sound = fresh_ids(m);  // ids 1..13, counter 14
    component_id_source plain(sound);
    EXPECT_EQ(plain.next(), 14u);
    EXPECT_EQ(plain.next(), 15u);

    editable_mesh_topology stuck = fresh_ids(m);
    stuck.vertex_ids[0] = std::numeric_limits<std::uint64_t>::max();
    stuck.next_component_id = std::numeric_limits<std::uint64_t>::max();
    component_id_source guarded(stuck);
    // The top is present and 1 was given out before: the first free ids are 1 and 14.
    EXPECT_EQ(guarded.next(), 1u);  // vertex id 1 was replaced by the top
    // Ids 2 to 13 are still in use, so the search runs past them.
    EXPECT_EQ(guarded.next(), 14u);
}

TEST(ResolveTargets, FacesAscendingWithMissingIdsUnresolved) {
    const renderer::mesh m = closed_cube();
    const editable_mesh_topology t = fresh_ids(m);
    // 8 vertex ids, 8 logical ids, then the face ids 17 to 28.
    id_list unresolved;
    // Face 21 is index 21 - 17 = 4. Id 3 does exist, but as a vertex id, so it is unresolved here.
    EXPECT_THAT(resolve_face_targets(t, {21, 17, 999, 3}, unresolved), ElementsAre(0u, 4u));
    EXPECT_THAT(unresolved, ElementsAre(3u, 999u));
}

TEST(ResolveTargets, EveryComponentSelectsThePointWithAllItsCopies) {
    // Two triangles side by side; vertices 1 and 3 share a place (a uv seam).
    const renderer::mesh m = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {3, 4, 2}});
    const editable_mesh_topology t = fresh_ids(m);
    // Vertex ids 1..5, logical 6, 7, 8, 7, 9; faces 10 and 11; corners 12-14 and 15-17.
    ASSERT_THAT(t.logical_ids, ElementsAre(6u, 7u, 8u, 7u, 9u));
    const std::uint64_t edge_01 = t.edges[0].id;  // pair (1, 2)
    struct row {
        const char* component;
        id_list targets;
        std::vector<std::uint64_t> selected;
        std::vector<std::uint64_t> unresolved;
    };
    // Copies are found through the shared logical id 7: corner 15 sits on vertex 3 and so brings
    // in vertex 1, and face 11 uses vertices 3, 4 and 2 and gains 1 the same way. Object takes the
    // whole mesh and reports no target as unresolved. Id 6 is a logical id, not a face, and the
    // unknown component name "vertices" selects nothing and reports its targets.
    const row rows[] = {
        {"object", {123}, {0, 1, 2, 3, 4}, {}},
        {"vertex", {7}, {1, 3}, {}},
        {"vertex", {7, 99}, {1, 3}, {99}},
        {"corner", {15}, {1, 3}, {}},
        {"edge", {edge_01}, {0, 1, 3}, {}},
        {"face", {11}, {1, 2, 3, 4}, {}},
        {"face", {6}, {}, {6}},
        {"vertices", {7}, {}, {7}},
    };
    for (const row& r : rows) {
        id_list unresolved;
        EXPECT_EQ(resolve_vertex_targets(m, t, r.component, r.targets, unresolved), r.selected) << r.component;
        EXPECT_EQ(unresolved, r.unresolved) << r.component;
    }
}

TEST(ResolveTargets, ShortIdListsAndDanglingCornersReadNothingOutside) {
    renderer::mesh m = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 7}});
    editable_mesh_topology t;
    t.logical_ids = {5};
    t.face_corner_ids = {{1, 2, 3}};
    id_list unresolved;
    // Corner id 3 leads to vertex index 7 in a mesh of three, so it is reported as unresolved.
    EXPECT_THAT(resolve_vertex_targets(m, t, "corner", {3}, unresolved), ElementsAre());
    EXPECT_THAT(unresolved, ElementsAre(3u));
    unresolved.clear();
    // Vertices 1 and 2 have no logical id in the short list and are passed over.
    EXPECT_THAT(resolve_vertex_targets(m, t, "vertex", {5}, unresolved), ElementsAre(0u));
    EXPECT_TRUE(unresolved.empty());
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
