/*
 * Checks the controls around the mesh preview: their layout, the status line, the tool buttons,
 * typed transforms, selection modes and the hand-over of a built object. Controls are driven by
 * calling their on_click and on_change callbacks directly, without a GUI manager or any drawing,
 * and the effect is read from the preview's fields or from the commits a rig records. Where a
 * state would need a mouse drag or a real build, the fields are written by hand. The component and
 * its preview share the selection, the element mode and the active tool, so several checks follow
 * a change made on one side to the other.
 */
#include "engine/gui/mesh_editor/mesh_preview_component.h"

#include <gtest/gtest.h>

#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "preview_fixture.h"

namespace preview_test {
namespace {

using component = engine::gui::mesh_preview_component;

// The component built into a bare panel, with each committed transform recorded. The commit
// callback captures `this`, so a rig must stay where it was constructed.
struct panel_rig {
    gui::gui_panel panel;
    component c;
    std::vector<preview::transform_commit> commits;
    panel_rig() {
        c.build(panel);
        c.set_on_transform_commit([this](const preview::transform_commit& t) { commits.push_back(t); });
    }
    void set_boxes(const char* x, const char* y, const char* z) {
        c.value_boxes[0]->set_text(x);
        c.value_boxes[1]->set_text(y);
        c.value_boxes[2]->set_text(z);
    }
    // Reads the labels back in list order, since a selected index only has meaning against the
    // list currently shown.
    std::vector<std::string> select_options() const {
        std::vector<std::string> out;
        for (const auto& i : c.select_dropdown->items) out.push_back(i.label);
        return out;
    }
};

TEST(MeshPreviewComponent, BuildsItsControlsInPlace) {
    panel_rig r;
    struct placed {
        const gui::gui_control* control;
        float x, y, w, h;
    };
    // The top row is spaced by 8: the view dropdown ends at 646 + 168 = 814 and the next starts at
    // 822, which ends at 990 before the 998 of the scope. The values are small whole numbers,
    // which floats hold exactly, so plain equality works.
    const placed table[] = {{r.c.status_label, 410, 8, 700, 20},   {r.c.view_dropdown, 646, 6, 168, 24},
                            {r.c.select_dropdown, 822, 6, 168, 24}, {r.c.scope_dropdown, 998, 6, 150, 24},
                            {r.c.deselect_button, 1156, 6, 112, 24}, {r.c.pan_button, 410, 34, 78, 24},
                            {r.c.reset_view_button, 668, 34, 104, 24}, {r.c.xyz_button, 1118, 34, 78, 24},
                            {r.c.value_boxes[2], 1320, 34, 52, 24},  {r.c.cancel_button, 1452, 34, 68, 24},
                            {r.c.hint_label, 410, 28, 700, 44},      {r.c.preview, 410, 36, 740, 568}};
    for (const placed& p : table) {
        ASSERT_NE(p.control, nullptr);
        EXPECT_EQ(p.control->x, p.x);
        EXPECT_EQ(p.control->y, p.y);
        EXPECT_EQ(p.control->w, p.w);
        EXPECT_EQ(p.control->h, p.h);
    }
    EXPECT_EQ(r.c.view_dropdown->selected_index, 2);
    EXPECT_EQ(r.select_options(),
              (std::vector<std::string>{"None", "Object", "Vertex", "Corner", "Edge", "Face / Polygon"}));
    // With the full list an entry's index equals its element mode, so 5 is the face mode.
    EXPECT_EQ(r.c.select_dropdown->selected_index, 5);
    EXPECT_EQ(r.c.value_boxes[0]->text, "X");
    EXPECT_FALSE(r.c.value_boxes[0]->visible);
    EXPECT_FALSE(r.c.apply_button->visible);
    EXPECT_FALSE(r.c.status_label->draw_background);
    EXPECT_EQ(r.c.status_label->text(), "");
}

TEST(MeshPreviewComponent, StatusLine) {
    panel_rig r;
    // No object is shown here, so the build state and the counts are filled in by hand;
    // update_status only formats what the fields hold.
    r.c.built = true;
    r.c.vertex_count = 1200;
    r.c.triangle_count = 800;
    r.c.ambiguous_count = 3;
    // Written straight into the preview, because set_selection_mode would also empty the
    // selection.
    r.c.preview->element_mode = preview::element_kind::vertex;
    // Twelve copies of one reference: the status line counts entries and does not look for
    // duplicates.
    r.c.preview->selection.assign(12, {kind::vertex, 0, 1});
    r.c.update_status();
    EXPECT_EQ(r.c.status_label->text(), "V: 1200  T: 800  A: 3  Selected: 12 vertices");
    r.c.set_selection_mode(0);  // empties the selection, runs the status update
    EXPECT_EQ(r.c.status_label->text(), "V: 1200  T: 800  A: 3  Selected: 0 none");
    // A failed build replaces the whole line, even though the counts are still set.
    r.c.built = false;
    r.c.update_status();
    EXPECT_EQ(r.c.status_label->text(), "Preview build failed.");
}

TEST(MeshPreviewComponent, ToolButtonsFollowThePreview) {
    panel_rig r;
    // Each tool button is a toggle: the first click turns orbit on, the second goes back to no
    // view tool.
    r.c.orbit_button->on_click();
    EXPECT_EQ(r.c.preview->active_view_tool, preview::view_tool::orbit);
    EXPECT_TRUE(r.c.orbit_button->active);
    r.c.orbit_button->on_click();
    EXPECT_EQ(r.c.preview->active_view_tool, preview::view_tool::none);
    EXPECT_FALSE(r.c.orbit_button->active);
    r.c.grid_button->on_click();
    EXPECT_TRUE(r.c.preview->grid);
    EXPECT_TRUE(r.c.grid_button->active);
    r.c.zoom_button->on_click();
    r.c.move_button->on_click();  // turns the view tool off through the preview
    EXPECT_TRUE(r.c.move_button->active);
    EXPECT_FALSE(r.c.zoom_button->active);
    r.c.preview->zoom = 3.0f;
    r.c.preview->perspective_pan = {1, 1, 1};
    r.c.reset_view_button->on_click();
    EXPECT_EQ(r.c.preview->zoom, 1.0f);
    EXPECT_EQ(r.c.preview->perspective_pan, (core::vec3{0, 0, 0}));
    r.c.scope_dropdown->on_change(1);
    EXPECT_EQ(r.c.preview->selection_scope, 1);
    r.c.scope_dropdown->on_change(0);
    EXPECT_EQ(r.c.preview->selection_scope, 0);
    r.c.view_dropdown->on_change(1);
    EXPECT_EQ(r.c.preview->render_mode, preview::mode::solid);
    // An index without a view mode behind it is ignored, so solid from the previous change stays.
    r.c.view_dropdown->on_change(7);
    EXPECT_EQ(r.c.preview->render_mode, preview::mode::solid);
}

TEST(MeshPreviewComponent, NumericTransformEntry) {
    panel_rig r;
    r.c.xyz_button->on_click();
    EXPECT_FALSE(r.c.value_boxes[0]->visible) << "no transform tool";
    r.c.scale_button->on_click();
    r.c.xyz_button->on_click();
    EXPECT_TRUE(r.c.value_boxes[0]->visible);
    EXPECT_TRUE(r.c.xyz_button->active);
    // The boxes open with the tool's neutral value: 1 for a scale, 0 for a rotation.
    EXPECT_EQ(r.c.value_boxes[1]->text, "1");
    r.c.rotate_button->on_click();  // a tool change closes the entry
    EXPECT_FALSE(r.c.value_boxes[0]->visible);
    r.c.xyz_button->on_click();
    EXPECT_EQ(r.c.value_boxes[0]->text, "0");

    // The face ids are all 0, so the 31 and 12 expected in the commit can only come from the
    // selection entries. They are selected in descending order to show that the commit sorts them.
    r.c.preview->face_ids = std::vector<std::uint64_t>(12, 0);
    r.c.preview->selection = {{kind::face, 31, 4}, {kind::face, 12, 2}};
    // A commit needs three finite numbers that change something: 0, 0, 0 is no rotation, and nan,
    // inf and abc are refused. Parsing takes leading blanks and stops at trailing text, so \" 0\"
    // reads as 0 and \"90deg\" as 90. The accepted entry stands last because its commit is
    // examined after the loop and it closes the boxes.
    const struct {
        const char *x, *y, *z;
        bool commits;
    } entries[] = {{"0", "0", "0", false}, {"nan", "90", "0", false}, {"0", "inf", "0", false},
                   {"abc", "1", "1", false}, {" 0", "90deg", "0", true}};
    for (const auto& e : entries) {
        // Cleared every round, so after the loop the list holds the last entry's commit alone.
        r.commits.clear();
        r.set_boxes(e.x, e.y, e.z);
        r.c.apply_button->on_click();
        EXPECT_EQ(!r.commits.empty(), e.commits) << e.x << " " << e.y << " " << e.z;
    }
    ASSERT_EQ(r.commits.size(), 1u);
    EXPECT_EQ(r.commits[0].tool, tool::rotate);
    EXPECT_EQ(r.commits[0].element_ids, (std::vector<std::uint64_t>{12, 31}));
    EXPECT_EQ(r.commits[0].value, (core::vec3{0, 90, 0}));
    EXPECT_FALSE(r.c.value_boxes[0]->visible);

    // Object mode: nothing selected does nothing; a selection commits with no ids.
    r.c.set_selection_mode(1);
    // The tool is picked after the mode, as a mode change can drop the tool.
    r.c.move_button->on_click();
    r.c.xyz_button->on_click();
    r.commits.clear();
    r.set_boxes("1", "0", "0");
    r.c.apply_button->on_click();
    // The value 1, 0, 0 is a real move, so the missing selection is what stops it. The boxes stay
    // open, and the second click below applies the same text.
    EXPECT_TRUE(r.commits.empty());
    EXPECT_TRUE(r.c.value_boxes[0]->visible);
    r.c.preview->selection = {{kind::object, 0, 0}};
    r.c.apply_button->on_click();
    ASSERT_EQ(r.commits.size(), 1u);
    // For the whole object an empty id list is a valid commit.
    EXPECT_TRUE(r.commits[0].element_ids.empty());
}

TEST(MeshPreviewComponent, ElementModesAndTheModeChangeCancel) {
    panel_rig r;
    renderer::mesh mesh = cube();
    r.c.preview->set_mesh(&mesh);
    r.c.set_selection_mode(2);
    EXPECT_EQ(r.c.element_mode(), 2);
    EXPECT_EQ(r.c.select_dropdown->selected_index, 2);
    r.c.material_selection = true;
    // The flag takes effect when the list is rebuilt. Vertex mode is not in the shorter list, so
    // the mode moves to faces, 5, which now sits at index 1: index and mode are no longer the same
    // number.
    r.c.populate_selection_modes();
    EXPECT_EQ(r.select_options(), (std::vector<std::string>{"None", "Face / Polygon"}));
    EXPECT_EQ(r.c.element_mode(), 5);
    EXPECT_EQ(r.c.select_dropdown->selected_index, 1);
    r.c.select_dropdown->on_change(0);
    EXPECT_EQ(r.c.element_mode(), 0);

    // A running transform is cancelled by a mode change, its tool dropped.
    r.c.set_selection_mode(5);
    // The result is sorted and leaves out the largest 64-bit index: 3, 1 and that one give 1, 3.
    r.c.preview->selection = {{kind::face, 0, 3}, {kind::face, 0, 1}, {kind::face, 0, ~std::uint64_t{0}}};
    EXPECT_EQ(r.c.selected_face_indices(), (std::vector<std::uint64_t>{1, 3}));
    r.c.preview->set_transform_tool(tool::move);
    // Sets up a drag half done by hand: the base mesh to return to, vertex 0 as the one affected,
    // and a displaced copy of it on display.
    r.c.preview->base_mesh = mesh;
    r.c.preview->affected_vertices = {0};
    r.c.preview->transform_active = true;
    r.c.preview->display_mesh.vertices[0].position = {9, 9, 9};
    // The mode is already 5; setting it again still cancels the drag and puts vertex 0 back.
    r.c.set_selection_mode(5);
    EXPECT_FALSE(r.c.preview->transform_active);
    EXPECT_EQ(r.c.preview->active_transform_tool, tool::select);
    EXPECT_EQ(r.c.preview->display_mesh.vertices[0].position, mesh.vertices[0].position);
    EXPECT_FALSE(r.c.move_button->active);
}

TEST(MeshPreviewComponent, ShowResultHandsIdsMeshAndSettings) {
    panel_rig r;
    engine::object_asset object;
    object.evaluated_mesh = triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    engine::editable_mesh_topology t;
    t.vertex_ids = {1, 2, 3, 4, 5, 6};
    // Vertices 3 and 5 are split copies of 1 and 2 and share their logical ids 2 and 3. The
    // preview's vertex ids are these logical ids, so copies can be picked as one vertex.
    t.logical_ids = {1, 2, 3, 2, 5, 3};
    t.face_corner_ids = {{11, 12, 13}, {14, 15, 16}};
    t.face_ids = {21, 22};
    // Each record is an id and two vertex ids, not logical ones, in either order: 2, 1 matches the
    // edge between vertices 0 and 1. The pair 9, 9 matches no vertex and gives no edge id.
    t.edges = {{31, 2, 1}, {32, 6, 4}, {33, 9, 9}};
    object.evaluated_topology = t;
    object.csg_diagnostics.ambiguous_skipped = 4;
    object.csg_diagnostics.debug_triangles.resize(2);
    // The first entry has a stale index: id 22 now belongs to triangle 1, so its index is
    // corrected. The second has id 0 and an index beyond the two triangles, and is dropped.
    r.c.preview->selection = {{kind::face, 22, 0}, {kind::face, 0, 7}};
    r.c.hint_label->set_text("old hint");
    // After the object come the build result, the view mode, the lighting and the overlay filter;
    // the filter 6 also turns the overlay on.
    r.c.show_result(object, true, 1, false, 6);
    const preview& p = *r.c.preview;
    EXPECT_EQ(p.vertex_ids, (std::vector<std::uint64_t>{1, 2, 3, 2, 5, 3}));
    EXPECT_EQ(p.corner_ids, (std::vector<std::uint64_t>{11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(p.face_ids, (std::vector<std::uint64_t>{21, 22}));
    // Unique edges (0,1), (1,2), (0,2), (3,4), (4,5), (3,5): vertex ids (1,2) and (4,6) have records.
    EXPECT_EQ(p.edge_ids, (std::vector<std::uint64_t>{31, 0, 0, 0, 0, 32}));
    ASSERT_EQ(p.selection.size(), 1u);
    EXPECT_EQ(p.selection[0].index, 1u);
    // The preview shows its own mesh and its own copy of the CSG data, so neither pointer leads
    // into `object`.
    EXPECT_EQ(p.shown_mesh, &p.display_mesh);
    EXPECT_EQ(p.display_mesh.triangles.size(), 2u);
    EXPECT_EQ(p.render_mode, preview::mode::solid);
    EXPECT_EQ(r.c.view_dropdown->selected_index, 1);
    EXPECT_FALSE(p.lighting);
    EXPECT_TRUE(p.csg_overlay);
    EXPECT_EQ(p.csg_overlay_filter, 6);
    EXPECT_EQ(p.csg_debug, &p.csg_debug_copy);
    EXPECT_EQ(p.csg_debug_copy.debug_triangles.size(), 2u);
    EXPECT_EQ(r.c.hint_label->text(), "");
    EXPECT_EQ(r.c.status_label->text(), "V: 6  T: 2  A: 4  Selected: 1 faces");

    // A record one face id short: no ids at all; the editable record stands in for an empty evaluated one.
    t.face_ids.pop_back();
    // The object holds a copy of `t`, so each change to `t` has to be assigned again before
    // show_result.
    object.evaluated_topology = t;
    r.c.show_result(object, false, 0, true, 0);
    EXPECT_TRUE(r.c.preview->vertex_ids.empty());
    EXPECT_TRUE(r.c.preview->edge_ids.empty());
    EXPECT_FALSE(r.c.preview->csg_overlay);
    EXPECT_EQ(r.c.status_label->text(), "Preview build failed.");
    t.face_ids.push_back(22);
    object.editable_topology = t;
    object.evaluated_topology = engine::editable_mesh_topology{};
    r.c.show_result(object, true, 2, true, 0);
    EXPECT_EQ(r.c.preview->face_ids, (std::vector<std::uint64_t>{21, 22}));
}

// build() is never called here, so there are no controls and no preview. Setters must do nothing
// and queries must return the empty answer: mode 0 even after asking for 3, and no fields shown
// even when asked to show them.
TEST(MeshPreviewComponent, WithoutAPreviewNothingBreaks) {
    component c;
    c.set_on_csg_pick([](const renderer::csg::debug_triangle&) {});
    c.update_status();
    c.populate_selection_modes();
    c.set_selection_mode(3);
    c.apply_transform_fields();
    c.update_transform_fields(true);
    EXPECT_FALSE(c.transform_fields_shown);
    EXPECT_EQ(c.element_mode(), 0);
    EXPECT_TRUE(c.selected_ids(5).empty());
    EXPECT_TRUE(c.selected_face_indices().empty());
}

}  // namespace
}  // namespace preview_test
