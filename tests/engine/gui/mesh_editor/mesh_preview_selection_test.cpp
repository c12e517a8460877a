/*
 * Checks how a preview keeps its selection, highlight and tool state consistent when they are
 * changed through its methods rather than by mouse. Tests write the public fields to set up a
 * state, call one method, then read the fields and count the callbacks. An element is identified
 * by its id when that is non-zero and by its index otherwise, and most of the expected results
 * follow from this rule. Assigning a field directly does not rebuild or notify, so the highlight
 * test calls rebuild_highlight after each change.
 */
#include <gtest/gtest.h>

#include "preview_fixture.h"

namespace preview_test {
namespace {

using entry = preview::selection_entry;

TEST(MeshPreviewSelection, ApplySelectionOperations) {
    struct step {
        op operation;
        std::vector<entry> candidates;
        std::vector<std::uint64_t> expected_indices;
    };
    // The braces hold kind, id and index. f1 to f3 have id 0 and so differ by index, while idA and
    // idA_moved are one element seen at two indices.
    const entry f1{kind::face, 0, 1}, f2{kind::face, 0, 2}, f3{kind::face, 0, 3};
    const entry idA{kind::face, 77, 4}, idA_moved{kind::face, 77, 9};
    const entry vertex{kind::vertex, 0, 1};
    struct script {
        const char* name;
        std::vector<step> steps;
    };
    // The steps of a script build on each other. In the toggle script {1, 2} loses 1, because it
    // is present, and gains 3 at the end, giving {2, 3}. In the last script the second entry is a
    // repeat of id 77, so the stored index stays 4, and removing by the moved entry still finds
    // it.
    const script scripts[] = {
        {"replace keeps order, skips repeats and other kinds",
         {{op::replace, {f2, f1, f2, vertex}, {2, 1}}}},
        {"replace with no candidates empties", {{op::add, {f1}, {1}}, {op::replace, {}, {}}}},
        {"add appends only new elements", {{op::add, {f1}, {1}}, {op::add, {f1, f3}, {1, 3}}}},
        {"remove erases the first match and shifts", {{op::add, {f1, f2, f3}, {1, 2, 3}}, {op::remove, {f2}, {1, 3}}}},
        {"toggle on an empty selection adds", {{op::toggle, {f1}, {1}}}},
        {"toggle flips present and absent", {{op::add, {f1, f2}, {1, 2}}, {op::toggle, {f1, f3}, {2, 3}}}},
        {"same id, different index is one element", {{op::add, {idA, idA_moved}, {4}}, {op::remove, {idA_moved}, {}}}},
    };
    for (const script& s : scripts) {
        preview p;
        for (const step& st : s.steps) {
            // The kind argument filters the candidates: the vertex entry in the first script is
            // dropped although its index 1 equals that of f1.
            p.apply_selection(st.operation, kind::face, st.candidates);
            std::vector<std::uint64_t> got;
            for (const entry& e : p.selection) got.push_back(e.index);
            EXPECT_EQ(got, st.expected_indices) << s.name;
        }
    }
}

TEST(MeshPreviewSelection, SelectedIdsAreSortedNonZeroIdsOfOneKind) {
    preview p;
    p.apply_selection(op::add, kind::vertex, {{kind::vertex, 9, 0}, {kind::vertex, 0, 1}, {kind::vertex, 3, 2}});
    // Adding faces leaves the vertex entries in place, so the selection now mixes kinds and
    // selected_ids has to separate them.
    p.apply_selection(op::add, kind::face, {{kind::face, 5, 0}});
    EXPECT_EQ(p.selected_ids(kind::vertex), (std::vector<std::uint64_t>{3, 9}));
    EXPECT_EQ(p.selected_ids(kind::face), (std::vector<std::uint64_t>{5}));
    EXPECT_TRUE(p.selected_ids(kind::edge).empty());
}

TEST(MeshPreviewSelection, SetMeshPrunesByIdAndIndexAndFiresOnce) {
    const renderer::mesh m = cube();  // 24 vertices, 12 triangles
    preview p;
    int fired = 0;
    p.on_selection_changed = [&] { ++fired; };
    std::vector<std::uint64_t> faces(12, 0);
    faces[3] = 500;
    p.set_element_ids({}, {}, faces, {});
    p.set_mesh(&m);
    // Four of these seven survive. Index 11 is the last of 12 triangles and 23 the last of 24
    // vertices, so 12 is out of range, as is corner 36, since 12 * 3 corners end at 35. Face 999
    // has a valid index but its id is not in the list, and an entry with an id is judged by the
    // id.
    p.selection = {{kind::face, 500, 3}, {kind::face, 0, 11}, {kind::face, 0, 12}, {kind::object, 0, 0},
                   {kind::vertex, 0, 23}, {kind::corner, 0, 36}, {kind::face, 999, 0}};
    p.picked_face = 7;
    // Drops whatever the setup calls reported. Three entries are then removed by one set_mesh,
    // which must report once and not once per entry.
    fired = 0;
    p.set_mesh(&m);
    EXPECT_EQ(fired, 1);
    ASSERT_EQ(p.selection.size(), 4u);
    EXPECT_EQ(p.selection[0].index, 3u);
    EXPECT_EQ(p.selection[1].index, 11u);
    EXPECT_EQ(p.selection[2].kind, kind::object);
    EXPECT_EQ(p.selection[3].kind, kind::vertex);
    EXPECT_EQ(p.picked_face, 7);

    // A rebuild that renumbers: the id's entry follows the id to its new position.
    faces.assign(12, 0);
    faces[8] = 500;
    p.set_element_ids({}, {}, faces, {});
    // set_element_ids alone moves the entry from 3 to 8; no new set_mesh is needed.
    EXPECT_EQ(p.selection[0].index, 8u);

    // No mesh: every id-less entry goes, listed ids stay; nothing comes back with a later mesh.
    p.set_mesh(nullptr);
    ASSERT_EQ(p.selection.size(), 1u);
    EXPECT_EQ(p.selection[0].element_id, 500u);
    EXPECT_EQ(p.picked_face, -1);
    EXPECT_EQ(p.shown_mesh, nullptr);
    EXPECT_TRUE(p.display_mesh.vertices.empty());
    p.set_mesh(&m);
    EXPECT_EQ(p.selection.size(), 1u);
    // The preview shows its own display_mesh, not the caller's m.
    EXPECT_EQ(p.shown_mesh, &p.display_mesh);
}

TEST(MeshPreviewSelection, HighlightExpandsAcrossWeldedSeams) {
    // Two triangles that meet on a split seam: vertices 1/3 and 2/4 share positions and ids.
    const renderer::mesh m = triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}});
    preview p;
    p.set_element_ids({10, 11, 12, 11, 12, 13, 20, 21, 22}, {}, {100, 101, 102}, {});
    p.set_mesh(&m);
    struct hl_case {
        kind mode;
        std::vector<std::uint64_t> ids;
        std::vector<std::uint32_t> triangles;
    };
    // Vertex mode marks the triangles that use a vertex with the id. Face mode spreads further:
    // face 100 is triangle 0 and reaches triangle 1 through ids 11 and 12, while face 102 shares
    // no vertex with the others and stays alone. Object mode needs no ids, and an unknown id marks
    // nothing.
    const hl_case cases[] = {
        {kind::vertex, {11}, {0, 1}},   // vertex 1 only in triangle 0, its twin 3 in triangle 1
        {kind::vertex, {10}, {0}},
        {kind::face, {102}, {2}},
        {kind::face, {100}, {0, 1}},     // through the seam
        {kind::object, {}, {0, 1, 2}},
        {kind::none, {11}, {}},
        {kind::vertex, {999}, {}},
    };
    for (const hl_case& c : cases) {
        p.highlight_mode = c.mode;
        p.highlight_ids = c.ids;
        p.rebuild_highlight();
        EXPECT_EQ(p.highlight_triangles, c.triangles) << static_cast<int>(c.mode);
    }
}

TEST(MeshPreviewSelection, TransformToolChangesNotifyInOrder) {
    preview p;
    std::vector<std::string> events;
    p.on_view_tool_changed = [&](preview::view_tool t) { events.push_back("view " + std::to_string(static_cast<int>(t))); };
    p.on_transform_tool_changed = [&](tool t) { events.push_back("tool " + std::to_string(static_cast<int>(t))); };
    // Select is already the current tool, so setting it again reports nothing.
    p.set_transform_tool(tool::select);
    EXPECT_TRUE(events.empty());
    p.active_view_tool = preview::view_tool::orbit;
    p.pending_click = true;
    // Choosing a transform tool ends the active view tool and drops the pending click. The view
    // change must be reported before the tool change.
    p.set_transform_tool(tool::move);
    EXPECT_EQ(events, (std::vector<std::string>{"view 0", "tool 1"}));
    EXPECT_FALSE(p.pending_click);
    p.set_transform_tool(tool::move);
    EXPECT_EQ(events.size(), 2u);
    p.set_transform_tool(tool::select);
    EXPECT_EQ(events.back(), "tool 0");
}

TEST(MeshPreviewSelection, ViewerConfigurationAndIdentity) {
    preview p;
    p.selection = {{kind::face, 0, 1}};
    p.zoom = 3.0f;
    p.yaw = 1.0f;
    p.grid = true;
    bool fired = false;
    p.on_selection_changed = [&] { fired = true; };
    // Everything set above must go back to its viewer value. The selection is emptied without a
    // callback, unlike clear_selection, which reports.
    p.configure_as_viewer();
    EXPECT_EQ(p.maximized_view, 3);
    EXPECT_TRUE(p.view_locked);
    EXPECT_TRUE(p.navigation_only);
    EXPECT_EQ(p.element_mode, kind::none);
    EXPECT_TRUE(p.selection.empty());
    EXPECT_EQ(p.active_view_tool, preview::view_tool::orbit);
    EXPECT_FALSE(p.grid);
    EXPECT_EQ(p.zoom, 1.0f);
    EXPECT_EQ(p.yaw, 0.0f);
    EXPECT_FALSE(fired);

    struct id_case {
        tool t;
        core::vec3 v;
        bool identity;
    };
    // Scale is compared with 1 on each axis, move and rotate with 0. A difference of 0.000009
    // still counts as identity and 0.00002 does not. A scale of zero is therefore a real change.
    const id_case cases[] = {{tool::scale, {1.0f, 1.000009f, 0.999991f}, true}, {tool::scale, {1.0f, 1.0f, 1.00002f}, false},
                             {tool::move, {0.0f, -0.000009f, 0.0f}, true},     {tool::rotate, {0.0f, 0.0f, 0.001f}, false},
                             {tool::scale, {0.0f, 0.0f, 0.0f}, false}};
    for (const id_case& c : cases) EXPECT_EQ(preview::is_identity_transform(c.t, c.v), c.identity);
}

TEST(MeshPreviewSelection, ClearSelectionAndOutOfRangeIdsAreSkipped) {
    const renderer::mesh m = cube();
    preview p;
    // Id lists longer or shorter than the mesh, and a highlight naming missing edges: nothing breaks.
    p.set_element_ids(std::vector<std::uint64_t>(3, 1), std::vector<std::uint64_t>(100, 2), {}, std::vector<std::uint64_t>(500, 4));
    p.set_mesh(&m);
    p.highlight_mode = kind::edge;
    p.highlight_ids = {4};
    p.rebuild_highlight();
    EXPECT_EQ(p.highlight_triangles.size(), 12u);
    p.selection = {{kind::face, 0, 2}};
    p.picked_face = 2;
    p.pending_click = true;
    int fired = 0;
    p.on_selection_changed = [&] { ++fired; };
    // One call resets the selection, the picked face and the waiting click together, and reports
    // once.
    p.clear_selection();
    EXPECT_TRUE(p.selection.empty());
    EXPECT_EQ(p.picked_face, -1);
    EXPECT_FALSE(p.pending_click);
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace preview_test
