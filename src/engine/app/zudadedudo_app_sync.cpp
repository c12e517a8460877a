// Runtime synchronisation after edits, the two runtime resets and the graphics back-end switch.
#include "engine/app/zudadedudo_app.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/owned_pixels.h"
#include "core/render_backend_settings.h"
#include "engine/assets/texture_build_queue.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/app_paths.h"
#include "platform/gpu/dx11_device.h"
#include "platform/gpu/dx11_render_driver.h"
#include "platform/cursor.h"
#include "platform/window_loop.h"
#include "renderer/render_driver.h"
#include "renderer/render_driver_selection.h"
#include "renderer/render_driver_software.h"

namespace velmar::gamedev::engine {

namespace fs = std::filesystem;

namespace {

// Every line here goes out without console colour.
void log_plain(core::log_level level, const std::string& text) { core::logger::instance().log(level, text, false); }

// A clamp that also takes NaN (a value read from a file) into the range, at 0 or the bound nearest it.
float clamp_level(float value, float lo, float hi) {
    // Every comparison with NaN is false, so std::clamp would hand it back unchanged. Replaced by
    // 0 first, it lands in the range: 0 for -1 to 1, or 0.2 for 0.2 to 1.
    if (std::isnan(value)) return std::clamp(0.0f, lo, hi);
    return std::clamp(value, lo, hi);
}

// Tells whether a fast sync alone is enough for this kind of edit. It goes by enumerator number,
// so adding or reordering kinds in the enum shifts what falls within 4 to 9.
bool fast_kind(timeline_change_kind kind) {
    const auto k = static_cast<std::int32_t>(kind);
    return k >= 4 && k <= 9;
}

// Window and frame sides stay within what a pixel buffer may have.
int render_side(std::int32_t side) { return std::clamp<std::int32_t>(side, 1, core::max_image_side); }

}  // namespace

void ZudaDedudoApp::request_runtime_sync(bool full_rebuild) {
    runtime_sync_pending = true;
    // A full request sticks: a lighter one that follows before the next update does not weaken it.
    full_rebuild_wanted = full_rebuild_wanted || full_rebuild;
    editor_refresh_pending = true;
    timeline_rebuild_pending = true;
    stats_refresh_pending = true;
}

void ZudaDedudoApp::process_deferred_updates() {
    // Checked before the flags are cleared below, since afterwards nothing would tell that the
    // picture is out of date.
    if ((texture_builds_ && texture_builds_->busy()) || runtime_sync_pending || timeline_rebuild_pending ||
        editor_refresh_pending || stats_refresh_pending)
        note_preview_change();
    // Finished textures go in first, then the runtime, then the editor views, so that each step
    // reads what the one before it has brought up to date.
    if (texture_builds_) texture_builds_->apply_results();
    if (runtime_sync_pending) {
        // Copied and cleared before the sync, so a request raised during it survives until the
        // next update.
        const bool full = full_rebuild_wanted;
        runtime_sync_pending = false;
        full_rebuild_wanted = false;
        sync_runtime(full);
    }
    // Each request is cleared before the editor answers it, so an answer may raise it again.
    if (timeline_rebuild_pending) {
        timeline_rebuild_pending = false;
        editor_services_->rebuild_timeline_entries();
    }
    if (editor_refresh_pending) {
        editor_refresh_pending = false;
        editor_services_->refresh_editors();
    }
    if (stats_refresh_pending) {
        stats_refresh_pending = false;
        editor_services_->refresh_stats_panel();
    }
}

// Brings the runtime in line with the edited project. With a ready runtime, a successful edit of
// kind 4 to 9 needs only the fast sync and a new evaluation. Other edits still get their fast sync
// but go on to the rebuild, as do full requests, which skip the fast sync. The rebuild empties the
// scene, so the playback state is read beforehand and put back after it.
void ZudaDedudoApp::sync_runtime(bool full_rebuild) {
    note_preview_change();
    log_plain(core::log_level::info, "[runtime] rebuild begin");
    const fs::path path = project_path_.empty() ? core::default_project_path() : project_path_;
    playback::runtime_context& ctx = *runtime_;

    // Copied now, because the reset and the rebuild below change the context these values come
    // from.
    const playback_state state = ctx.playback_state;
    const float position = ctx.position;
    const bool has_player = ctx.main_player != nullptr;
    const bool sounding = ctx.audio_running || ctx.players_paused;
    const bool has_audio_path = !ctx.now_playing_path.empty();
    const bool ready = ctx.ready;
    const timeline_command_result& last = edit_history_.last_result;
    const timeline_change_kind kind = last.change_kind;
    const auto k = static_cast<std::int32_t>(kind);

    const bool active = state != playback_state::stopped || position > 0.0f;
    const bool relevant_edit = last.ok && last.changed && k >= 1 && k <= 9;
    // The audio is dropped only when nothing speaks for it. Stopped at 12.5 seconds still keeps
    // it, because the position is above 0; stopped at 0 with no player, no track and no relevant
    // edit does not.
    const bool preserve_audio = active || has_player || sounding || has_audio_path || relevant_edit;

    const bool fast = !full_rebuild && last.ok && last.changed;
    const bool fast_complete = fast && ready && fast_kind(kind);

    ctx.last_sync_scope = last.ok ? std::string(timeline_change_kind_name(kind)) : std::string();

    if (fast) ctx.host->fast_sync(kind);
    if (fast_complete) {
        // Evaluates the same position again so that the edit shows at once, whatever the playback
        // state.
        ctx.host->evaluate_at(position, kind == timeline_change_kind::audio, false);
        apply_graphics_backend();
        log_plain(core::log_level::info, fmt::format("[runtime] fast sync scope={}", timeline_change_kind_name(kind)));
        return;
    }

    // The modeler scene sync's scene reset leaves the audio alone; whether the rebuild drops it
    // is the rebuild's reset-audio flag.
    reset_runtime_scene();
    const bool reset_audio = !preserve_audio;
    const bool keep_textures = true;

    // The rebuild reports its own failures; anything thrown past it (a callback, the
    // position restore) is reported the same way instead of ending the frame loop.
    std::string error;
    bool ok = false;
    // A copy and not a reference, so the failures from before the rebuild can be compared with
    // those after it.
    const std::vector<std::string> unbuilt_before = ctx.mesh_build_failures;
    try {
        ok = ctx.host->rebuild(path, &error, reset_audio, keep_textures);
        if (ok) {
            show_newly_unbuilt_meshes(unbuilt_before);
            log_plain(core::log_level::info,
                      fmt::format("[runtime] rebuild success{}", preserve_audio ? " (audio preserved)" : ""));
            apply_graphics_backend();
            if (active) {
                // The reset set the last frame time and the previous wall time to 0. Without these
                // lines the next step would measure from there and make playback jump.
                ctx.position = position;
                ctx.last_frame_time = position;
                ctx.previous_wall_seconds = ctx.wall_seconds;
                ctx.playback_state = state;
                ctx.host->evaluate_at(position, false, false);
                editor_services_->follow_playback_position(position);
            }
        }
    } catch (const std::exception& e) {
        // The rebuild may have succeeded before a later step threw, so ok has to be taken back
        // here.
        ok = false;
        error = e.what();
    } catch (...) {
        ok = false;
        error = "unknown exception";
    }
    if (!ok) log_plain(core::log_level::error, fmt::format("[runtime] rebuild failed: {}", error));
    // Told in both cases, so the editor also learns of a failed rebuild.
    editor_services_->runtime_rebuilt(ok);
}

std::string ZudaDedudoApp::unbuilt_meshes_text(const std::vector<std::string>& lines) {
    std::string text = "These meshes could not be built and are shown empty:";
    for (const std::string& line : lines) text += "\n" + line;
    return text;
}

// Compares whole lines of text. If A failed before and now A and B do, the message lists both; if
// A and B failed before and now only A does, nothing is shown. A mesh that keeps failing thus does
// not bring the message back on each rebuild.
void ZudaDedudoApp::show_newly_unbuilt_meshes(const std::vector<std::string>& before) {
    const std::vector<std::string>& now = runtime_->mesh_build_failures;
    const bool any_new = std::any_of(now.begin(), now.end(), [&](const std::string& line) {
        return std::find(before.begin(), before.end(), line) == before.end();
    });
    if (!any_new || runner() || !editor_services_->has_dialog(editor_dialog::message)) return;
    editor_services_->show_message("MESHES NOT BUILT", unbuilt_meshes_text(now));
    editor_services_->bring_to_front(editor_dialog::message);
}

// The second entry is the GPU driver, the one apply_graphics_backend reads as [1]. A lost device
// overrules what the platform reports.
std::array<bool, 3> ZudaDedudoApp::render_drivers_available() const {
    const bool lost = gpu_device_ && !gpu_device_->usable();
    return {true, !lost && runtime::gpu_device_available(), false};
}

// A lost device is kept: it marks the GPU as unavailable for the rest of the session.
bool ZudaDedudoApp::ensure_gpu_device() {
    // The device is created on first need. A failed creation stores nothing, so the next call
    // tries again, while a lost device stays and keeps answering false.
    if (gpu_device_) return gpu_device_->usable();
    auto device = std::make_unique<runtime::dx11_device>();
    std::string reason;
    if (!device->create(&reason)) {
        log_plain(core::log_level::warning, fmt::format("[runtime] GPU device unavailable: {}", reason));
        return false;
    }
    gpu_device_ = std::move(device);
    return true;
}

// Carries the project's settings into everything that draws: driver, effect accelerator, title,
// buffer size, postprocess levels and menu checks. Repeated calls keep a driver that still fits,
// so it can run after each sync.
void ZudaDedudoApp::apply_graphics_backend() {
    note_preview_change();
    project_settings& settings = project_.settings;
    if (runner() && settings.show_mouse_cursor != runtime::cursor_visible) {
        runtime::show_cursor(settings.show_mouse_cursor);
    }

    // Written back into the project, so the project itself holds the normalised values from here
    // on.
    settings.render_backend = renderer::normalize_render_backend_settings(settings.render_backend);

    renderer::render_driver_options options;
    options.backend = settings.graphics_backend;
    options.backend_windows = settings.graphics_backend_windows;
    options.backend_macos = settings.graphics_backend_macos;
    options.fallback = settings.graphics_backend_fallback;
    const renderer::render_driver_selection selection = renderer::select_render_driver(
        options, renderer::current_render_platform, render_drivers_available());

    const bool gpu_chosen = selection.chosen == renderer::dx11;
    if (gpu_chosen) {
        // Without a usable device the application holds no driver and the runtime draws on the CPU.
        const bool lost = gpu_device_ && !gpu_device_->usable();
        if (lost || !render_driver_ || render_driver_->kind() != renderer::dx11) {
            // Dropped before a new one is made, so render_driver_ stays empty if no device can be
            // had.
            render_driver_.reset();
            if (render_drivers_available()[1] && ensure_gpu_device()) render_driver_ = renderer::make_dx11_render_driver(gpu_device_.get());
        }
        // One accelerator per device, made once; none while the device is unusable.
        if (!(render_drivers_available()[1] && ensure_gpu_device())) {
            accelerator_.reset();
        } else if (!accelerator_) {
            accelerator_ = std::make_shared<runtime::dx11_procedural_accelerator>(*gpu_device_);
        }
    } else {
        if (!render_driver_ || render_driver_->kind() != renderer::software) {
            render_driver_ = renderer::make_software_render_driver();
        }
        accelerator_.reset();
    }
    // Also called with an empty pointer, which takes a former accelerator away from the effects.
    playback::set_procedural_effect_accelerator(accelerator_);

    log_plain(selection.fallback ? core::log_level::warning : core::log_level::info,
              fmt::format("[runtime] graphics backend {}", selection.message));
    // Both parts must be there: an accelerator without a GPU driver still counts as software in
    // the title.
    const bool gpu_active = accelerator_ && render_driver_ && render_driver_->kind() == renderer::dx11;
    if (gpu_chosen) {
        if (gpu_active) {
            log_plain(core::log_level::info,
                      "[runtime] GPU backend active through OpenGL/EGL (GPU 3D, all Gyrewell procedural effects, "
                      "layer blends, and postprocess)");
        } else {
            log_plain(accelerator_ ? core::log_level::info : core::log_level::warning,
                      "[runtime] GPU procedural accelerator (OpenGL/EGL) unavailable; using CPU effects");
        }
    }

    window_.title = fmt::format("{} - Tindrel [{}]", project_.name.empty() ? "Untitled" : project_.name,
                                gpu_active ? "DX11 GPU 3D + framebuffer" : "software");

    const renderer::render_backend_settings& backend = settings.render_backend;
    renderer::set_render_backend_settings(backend);
    log_plain(core::log_level::info,
              fmt::format("[runtime] render backend {} tile={}x{} workers={} min_parallel={}",
                          renderer::render_backend_mode_name(backend.mode), backend.tile_width, backend.tile_height,
                          backend.worker_count, backend.min_parallel_commands));

    int width = settings.default_render_width;
    int height = settings.default_render_height;
    // The override counts only when both sides are given; 1280 by 0 leaves the project's size in
    // place.
    if (runner() && runner_config_.render_width_override >= 1 && runner_config_.render_height_override >= 1) {
        width = runner_config_.render_width_override;
        height = runner_config_.render_height_override;
    }
    // The menu index follows the project's size, so an override does not change the checked entry.
    resize_framebuffer(render_side(width), render_side(height), resolution_menu_index());

    bloom_intensity_ = clamp_level(settings.bloom_intensity, 0.0f, 5.0f);
    bloom_threshold_ = static_cast<std::uint8_t>(std::clamp<std::int32_t>(settings.bloom_threshold, 0, 255));
    postprocess_values& post = runtime_->post_levels;
    post.bloom_intensity = bloom_intensity_;
    // Blur has no upper bound. NaN is tested apart because std::max would return it as its first
    // argument.
    post.blur_level = std::isnan(settings.post_blur_level) ? 0.0f : std::max(settings.post_blur_level, 0.0f);
    post.zoom_blur_level = clamp_level(settings.post_zoom_blur_level, 0.0f, 1.0f);
    post.twirl_level = clamp_level(settings.post_twirl_level, -1.0f, 1.0f);
    post.wave_level = clamp_level(settings.post_wave_level, -1.0f, 1.0f);
    post.image_displacement_level = 0.0f;
    post.vhs_glitch_level = 0.0f;
    post.fade_level = clamp_level(settings.post_fade_level, 0.0f, 1.0f);
    post.fade_color = settings.post_fade_color;

    runtime_->scene.default_shading_model = settings.default_shading_model;
    const bool default_changed = settings.default_shading_model != applied_default_shading_;
    applied_default_shading_ = settings.default_shading_model;
    // Only a changed default is passed on to the current scene. Without the comparison, each call
    // would overwrite a shading model set for that scene alone.
    if (default_changed && current_scene_ < project_.scenes.size()) {
        project_.scenes[current_scene_].settings.shading_model = settings.default_shading_model;
    }

    sync_menu_checks();
}

// Entry 1 stands for every size not listed, so 1024 by 768 also gives 1.
int ZudaDedudoApp::resolution_menu_index() const {
    const int w = project_.settings.default_render_width;
    const int h = project_.settings.default_render_height;
    if (w == 1920 && h == 1080) return 0;
    if (w == 854 && h == 480) return 2;
    if (w == 640 && h == 360) return 3;
    if (w == 480 && h == 270) return 4;
    if (w == 320 && h == 180) return 5;
    return 1;
}

// Menu order differs from the model numbers: 1, 2 and 4 give 0, 1 and 3, and anything else, 3
// included, gives 2.
int ZudaDedudoApp::shading_model_menu_index() const {
    switch (project_.settings.default_shading_model) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 4:
            return 3;
        default:
            return 2;
    }
}

void ZudaDedudoApp::sync_menu_checks() { editor_services_->sync_menu_checks(); }

// The thorough reset: it also empties the resource manager, which sync_runtime leaves filled by
// calling only reset_runtime_scene.
void ZudaDedudoApp::reset_runtime_state() {
    reset_runtime_scene();
    runtime_->resource_manager.clear();
}

void ZudaDedudoApp::reset_runtime_scene() {
    playback::runtime_context& ctx = *runtime_;
    // While this is false, run_timeline_effect fills the window black instead of rendering the
    // emptied scene.
    ctx.ready = false;
    ctx.scene_outside_project = false;
    ctx.scene = renderer::scene{};
    ctx.camera = renderer::camera{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 60.0f, 0.1f};
    // The old indices pointed into the scene just replaced, so none may survive it.
    ctx.primary_instance = playback::no_index;
    ctx.secondary_instance = playback::no_index;
    ctx.reflection_instance = playback::no_index;
    // The tables are cleared in place and not replaced, because the lifecycle controller and the
    // scene sync hold pointers to them.
    ctx.instance_labels.clear();
    ctx.light_names.clear();
    texture_ids_.clear();
    texture_origins_.clear();
    mesh_origins_.clear();
    ctx.previous_wall_seconds = 0.0f;
    ctx.last_frame_time = 0.0f;
    install_main_timeline_callback();
    editor_services_->reset_editing_state();
}

}  // namespace velmar::gamedev::engine
