#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_editor_rig.h"
#include "gui/gui_button.h"
#include "gui/gui_input_box.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {
namespace {

using editor_test_rig::editor_rig;
using editor_test_rig::fill_tiny_mesh;
using editor_test_rig::sample_object;

float float_param(const mesh_recipe_operator& op, const char* name) {
    const parameter* p = find_parameter(op.params, name);
    const float* f = p ? std::get_if<float>(&p->value) : nullptr;
    return f ? *f : -1.0f;
}

float size_x(const object_asset& o) {
    const parameter* p = find_parameter(o.params, "texture_size_x");
    const float* f = p ? std::get_if<float>(&p->value) : nullptr;
    return f ? *f : -1.0f;
}

float source_float(const object_asset& o, const char* name) {
    const parameter* p = find_parameter(o.recipe.source.params, name);
    const float* f = p ? std::get_if<float>(&p->value) : nullptr;
    return f ? *f : -1.0f;
}

// A committed edit of the open object: its name.
void rename(MeshEditor& e, const std::string& name) {
    e.identity.name_box->set_text(name);
    e.identity.on_name_changed();
}

TEST(MeshEditorBuilds, TokensGrowAndOnlyTheNewestResultChangesTheEditor) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    rename(e, "First");
    rename(e, "Second");
    ASSERT_EQ(rig.requests.size(), 3u);
    EXPECT_LT(rig.requests[1].token, rig.requests[2].token);
    EXPECT_EQ(e.preview_revision, rig.requests[2].token);

    // The older result is dropped whole: no apply, no change, the commit still pending.
    editor_rig::request old = rig.requests[1];
    fill_tiny_mesh(old.object);
    e.apply_async_preview_result(old.token, old.object, true);
    EXPECT_TRUE(rig.applies.empty());
    EXPECT_TRUE(e.commit_pending);
    EXPECT_TRUE(e.working_object.evaluated_mesh->triangles.empty());

    rig.answer_newest();
    ASSERT_EQ(rig.applies.size(), 1u);
    EXPECT_EQ(rig.applies[0].object.name, "Second");
    EXPECT_EQ(rig.applies[0].object.id, "mesh_7");
    EXPECT_EQ(e.working_object.evaluated_mesh->triangles.size(), 1u);
    EXPECT_TRUE(rig.logged("[modeler] async auto-apply object_index=0 name=Second"));

    // The same answer again changes nothing more.
    e.apply_async_preview_result(rig.requests.back().token, rig.requests.back().object, true);
    EXPECT_EQ(rig.applies.size(), 1u);
}

// A committed edit is never dropped: neither a later uncommitted build nor a failed one cancels it.
TEST(MeshEditorBuilds, ACommittedEditSurvivesTuningChangesAndFailedBuilds) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    rename(e, "Edited");
    e.csg_tuning.on_reset();  // a tuning change before the result: an uncommitted request
    EXPECT_FALSE(e.commit_pending);
    EXPECT_TRUE(e.has_unapplied_edit());
    rig.answer_newest();
    ASSERT_EQ(rig.applies.size(), 1u);
    EXPECT_EQ(rig.applies[0].object.name, "Edited");
    EXPECT_FALSE(e.has_unapplied_edit());

    // A failed build keeps the edit pending; the next good build of the newest request applies it.
    rename(e, "Again");
    rig.answer_newest(false);
    EXPECT_EQ(rig.applies.size(), 1u);
    EXPECT_TRUE(e.has_unapplied_edit());
    EXPECT_FALSE(e.preview_panel.built);
    e.csg_tuning.on_reset();
    rig.answer_newest();
    ASSERT_EQ(rig.applies.size(), 2u);
    EXPECT_EQ(rig.applies[1].object.name, "Again");

    // Without an edit an uncommitted build applies nothing.
    e.csg_tuning.on_reset();
    rig.answer_newest();
    EXPECT_EQ(rig.applies.size(), 2u);
}

TEST(MeshEditorBuilds, SynchronousBuildsApplyCommittedEditsOnce) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    EXPECT_TRUE(rig.applies.empty());
    rig.sync_ok = false;
    rename(e, "Broken");
    EXPECT_TRUE(rig.applies.empty());
    EXPECT_FALSE(e.preview_panel.built);
    rig.sync_ok = true;
    e.csg_tuning.on_reset();
    ASSERT_EQ(rig.applies.size(), 1u);
    EXPECT_EQ(rig.applies[0].object.name, "Broken");
    EXPECT_TRUE(rig.logged("[modeler] auto-apply object_index=0 name=Broken"));

    // Neither builder: every refresh is a failed build, nothing applies.
    editor_rig none(true);
    none.editor->set_build_preview_mesh(nullptr);
    none.open({sample_object()}, 0);
    rename(*none.editor, "X");
    EXPECT_TRUE(none.applies.empty());
    EXPECT_FALSE(none.editor->preview_panel.built);
}

// The four ways to leave the open object.
struct leave_case {
    const char* name;
    void (*leave)(editor_rig&, const std::vector<object_asset>&);
};
const leave_case k_leaves[] = {
    {"another object", [](editor_rig& r, const std::vector<object_asset>& l) { r.editor->open_object(1, l[1]); }},
    {"the list", [](editor_rig& r, const std::vector<object_asset>&) { r.editor->show_list(); }},
    {"the title button",
     [](editor_rig& r, const std::vector<object_asset>&) { r.editor->shell.navigation.title_button->on_click(); }},
    {"closing", [](editor_rig& r, const std::vector<object_asset>&) { r.window->on_close(); }},
};

// The application's synchronous builder beside the background one, as the workspace wires both.
void add_sync_builder(editor_rig& rig, bool ok) {
    rig.editor->set_build_preview_mesh([&rig, ok](object_asset& o) {
        ++rig.sync_builds;
        if (ok) fill_tiny_mesh(o);
        return ok;
    });
}

// Leaving an object with an edit still building builds it at once and applies it with its own mesh: the
// answer on its way would come too late to reach the applied object.
TEST(MeshEditorBuilds, LeavingAnObjectBuildsAndAppliesItsRunningEdit) {
    const std::vector<object_asset> list{sample_object("a", "A"), sample_object("b", "B")};
    for (const leave_case& c : k_leaves) {
        editor_rig rig;
        add_sync_builder(rig, true);
        rig.open(list, 0);
        rename(*rig.editor, "Renamed");
        c.leave(rig, list);
        ASSERT_EQ(rig.applies.size(), 1u) << c.name;
        EXPECT_EQ(rig.applies[0].object.id, "a") << c.name;
        EXPECT_EQ(rig.applies[0].object.name, "Renamed") << c.name;
        EXPECT_EQ(rig.applies[0].object.evaluated_mesh->triangles.size(), 1u) << c.name << ": applied with its build";
        EXPECT_EQ(rig.sync_builds, 1) << c.name;
        EXPECT_TRUE(rig.logged("before leaving it")) << c.name;
        EXPECT_FALSE(rig.editor->has_unapplied_edit()) << c.name;
        // The old build's answer no longer applies anything.
        rig.answer_newest();
        EXPECT_EQ(rig.applies.size(), 1u) << c.name;
    }

    // Reopening the same object keeps the edit that was just applied, not the caller's older copy.
    editor_rig rig;
    add_sync_builder(rig, true);
    rig.open(list, 0);
    rename(*rig.editor, "Kept");
    rig.editor->open_object(0, list[0]);
    ASSERT_EQ(rig.applies.size(), 1u);
    EXPECT_EQ(rig.editor->working_object.name, "Kept");
    EXPECT_EQ(rig.editor->identity.name_box->text, "Kept");
}

// An edit whose newest build failed, or cannot be built when it is left, is never applied: it is dropped
// with a notice the user sees.
TEST(MeshEditorBuilds, LeavingNeverAppliesAnEditWhoseBuildFailed) {
    const std::vector<object_asset> list{sample_object("a", "A"), sample_object("b", "B")};
    struct failure_case {
        const char* what;
        bool answered_failed;  // else still running when left
        int sync_builder;      // -1 none, 0 failing, 1 succeeding
    };
    const failure_case failures[] = {
        {"the newest build failed", true, 1},
        {"still running, and its build at leaving fails", false, 0},
        {"still running, with nothing to build it at leaving", false, -1},
    };
    for (const failure_case& f : failures) {
        for (const leave_case& c : k_leaves) {
            SCOPED_TRACE(std::string(f.what) + " / " + c.name);
            editor_rig rig;
            if (f.sync_builder >= 0) add_sync_builder(rig, f.sync_builder == 1);
            std::vector<std::string> notices;
            rig.editor->set_on_notice([&](const std::string& text) { notices.push_back(text); });
            rig.open(list, 0);
            rename(*rig.editor, "Broken");
            if (f.answered_failed) rig.answer_newest(false);
            c.leave(rig, list);
            EXPECT_TRUE(rig.applies.empty());
            EXPECT_FALSE(rig.editor->has_unapplied_edit());
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].rfind("The edit of mesh 'Broken' was not applied: ", 0), 0u) << notices[0];
            EXPECT_EQ(rig.sync_builds, f.answered_failed || f.sync_builder < 0 ? 0 : 1);
        }
    }
}

// The edited object is followed by its id through list changes made elsewhere.
TEST(MeshEditorBuilds, TheOpenObjectIsFollowedByItsId) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    std::vector<object_asset> list{sample_object("a", "A"), sample_object("b", "B"), sample_object("c", "C")};
    rig.open(list, 1);
    rename(e, "B2");

    // Another object removed before it: its index moves, the apply goes to its new place.
    list.erase(list.begin());
    e.set_objects(list);
    EXPECT_EQ(e.object_index, 0u);
    EXPECT_EQ(e.shell.selected_id, "object/0");
    rig.answer_newest();
    ASSERT_EQ(rig.applies.size(), 1u);
    EXPECT_EQ(rig.applies[0].object_index, 0u);
    EXPECT_EQ(rig.applies[0].object.id, "b");

    // Removed itself: the list shows, the working copy is dropped, a line says so, and the build still
    // running for it changes nothing.
    rename(e, "lost");
    const editor_rig::request running = rig.requests.back();
    list.erase(list.begin());
    e.set_objects(list);
    EXPECT_EQ(e.view, 0);
    EXPECT_TRUE(e.working_object.id.empty());
    EXPECT_FALSE(e.has_unapplied_edit());
    EXPECT_TRUE(rig.logged("[modeler] object b is gone from the list; editing ended"));
    object_asset built = running.object;
    fill_tiny_mesh(built);
    e.apply_async_preview_result(running.token, built, true);
    EXPECT_EQ(rig.applies.size(), 1u);
    EXPECT_TRUE(e.working_object.id.empty());
    EXPECT_GT(e.preview_revision, running.token) << "tokens only grow";
}

TEST(MeshEditorBuilds, AResultForAnotherObjectIsNotTaken) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    rig.open({sample_object("a", "A")}, 0);
    rename(e, "A2");
    object_asset other = sample_object("z", "Z");
    fill_tiny_mesh(other);
    e.apply_async_preview_result(e.preview_revision, other, true);
    EXPECT_EQ(e.working_object.id, "a");
    EXPECT_TRUE(rig.applies.empty());
}

// Slider drags rebuild without apply; the release applies once.
TEST(MeshEditorBuilds, SliderDragsPreviewAndTheReleaseApplies) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    object_asset o = sample_object();
    o.recipe.operators[0] = recipe_test::make_op("op_1", "rotate", {{"x", 10.0f}, {"y", 0.0f}, {"z", 0.0f}});
    rig.open({o}, 0);
    e.recipe_tree.on_node_selected("mesh/operators/0");
    toolkit::gui_slider* slider = e.operator_panel.row_sliders[0];
    ASSERT_TRUE(slider->visible);
    const int builds = rig.sync_builds;
    for (float v : {20.0f, 30.0f, 40.0f}) {
        slider->value = v;
        slider->on_change(v);
    }
    EXPECT_EQ(rig.sync_builds, builds + 3);
    EXPECT_TRUE(rig.applies.empty());
    EXPECT_FLOAT_EQ(float_param(e.working_object.recipe.operators[0], "x"), 40.0f);
    slider->value = 45.0f;
    slider->on_release(45.0f);
    ASSERT_EQ(rig.applies.size(), 1u);
    EXPECT_FLOAT_EQ(float_param(rig.applies[0].object.recipe.operators[0], "x"), 45.0f);
}

// A result built before a change that sent no request keeps the change: only the built mesh, topology and
// CSG data are taken, and the current state is built again.
TEST(MeshEditorBuilds, AResultNeverOverwritesLaterChanges) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    rename(e, "Moved");
    const std::uint64_t first = e.preview_revision;
    // Typed but not committed, then another node picked: the value is written into the working copy.
    e.surface_panel.texture_size_boxes[0]->set_text("3");
    e.recipe_tree.on_node_selected("mesh/operators/0");
    ASSERT_EQ(size_x(e.working_object), 3.0f);
    ASSERT_EQ(e.preview_revision, first);

    rig.answer_newest();
    EXPECT_EQ(size_x(e.working_object), 3.0f);
    EXPECT_EQ(e.working_object.evaluated_mesh->triangles.size(), 1u) << "the built mesh is shown";
    EXPECT_TRUE(rig.applies.empty()) << "the result does not match the working copy";
    ASSERT_EQ(e.preview_revision, first + 1);
    EXPECT_TRUE(e.commit_pending);
    EXPECT_EQ(size_x(rig.requests.back().object), 3.0f);

    rig.answer_newest();
    ASSERT_EQ(rig.applies.size(), 1u);
    EXPECT_EQ(rig.applies[0].object.name, "Moved");
    EXPECT_EQ(size_x(rig.applies[0].object), 3.0f);
}

// The primitive rows are the source's only while the source is selected: an apply elsewhere never writes
// an operand's rows into the source.
TEST(MeshEditorBuilds, AnApplyKeepsTheSourceParametersItDidNotShow) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    e.recipe_tree.on_node_selected("mesh/operators/1/source");  // the sphere operand's rows
    e.recipe_tree.on_node_selected("mesh/operators/0");
    rename(e, "Renamed");
    ASSERT_EQ(rig.applies.size(), 1u);
    EXPECT_EQ(source_float(rig.applies[0].object, "size"), 2.0f);
    EXPECT_EQ(find_parameter(rig.applies[0].object.recipe.source.params, "radius"), nullptr);
}

TEST(MeshEditorBuilds, ValuesCarryTheTypedNameAndTheSourceRows) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    e.identity.name_box->text = "Typed";  // not committed
    const MeshEditor::values v = e.make_values();
    EXPECT_EQ(v.object.name, "Typed");
    EXPECT_EQ(v.object.id, "mesh_7");
    EXPECT_EQ(source_float(v.object, "size"), 2.0f);
    EXPECT_EQ(MeshEditor::parse_node_path("mesh/operators/12/source/operators/0"), (std::vector<std::size_t>{12, 0}));
    EXPECT_TRUE(MeshEditor::parse_node_path("mesh/operators/x").empty());
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
