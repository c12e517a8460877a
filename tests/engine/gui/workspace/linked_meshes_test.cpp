// A mesh edited in the modeler and applied: every mesh built from it (linked to it, or to one linked to it)
// shows its new shape in the preview in the same step, as a build of the project gives it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/mouse_state.h"
#include "engine/app/editor_app_fixture.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/meshes/mesh_asset_evaluation.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "platform/window_loop.h"
#include "real_editor_rig.h"

namespace {

namespace engine = velmar::gamedev::engine;
namespace eg = velmar::gamedev::engine::gui;
namespace core = velmar::gamedev::core;
namespace runtime = velmar::gamedev::runtime;
namespace renderer = velmar::gamedev::renderer;

// The real editor in the application on the sample, its runtime built with the shipped templates.
struct sample_editor {
    engine::testing::editor_app_fixture fixture{"linked-meshes"};
    eg::editor_workspace* w = nullptr;

    // The shipped sample, or the project file given.
    explicit sample_editor(const std::filesystem::path& project_file = {}) {
        runtime::resize_framebuffer(1280, 720);
        core::mouse = core::mouse_state{};
        w = real_editor_rig::start(fixture, project_file.empty());
        if (!project_file.empty()) real_editor_rig::load(fixture, *w, project_file);
    }
    ~sample_editor() { runtime::resize_framebuffer(0, 0); }

    engine::ZudaDedudoApp& app() { return *fixture.app; }
    engine::project& project() { return fixture.app->project(); }
    std::vector<engine::object_asset>& assets() { return project().resources.object_assets; }
    engine::playback::runtime_context& ctx() { return fixture.runtime(); }

    std::optional<std::size_t> find(const std::string& id) {
        for (std::size_t i = 0; i < assets().size(); ++i)
            if (assets()[i].id == id) return i;
        return std::nullopt;
    }
    // Polls the modeler's background build until none runs or waits, as the frames would.
    void finish_builds() {
        for (int i = 0; i < 120000 && w->works_in_background(); ++i) {
            w->poll_mesh_build_job();
            if (w->works_in_background()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(w->works_in_background()) << "a modeler build did not end";
    }
    // What a build of the project as it now stands gives for the asset.
    renderer::mesh fresh_build(std::size_t i) {
        engine::object_asset copy = assets()[i];
        return engine::assets::build_object_asset_mesh(ctx().templates, ctx().primitive_builder,
                                                       ctx().resource_manager, copy, &project().resources, nullptr,
                                                       {});
    }
};

bool same_geometry(const renderer::mesh& a, const renderer::mesh& b) {
    if (a.vertices.size() != b.vertices.size() || a.triangles.size() != b.triangles.size()) return false;
    for (std::size_t i = 0; i < a.vertices.size(); ++i)
        if (std::memcmp(&a.vertices[i].position, &b.vertices[i].position, sizeof(a.vertices[i].position)) != 0 ||
            std::memcmp(&a.vertices[i].normal, &b.vertices[i].normal, sizeof(a.vertices[i].normal)) != 0)
            return false;
    for (std::size_t i = 0; i < a.triangles.size(); ++i)
        if (std::memcmp(a.triangles[i].indices, b.triangles[i].indices, sizeof(a.triangles[i].indices)) != 0)
            return false;
    return true;
}

// Bent Ring's minor radius typed in the modeler: the Ring, its linked Twin and a mesh linked to the Twin are
// fat in the runtime's scene right after the apply, each as a fresh build of the project; Undo and a full
// rebuild give the same.
TEST(LinkedMeshes, AnAppliedEditRebuildsEveryMeshBuiltFromTheEditedOne) {
    sample_editor e;
    ASSERT_TRUE(e.ctx().ready);
    // A mesh linked to the Twin, with a turn of its own: two links from the Ring.
    engine::object_asset second;
    second.id = "mesh_twin_of_twin";
    second.name = "Twin of Twin";
    second.source_kind = engine::object_source_kind::linked_object;
    second.source_object_id = "mesh_6";
    engine::mesh_recipe_operator turn;
    turn.id = "op_1";
    turn.type = "rotate";
    turn.params = {engine::parameter{"x", 45.0f}};
    second.recipe.operators.push_back(turn);
    e.assets().push_back(second);
    e.app().sync_runtime(true);
    e.app().history().clear();
    ASSERT_TRUE(e.ctx().ready);

    const std::optional<std::size_t> ring = e.find("mesh_2");
    const std::optional<std::size_t> twin = e.find("mesh_6");
    const std::optional<std::size_t> chained = e.find("mesh_twin_of_twin");
    ASSERT_TRUE(ring && twin && chained);
    ASSERT_EQ(e.ctx().scene.meshes.size(), e.assets().size());
    const renderer::mesh thin_twin = e.ctx().scene.meshes[*twin];

    eg::MeshEditor& m = *e.w->mesh_editor;
    e.w->open_mesh_editor(*ring, false);
    e.finish_builds();
    ASSERT_TRUE(m.object_open);
    m.recipe_tree.on_node_selected("mesh/source");
    bool typed = false;
    for (std::size_t b = 0; b < m.primitive_panel.parameter_specs.size(); ++b) {
        if (m.primitive_panel.parameter_specs[b].name != "minor_radius") continue;
        m.primitive_panel.parameter_boxes[b]->set_text("0.6");
        typed = true;
    }
    ASSERT_TRUE(typed) << "no minor_radius row";
    m.primitive_panel.on_parameters_changed();
    e.finish_builds();
    ASSERT_EQ(e.app().history().undo.size(), 1u) << "the edit is applied as one step";
    ASSERT_EQ(engine::parameter_float(e.assets()[*ring].recipe.source.params, "minor_radius", 0.0f), 0.6f);

    const auto expect_as_built = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(e.ctx().scene.meshes.size(), e.assets().size());
        for (const std::size_t i : {*ring, *twin, *chained})
            EXPECT_TRUE(same_geometry(e.ctx().scene.meshes[i], e.fresh_build(i))) << e.assets()[i].name;
    };
    expect_as_built("right after the apply");
    EXPECT_FALSE(same_geometry(e.ctx().scene.meshes[*twin], thin_twin)) << "the Twin kept its old shape";
    // The Twin's placed bounds follow its new shape.
    for (const renderer::mesh_instance& instance : e.ctx().scene.instances) {
        if (instance.mesh_index != *twin) continue;
        renderer::mesh_instance placed = instance;
        placed.update_world_bounds(e.ctx().scene.meshes[*twin]);
        EXPECT_EQ(std::memcmp(&placed.world_bounds, &instance.world_bounds, sizeof(instance.world_bounds)), 0);
    }

    e.app().sync_runtime(true);
    expect_as_built("after a full rebuild");
    ASSERT_TRUE(e.w->undo());
    e.app().process_deferred_updates();
    expect_as_built("after Undo");
    EXPECT_TRUE(same_geometry(e.ctx().scene.meshes[*twin], thin_twin));
}

// The sample with the Carved Block's cutter naming primitive "teapot" and a mesh linked to the block, beside
// the sample's media in a folder of its own.
std::filesystem::path teapot_project() {
    namespace fs = std::filesystem;
    const fs::path shipped = real_editor_rig::resources_folder() / "projects";
    const fs::path folder = fs::path(::testing::TempDir()) / "teapot-operand";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(shipped / "textures", folder / "textures");
    fs::copy(shipped / "audio", folder / "audio");
    std::ifstream in(shipped / "sample_demo.qdy.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto insert_after = [&text](const std::string& at, const std::string& added) {
        const std::size_t found = text.find(at);
        EXPECT_NE(found, std::string::npos) << at;
        if (found != std::string::npos) text.insert(found + at.size(), added);
    };
    // Before the operator's own parameters, so it is the primitive read.
    insert_after("        secondary_mesh_id \"mesh_4\"\n", "        param \"primitive\" string \"teapot\"\n");
    const std::string link = "  object_asset {\n    id \"mesh_carved_link\"\n    name \"Carved Link\"\n"
                             "    source_kind linked_object\n    source_object_id \"mesh_3\"\n  }\n";
    const std::size_t cutter = text.find("  object_asset {\n    id \"mesh_4\"\n");
    EXPECT_NE(cutter, std::string::npos);
    if (cutter != std::string::npos) text.insert(cutter, link);
    std::ofstream(folder / "teapot.qdy.txt", std::ios::binary) << text;
    return folder / "teapot.qdy.txt";
}

// A boolean operand that names primitive "teapot": the load draws the block and its link empty and says so.
// The operator deleted in the modeler brings both back; Undo draws them empty again and says so, and every
// other mesh, the instances and the lights stay; Redo brings them back.
TEST(LinkedMeshes, AnUndoIntoAMeshThatCannotBeBuiltKeepsTheRestOfTheScene) {
    sample_editor e(teapot_project());
    const std::optional<std::size_t> block = e.find("mesh_3");
    const std::optional<std::size_t> link = e.find("mesh_carved_link");
    const std::optional<std::size_t> ring = e.find("mesh_2");
    ASSERT_TRUE(block && link && ring);
    ASSERT_TRUE(e.ctx().ready);
    ASSERT_TRUE(e.w->messages->is_open());
    EXPECT_EQ(e.w->messages->panel.title, "PROJECT LOADED WITH ERRORS");
    e.w->messages->close();
    const std::size_t instances = e.ctx().scene.instances.size();
    const std::size_t lights = e.ctx().scene.lights.size();
    ASSERT_GT(instances, 0u);
    ASSERT_GT(lights, 0u);

    const auto expect_scene = [&](const char* when, bool block_built) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(e.ctx().ready);
        ASSERT_EQ(e.ctx().scene.meshes.size(), e.assets().size());
        EXPECT_EQ(e.ctx().scene.meshes[*block].triangles.empty(), !block_built);
        EXPECT_EQ(e.ctx().scene.meshes[*link].triangles.empty(), !block_built);
        EXPECT_TRUE(same_geometry(e.ctx().scene.meshes[*ring], e.fresh_build(*ring)));
        EXPECT_EQ(e.ctx().scene.instances.size(), instances);
        EXPECT_EQ(e.ctx().scene.lights.size(), lights);
        EXPECT_EQ(e.ctx().mesh_build_failures.empty(), block_built);
    };
    expect_scene("loaded", false);

    eg::MeshEditor& m = *e.w->mesh_editor;
    e.w->open_mesh_editor(*block, false);
    e.finish_builds();
    ASSERT_TRUE(m.object_open);
    m.recipe_tree.on_node_selected("mesh/operators/0");
    m.remove_selected_operator();
    e.finish_builds();
    ASSERT_EQ(e.app().history().undo.size(), 1u) << "the deletion is applied as one step";
    e.app().process_deferred_updates();
    expect_scene("after the operator was deleted", true);

    ASSERT_TRUE(e.w->undo());
    e.app().process_deferred_updates();
    expect_scene("after Undo", false);
    ASSERT_TRUE(e.w->messages->is_open()) << "the meshes drawn empty are said";
    EXPECT_EQ(e.w->messages->panel.title, "MESHES NOT BUILT");
    EXPECT_NE(e.w->messages->message_label->text().find("Mesh 'mesh_3': "), std::string::npos);
    EXPECT_NE(e.w->messages->message_label->text().find("Mesh 'mesh_carved_link': "), std::string::npos);
    e.w->messages->close();

    ASSERT_TRUE(e.w->redo());
    e.app().process_deferred_updates();
    expect_scene("after Redo", true);
    EXPECT_FALSE(e.w->messages->is_open());
    std::filesystem::remove_all(std::filesystem::path(::testing::TempDir()) / "teapot-operand");
}

}  // namespace
