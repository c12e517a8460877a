#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/owned_pixels.h"
#include "core/pixel_data.h"
#include "core/runner_config.h"
#include "engine/app/runner_state.h"
#include "engine/app/window_host.h"
#include "engine/playback/asset_origin.h"
#include "engine/project/project.h"
#include "engine/project/timeline_command_result.h"

namespace velmar::gamedev::renderer {
class render_driver;
}
namespace velmar::gamedev::engine::playback {
struct runtime_context;
class procedural_effect_accelerator;
}

namespace velmar::gamedev::engine {

class texture_build_queue;
class project_lifecycle_controller;

// Which face the application shows: 1 the runner, anything else the editor.
struct zudadedudo_app_config {
    std::int32_t mode = 1;
};

constexpr std::int32_t runner_mode = 1;

// The one application object: window description and hooks, the playback runtime, the project,
// the render driver and the texture-build worker. Main thread only; never copied or moved.
class ZudaDedudoApp {
public:
    // The arguments are not interpreted.
    ZudaDedudoApp(int argc, const char** argv, zudadedudo_app_config config);
    ~ZudaDedudoApp();
    ZudaDedudoApp(const ZudaDedudoApp&) = delete;
    ZudaDedudoApp& operator=(const ZudaDedudoApp&) = delete;

    // The hooks.
    void on_init();
    void on_frame();
    void shutdown();

    void resize_framebuffer(int width, int height, int resolution_index);
    void record_texture_origin(const core::pixel_data* pixels, TextureOrigin origin);
    void record_mesh_origin(std::uint64_t mesh_id, MeshOrigin origin);
    void install_main_timeline_callback();
    void new_project();

    // The runner face.
    void start_runner();
    void runner_frame(float end_time);
    void draw_runner_status();

    // Load events.
    void on_load_progress(const std::string& text, float fraction);
    void on_load_started();
    void on_project_loaded();
    void on_project_load_failed(const std::string& error);
    void on_load_finished();

    // Draws the timeline's frame at the local time; `force` draws even while nothing plays.
    void run_timeline_effect(float local_time, bool force);

    std::int32_t mode() const { return mode_; }
    bool runner() const { return mode_ == runner_mode; }
    runtime::window_host& host() { return *host_; }
    const runtime::window& window_copy() const { return window_; }
    playback::runtime_context* runtime() { return runtime_.get(); }
    engine::project& project() { return project_; }
    const std::filesystem::path& project_path() const { return project_path_; }
    const runner_state& runner_status() const { return runner_; }
    const core::runner_config& runner_configuration() const { return runner_config_; }
    const core::pixel_data& framebuffer() const { return *framebuffer_; }
    const core::pixel_data* splash() const { return splash_.get(); }
    const std::filesystem::path& log_path() const { return log_path_; }
    std::size_t current_scene() const { return current_scene_; }
    texture_build_queue& texture_builds() { return *texture_builds_; }
    const std::unordered_map<const core::pixel_data*, std::string>& texture_ids() const { return texture_ids_; }
    const std::unordered_map<const core::pixel_data*, TextureOrigin>& texture_origins() const {
        return texture_origins_;
    }
    const std::unordered_map<std::uint64_t, MeshOrigin>& mesh_origins() const { return mesh_origins_; }
    int render_width() const { return render_width_; }
    int render_height() const { return render_height_; }

    // Deferred-update requests raised by the runtime's callbacks.
    bool timeline_rebuild_pending = false;
    bool editor_refresh_pending = false;
    bool stats_refresh_pending = false;

    // ---- Runtime synchronisation and graphics back end (zudadedudo_app_sync.cpp) ----
    // Asks for a runtime catch-up at the next deferred update; a full rebuild, once asked
    // for, stays asked for until it is done.
    void request_runtime_sync(bool full_rebuild);
    // Once per editor frame while no load runs: texture results, runtime sync, refreshes.
    void process_deferred_updates();
    // Fast synchronisation for local edits with a ready runtime, else a full rebuild that
    // keeps the playback position and, when anything sounds or may sound, the audio.
    void sync_runtime(bool full_rebuild);
    // Pushes the project's driver, render, post-processing, size and cursor settings into
    // the running system.
    void apply_graphics_backend();
    // Empty runtime scene and state; the first also empties the resource manager.
    void reset_runtime_state();
    void reset_runtime_scene();
    int resolution_menu_index() const;
    int shading_model_menu_index() const;
    void sync_menu_checks();

    renderer::render_driver* render_driver() const { return render_driver_.get(); }
    const std::shared_ptr<playback::procedural_effect_accelerator>& effect_accelerator() const {
        return accelerator_;
    }
    float bloom_intensity() const { return bloom_intensity_; }
    std::uint8_t bloom_threshold() const { return bloom_threshold_; }

    // Stands for the edit history's last result until the history exists; editing
    // operations (and tests) set it before asking for a sync.
    timeline_command_result last_edit_result;
    bool runtime_sync_pending = false;
    bool full_rebuild_wanted = false;
    // ---- end of runtime synchronisation ----

    // Save, runtime reset and new project; built by the constructor.
    project_lifecycle_controller* lifecycle() { return lifecycle_.get(); }

private:
    void make_lifecycle_controller();
    void quit();
    void clear_frame_input();

    std::int32_t mode_;
    std::unique_ptr<runtime::window_host> host_;
    runtime::window window_;
    std::unique_ptr<playback::runtime_context> runtime_;
    engine::project project_;
    std::size_t current_scene_ = 0;
    std::filesystem::path project_path_;
    std::unordered_map<const core::pixel_data*, std::string> texture_ids_;
    std::unordered_map<const core::pixel_data*, TextureOrigin> texture_origins_;
    std::unordered_map<std::uint64_t, MeshOrigin> mesh_origins_;
    std::filesystem::path log_path_;
    int render_width_ = 1920;
    int render_height_ = 1080;
    int resolution_index_ = 0;
    core::owned_pixels framebuffer_;
    std::unique_ptr<renderer::render_driver> render_driver_;
    core::owned_pixels splash_;
    core::runner_config runner_config_;
    runner_state runner_;
    // Built after the runtime (it reads its templates and fills its resource manager) and
    // stopped before anything else is torn down.
    std::unique_ptr<texture_build_queue> texture_builds_;

    // ---- Runtime synchronisation and graphics back end ----
    std::shared_ptr<playback::procedural_effect_accelerator> accelerator_;  // the GPU back end's, when active
    float bloom_intensity_ = 0.5f;   // the preview post chain's, from the project settings
    std::uint8_t bloom_threshold_ = 120;
    // ---- end of runtime synchronisation ----
    std::unique_ptr<project_lifecycle_controller> lifecycle_;
};

}  // namespace velmar::gamedev::engine
