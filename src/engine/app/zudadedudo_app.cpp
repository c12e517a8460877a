#include "engine/app/zudadedudo_app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include "core/gaussian_kernel.h"
#include "core/logger.h"
#include "core/mouse_state.h"
#include "core/resource_directory.h"
#include "core/user_paths.h"
#include "engine/app/export_gpu_device.h"
#include "engine/app/missing_media_report.h"
#include "engine/app/modeler_scene_sync.h"
#include "engine/app/project_lifecycle_controller.h"
#include "engine/app/runner_failure_text.h"
#include "engine/app/runner_start.h"
#include "engine/app/runner_status_screen.h"
#include "engine/app/staged_project_load_controller.h"
#include "engine/assets/texture_build_queue.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/export/demo_export_job.h"
#include "engine/export/video_export_job.h"
#include "engine/playback/playback_transport.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_callbacks.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_frame_controller.h"
#include "engine/project/app_paths.h"
#include "engine/project/parameter.h"
#include "platform/cursor.h"
#include "platform/input_events.h"
#include "platform/keyboard_state.h"
#include "platform/key_codes.h"
#include "platform/window_loop.h"
#include "renderer/render_driver.h"
#include "platform/gpu/dx11_device.h"
#include "renderer/render_driver_selection.h"
#include "renderer/render_driver_software.h"

namespace velmar::gamedev::engine {

namespace fs = std::filesystem;

namespace {

void log_line(core::log_level level, const std::string& text) { core::logger::instance().log(level, text, true); }

// The resource folder, or the working directory when none is known.
fs::path resource_base() {
    const std::string dir = runtime::resource_directory();
    if (!dir.empty()) return fs::path(dir);
    std::error_code ec;
    return fs::current_path(ec);
}

}  // namespace

ZudaDedudoApp::ZudaDedudoApp(int /*argc*/, const char** /*argv*/, zudadedudo_app_config config)
    : mode_(config.mode), host_(std::make_unique<runtime::window_host>()) {
    host_->window.title = runner() ? "RovoRozuda" : "Tindrel";
    host_->window.width = 1920;
    host_->window.height = 1080;
    host_->window.flag = false;
    host_->created = true;
    window_.title = host_->window.title;
    window_.width = host_->window.width;
    window_.height = host_->window.height;
    window_.flag = host_->window.flag;

    if (!runner()) {
        std::string error;
        if (!core::load_user_path_configuration(&error)) {
            core::logger::instance().log(core::log_level::warning, "Could not initialize ~/.tindrel: " + error, true);
        }
        project_path_ = core::default_project_path();
    }
    render_driver_ = renderer::make_software_render_driver();
    // Video exports on the GPU make their own device through this (the export library has no GL).
    install_export_gpu_device_factory();
    if (!runner()) {
        fs::path log_file;
        if (core::open_session_log(log_file)) log_path_ = log_file;
    }
    log_line(core::log_level::info, fmt::format("[startup] project_save_path={}", project_path_.string()));

    host_->on_init = [this] { on_init(); };
    host_->on_frame = [this] { on_frame(); };
    host_->idle_wait = [this] { return idle_wait_seconds(); };
    // The editor asks before unsaved work is lost; the runner just closes.
    host_->on_close_request = [this] {
        outside_change_ = true;
        return runner() || editor_services_->window_close_requested();
    };
    host_->on_shutdown = [this] { shutdown(); };

    // The runtime builds its loader through the hook; the staged loader is the one the application uses.
    playback::install_staged_project_load_controller();

    playback::runtime_callbacks callbacks;
    callbacks.project = &project_;
    callbacks.project_path = &project_path_;
    callbacks.host.texture_built = [this](core::pixel_data* pixels, const std::string& id) {
        if (pixels != nullptr && !id.empty()) texture_ids_[pixels] = id;
    };
    callbacks.host.texture_origin = [this](const core::pixel_data* pixels, TextureOrigin origin) {
        record_texture_origin(pixels, std::move(origin));
    };
    callbacks.host.mesh_origin = [this](std::uint64_t id, MeshOrigin origin) { record_mesh_origin(id, std::move(origin)); };
    callbacks.host.rebuild_timeline_entries = [this] { timeline_rebuild_pending = true; };
    callbacks.host.refresh_editors = [this] { editor_refresh_pending = true; };
    callbacks.host.refresh_stats = [this] { stats_refresh_pending = true; };
    callbacks.on_playback_state = [this](playback_state state) { editor().on_playback_state(state); };
    callbacks.rewind_on_stop = !runner();
    callbacks.load_runtime.set_playback_state = [this](playback_state state) {
        if (runtime_ && runtime_->transport) runtime_->transport->set_state(state, true);
    };
    callbacks.load_runtime.reset_runtime = [this] {
        if (lifecycle_) lifecycle_->reset_runtime();
    };
    callbacks.load_runtime.texture_built = callbacks.host.texture_built;
    callbacks.load_runtime.texture_origin = callbacks.host.texture_origin;
    callbacks.load_runtime.mesh_built = callbacks.host.mesh_origin;
    // Runs on the loader's worker: it only evaluates; apply_scene_state prepares the runtime on the
    // main thread once the result is taken.
    callbacks.load_runtime.evaluate_scene = [this](double t) { return runtime_->host->evaluate(t); };
    callbacks.load_runtime.apply_scene_state = [this](const playback::evaluated_scene_state& state) {
        runtime_->host->prepare_scene(state);
    };
    callbacks.load.on_progress = [this](const std::string& text, float fraction) { on_load_progress(text, fraction); };
    callbacks.load.on_started = [this] { on_load_started(); };
    callbacks.load.on_loaded = [this] { on_project_loaded(); };
    callbacks.load.on_failed = [this](const std::string& error) { on_project_load_failed(error); };
    callbacks.load.on_finished = [this] { on_load_finished(); };
    callbacks.load.on_warning = [this](const std::string& text) { load_warnings_.push_back(text); };
    if (runner()) callbacks.load.on_prepare_frames = [this] { return draw_runner_warm_up_frame(); };
    runtime_ = std::make_unique<playback::runtime_context>(callbacks);

    texture_build_callbacks builds;
    builds.editor_status = [this](std::uint64_t, const std::string& id, const std::string& status) {
        editor().texture_build_status(id, status);
    };
    builds.editor_applied = [this](std::uint64_t, const std::string& id) { editor().texture_build_stored(id); };
    builds.record_texture_name = [this](const core::pixel_data* pixels, const std::string& id) {
        if (pixels != nullptr && !id.empty()) texture_ids_[pixels] = id;
    };
    builds.record_texture_origin = [this](const core::pixel_data* pixels, parameter_list parameters) {
        record_texture_origin(pixels, TextureOrigin{std::move(parameters)});
    };
    builds.request_updates = [this](bool sync_runtime) {
        editor_refresh_pending = true;
        stats_refresh_pending = true;
        if (sync_runtime) {
            runtime_sync_pending = true;
            timeline_rebuild_pending = true;
        }
    };
    texture_builds_ = std::make_unique<texture_build_queue>(runtime_->templates, runtime_->resource_manager,
                                                            std::move(builds));
    make_lifecycle_controller();
}

ZudaDedudoApp::~ZudaDedudoApp() {
    playback::set_procedural_effect_accelerator(nullptr);
    // Its GL objects are released on the device's GPU thread, so it goes while the device lives.
    accelerator_.reset();
    // The export jobs work on copies: cancelled and joined before anything they might outlive.
    demo_job_.reset();
    video_job_.reset();
    // A load's task may be reading the project, the runtime's templates or its resource manager:
    // the loader (and the frame controller that points at it) goes before any of them.
    if (runtime_) {
        runtime_->frame_controller.reset();
        runtime_->loader.reset();
    }
    // The GPU probe's thread ends before the process may.
    if (gpu_probe_started_) runtime::gpu_device_available();
    // The GPU driver holds objects of its device's context: it goes first.
    render_driver_.reset();
    gpu_device_.reset();
    // The worker reads the runtime's templates and stores into its resource manager: it stops first,
    // and what it built but nobody applied is freed with it.
    texture_builds_.reset();
    if (runtime_) {
        if (runtime_->main_player) runtime_->main_player->device.close();
        runtime_->main_player.reset();
    }
    framebuffer_ = core::owned_pixels();
    splash_ = core::owned_pixels();
    if (runtime_) {
        runtime_->main_audio = runtime::decoded_audio{};
        runtime_->resource_manager.clear();
    }
    // The rest goes in reverse declaration order; the runtime context tears down its frame
    // controller, loader, transport and host before its own members.
}

void ZudaDedudoApp::shutdown() {
    if (runtime_ && runtime_->main_player) runtime_->main_player->device.close();
    if (runtime_) runtime_->audio_running = false;
    if (runner() && !runtime::cursor_visible) {
        runtime::show_cursor(true);
    }
}

void ZudaDedudoApp::on_init() {
    resize_framebuffer(1920, 1080, 0);
    if (runner() && !start_failure_.empty()) {
        runner_.fail(start_failure_);
        runner_.report(start_failure_);
        return;
    }
    core::fill_gaussian_kernel_5x5();
    std::string error;
    if (!runtime_->templates.load_file(core::asset_templates_path(), &error)) {
        log_line(core::log_level::error, fmt::format("Asset template load failed: {}", error));
    }
    if (runner()) {
        // Making a GPU device to learn whether there is one can take seconds: the status screen shows
        // meanwhile, and the runner starts in the first frame that has the answer. Whether a missing GPU
        // is worth a warning is for the configuration to say.
        runtime::set_gpu_probe_logs_failure(false);
        runtime::start_gpu_device_probe();
        gpu_probe_started_ = true;
        runner_start_pending_ = true;
        start_runner_when_probed();
        return;
    }
    editor_services_->start_editor();
    if (editor_start_waits_for_gpu_probe_) {
        // The editor's window shows at once; its first project (whose back end needs the probe's answer)
        // starts in the first frame that has it.
        runtime::start_gpu_device_probe();
        editor_start_pending_ = true;
        start_editor_when_probed();
        if (!editor_start_pending_) return;
        editor_services& gui = *editor_services_;
        if (!gui.has_dialog(editor_dialog::loading)) return;
        gui.set_loading_title("STARTING");
        gui.set_loading_status("Looking for a GPU device...");
        gui.set_loading_progress(0.0f);
        gui.set_loading_visible(true);
        gui.bring_to_front(editor_dialog::loading);
        return;
    }
    new_project();
}

void ZudaDedudoApp::start_editor_when_probed() {
    if (!editor_start_pending_ || !runtime::gpu_device_probe_ready()) return;
    editor_start_pending_ = false;
    if (editor_services_->has_dialog(editor_dialog::loading)) {
        editor_services_->set_loading_visible(false);
        editor_services_->set_loading_title("LOADING PROJECT");
    }
    new_project();
}

void ZudaDedudoApp::start_runner_when_probed() {
    if (!runner_start_pending_ || !runtime::gpu_device_probe_ready()) return;
    runner_start_pending_ = false;
    start_runner();
}

void ZudaDedudoApp::resize_framebuffer(int width, int height, int resolution_index) {
    note_preview_change();
    resolution_index_ = resolution_index;
    render_width_ = width;
    render_height_ = height;
    if (runner()) runtime::resize_framebuffer(std::max(width, 1), std::max(height, 1));
    if (framebuffer_->width != width || framebuffer_->height != height || framebuffer_->pixels == nullptr) {
        framebuffer_ = core::owned_pixels(width, height);
        framebuffer_->width = width;  // a refused size still records what was asked for
        framebuffer_->height = height;
    }
    if (runtime_) {
        const int w = std::max(width, 0);
        const int h = std::max(height, 0);
        runtime_->depth.values.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                      std::numeric_limits<float>::infinity());
        runtime_->depth.width = w;
        runtime_->depth.height = h;
    }
}

void ZudaDedudoApp::record_texture_origin(const core::pixel_data* pixels, TextureOrigin origin) {
    if (pixels == nullptr) return;
    if (find_parameter(origin.params, "width") == nullptr) {
        origin.params.push_back(parameter{"width", std::int32_t{pixels->width}});
    }
    if (find_parameter(origin.params, "height") == nullptr) {
        origin.params.push_back(parameter{"height", std::int32_t{pixels->height}});
    }
    texture_origins_[pixels] = std::move(origin);
}

void ZudaDedudoApp::record_mesh_origin(std::uint64_t mesh_id, MeshOrigin origin) {
    mesh_origins_[mesh_id] = std::move(origin);
}

void ZudaDedudoApp::install_main_timeline_callback() {
    runtime_->timeline_callbacks.clear();
    runtime_->timeline_callbacks.push_back(playback::timeline_callback{
        0.0f, std::numeric_limits<float>::max(), [this](float local) { run_timeline_effect(local, false); }});
}

void ZudaDedudoApp::new_project() {
    note_preview_change();
    if (lifecycle_) lifecycle_->new_project();
    // The new project has no file yet: it is at the default path, not at the file of the one before it.
    project_path_ = core::default_project_path();
    edit_history_.clear();
    pending_edit_ = false;
    current_scene_ = 0;
    editor_services_->project_replaced();
}

namespace {

std::string resource_file(const char* name) {
    char* resolved = runtime::resolve_resource_path(name);
    if (resolved == nullptr) return {};
    std::string path = resolved;
    std::free(resolved);
    return path;
}

// The editor's cursor images under the resource folder, found once (the editor mounts no archive).
const std::string& editor_cursor_image(bool pressed) {
    static const std::string hand = resource_file("hand_01.png");
    static const std::string hand_pressed = resource_file("hand_01_pressed.png");
    return pressed ? hand_pressed : hand;
}

}  // namespace

std::string ZudaDedudoApp::app_icon_path() {
    std::string path = resource_file("Icon.icns");
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) ? path : std::string();
}

void ZudaDedudoApp::start_runner() {
    const runner_config_outcome config =
        load_runner_config(resource_base(), &runner_config_, render_drivers_available());
    if (!config.session_log.empty()) log_path_ = config.session_log;
    if (config.gpu_missing) {
        const std::string reason = runtime::gpu_device_probe_failure();
        if (!reason.empty()) runtime::log_gpu_probe_failure(reason);
    }
    if (config.failed) {
        runner_.fail(config.error);
        report_runner_failure(config.report);
    }
    runner_.project_path = config.project;

    std::error_code ec;
    if (!runner_.project_path.empty() && fs::exists(runner_.project_path, ec)) {
        project_path_ = runner_.project_path;
        runner_splash splash = load_runner_splash(runner_.project_path);
        if (!splash.title.empty()) window_.title = splash.title;
        runtime::set_window_title(window_.title);
        splash_ = std::move(splash.image);
        install_main_timeline_callback();
        runner_.status = fmt::format("Loading {}", runner_.project_path.filename().string());
        runner_.progress = 0.0f;
        if (runtime_->loader) {
            runtime_->loader->start(runner_.project_path);
        } else {
            runner_.fail("no project loader is installed");
            log_line(core::log_level::error, runner_.error);
            report_runner_failure(runner_.error);
        }
        return;
    }
    runner_.fail(fmt::format("runner project file not found: {}", runner_.project_path.string()));
    log_line(core::log_level::error, runner_.error);
    report_runner_failure(runner_.error);
}

void ZudaDedudoApp::report_runner_failure(const std::string& line) {
    // A configuration that failed also leaves no project: the first reason is the one that tells.
    if (!runner_.report(line)) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void ZudaDedudoApp::on_frame() {
    const float t = frame_seconds_since_first_frame();
    if (runner()) {
        // Escape is answered before the frame's work: a step of a load at a large render size, or the
        // frame itself, may take seconds.
        if (runtime::is_key_pressed(runtime::keyboard, runtime::key_code::escape)) {
            quit();
            clear_frame_input();
            return;
        }
        start_runner_when_probed();
        runner_frame(runtime_->frame_controller ? runtime_->frame_controller->update(t) : 0.0f);
        show_audio_load_failures();
        return;
    }

    if (editor_start_pending_) {
        start_editor_when_probed();
        if (editor_start_pending_) {
            // Nothing to edit yet: the window shows the editor and its starting dialog, and takes no input.
            clear_frame_input();
            run_timeline_effect(0.0f, true);
            clear_frame_input();
            return;
        }
    }
    // A frame the loop woke into with nothing new (no input, nothing busy or due before or after the
    // polls, the same window) draws nothing: the window keeps the last picture.
    editor_frame_activity before = frame_input(runtime::keyboard, core::mouse);
    before.busy = editor_busy() || outside_change_;
    outside_change_ = false;
    if (!(runtime_->loader && runtime_->loader->busy())) process_deferred_updates();
    editor_services_->poll_mesh_build_job();
    poll_video_export();
    poll_demo_export();
    before.busy = before.busy || editor_busy();
    const core::pixel_data& window = runtime::framebuffer;
    resting_ = idle_.rests(before) && window.pixels == drawn_pixels_ && window.width == drawn_width_ &&
               window.height == drawn_height_;
    if (resting_) ++rested_frames_;
    if (runtime_->frame_controller) {
        const float end = runtime_->frame_controller->update(t);
        // The timeline callbacks do not run while a project loads: keep the frame drawn.
        if (runtime_->frame_controller->loading) run_timeline_effect(runtime_->position, true);
        editor_services_->audio_feedback(end);
    }
    show_audio_load_failures();
    editor().update_time_label();
    // The first frames are the slow ones (fonts and panels fill their caches): their times are logged.
    if (editor_frames_logged_ < 3) {
        ++editor_frames_logged_;
        const perf_sample_window& frames = frame_timing(frame_phase::frame);
        const double ms = frames.empty() ? 0.0 : frames.at(frames.size() - 1).ms;
        log_line(core::log_level::info, fmt::format("[startup] editor frame {} drawn in {:.1f} ms", editor_frames_logged_, ms));
    }
    editor_frame_activity activity = frame_input(runtime::keyboard, core::mouse);
    activity.busy = editor_busy();
    idle_.note(activity);
    runtime::set_cursor_image(editor_cursor_image(core::mouse.down[0]));
    // Escape quits at once only where the editor has no rule of its own for it.
    if (runtime::is_key_pressed(runtime::keyboard, runtime::key_code::escape) && editor_services_->quit_on_escape())
        quit();
    clear_frame_input();
}

void ZudaDedudoApp::show_audio_load_failures() {
    std::vector<std::string>& failures = runtime_->audio_load_failures;
    if (failures.empty()) return;
    editor_services& editor = *editor_services_;
    if (!runner() && editor.has_dialog(editor_dialog::message)) {
        std::string text = "These sounds could not be loaded and play as silence:\n";
        for (const std::string& line : failures) text += "\n" + line;
        editor.show_background_message("AUDIO NOT LOADED", text);
        editor.bring_to_front(editor_dialog::message);
    }
    failures.clear();
}

void ZudaDedudoApp::runner_frame(float end_time) {
    const bool busy = runtime_->loader && runtime_->loader->busy();
    if (busy || runner_.failed || runner_start_pending_) draw_runner_status();
    // Where nothing is shown, nobody reads the reason or presses Escape: the error stream has it.
    if (runner_.failed && runtime::window_shows_nothing()) quit();
    const runner_playback_view view{runtime_->playback_state, runtime_->audio_running, runtime_->players_paused,
                                    runtime_->position};
    if (runner_demo_finished(runner_, end_time, view)) quit();
    clear_frame_input();
}

void ZudaDedudoApp::draw_runner_status() {
    // Laid out for the window's first size, whatever the render size: presented from a frame of
    // 8192 x 8192 the bar was a line, and the reason on a frame of a few pixels could not be read.
    runtime::resize_framebuffer(host_->window.width, host_->window.height);
    engine::draw_runner_status(&runtime::framebuffer, runner_.progress, splash_.get());
    if (!runner_.failed) return;
    if (!failure_text_) failure_text_ = std::make_unique<runner_failure_text>();
    failure_text_->draw(&runtime::framebuffer, runner_.failure_report);
}

void ZudaDedudoApp::quit() {
    runtime::window_running = false;
    if (runtime::main_window != nullptr) {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }
}

void ZudaDedudoApp::clear_frame_input() {
    runtime::clear_keyboard_frame(runtime::keyboard);
    core::clear_mouse_frame(core::mouse);
    runtime::clear_input_events(runtime::frame_events);
}

void ZudaDedudoApp::on_load_progress(const std::string& text, float fraction) {
    if (runner()) {
        runner_.on_progress(text, fraction);
        return;
    }
    if (!editor_services_->has_dialog(editor_dialog::loading)) return;
    editor_services_->set_loading_status(text);
    editor_services_->set_loading_progress(fraction);
}

void ZudaDedudoApp::on_load_started() {
    load_warnings_.clear();
    if (runner()) {
        warm_up_ = warm_up_pass{};
        runner_.on_started();
        return;
    }
    if (!editor_services_->has_dialog(editor_dialog::loading)) return;
    editor_services_->set_loading_failed(false);
    editor_services_->set_loading_visible(true);
    editor_services_->bring_to_front(editor_dialog::loading);
}

void ZudaDedudoApp::on_project_loaded() {
    if (!runner()) {
        // The loaded project is the saved state: the steps of the project it replaced must not be undone
        // into it, nor count as its unsaved changes.
        edit_history_.clear();
        pending_edit_ = false;
        editor_services& editor = *editor_services_;
        editor.project_replaced();
        if (editor.has_dialog(editor_dialog::loading)) editor.set_loading_visible(false);
        missing_media_report missing = scan_missing_media(project_, project_path_);
        scan_undecoded_media(project_, project_path_, missing);
        std::string text = missing.any() ? missing_media_message(missing, project_path_) : std::string();
        for (const std::string& warning : load_warnings_) text += (text.empty() ? "" : "\n") + warning;
        const std::vector<std::string>& unbuilt = runtime_->mesh_build_failures;
        if (!unbuilt.empty()) {
            if (!text.empty()) text += "\n\n";
            text += unbuilt_meshes_text(unbuilt);
        }
        if (text.empty()) return;
        if (!editor.has_dialog(editor_dialog::message)) {
            log_line(core::log_level::warning, text);
            return;
        }
        editor.show_message(missing.any() ? "PROJECT MEDIA MISSING" : "PROJECT LOADED WITH ERRORS", text);
        editor.bring_to_front(editor_dialog::message);
        return;
    }
    runner_.on_loaded();
    applied_default_shading_ = project_.settings.default_shading_model;  // a loaded scene keeps its model
    apply_graphics_backend();
    install_main_timeline_callback();
    if (runtime_->transport) runtime_->transport->set_state(playback_state::playing, true);
    runner_.playback_started = true;
}

void ZudaDedudoApp::on_project_load_failed(const std::string& error) {
    if (!runner()) {
        // The dialog stays open for the user to close.
        if (!editor_services_->has_dialog(editor_dialog::loading)) return;
        editor_services_->set_loading_status("Load failed: " + error);
        editor_services_->set_loading_progress(0.0f);
        editor_services_->set_loading_failed(true);
        editor_services_->bring_to_front(editor_dialog::loading);
        return;
    }
    runner_.on_failed(error);
    // The screen keeps its empty bar and writes the reason under it.
    report_runner_failure("Project load failed: " + error);
}

void ZudaDedudoApp::on_load_finished() {
    note_preview_change();
    log_missing_optional_project_files(project_, project_path_);
    current_scene_ = project_.scenes.empty() ? 0 : std::min(current_scene_, project_.scenes.size() - 1);
    applied_default_shading_ = project_.settings.default_shading_model;  // a loaded scene keeps its model
    apply_graphics_backend();
    if (!runner()) {
        timeline_rebuild_pending = true;
        editor_refresh_pending = true;
        stats_refresh_pending = true;
    }
}

}  // namespace velmar::gamedev::engine
