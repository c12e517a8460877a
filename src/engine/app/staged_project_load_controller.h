#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "engine/app/project_load_record.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/template_registry.h"
#include "engine/meshes/mesh_asset_evaluation.h"
#include "engine/playback/project_load_context.h"
#include "engine/playback/project_load_controller.h"
#include "engine/project/project.h"
#include "engine/project/texture_asset.h"
#include "engine/timeline/evaluated_scene_state.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::playback {

// The application's project loader: parses, builds every texture and mesh and
// evaluates the first scene state in stages, one background task at a time,
// polled without waiting so the frame loop keeps drawing. Results are applied
// on the main thread in project order. A load that fails after the project was
// installed puts the previous project and path back.
class staged_project_load_controller final : public project_load_controller {
public:
    // Builds one texture into the manager; build_texture_asset unless a test swaps it.
    using texture_builder = std::function<void(const assets::TemplateRegistry&, assets::resource_manager&,
                                               const texture_asset&, const std::filesystem::path&)>;

    explicit staged_project_load_controller(project_load_context context, texture_builder build_texture = {});
    // Waits for a running task; there is no cancel.
    ~staged_project_load_controller() override;
    staged_project_load_controller(const staged_project_load_controller&) = delete;
    staged_project_load_controller& operator=(const staged_project_load_controller&) = delete;

    void start(const std::filesystem::path& path) override;
    void process_step() override;
    bool busy() const override { return load_.busy; }

    // The current load record, for diagnostics and tests.
    const pending_load& record() const { return load_; }
    // What the loader was built with (tests probe its callbacks).
    const project_load_context& context() const { return context_; }

private:
    void run_stage();
    void step_parsing();
    void step_preparing_runtime();
    void step_loading_textures();
    void step_building_meshes();
    void step_rebuilding_scene();
    void step_loading_audio();
    void step_preparing_frames();
    void step_finishing();

    void report(std::string status, float fraction);
    void switch_stage(project_load_stage stage, std::string status, float fraction);
    void fail(const std::string& message);
    void restore_previous_project();
    void release_tasks();

    project_load_context context_;
    texture_builder build_texture_;
    pending_load load_;
    assets::mesh_build_cache mesh_cache_;

    // What stage 2 took out of the application, kept until the load succeeds.
    bool holds_previous_ = false;
    engine::project previous_project_;
    std::filesystem::path previous_path_;
    std::string previous_runtime_path_;

    // The object assets as they were when mesh building began; mesh tasks read
    // and write only this copy, never the application's project.
    std::unique_ptr<project_resources> mesh_sources_;

    // Declared last so they are released (and a running task waited for)
    // before anything a task uses goes away.
    std::future<engine::project> parse_task_;
    std::future<std::string> texture_task_;  // the build's error, empty when it built
    std::future<renderer::mesh> mesh_task_;
    // Why the mesh task's mesh could not be built ("" when it was); written by the task before it ends.
    std::string mesh_failure_;
    std::future<evaluated_scene_state> scene_task_;
};

// Installs the staged loader as the one every runtime context builds.
void install_staged_project_load_controller();

}  // namespace velmar::gamedev::engine::playback
