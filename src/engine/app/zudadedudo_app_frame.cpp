/*
 * Draws one application frame and records what it cost. run_timeline_effect chooses what the
 * window shows, renders the running scene at the render size, scales it into the window and, in
 * the editor, lays the interface over it. The normal frame and the runner's warm-up build their
 * render requests through frame_request, so both use the same size, resize handling and
 * postprocess. Timings reported during a frame go into per-phase sample rows, which statistics()
 * gathers together with the smoothed frame rate. A workspace switch is only noted when requested
 * and carried out after a GUI pass.
 */
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "core/image_scaling.h"
#include "core/mouse_state.h"
#include "core/pixel_data.h"
#include "platform/font.h"
#include "engine/app/layer_bounds_overlay.h"
#include "engine/app/preview_postprocess.h"
#include "engine/app/runner_warm_up.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/effects/final_postprocess.h"
#include "engine/assets/texture_build_queue.h"
#include "engine/playback/playback_frame.h"
#include "engine/playback/playback_transport.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "platform/gpu/dx11_device.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"
#include "platform/window_loop.h"
#include "renderer/render_driver.h"
#include "core/render_backend_settings.h"

namespace velmar::gamedev::engine {

namespace {

using steady = std::chrono::steady_clock;

// Steady time does not jump when the system clock is set, but its zero point is arbitrary: only
// the difference of two readings means anything.
std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now().time_since_epoch()).count();
}

double ms_since(std::int64_t start_ns) { return static_cast<double>(steady_ns() - start_ns) / 1e6; }

// Expects four bytes a pixel and rows that follow each other without padding. The sides are
// widened before they are multiplied, so a large image does not overflow an int.
void fill_opaque(core::pixel_data* target, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (!core::has_pixels(target)) return;
    const std::size_t n = static_cast<std::size_t>(target->width) * static_cast<std::size_t>(target->height);
    std::uint8_t* p = target->pixels;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 255;
    }
}

// The render buffer scaled into the window (the runner's is the window itself), in row bands on the
// worker pool; black when the buffer has no pixels.
void show_picture(const core::pixel_data* picture, core::pixel_data* window) {
    if (picture == window || !core::has_pixels(window)) return;
    if (!core::has_pixels(picture)) {
        fill_opaque(window, 0, 0, 0);
        return;
    }
    playback::run_postprocess_rows(window->width, window->height, 1, [picture, window](int first, int end) {
        core::blit_scaled_rows(picture, window, first, end);
    });
}

}  // namespace

// The first call sets the zero point and returns 0; later calls return the seconds since then.
float ZudaDedudoApp::frame_seconds_since_first_frame() {
    const steady::time_point now = steady::now();
    if (!first_frame_taken_) {
        first_frame_ = now;
        first_frame_taken_ = true;
    }
    return std::chrono::duration<float>(now - first_frame_).count();
}

void ZudaDedudoApp::run_timeline_effect(float t, bool force) {
    // Leaving here keeps the frame stamp as it was, so the next delta runs from drawn frame to
    // drawn frame. The runner draws even when resting, as does a forced frame.
    if (resting_ && !force && !runner()) return;
    const std::int64_t entry = steady_ns();
    // Zero on the first frame, when there is no earlier stamp. The frame rate update below skips a
    // zero delta, which also keeps it from dividing by zero.
    const float delta =
        previous_frame_stamp_ns_ != 0 ? static_cast<float>(static_cast<double>(entry - previous_frame_stamp_ns_) / 1e9)
                                      : 0.0f;
    previous_frame_stamp_ns_ = entry;
    const double sample_time = static_cast<double>(runtime_->wall_seconds);

    core::pixel_data* window = &runtime::framebuffer;
    drawn_pixels_ = window->pixels;
    drawn_width_ = window->width;
    drawn_height_ = window->height;
    core::pixel_data* scratch = runner() ? window : framebuffer_.get();
    if (!core::has_pixels(scratch) || scratch->width != render_width_ || scratch->height != render_height_) {
        resize_framebuffer(render_width_, render_height_, resolution_index_);
        // The resize may have replaced the buffer, so the pointer is fetched again; the one read
        // before it must not be used any more.
        scratch = runner() ? window : framebuffer_.get();
    }

    // The GUI pass gets a sixtieth of a second unless a render below reports its own frame length;
    // a reused picture or a plain fill leaves this value.
    float frame_time = 1.0f / 60.0f;
    const bool loading = runtime_->loader && runtime_->loader->busy();
    // Tested first, so while a project loads the half-filled runtime is neither evaluated nor
    // drawn, whatever the workspace mode.
    if (force || loading) {
        fill_opaque(window, 0, 0, 0);
    } else if (workspace_mode_ != workspace_mode::layout) {
        // The asset editors draw over this.
        fill_opaque(window, 5, 5, 8);
    } else if (runtime_->ready) {
        // The picture is rendered into the render buffer and scaled into the window from there; paused, a
        // picture the buffer already holds for the same state is shown again instead of rendered again.
        preview_key key{t,
                        edit_history_.revision,
                        preview_generation_,
                        current_scene_,
                        render_width_,
                        render_height_,
                        window->width,
                        window->height,
                        render_driver_.get(),
                        runtime_->scene.fog_enabled,
                        runtime_->scene.shadows,
                        runtime_->scene.default_shading_model};
        // A stopped playback counts like a paused one here. The runner, playing, and the layer
        // bounds overlay each force a fresh render.
        const bool keep = !runner() && !layer_bounds_overlay_ && runtime_->playback_state != playback_state::playing;
        if (keep && preview_cache_.holds(key)) {
            ++preview_reuses_;
        } else {
            playback::playback_frame_render_request request = frame_request(scratch, scratch);
            // The timing callbacks are added here and not in frame_request, so the warm-up frames
            // leave no samples in the statistics.
            request.callbacks.on_frame_phase = [this](frame_phase row, double ms, double time) {
                record_perf_sample(row, ms, time);
            };
            request.callbacks.on_render_perf_phase = [this](render_perf_phase row, double ms, double time) {
                record_render_perf_sample(row, ms, time);
            };
            frame_time = playback::render_playback_frame(t, request).frame_seconds;
            // The render applied the scene's own view settings: the picture is kept under those, or the
            // next frame would not find it (the first picture after a load was rendered twice).
            key.fog = runtime_->scene.fog_enabled;
            key.shadows = runtime_->scene.shadows;
            key.shading = runtime_->scene.default_shading_model;
            // A render that may not be kept has still overwritten the buffer, so the cache must
            // forget the picture it described; otherwise a later pause could show the wrong one.
            if (keep)
                preview_cache_.store(key);
            else
                preview_cache_.forget();
        }
        show_picture(scratch, window);
        // A lost GPU device: the scene fell back to software this frame; stay there from now on.
        if (render_driver_ && render_driver_->kind() == renderer::dx11 && gpu_device_ && !gpu_device_->usable()) {
            // The call swaps the GPU driver for the software one or leaves no driver at all, so
            // this condition does not hold again on the next frame.
            apply_graphics_backend();
        }
        if (layer_bounds_overlay_ && current_scene_ < project_.scenes.size() &&
            !project_.scenes[current_scene_].framebuffer_layers.empty()) {
            // Drawn on the window after the scaling, so the render buffer itself stays free of the
            // bounds.
            const std::vector<layer_bounds_label> labels =
                draw_layer_bounds_overlay(window, project_.scenes[current_scene_], sample_time, render_width_,
                                          render_height_, &runtime_->resource_manager);
            if (const core::font* font = editor_services_->interface_font(); font != nullptr) {
                for (const layer_bounds_label& label : labels) {
                    // A black copy one pixel to the right and down serves as a shadow, so the
                    // light text drawn next stays readable on a bright picture.
                    font->draw_text(window, label.text, static_cast<float>(label.x + 1), static_cast<float>(label.y + 1),
                                    0.0f, 0.0f, 0.0f, 0.75f);
                    font->draw_text(window, label.text, static_cast<float>(label.x), static_cast<float>(label.y), 0.88f,
                                    0.94f, 1.0f, 1.0f);
                }
            }
        }
    } else {
        fill_opaque(window, 0, 0, 0);
    }

    const std::int64_t gui_start = steady_ns();
    if (runner()) {
        record_perf_sample(frame_phase::frame, ms_since(entry), sample_time);
        // Smoothed rate: a tenth of this frame's rate and nine tenths of the old value. With 60
        // shown and a frame of 20 ms (50 per second) it becomes 5 + 54 = 59.
        if (delta > 0.0f) fps_ = 0.1f * (1.0f / delta) + 0.9f * fps_;
        return;
    }

    // Editor: F1, Space (unless a popup or a pointer-blocking control holds the pointer, or a box takes the
    // typing), the panel layout and the GUI pass.
    editor_services& editor = *editor_services_;
    if (runtime::is_key_pressed(runtime::keyboard, runtime::key_code::f1)) editor.toggle_layout_windows();
    if (runtime::is_key_pressed(runtime::keyboard, runtime::key_code::space) && !editor.gui_holds_pointer(&core::mouse) &&
        !editor.gui_takes_typing() && runtime_->transport) {
        const playback_state state = runtime_->playback_state;
        if (state == playback_state::playing) {
            runtime_->transport->set_state(playback_state::paused, false);
        } else {
            // The second argument asks for a rewind: starting from stopped sets it, while resuming
            // from paused goes on at the current position.
            runtime_->transport->set_state(playback_state::playing, state == playback_state::stopped);
        }
    }
    editor.layout_editor_panels();
    editor.draw_gui(window, frame_time);

    if (deferred_workspace_switch_) {
        // Done after draw_gui, so the whole GUI pass has run under one mode and its panels do not
        // change halfway through.
        deferred_workspace_switch_ = false;
        note_preview_change();  // the editors of other modes may have changed the running scene
        // The editor reads the mode it leaves, then stores the new one and rebuilds its menus.
        editor_services_->switch_workspace_mode(static_cast<std::int32_t>(deferred_workspace_target_));
        workspace_mode_ = deferred_workspace_target_;
    }
    if (pending_edit_) {
        // One rebuild answers all edits of the frame, however many the GUI pass made.
        editor.rebuild_timeline_entries();
        pending_edit_ = false;
    }

    // The gui row counts everything since gui_start, so a workspace switch or a timeline rebuild
    // shows up in it as well as in the frame row.
    record_perf_sample(frame_phase::gui, ms_since(gui_start), sample_time);
    record_perf_sample(frame_phase::frame, ms_since(entry), sample_time);
    if (delta > 0.0f) fps_ = 0.1f * (1.0f / delta) + 0.9f * fps_;
    if (editor.stats_refresh_each_frame()) editor.refresh_stats_panel();
}

// True while something may change without any input. An export counts until its poll has joined
// and dropped the job, not just until the job is final, so its closing message is still delivered.
// Needs an existing runtime_.
bool ZudaDedudoApp::editor_busy() const {
    const playback::runtime_context& rt = *runtime_;
    return rt.playback_state == playback_state::playing || (rt.loader && rt.loader->busy()) || video_job_ ||
           demo_job_ || (texture_builds_ && texture_builds_->busy()) || runtime_sync_pending ||
           timeline_rebuild_pending || editor_refresh_pending || stats_refresh_pending || pending_edit_ ||
           deferred_workspace_switch_ || editor_services_->works_in_background();
}

// Zero means the runner does not wait between frames.
double ZudaDedudoApp::idle_wait_seconds() const { return runner() ? 0.0 : idle_.wait_seconds(); }

// The request borrows raw pointers and its callbacks capture this, so it is meant for immediate
// use and must not outlive the runtime, the driver or the buffers. Callers add or change what
// differs for them.
playback::playback_frame_render_request ZudaDedudoApp::frame_request(core::pixel_data* window,
                                                                    core::pixel_data* scratch) {
    playback::playback_frame_render_request request;
    request.context = runtime_.get();
    request.host = runtime_->host.get();
    request.driver = render_driver_.get();
    request.target = window;
    request.scratch = scratch;
    request.width = render_width_;
    request.height = render_height_;
    request.resize = [this](int w, int h) { resize_framebuffer(w, h, resolution_index_); };
    request.callbacks.on_frame_rendered = [this](core::pixel_data* pixels) { apply_preview_postprocess(pixels); };
    // The postprocess values are gathered when the callback runs, not when the request is built,
    // so they follow whatever the render has changed by then.
    request.callbacks.postprocess_flattens = [this](renderer::color_u8* colour) {
        return playback::frame_postprocess_flattens(preview_postprocess_values(preview_post_sources()), colour);
    };
    return request;
}

// Draws one frame per call and returns true as long as it drew one. The first false after that
// means the runtime has been put back and the pass is over; a further call would plan and draw a
// new pass, so the caller must stop there.
bool ZudaDedudoApp::draw_runner_warm_up_frame() {
    if (!runtime_ || !runtime_->host || !runtime_->ready) return false;
    playback::runtime_context& ctx = *runtime_;
    if (!warm_up_.active) {
        // Planned on the first call only; active marks a pass under way until the reset at its
        // end.
        warm_up_.frames = runner_warm_up_schedule(runner_warm_up_frame_times(project_), warm_up_clock);
        warm_up_.active = true;
        // A scene without a camera of its own takes the last frame's: the frames ahead must not move it.
        warm_up_.camera = ctx.camera;
        warm_up_.last_frame_time = ctx.last_frame_time;
    }
    const bool drew = warm_up_.frames.draw_next([this](double time) {
        // The window's framebuffer keeps the load screen at the window's size: the frames go into the
        // application's buffer at the render size.
        core::pixel_data* target = framebuffer_.get();
        if (!core::has_pixels(target) || target->width != render_width_ || target->height != render_height_) {
            resize_framebuffer(render_width_, render_height_, resolution_index_);
            target = framebuffer_.get();
        }
        playback::playback_frame_render_request request = frame_request(target, target);
        // These frames jump ahead in time, and the sound must not follow them.
        request.update_audio = false;
        // Frames a sixtieth of a second apart at each time, as playing draws them: effect pictures made
        // anew frame after frame fill the effect cache to where it starts handing its oldest pictures'
        // storage to new ones, so playing makes no large pictures of its own.
        playback::render_playback_frame(static_cast<float>(time), request);
    });
    if (drew) {
        const std::size_t planned = std::max<std::size_t>(warm_up_.frames.planned(), 1);
        // The warm-up fills the bar from 0.95 to 0.99: 10 of 20 frames give 0.95 + 0.04 * 0.5 =
        // 0.97. Taking the maximum keeps the bar from moving backwards.
        runner_.progress = std::max(runner_.progress, 0.95f + 0.04f * static_cast<float>(warm_up_.frames.drawn()) /
                                                                  static_cast<float>(planned));
        return true;
    }
    // Restored before evaluate_at below, so a scene without its own camera starts from the one it
    // had after the load.
    ctx.camera = warm_up_.camera;
    ctx.last_frame_time = warm_up_.last_frame_time;
    warm_up_ = warm_up_pass{};
    // The state the load left: the first scene evaluated at the playback position.
    runtime_->host->evaluate_at(ctx.position, false, false);
    // Clears the counters, so the warm-up's work does not appear in the first figures of the real
    // playback.
    ctx.last_scene_stats = renderer::scene_stats{};
    ctx.perf = playback::runtime_context::reset_perf();
    ctx.layer_stats = {};
    return false;
}

// Seeks to t, with negative times taken as 0. Both wall clock values are made equal first, so no
// elapsed time is left over to be added to the new position.
void ZudaDedudoApp::set_playback_time(float t) {
    if (!runtime_ || !runtime_->host) return;
    runtime_->previous_wall_seconds = runtime_->wall_seconds;
    const float time = std::max(t, 0.0f);
    runtime_->position = time;
    runtime_->host->evaluate_at(time, true, true);
    editor().refresh_stats_panel();
}

// A row past the fourth is dropped, and a negative one turns into a huge index and is dropped too.
// The readers below fall back to the last row instead, because they have to return a reference.
void ZudaDedudoApp::record_perf_sample(frame_phase row, double ms, double time) {
    const auto i = static_cast<std::size_t>(row);
    if (i < 4) frame_phase_rows_[i].record(time, ms);
}

void ZudaDedudoApp::record_render_perf_sample(render_perf_phase row, double ms, double time) {
    const auto i = static_cast<std::size_t>(row);
    if (i < 4) render_phase_rows_[i].record(time, ms);
}

const perf_sample_window& ZudaDedudoApp::frame_timing(frame_phase row) const {
    return frame_phase_rows_[std::min<std::size_t>(static_cast<std::size_t>(row), 3)];
}

const perf_sample_window& ZudaDedudoApp::render_timing(render_perf_phase row) const {
    return render_phase_rows_[std::min<std::size_t>(static_cast<std::size_t>(row), 3)];
}

void ZudaDedudoApp::reset_perf_counters() {
    for (perf_sample_window& row : frame_phase_rows_) row = perf_sample_window();
    for (perf_sample_window& row : render_phase_rows_) row = perf_sample_window();
    if (runtime_) runtime_->perf = playback::runtime_context::reset_perf();
}

// The smoothed rate climbs again from 0 afterwards: at a steady 60 it reads 6, then 11.4, and
// nears 60 only after some dozens of frames.
void ZudaDedudoApp::reset_statistics() {
    fps_ = 0.0f;
    if (runtime_) runtime_->last_scene_stats = renderer::scene_stats{};
    reset_perf_counters();
}

// Holds pointers to the runtime and the project, so use it while both are alive. The time span is
// that of the first frame row and stands for all rows.
stats_sources ZudaDedudoApp::statistics() const {
    stats_sources s;
    s.smoothed_fps = fps_;
    s.gpu_driver = render_driver_ && render_driver_->kind() == renderer::dx11;
    s.project_path = project_path_.string();
    s.runtime = runtime_.get();
    s.document = &project_;
    s.frame_rows = frame_phase_rows_;
    s.render_rows = render_phase_rows_;
    s.window_seconds = frame_phase_rows_[0].span();
    s.backend = renderer::effective_render_backend_settings();
    return s;
}

// Bloom comes from the application's own values, which apply_graphics_backend keeps in range, and
// not from the raw project settings.
preview_postprocess_sources ZudaDedudoApp::preview_post_sources() const {
    preview_postprocess_sources sources;
    sources.runtime = runtime_.get();
    sources.settings = &project_.settings;
    sources.bloom_intensity = bloom_intensity_;
    sources.bloom_threshold = bloom_threshold_;
    return sources;
}

void ZudaDedudoApp::apply_preview_postprocess(core::pixel_data* pixels) {
    // The namespace is needed: the plain name would find this method, which hides the free
    // function.
    engine::apply_preview_postprocess(pixels, preview_post_sources(), preview_post_buffers_);
}

// Only notes the wish. Of two requests before the switch, the later target wins.
void ZudaDedudoApp::request_workspace_switch(engine::workspace_mode mode) {
    deferred_workspace_switch_ = true;
    deferred_workspace_target_ = mode;
}

}  // namespace velmar::gamedev::engine
