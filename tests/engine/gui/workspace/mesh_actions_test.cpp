// The mesh editor's list actions on the project: each one step of the history (the derived assets as
// commands), the selection kept in range and the modeler shown what changed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/mesh_editor/mesh_editor.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "mesh_rig.h"

namespace workspace_test {
namespace {

// small_project's box_mesh (shown by "box" and "ball" of s1) and three grouped meshes; a recipe cube "rock".
engine::project mesh_project() {
    engine::project p = small_project();
    engine::object_asset rock = grouped_asset("rock", "A");
    rock.name = "Rock";
    rock.params.clear();
    rock.source_kind = engine::object_source_kind::recipe;
    rock.recipe.source.primitive = "cube";
    rock.recipe.source.params = {{"size", 1.0f}};
    p.resources.object_assets.push_back(rock);
    p.resources.object_assets.push_back(grouped_asset("pine", "A/x"));
    p.resources.object_assets.push_back(grouped_asset("moss", "AB/y"));
    engine::object_track moss;
    moss.id = "moss_track";
    moss.mesh_asset_id = "moss";
    moss.keyframes.resize(1);
    p.scenes[1].object_tracks.push_back(moss);
    return p;
}

// A real modeler on a manager, handed to the workspace.
struct modeler {
    velmar::gamedev::gui::gui_manager manager;
    eg::MeshEditor editor{manager, manager.add_panel()};
    explicit modeler(mesh_rig& r) { r.w->mesh_editor = &editor; }
};

TEST(MeshActions, NewMeshIsOneStepSelectedAndOpened) {
    mesh_rig r("mesh_new", mesh_project());
    modeler m(r);
    expect_one_undoable_step(r, [&] { r.w->new_mesh(); });
    ASSERT_EQ(r.assets().size(), 5u);
    EXPECT_EQ(r.assets().back().recipe.source.primitive, "cube");
    EXPECT_EQ(r.w->current_object_asset_index, 4u);
    EXPECT_EQ(m.editor.objects.size(), 5u);
    EXPECT_EQ(r.w->take_calls(), (std::vector<std::string>{"editors", "open mesh 4 false", "editors", "editors"}));
}

TEST(MeshActions, DeleteRemovesTheAssetAndTheTracksShowingIt) {
    mesh_rig r("mesh_delete", mesh_project());
    modeler m(r);
    r.w->delete_object_asset(9);
    EXPECT_EQ(r.history().undo.size(), 0u) << "an index past the list does nothing";

    r.w->current_object_asset_index = 3;
    m.editor.window->visible = false;  // the layout: the modeler's window is not shown
    expect_one_undoable_step(r, [&] { r.w->delete_object_asset(0); });
    EXPECT_FALSE(m.editor.window->visible) << "a deletion from the layout's explorer opens no modeler window";
    EXPECT_EQ(m.editor.view, 0) << "the modeler is back on its list for its next showing";
    EXPECT_EQ(ids_and_groups(r.assets()), (std::vector<std::string>{"rock@A", "pine@A/x", "moss@AB/y"}));
    const engine::scene_record& s1 = r.project().scenes[0];
    EXPECT_TRUE(s1.object_tracks.empty());
    EXPECT_EQ(s1.camera_tracks.size(), 1u) << "a scene that lost its objects keeps its camera";
    EXPECT_EQ(s1.light_tracks.size(), 1u);
    EXPECT_EQ(r.project().scenes[1].object_tracks.size(), 1u);
    EXPECT_EQ(m.editor.objects.size(), 3u);

    // The last one deleted, from the modeler shown on an object: the selection moves to the new last, and
    // the modeler is back on its list.
    m.editor.window->visible = true;
    m.editor.view = 1;
    r.w->delete_object_asset(2);
    EXPECT_EQ(m.editor.view, 0) << "the modeler is back on its list";
    EXPECT_TRUE(m.editor.window->visible);
    EXPECT_EQ(r.w->current_object_asset_index, 1u);
    EXPECT_TRUE(r.project().scenes[1].object_tracks.empty());
}

TEST(MeshActions, GroupMovesAndRenames) {
    mesh_rig r("mesh_groups", mesh_project());
    modeler m(r);
    expect_one_undoable_step(r, [&] { r.w->set_object_group(0, "Boxes"); });
    EXPECT_EQ(r.assets()[0].group, "Boxes");
    EXPECT_EQ(m.editor.objects[0].group, "Boxes");

    // "Ungroup Meshes": one call per member within a frame is one step.
    r.w->poll_mesh_build_job();
    expect_one_undoable_step(r, [&] {
        r.w->set_object_group(1, "");
        r.w->set_object_group(2, "");
    });
    EXPECT_EQ(ids_and_groups(r.assets()),
              (std::vector<std::string>{"box_mesh@Boxes", "rock@", "pine@", "moss@AB/y"}));
    // Moves of separate frames stay separate steps.
    const std::size_t steps = r.history().undo.size();
    r.w->poll_mesh_build_job();
    r.w->set_object_group(1, "C");
    r.w->poll_mesh_build_job();
    r.w->set_object_group(2, "C");
    EXPECT_EQ(r.history().undo.size(), steps + 2);

    // A renamed group takes its subgroups along and leaves a group that only starts alike.
    mesh_rig g("mesh_rename", mesh_project());
    expect_one_undoable_step(g, [&] { g.w->rename_mesh_group("A", "B"); });
    EXPECT_EQ(ids_and_groups(g.assets()), (std::vector<std::string>{"box_mesh@", "rock@B", "pine@B/x", "moss@AB/y"}));
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"", "B"}, {"B", ""}, {"B", "B"}}) {
        g.w->rename_mesh_group(from, to);
    }
    g.w->rename_mesh_group("Nowhere", "Else");
    EXPECT_EQ(g.history().undo.size(), 1u) << "empty, equal or unknown groups change nothing";
}

TEST(MeshActions, CopyAsEditableAndLinkedMeshAreCreateCommands) {
    mesh_rig r("mesh_derived", mesh_project());
    expect_one_undoable_step(r, [&] { r.w->copy_as_editable(1); });
    ASSERT_EQ(r.assets().size(), 5u);
    const engine::object_asset& copy = r.assets().back();
    EXPECT_EQ(copy.name, "Rock Editable");
    EXPECT_EQ(copy.id, "mesh_1");
    EXPECT_EQ(copy.source_kind, engine::object_source_kind::snapshot);
    EXPECT_FALSE(copy.editable_mesh->vertices.empty()) << "the evaluated cube became its mesh";
    EXPECT_EQ(r.history().undo.back().command.kind, engine::timeline_command_kind::create_object_asset);
    EXPECT_EQ(r.w->current_object_asset_index, 4u);
    r.w->take_calls();

    expect_one_undoable_step(r, [&] { r.w->create_linked_mesh(1); });
    EXPECT_EQ(r.assets().back().name, "Rock Linked");
    EXPECT_EQ(r.assets().back().id, "mesh_2");
    EXPECT_EQ(r.assets().back().source_object_id, "rock");
    EXPECT_EQ(r.w->take_calls(), (std::vector<std::string>{"editors", "open mesh 5 false", "editors", "editors"}));

    // A failed preview build cancels the copy; indices past the list do nothing.
    r.w->fake_preview = false;
    const std::size_t steps = r.history().undo.size();
    r.w->copy_as_editable(1);
    r.w->copy_as_editable(40);
    r.w->create_linked_mesh(40);
    EXPECT_EQ(r.history().undo.size(), steps);
    EXPECT_TRUE(r.w->take_calls().empty());
}

TEST(MeshActions, ReplaceWithEditableAsksThenFreezesTheAssetInPlace) {
    mesh_rig r("mesh_replace", mesh_project());
    r.w->messages_shown = false;
    r.w->replace_with_editable(1);
    EXPECT_TRUE(r.w->take_calls().empty()) << "without the message dialog nothing is asked";

    r.w->messages_shown = true;
    r.w->replace_with_editable(1);
    EXPECT_EQ(r.w->take_calls(),
              (std::vector<std::string>{
                  "confirm REPLACE WITH EDITABLE MESH: Replace 'Rock' with its current evaluated geometry?\n\nThe "
                  "procedural recipe will be removed. Save or duplicate it first if it must remain reusable. "
                  "[REPLACE|CANCEL]",
                  "front"}));
    EXPECT_EQ(r.assets()[1].source_kind, engine::object_source_kind::recipe) << "nothing before the answer";
    ASSERT_TRUE(r.w->confirm_action);

    // Confirmed after an earlier asset went: the named asset, found by its id, is the one replaced.
    r.w->delete_object_asset(0);
    r.w->take_calls();
    expect_one_undoable_step(r, [&] { r.w->confirm_action(); });
    const engine::object_asset& rock = r.assets()[0];
    EXPECT_EQ(rock.id, "rock");
    EXPECT_EQ(rock.name, "Rock");
    EXPECT_EQ(rock.group, "A");
    EXPECT_EQ(rock.source_kind, engine::object_source_kind::snapshot);
    EXPECT_TRUE(rock.recipe.operators.empty());
    EXPECT_EQ(r.assets()[1].source_kind, engine::object_source_kind::legacy_template) << "its neighbour untouched";
    EXPECT_EQ(r.history().undo.back().command.kind, engine::timeline_command_kind::update_object_asset);
    EXPECT_EQ(r.w->current_object_asset_index, 0u);
    // The preview build flushed the refresh the deletion left pending first.
    EXPECT_EQ(r.w->take_calls(),
              (std::vector<std::string>{"editors", "editors", "open mesh 0 false", "editors", "editors"}));

    // Confirmed once the asset is gone: nothing.
    r.w->replace_with_editable(0);
    r.w->delete_object_asset(0);
    const std::size_t steps = r.history().undo.size();
    r.w->confirm_action();
    EXPECT_EQ(r.history().undo.size(), steps);
}

TEST(MeshActions, UndoAndRedoFromTheModelerReturnToTheListInRange) {
    mesh_rig r("mesh_undo", mesh_project());
    modeler m(r);
    r.w->mesh_editor_undo();
    EXPECT_TRUE(r.w->take_calls().empty()) << "nothing to undo: nothing happens";

    r.w->new_mesh();
    m.editor.open_object(4, r.assets()[4]);
    ASSERT_EQ(m.editor.view, 1);
    r.w->take_calls();
    r.w->mesh_editor_undo();
    EXPECT_EQ(r.assets().size(), 4u);
    EXPECT_EQ(r.w->current_object_asset_index, 3u);
    EXPECT_EQ(m.editor.view, 0);
    EXPECT_EQ(m.editor.objects.size(), 4u);
    EXPECT_TRUE(r.app().full_rebuild_wanted);

    r.w->mesh_editor_redo();
    EXPECT_EQ(r.assets().size(), 5u);
    EXPECT_EQ(m.editor.objects.size(), 5u);
    EXPECT_EQ(r.w->current_object_asset_index, 3u);
}

}  // namespace
}  // namespace workspace_test
