/*
 * Stresses mesh editing with damaged input: seeded random recipes on small meshes, one mesh at the
 * face limit, and direct calls to the lower-level routines. Each random round builds a mesh, a
 * topology with gaps and a list of actions from one seed, runs apply_mesh_edit on them in place
 * and passes the same mesh and topology to expect_sound_ids. Those rounds check invariants, while
 * the other two tests use fixed input and compare exact counts and messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <unordered_set>

#include "engine/meshes/bevel.h"
#include "engine/meshes/element_actions.h"
#include "engine/meshes/face_subdivision.h"
#include "engine/meshes/mesh_edit.h"
#include "engine/meshes/topology_cleanup.h"
#include "mesh_fixtures.h"

namespace velmar::gamedev::engine::assets {
namespace {

using namespace fixtures;

// One id per vertex, face and corner, none zero and none repeated among them.
void expect_sound_ids(const renderer::mesh& m, const editable_mesh_topology& t, unsigned seed) {
    // A failed ASSERT returns from this helper alone, not from the calling test. Logical ids are
    // checked for count but not for uniqueness, because vertices at one place can share one.
    ASSERT_EQ(t.vertex_ids.size(), m.vertices.size()) << seed;
    ASSERT_EQ(t.logical_ids.size(), m.vertices.size()) << seed;
    ASSERT_EQ(t.face_ids.size(), m.triangles.size()) << seed;
    ASSERT_EQ(t.face_corner_ids.size(), m.triangles.size()) << seed;
    std::unordered_set<std::uint64_t> seen;
    // Vertices, faces and corners draw from one id space, so a single set also catches a face id
    // that equals a corner id.
    auto claim = [&](std::uint64_t id) { EXPECT_TRUE(id != 0 && seen.insert(id).second) << seed << " id " << id; };
    for (std::uint64_t id : t.vertex_ids) claim(id);
    for (std::uint64_t id : t.face_ids) claim(id);
    for (const auto& corners : t.face_corner_ids) {
        for (std::uint64_t id : corners) claim(id);
    }
    // Dangling indices and faces on a repeated vertex give edges the consistency check refuses by design.
    bool broken = false;
    for (const renderer::triangle& f : m.triangles) {
        for (std::uint32_t v : f.indices) broken |= v >= m.vertices.size();
        broken |= f.indices[0] == f.indices[1] || f.indices[1] == f.indices[2] || f.indices[0] == f.indices[2];
    }
    if (!broken) {
        EXPECT_TRUE(topology_ids_consistent(m, t)) << seed;
    }
}

TEST(MeshEditRobustness, SeededRandomActionsOnSmallMeshes) {
    const char* const types[] = {"edit_translate", "edit_rotate",      "edit_scale",        "edit_subdivide",
                                 "edit_smooth",    "edit_bevel",       "edit_delete",       "edit_flip",
                                 "edit_duplicate", "edit_detach",      "edit_create_face",  "edit_split_vertex",
                                 "edit_weld",      "edit_remove_degenerate", "edit_remove_orphans",
                                 "edit_recalculate_normals", "edit_unknown"};
    const char* const components[] = {"object", "vertex", "corner", "edge", "face", "other"};
    const char* const modes[] = {"average", "first", "last", "custom"};
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // The seed fixes the whole round, so a failing case can be replayed in the same build.
        // Adding a pick call shifts the values of those after it.
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

        renderer::mesh m;
        const int vertices = 3 + pick(10);
        for (int i = 0; i < vertices; ++i) {
            m.vertices.push_back(vertex_at(static_cast<float>(pick(3)), static_cast<float>(pick(3)),
                                           static_cast<float>(pick(2))));
        }
        const int faces = pick(14);
        for (int i = 0; i < faces; ++i) {
            // Now and then an index past the vertex list.
            const int range = pick(20) == 0 ? vertices + 3 : vertices;
            m.triangles.push_back(face(static_cast<std::uint32_t>(pick(range)), static_cast<std::uint32_t>(pick(range)),
                                       static_cast<std::uint32_t>(pick(range))));
        }

        // Stored ids: unique where present, but lists short or holed and the counter unsound.
        std::vector<std::uint64_t> pool;
        for (std::uint64_t id = 1; id <= 200; ++id) pool.push_back(id);
        pool.push_back(top);
        pool.push_back(top - 1);
        std::shuffle(pool.begin(), pool.end(), rng);
        std::size_t next = 0;
        // Zero stands for a hole, one time in four; other ids are taken from the pool in turn and
        // so do not repeat. At most 12 + 12 + 13 + 39 + 3 = 79 of its 202 ids are drawn, so next
        // stays in range, but larger meshes would need a larger pool.
        auto stored = [&]() -> std::uint64_t { return pick(4) == 0 ? 0 : pool[next++]; };
        editable_mesh_topology t;
        // 0, 1 and 50 can lie below ids already stored, and top leaves no room to count up, so an
        // id taken blindly from the counter could repeat one or wrap to zero.
        const std::uint64_t counters[] = {0, 1, 50, top, top - 3, 300};
        t.next_component_id = counters[pick(6)];
        for (int i = pick(vertices + 1); i > 0; --i) t.vertex_ids.push_back(stored());
        for (int i = pick(vertices + 1); i > 0; --i) t.logical_ids.push_back(stored());
        for (int i = pick(faces + 1); i > 0; --i) t.face_ids.push_back(stored());
        for (int i = pick(faces + 1); i > 0; --i) t.face_corner_ids.push_back({stored(), stored(), stored()});
        for (int i = pick(4); i > 0; --i) t.edges.push_back({stored(), static_cast<std::uint64_t>(pick(30)), static_cast<std::uint64_t>(pick(30))});

        std::vector<mesh_recipe_operator> actions;
        for (int a = 1 + pick(6); a > 0; --a) {
            std::string targets;
            for (int k = pick(5); k > 0; --k) {
                // Small numbers can hit an id in the mesh, while one target in eight comes from
                // the pool and may be near the 64-bit maximum. The text can look like "12,x,7,",
                // with a non-number and a trailing comma.
                targets += std::to_string(pick(8) == 0 ? pool[static_cast<std::size_t>(pick(static_cast<int>(pool.size())))]
                                                       : static_cast<std::uint64_t>(pick(60)));
                targets += pick(6) == 0 ? ",x," : ",";
            }
            // The bounds 17, 6 and 4 repeat the lengths of the arrays above; a name added there is
            // not drawn until its bound grows too.
            mesh_recipe_operator op = action(types[pick(17)], targets.c_str(), components[pick(6)]);
            op.enabled = pick(10) != 0;
            op.params.push_back({"x", static_cast<float>(pick(5)) - 2});
            op.params.push_back({"width", static_cast<float>(pick(4)) * 0.3f});
            op.params.push_back({"strength", static_cast<float>(pick(3)) * 0.5f});
            op.params.push_back({"target_mode", std::string(modes[pick(4)])});
            op.params.push_back({"flip_winding", pick(2)});
            actions.push_back(op);
        }
        const mesh_edit_result r = apply_mesh_edit(m, t, mesh_edit(actions), [](float f, const std::string&) {
            EXPECT_GE(f, 0.0f);
            EXPECT_LE(f, 1.0f);
        });
        EXPECT_TRUE(std::is_sorted(r.unresolved_ids.begin(), r.unresolved_ids.end())) << seed;
        expect_sound_ids(m, t, seed);
        // EXPECT failures do not end a test, so the loop stops at the first bad seed instead of
        // piling up messages from later ones.
        if (HasFailure()) break;
    }
}

// The limit is held against the size an action would produce: 3999999 + 2 = 4000001 is refused and
// the mesh keeps its size, while 3999999 + 1 = 4000000 goes through.
TEST(MeshEditLimits, AnActionPastFourMillionFacesIsSkippedByName) {
    // 3,999,999 copies of one face on three vertices.
    renderer::mesh m = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
    m.triangles.assign(3999999, face(0, 1, 2));
    editable_mesh_topology t = fresh_ids(m);  // face ids 7, 8, ...
    mesh_edit_result r = apply_mesh_edit(m, t, mesh_edit({action("edit_duplicate", "7,8")}), nullptr);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(m.triangles.size(), 3999999u);
    EXPECT_EQ(r.diagnostics.front(), "Mesh Edit skipped edit_duplicate: the mesh would pass 4000000 faces or 4000000 vertices.");
    // Face 7 can still be named, as the refused action changed nothing. Actions run in order, so
    // the subdivide meets a mesh that is already full, and changed is true because of the
    // duplicate.
    r = apply_mesh_edit(m, t, mesh_edit({action("edit_duplicate", "7"), action("edit_subdivide", "", "object")}), nullptr);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(m.triangles.size(), 4000000u);  // exactly at the limit is allowed
    EXPECT_EQ(r.diagnostics.front(), "Mesh Edit skipped edit_subdivide: the mesh would pass 4000000 faces or 4000000 vertices.");
}

TEST(MeshEditRobustness, PublicRoutinesTakeAnyTopology) {
    // Lists shorter than the mesh, and a face on a missing vertex: nothing is read or written outside.
    const renderer::mesh base = mesh_of({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}}, {{0, 1, 2}, {1, 3, 2}, {0, 1, 9}});
    editable_mesh_topology short_lists;
    short_lists.vertex_ids = {5};
    short_lists.face_ids = {6, 7, 8, 9, 10};

    renderer::mesh m = base;
    editable_mesh_topology t = short_lists;
    // Face 0 is sound, face 2 uses the missing vertex 9 and face 99 does not exist. The face ids
    // must match the new face count although the list began two entries too long.
    const vertex_index_set touched = subdivide_faces(m, t, {0, 2, 99});
    EXPECT_FALSE(touched.empty());
    EXPECT_EQ(t.face_ids.size(), m.triangles.size());
    EXPECT_EQ(t.vertex_ids[0], 5u);

    m = base;
    t = short_lists;
    // The face on vertex 9 counts as degenerate, and the call also brings the vertex ids from one
    // entry to four.
    EXPECT_EQ(remove_degenerate_faces(m, t), 1u);
    EXPECT_EQ(m.triangles.size(), 2u);
    EXPECT_EQ(t.vertex_ids.size(), m.vertices.size());

    m = base;
    apply_transform_action(m, {0, 3, 17}, action("edit_translate"));
    EXPECT_THAT(vertex_centroid(m, {1, 3}), ::testing::ElementsAre(2.0f, 0.5f, 0.0f));
    EXPECT_EQ(m.vertices[0].position, (core::vec3{0, 0, 0}));
    vertex_centroid(m, {40});
    EXPECT_FALSE(spherize_vertices(m, {40}, 1.0f));
    EXPECT_FALSE(round_box_vertices(m, {40}, 1.0f));
    const renderer::triangle dangling = make_oriented_face(m, 0, 9, 1, m.triangles[2]);
    EXPECT_EQ(dangling.indices[1], 9u);
    std::vector<std::string> messages;
    // The mesh has open sides as well, but with an empty topology the degenerate face is the one
    // thing reported.
    validate_editable_topology(m, editable_mesh_topology{}, messages);
    EXPECT_THAT(messages, ::testing::ElementsAre("Mesh contains 1 degenerate face(s)."));
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
