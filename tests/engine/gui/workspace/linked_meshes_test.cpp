// A mesh edited in the modeler and applied: every mesh built from it (linked to it, or to one linked to it)
// shows its new shape in the preview in the same step, as a build of the project gives it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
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
#include "gui/gui_input_box.h"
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

    sample_editor() {
        runtime::resize_framebuffer(1280, 720);
        core::mouse = core::mouse_state{};
        w = real_editor_rig::start(fixture, true);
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

}  // namespace
