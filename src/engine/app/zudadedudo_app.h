#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include "core/owned_pixels.h"
#include "core/pixel_data.h"
#include "core/runner_config.h"
#include "engine/app/editor_idle_policy.h"
#include "engine/app/editor_services.h"
#include "engine/app/perf_sample_window.h"
#include "engine/app/preview_cache.h"
#include "engine/app/preview_postprocess.h"
#include "engine/app/runner_state.h"
#include "engine/app/runner_warm_up.h"
#include "engine/app/stats_pages.h"
#include "engine/app/workspace_mode.h"
#include "engine/editing/edit_history.h"
#include "engine/app/window_host.h"
#include "engine/effects/final_postprocess.h"
#include "engine/playback/asset_origin.h"
#include "engine/playback/frame_phase.h"
#include "engine/project/project.h"
#include "engine/project/timeline_command_result.h"
#include "renderer/camera.h"

namespace velmar::gamedev::renderer {
class render_driver;
}
namespace velmar::gamedev::runtime {
class dx11_device;
}
namespace velmar::gamedev::engine::playback {
struct runtime_context;
struct playback_frame_render_request;
class procedural_effect_accelerator;
}

namespace velmar::gamedev::engine::video_export {
class video_export_job;
}
namespace velmar::gamedev::engine::demo_export {
class demo_export_job;
struct options;
}

namespace velmar::gamedev::engine {

class texture_build_queue;
struct export_outcome_message;
class project_lifecycle_controller;
class modeler_scene_sync;
class runner_failure_text;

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
    // The icon a new editor project starts with: "Icon.icns" in the resource folder, "" when there is
    // no such file (a new project never names a file that is not there).
    static std::string app_icon_path();

    // The runner face.
    void start_runner();
    // True from the init hook until the runner has started (it waits for the GPU probe's answer).
    bool runner_starting() const { return runner_start_pending_; }
    // The runner cannot start (its demo's archive did not unpack): `line`, already on the error stream,
    // is written on its status screen until Escape, and nothing is loaded. Set before the init hook.
    void set_start_failure(std::string line) { start_failure_ = std::move(line); }
    // The editor program: the init hook leaves the first project to the first frame with the GPU probe's
    // answer, so the window draws at once. Off (the init hook starts the project) unless set.
    void set_editor_start_waits_for_gpu_probe(bool waits) { editor_start_waits_for_gpu_probe_ = waits; }
    // True from such an init hook until the first project has started.
    bool editor_starting() const { return editor_start_pending_; }
    void runner_frame(float end_time);
    void draw_runner_status();
    // While the load screen shows: each scene drawn at runner_warm_up_frame_times, one frame a call
    // (so the window answers Escape between them) into the application's own render buffer, nothing of
    // it kept but what the frames made (buffers, caches); the runtime's clock and statistics untouched.
    // A slow frame is the last (runner_warm_up_schedule). True while frames remain; the call after the
    // last frame puts the runtime back and returns false.
    bool draw_runner_warm_up_frame();
    // What the warm-up times its frames with (tests make frames slow).
    runner_warm_up_schedule::clock warm_up_clock = runner_steady_seconds;

    // Load events.
    void on_load_progress(const std::string& text, float fraction);
    void on_load_started();
    void on_project_loaded();
    void on_project_load_failed(const std::string& error);
    void on_load_finished();


    std::int32_t mode() const { return mode_; }
    bool runner() const { return mode_ == runner_mode; }
    runtime::window_host& host() { return *host_; }
    const runtime::window& window_copy() const { return window_; }
    playback::runtime_context* runtime() { return runtime_.get(); }
    engine::project& project() { return project_; }
    // Every change of the project goes through it; new_project clears it.
    engine::edit_history& history() { return edit_history_; }
    const engine::edit_history& history() const { return edit_history_; }
    const std::filesystem::path& project_path() const { return project_path_; }
    const runner_state& runner_status() const { return runner_; }
    const core::runner_config& runner_configuration() const { return runner_config_; }
    const core::pixel_data& framebuffer() const { return *framebuffer_; }
    const core::pixel_data* splash() const { return splash_.get(); }
    const std::filesystem::path& log_path() const { return log_path_; }
    std::size_t current_scene() const { return current_scene_; }
    // The editor's scene choice; the frame's layer overlay reads it.
    void set_current_scene(std::size_t index) {
        current_scene_ = index;
        note_preview_change();
    }
    texture_build_queue& texture_builds() { return *texture_builds_; }
    const std::unordered_map<const core::pixel_data*, std::string>& texture_ids() const { return texture_ids_; }
    const std::unordered_map<const core::pixel_data*, TextureOrigin>& texture_origins() const {
        return texture_origins_;
    }
    const std::unordered_map<std::uint64_t, MeshOrigin>& mesh_origins() const { return mesh_origins_; }
    int render_width() const { return render_width_; }
    int render_height() const { return render_height_; }

    // --- Playback frame and frame timing (zudadedudo_app_frame.cpp) ---
    // The main timeline callback: renders the frame at t (runner: into the window framebuffer;
    // editor: at the render size, scaled by the runtime); `force` draws a black frame instead.
    void run_timeline_effect(float t, bool force);
    // Moves the playback position (never below 0) and evaluates the project there.
    void set_playback_time(float t);
    // One sample of a timing row (milliseconds at `time` seconds of the runtime clock).
    void record_perf_sample(frame_phase row, double ms, double time);
    void record_render_perf_sample(render_perf_phase row, double ms, double time);
    // The final post chain of a rendered frame, with the application's bloom level and threshold.
    void apply_preview_postprocess(core::pixel_data* pixels);
    // Where that chain takes its levels from.
    preview_postprocess_sources preview_post_sources() const;
    const perf_sample_window& frame_timing(frame_phase row) const;
    const perf_sample_window& render_timing(render_perf_phase row) const;
    // Empties every timing row; the runtime's frame record goes back to zeros with one worker.
    void reset_perf_counters();
    // What the statistics pages read now.
    stats_sources statistics() const;
    // "Reset Counters": the frame rate, the last frame's scene counters and every timing row back to zero.
    void reset_statistics();
    float smoothed_fps() const { return fps_; }
    engine::workspace_mode workspace() const { return workspace_mode_; }
    // The editor's menus ask for these; the frame applies them after the GUI has run.
    void request_workspace_switch(engine::workspace_mode mode);
    // The workspace switch stores the mode it carries out.
    void set_workspace(engine::workspace_mode mode) {
        workspace_mode_ = mode;
        note_preview_change();
    }
    void set_pending_edit(bool pending) { pending_edit_ = pending; }
    bool pending_edit() const { return pending_edit_; }
    void set_layer_bounds_overlay(bool on) {
        layer_bounds_overlay_ = on;
        note_preview_change();
    }
    // Something the preview shows changed outside the project (a setting, a build): the next frame renders.
    void note_preview_change() { ++preview_generation_; }
    // The window loop's wait before the next frame: 0 for the runner and while anything changes.
    double idle_wait_seconds() const;
    const editor_idle_policy& idle_policy() const { return idle_; }
    // Frames whose preview was the kept picture, not a new render.
    std::uint64_t preview_reuses() const { return preview_reuses_; }
    // Editor frames that drew nothing: the loop woke with nothing new to show.
    std::uint64_t rested_frames() const { return rested_frames_; }
    // --- end of playback frame ---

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
    // The GPU device the kind-2 driver draws with, once one was made.
    runtime::dx11_device* gpu_device() const { return gpu_device_.get(); }
    // Software always; the GPU driver when a usable device can be made and ours is not lost.
    std::array<bool, 3> render_drivers_available() const;
    const std::shared_ptr<playback::procedural_effect_accelerator>& effect_accelerator() const {
        return accelerator_;
    }
    float bloom_intensity() const { return bloom_intensity_; }
    std::uint8_t bloom_threshold() const { return bloom_threshold_; }

    bool runtime_sync_pending = false;
    bool full_rebuild_wanted = false;
    // ---- end of runtime synchronisation ----

    // Ends the window loop: its running flag cleared and a quit event posted to the window.
    void quit();

    // Save, runtime reset and new project; built by the constructor.
    project_lifecycle_controller* lifecycle() { return lifecycle_.get(); }

    // ---- Runtime scene write-back (zudadedudo_app_lifecycle.cpp) ----
    // Before a save and at a demo export's start: a runtime scene that did not come from this
    // project goes into it as one undo step; otherwise nothing happens (no step, no change).
    void sync_modeler_scene();
    modeler_scene_sync& scene_sync() { return *scene_sync_; }
    // ---- end of runtime scene write-back ----

    // ---- Exports (zudadedudo_app_export.cpp) ----
    // Checks, then starts the video export in the background; the loading dialog follows it. Something
    // already at the output path is asked about first and stays as it was until the finished movie is
    // renamed over it.
    void start_video_export(video_export::options options);
    // Once per editor frame: progress into the loading dialog, and the result once it ended.
    void poll_video_export();
    // True from a successful start until the poll that reports the end.
    bool video_export_pending() const { return video_job_ != nullptr; }
    // Checks, writes the render size into the project, then packs the demo in the background.
    void start_demo_export(std::filesystem::path export_path, demo_export::options options);
    void poll_demo_export();
    bool demo_export_pending() const { return demo_job_ != nullptr; }
    // Once a frame: the sounds the preview could not load since the last look are shown in the editor
    // (each file with its reason), then forgotten; the runner has logged them.
    void show_audio_load_failures();
    // The dialogs and GUI calls; without an editor GUI no dialog exists.
    editor_services& editor() { return *editor_services_; }
    void set_editor_services(std::unique_ptr<editor_services> services);
    // Called with every new video job before it starts (tests set its seams).
    std::function<void(video_export::video_export_job&)> video_export_job_setup;
    std::function<void(demo_export::demo_export_job&)> demo_export_job_setup;
    // ---- end of exports ----

private:
    // The sentence that lists the meshes a build drew empty, one "Mesh 'id': why" line each.
    static std::string unbuilt_meshes_text(const std::vector<std::string>& lines);
    // After a rebuild: meshes drawn empty that were not so before it are shown where the user looks.
    void show_newly_unbuilt_meshes(const std::vector<std::string>& before);
    // The export itself; `replace_agreed`: the user answered Replace for what is at the output path.
    void begin_video_export(video_export::options options, bool replace_agreed);
    void make_lifecycle_controller();
    // The device for the GPU driver: made once; false when it cannot be made or was lost.
    bool ensure_gpu_device();
    void clear_frame_input();
    void start_runner_when_probed();
    // Keeps the runner's first failure for its status screen and writes it to the error stream.
    void report_runner_failure(const std::string& line);
    void start_editor_when_probed();
    // A frame of the timeline into `window` through `scratch` at the render size, with the post
    // chain; the timing rows are the caller's to add.
    playback::playback_frame_render_request frame_request(core::pixel_data* window, core::pixel_data* scratch);
    int editor_frames_logged_ = 0;

    std::int32_t mode_;
    std::unique_ptr<runtime::window_host> host_;
    runtime::window window_;
    std::unique_ptr<playback::runtime_context> runtime_;
    engine::project project_;
    engine::edit_history edit_history_;
    std::size_t current_scene_ = 0;
    // What the running load could not load (already logged), shown with its end.
    std::vector<std::string> load_warnings_;
    std::filesystem::path project_path_;
    std::unordered_map<const core::pixel_data*, std::string> texture_ids_;
    std::unordered_map<const core::pixel_data*, TextureOrigin> texture_origins_;
    std::unordered_map<std::uint64_t, MeshOrigin> mesh_origins_;
    std::filesystem::path log_path_;
    int render_width_ = 1920;
    int render_height_ = 1080;
    int resolution_index_ = 0;
    core::owned_pixels framebuffer_;
    // The GPU device goes after the driver made on it (members are destroyed in reverse order).
    std::unique_ptr<runtime::dx11_device> gpu_device_;
    std::unique_ptr<renderer::render_driver> render_driver_;
    core::owned_pixels splash_;
    core::runner_config runner_config_;
    runner_state runner_;
    // Made when the runner first fails.
    std::unique_ptr<runner_failure_text> failure_text_;
    // The warm-up under way: its frames, the next to draw, and what the frames must leave as they found it.
    struct warm_up_pass {
        runner_warm_up_schedule frames;
        bool active = false;
        renderer::camera camera;
        float last_frame_time = 0.0f;
    };
    warm_up_pass warm_up_;
    bool runner_start_pending_ = false;
    std::string start_failure_;
    bool editor_start_waits_for_gpu_probe_ = false;
    bool editor_start_pending_ = false;
    bool gpu_probe_started_ = false;
    // --- Playback frame and frame timing state ---
    float frame_seconds_since_first_frame();
    bool first_frame_taken_ = false;
    std::chrono::steady_clock::time_point first_frame_{};
    std::int64_t previous_frame_stamp_ns_ = 0;  // 0 before the first playback frame
    float fps_ = 0.0f;
    perf_sample_window frame_phase_rows_[4];
    perf_sample_window render_phase_rows_[4];
    engine::workspace_mode workspace_mode_ = engine::workspace_mode::layout;
    bool deferred_workspace_switch_ = false;
    engine::workspace_mode deferred_workspace_target_ = engine::workspace_mode::layout;
    bool pending_edit_ = false;
    bool layer_bounds_overlay_ = false;
    editor_idle_policy idle_;
    preview_cache preview_cache_;
    std::uint64_t preview_generation_ = 0;
    std::uint64_t preview_reuses_ = 0;
    // This frame draws nothing (editor_idle_policy::rests); the window's pixels the last drawn frame
    // filled; a change that reached the editor between frames (a close request asks a question).
    bool resting_ = false;
    std::uint64_t rested_frames_ = 0;
    const std::uint8_t* drawn_pixels_ = nullptr;
    int drawn_width_ = 0;
    int drawn_height_ = 0;
    bool outside_change_ = false;
    // Whether anything changes this frame without input: playing, loading, building, exporting, updates due.
    bool editor_busy() const;
    playback::bloom_postprocess_buffers preview_post_buffers_;
    // --- end of playback frame state ---
    // Built after the runtime (it reads its templates and fills its resource manager) and
    // stopped before anything else is torn down.
    std::unique_ptr<texture_build_queue> texture_builds_;

    // ---- Runtime synchronisation and graphics back end ----
    std::shared_ptr<playback::procedural_effect_accelerator> accelerator_;  // the GPU back end's, when active
    float bloom_intensity_ = 0.5f;   // the preview post chain's, from the project settings
    std::uint8_t bloom_threshold_ = 120;
    // The default shading model the last graphics apply saw: the current scene follows the
    // default only when the settings changed it since then, never when a project arrives.
    std::int32_t applied_default_shading_ = project_.settings.default_shading_model;
    // ---- end of runtime synchronisation ----
    std::unique_ptr<project_lifecycle_controller> lifecycle_;
    std::unique_ptr<modeler_scene_sync> scene_sync_;

    // ---- Exports ----
    // Brings a dialog to the front; `raise` also sets its front_requested.
    void bring_dialog_to_front(editor_dialog dialog, bool raise);
    void show_export_message(const std::string& title, const std::string& text, bool raise);
    void show_export_progress(const std::string& title, const std::string& status, std::function<void()> on_cancel);
    // Hands the loading dialog back to project loading and shows how the export ended.
    void end_export(const export_outcome_message& message);
    std::unique_ptr<editor_services> editor_services_ = std::make_unique<editor_services>();
    std::unique_ptr<video_export::video_export_job> video_job_;
    std::unique_ptr<demo_export::demo_export_job> demo_job_;
    video_export::options last_video_options_;  // of the last export that started
    std::int32_t last_demo_texture_count_ = 0;   // the project's textures when the last demo export started
    std::filesystem::path last_demo_export_path_;  // of the last demo export that started
    // ---- end of exports ----
};

}  // namespace velmar::gamedev::engine
