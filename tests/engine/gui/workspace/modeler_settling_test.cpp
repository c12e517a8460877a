// The modeler's edits as the workspace settles them: leaving an object while its build runs, an edit whose
// build failed, an undo or redo with an edit pending, and a project replaced under an open object.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/meshes/mesh_preview_build_job.h"
#include "engine/project/project_file.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_test_util.h"
#include "gui/gui_tree_view.h"
#include "platform/font.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace fs = std::filesystem;
namespace core = velmar::gamedev::core;

// The workspace with its real modeler; background builds start without a thread and run until the test
// ends them, the message dialog is recorded.
struct settling_workspace : eg::editor_workspace {
    using eg::editor_workspace::editor_workspace;

    std::vector<std::string> messages;

    bool has_dialog(engine::editor_dialog dialog) const override { return dialog == engine::editor_dialog::message; }
    void bring_to_front(engine::editor_dialog) override {}
    void show_message(const std::string& title, const std::string& text) override {
        messages.push_back(title + ": " + text);
    }
    bool launch_mesh_build(engine::assets::mesh_preview_build_job& job, std::uint64_t token, engine::object_asset asset,
                           std::string*) override {
        std::lock_guard<std::mutex> guard(job.lock);
        job.state = engine::assets::preview_running;
        job.revision = token;
        job.result = std::move(asset);
        return true;
    }
};

// One recipe cube "mesh_1" named `name`, shown by the scene's track; a project that loads.
engine::project cube_project(const std::string& name = "Cube") {
    engine::project p = engine::testing::tiny_project();
    engine::object_asset cube;
    cube.id = "mesh_1";
    cube.name = name;
    cube.source_kind = engine::object_source_kind::recipe;
    cube.recipe.source.primitive = "cube";
    p.resources.object_assets = {cube};
    for (engine::scene_record& s : p.scenes) {
        for (engine::object_track& t : s.object_tracks) t.mesh_asset_id = "mesh_1";
        s.audio_clips.clear();
    }
    return p;
}

struct settling_rig {
    engine::testing::editor_app_fixture fixture;
    settling_workspace* w = nullptr;

    explicit settling_rig(const std::string& name, engine::project p = cube_project()) : fixture(name) {
        w = install_editor<settling_workspace>(fixture, std::move(p));
        w->ui_font = std::make_unique<core::font>(core::font::from_file(core::bundled_font_path(), 13.0f));
        w->secondary_font = std::make_unique<core::font>(core::font::from_file(core::bundled_font_path(), 15.0f));
        w->manager = std::make_unique<velmar::gamedev::gui::gui_manager>();
        w->setup_resource_editors();
    }

    engine::project& project() { return fixture.app->project(); }
    engine::edit_history& history() { return fixture.app->history(); }
    eg::MeshEditor& modeler() { return *w->mesh_editor; }
    const engine::object_asset& mesh() { return project().resources.object_assets.at(0); }

    // Opens the first mesh and answers its opening build.
    void open() {
        w->open_mesh_editor(0, false);
        answer_newest(true);
    }
    // Ends every build that runs or waits; the one for the modeler's newest request with `ok`.
    void answer_newest(bool ok) {
        for (int i = 0; i < 8 && w->mesh_build_job; ++i) {
            std::uint64_t running = 0;
            {
                std::lock_guard<std::mutex> guard(w->mesh_build_job->lock);
                running = w->mesh_build_job->revision;
            }
            finish_build(running == modeler().preview_revision ? ok : true);
        }
    }
    // A committed rename in the modeler: its build starts and waits for finish_build.
    void rename(const std::string& name) {
        modeler().identity.name_box->set_text(name);
        modeler().identity.on_name_changed();
    }
    // Ends the running build and lets the frame poll answer it.
    void finish_build(bool ok) {
        ASSERT_TRUE(w->mesh_build_job);
        {
            std::lock_guard<std::mutex> guard(w->mesh_build_job->lock);
            w->mesh_build_job->state = ok ? engine::assets::preview_completed : engine::assets::preview_failed;
            w->mesh_build_job->has_result = ok;
            if (ok) {
                engine::object_asset& built = w->mesh_build_job->result;
                built.evaluated_mesh.write().vertices.resize(3);
                built.evaluated_mesh.write().triangles.resize(1);
            } else {
                w->mesh_build_job->error = "boolean failed";
            }
        }
        w->poll_mesh_build_job();
    }
};

// Leaving the object while its build runs: the edit is built then and applied with its own mesh, into the
// project and the runtime's scene, as one step.
TEST(ModelerSettling, LeavingWhileTheBuildRunsAppliesTheEditWithItsOwnMesh) {
    settling_rig r("modeler-leave-running");
    engine::playback::runtime_context& ctx = r.fixture.runtime();
    ctx.scene.meshes.resize(1);
    r.open();
    ASSERT_TRUE(r.mesh().evaluated_mesh->triangles.empty());
    r.rename("Renamed");
    ASSERT_TRUE(r.modeler().has_unapplied_edit());
    r.modeler().show_list();
    EXPECT_EQ(r.mesh().name, "Renamed");
    EXPECT_FALSE(r.mesh().evaluated_mesh->triangles.empty()) << "the project holds the edit's own mesh";
    EXPECT_FALSE(ctx.scene.meshes[0].triangles.empty()) << "and so does the runtime";
    EXPECT_EQ(r.history().undo.size(), 1u);
    // The answer of the build that was running changes nothing more.
    r.finish_build(true);
    EXPECT_EQ(r.history().undo.size(), 1u);
    EXPECT_TRUE(r.w->messages.empty());
}

// An edit whose newest build failed is never applied on leaving: it is dropped and the user told.
TEST(ModelerSettling, AnEditWhoseBuildFailedIsDroppedWithAMessage) {
    settling_rig r("modeler-leave-failed");
    r.open();
    r.rename("Broken");
    r.answer_newest(false);
    r.w->messages.clear();
    r.modeler().show_list();
    EXPECT_EQ(r.mesh().name, "Cube");
    EXPECT_TRUE(r.history().undo.empty());
    ASSERT_EQ(r.w->messages.size(), 1u);
    EXPECT_EQ(r.w->messages[0], "MESH EDIT: The edit of mesh 'Broken' was not applied: its mesh build failed.");
}

// An undo first settles a pending edit, as its own step, then undoes; a redo drops it rather than empty
// the redo list; a reopened object never re-applies a copy made before the step.
TEST(ModelerSettling, UndoAndRedoSettleAPendingEditFirst) {
    settling_rig r("modeler-undo-pending");
    r.open();
    r.rename("First");
    r.answer_newest(true);
    ASSERT_EQ(r.mesh().name, "First");
    ASSERT_EQ(r.history().undo.size(), 1u);

    // Still building at the undo: applied as its own step, which the undo then takes back.
    r.rename("Second");
    ASSERT_TRUE(r.w->undo());
    EXPECT_EQ(r.mesh().name, "First");
    EXPECT_EQ(r.history().undo.size(), 1u);
    EXPECT_EQ(r.history().redo.size(), 1u);
    EXPECT_FALSE(r.modeler().has_unapplied_edit());
    EXPECT_EQ(r.modeler().working_object.name, "First") << "the open object follows the undo";
    // Leaving or reopening applies nothing stale: the redo list stays.
    r.answer_newest(true);
    r.modeler().show_list();
    r.w->open_mesh_editor(0, false);
    r.answer_newest(true);
    EXPECT_EQ(r.history().redo.size(), 1u);
    EXPECT_EQ(r.modeler().working_object.name, "First");
    ASSERT_TRUE(r.w->redo());
    EXPECT_EQ(r.mesh().name, "Second");
    EXPECT_EQ(r.modeler().working_object.name, "Second");

    // A failed build at the undo: dropped with a message, then the undo.
    r.answer_newest(true);
    r.rename("Third");
    r.answer_newest(false);
    r.w->messages.clear();
    ASSERT_TRUE(r.w->undo());
    EXPECT_EQ(r.mesh().name, "First");
    ASSERT_EQ(r.w->messages.size(), 1u);
    EXPECT_NE(r.w->messages[0].find("'Third' was not applied"), std::string::npos) << r.w->messages[0];

    // Pending at a redo: dropped, and the redo runs.
    r.answer_newest(true);
    r.rename("Fourth");
    r.w->messages.clear();
    ASSERT_TRUE(r.w->redo());
    EXPECT_EQ(r.mesh().name, "Second");
    EXPECT_EQ(r.w->messages.size(), 1u);
    r.answer_newest(true);
    r.modeler().show_list();
    EXPECT_EQ(r.mesh().name, "Second");
    EXPECT_TRUE(r.history().redo.empty());
}

// A bend's strength dragged on its slider, the press, two moves and the release read by one frame (as the
// modeler's slow view reads them), stores where it was released, as one event a frame does, in one step.
TEST(ModelerSettling, AnOperatorSliderDraggedWithinOneFrameStoresWhereItWasReleased) {
    engine::project bent = cube_project();
    engine::mesh_recipe_operator bend;
    bend.id = "op_1";
    bend.type = "bend";
    bend.params = {{"direction_y", 1.0f}, {"strength", 10.0f}};
    bent.resources.object_assets[0].recipe.operators = {bend};
    std::vector<float> stored;
    for (const bool one_frame : {false, true}) {
        SCOPED_TRACE(one_frame ? "within one frame" : "one event a frame");
        settling_rig r(fmt::format("modeler-slider-drag-{}", one_frame), bent);
        gui_test::ui_driver ui{1920, 1080};
        r.open();
        r.modeler().recipe_tree.on_node_selected("mesh/operators/0");
        r.answer_newest(true);
        ui.frame(*r.w->manager);
        velmar::gamedev::gui::gui_panel& window = *r.modeler().window;
        velmar::gamedev::gui::gui_slider& strength = *r.modeler().operator_panel.row_sliders[6];
        ASSERT_TRUE(strength.visible);
        const velmar::gamedev::gui::gui_slider::layout track = strength.geometry();
        const float x = window.x + track.track_left + 0.5f * (track.track_right - track.track_left);
        const float y = window.y + strength.y + strength.h / 2.0f;
        ASSERT_TRUE(window.child_shown_at(&strength, x, y));
        const auto event = [&](const std::function<void()>& act) {
            act();
            if (!one_frame) ui.frame(*r.w->manager);
        };
        event([&] { ui.move(x, y); });
        event([&] { ui.press(x, y); });
        event([&] { ui.move(x + 15.0f, y); });
        event([&] { ui.move(x + 30.0f, y); });
        event([&] { ui.release(x + 30.0f, y); });
        if (one_frame) ui.frame(*r.w->manager);
        r.answer_newest(true);
        r.modeler().show_list();
        ASSERT_EQ(r.history().undo.size(), 1u) << "the drag is one step";
        const float at = engine::parameter_float(r.mesh().recipe.operators.at(0).params, "strength", 0.0f);
        EXPECT_EQ(at, strength.value) << "the value the release left on the slider";
        EXPECT_GT(at, 10.0f);
        stored.push_back(at);
    }
    EXPECT_EQ(stored[0], stored[1]);
}

// Panels committed with nothing typed write nothing and add no step: a primitive's template stays a template,
// a boolean keeps its operand primitive unset, from its operator row or its operand's source alike, and a
// linked object gains no primitive.
TEST(ModelerSettling, PanelsCommittedWithNothingTypedChangeNothing) {
    engine::project with_template = cube_project();
    engine::object_asset& old = with_template.resources.object_assets[0];
    old.source_kind = engine::object_source_kind::legacy_template;
    old.recipe = {};
    old.params = {{"template_id", std::string("mesh.primitive.cube")}, {"size", 10.0f}};
    engine::project with_boolean = cube_project();
    engine::mesh_recipe_operator scale;
    scale.id = "operand_op_1";
    scale.type = "scale";
    scale.params = {{"x", 1.1f}, {"y", 1.1f}, {"z", 1.1f}};
    engine::mesh_recipe_operator cut;
    cut.id = "op_1";
    cut.type = "boolean_subtract";
    cut.operand_operators = {scale};
    with_boolean.resources.object_assets[0].recipe.operators = {cut};
    engine::project with_link = cube_project();
    engine::object_asset linked = with_link.resources.object_assets[0];
    linked.id = "mesh_2";
    linked.source_kind = engine::object_source_kind::linked_object;
    linked.source_object_id = "mesh_1";
    linked.recipe.source = {};
    engine::mesh_recipe_operator turn;
    turn.id = "op_1";
    turn.type = "rotate";
    turn.params = {{"y", 90.0f}};
    linked.recipe.operators = {turn};
    with_link.resources.object_assets.insert(with_link.resources.object_assets.begin(), linked);
    const struct {
        const char* name;
        engine::project project;
        std::vector<std::string> nodes;
    } cases[] = {
        {"recipe", cube_project(), {"mesh/source"}},
        {"primitive template", with_template, {"mesh/source"}},
        {"boolean", with_boolean, {"mesh/source", "mesh/operators/0", "mesh/operators/0/source"}},
        {"linked object", with_link, {"mesh/source", "mesh/operators/0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settling_rig r(fmt::format("modeler-untouched-{}", &c - cases), c.project);
        const std::string before = engine::write_project(r.project());
        r.open();
        for (const std::string& node : c.nodes) {
            r.modeler().recipe_tree.on_node_selected(node);
            r.modeler().identity.on_name_changed();
            r.modeler().primitive_panel.on_parameters_changed();
            r.modeler().surface_panel.on_change();
            r.modeler().operator_panel.on_parameters_edited();
            r.answer_newest(true);
        }
        r.modeler().show_list();
        EXPECT_EQ(engine::write_project(r.project()), before);
        EXPECT_TRUE(r.history().undo.empty());
    }
}

// The modeler's rows show the values the application's own templates build a row the mesh leaves out with,
// and a commit of them as shown adds no step.
TEST(ModelerSettling, RowsShowTheRuntimesTemplateValuesAndWriteNothing) {
    settling_rig r("modeler-template-rows");
    std::string error;
    ASSERT_TRUE(r.fixture.runtime().templates.load_text(
        "mesh_template { id mesh.primitive.cube kind generator generator_id mesh.cube default size float 2.5\n"
        "  default segments_x int 3 default segments_y int 1 default segments_z int 1 }", &error)) << error;
    r.open();
    eg::mesh_primitive_component& rows = r.modeler().primitive_panel;
    ASSERT_EQ(rows.parameter_specs.size(), 4u);
    EXPECT_EQ(rows.parameter_boxes[0]->text, "2.5");
    EXPECT_EQ(rows.parameter_boxes[1]->text, "3");
    const std::string before = engine::write_project(r.project());
    rows.on_parameters_changed();
    r.answer_newest(true);
    r.modeler().show_list();
    EXPECT_EQ(engine::write_project(r.project()), before);
    EXPECT_TRUE(r.history().undo.empty());
}

// New Mesh after editing another mesh: the views, the counts and what can be selected are the new mesh's
// from the start, nothing until its build is shown; a runtime rebuild that stops that build asks for it
// again, and its answer shows the new mesh.
TEST(ModelerSettling, NewMeshShowsOnlyItsOwnBuildEvenWhenARuntimeRebuildStopsIt) {
    settling_rig r("modeler-new-mesh");
    r.open();
    eg::mesh_preview& preview = *r.modeler().preview_panel.preview;
    ASSERT_NE(preview.shown_mesh, nullptr);
    preview.select_element(eg::mesh_preview::selection_op::replace, {eg::mesh_preview::element_kind::face, 0, 0});
    ASSERT_EQ(preview.selection.size(), 1u);

    r.w->new_mesh();
    const std::string new_id = r.project().resources.object_assets.back().id;
    ASSERT_EQ(r.modeler().working_object.id, new_id);
    EXPECT_EQ(preview.shown_mesh, nullptr) << "the mesh edited before is not shown";
    EXPECT_TRUE(preview.selection.empty());
    EXPECT_EQ(r.modeler().preview_panel.triangle_count, 0u);
    preview.box_select(3, 0.0f, 0.0f, 4000.0f, 4000.0f, eg::mesh_preview::selection_op::replace);
    EXPECT_TRUE(preview.selection.empty()) << "nothing to select before the first build is shown";

    // The rebuild the new mesh asked for stops the running build (it reads the runtime's resources).
    r.fixture.app->process_deferred_updates();
    r.w->poll_mesh_build_job();
    ASSERT_TRUE(r.w->mesh_build_job) << "the stopped build is asked for again";
    r.answer_newest(true);
    EXPECT_EQ(r.modeler().newest_build, eg::MeshEditor::build_state::succeeded);
    ASSERT_NE(preview.shown_mesh, nullptr);
    EXPECT_EQ(r.modeler().preview_panel.triangle_count, 1u);
    EXPECT_EQ(r.modeler().working_object.id, new_id);
    EXPECT_TRUE(r.w->messages.empty());
}

// The recipe tree names the object and its source as edited: a primitive picked and a rename show at once,
// before any operator is added, and the tree keeps its selection.
TEST(ModelerSettling, TheRecipeTreeShowsARenameAndAPrimitivePickedAtOnce) {
    settling_rig r("modeler-tree-names");
    r.open();
    const velmar::gamedev::gui::gui_tree_view& tree = *r.modeler().recipe_tree.tree;
    ASSERT_FALSE(tree.nodes.empty());
    ASSERT_FALSE(tree.nodes[0].children.empty());
    EXPECT_EQ(tree.nodes[0].detail, "Cube");
    EXPECT_EQ(tree.nodes[0].children[0].detail, "cube");
    const std::string selected = tree.selected_id;

    r.modeler().primitive_panel.on_primitive_changed("sphere");
    EXPECT_EQ(tree.nodes[0].children[0].detail, "sphere");
    r.rename("Ball");
    EXPECT_EQ(tree.nodes[0].detail, "Ball");
    EXPECT_EQ(tree.selected_id, selected);
    r.answer_newest(true);
    EXPECT_EQ(r.mesh().name, "Ball");
    EXPECT_EQ(r.mesh().recipe.source.primitive, "sphere");
}

// New and Load end the modeler's editing without an apply, even when the new project has an object of the
// same id: nothing of the old project's working copy reaches the new one.
TEST(ModelerSettling, ReplacingTheProjectEndsEditingWithoutAnApply) {
    settling_rig r("modeler-project-replaced");
    r.open();
    r.rename("Old project's edit");

    // Load: a file whose mesh has the same id.
    const fs::path file = r.fixture.home() / "other.qdy.txt";
    std::string error;
    ASSERT_TRUE(engine::save_project_file(cube_project("Loaded"), file, &error)) << error;
    const std::string loaded = r.fixture.load(file);
    ASSERT_EQ(r.mesh().name, "Loaded") << loaded;
    EXPECT_FALSE(r.modeler().object_open);
    EXPECT_FALSE(r.modeler().has_unapplied_edit());
    r.w->refresh_editors();
    r.modeler().show_list();
    r.w->mesh_editor_undo();
    EXPECT_EQ(r.mesh().name, "Loaded");
    EXPECT_TRUE(r.history().undo.empty());

    // New, then a mesh of the same id.
    r.open();
    r.rename("Loaded project's edit");
    r.fixture.app->new_project();
    r.project().resources.object_assets = cube_project("Fresh").resources.object_assets;
    r.w->refresh_editors();
    r.modeler().show_list();
    r.answer_newest(true);
    EXPECT_EQ(r.mesh().name, "Fresh");
    EXPECT_TRUE(r.history().undo.empty());
}

}  // namespace
}  // namespace workspace_test
