#include "engine/export/video_export_job.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/hardware_threads.h"
#include "core/logger.h"
#include "core/worker_pool.h"
#include "engine/effects/final_postprocess.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/export/export_audio_mix.h"
#include "engine/export/export_frame_queue.h"
#include "engine/export/export_limits.h"
#include "engine/export/isolated_gpu_device.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/app_paths.h"
#include "platform/mp4_video_writer.h"
#include "platform/video_encoder_probe.h"
#include "renderer/render_driver_selection.h"
#include "renderer/render_driver_software.h"

namespace velmar::gamedev::engine::video_export {

namespace fs = std::filesystem;

namespace {

bool running_state(std::int32_t state) { return state >= preparing && state <= finalising; }

void log_line(core::log_level level, const std::string& text) { core::logger::instance().log(level, text, false); }

double timeline_duration(const project& p) { return std::max(playback::latest_scene_end_time(p), 0.0); }

bool has_audio_clips(const project& p) {
    return std::any_of(p.scenes.begin(), p.scenes.end(), [](const scene_record& s) { return !s.audio_clips.empty(); });
}

// The request the export's audio mix samples the timeline with.
playback::timeline_export_request audio_request(const project& p, const options& o, double duration) {
    playback::timeline_export_request request;
    request.start_time = 0.0;
    request.end_time = duration;
    request.frames_per_second = static_cast<double>(o.fps);
    request.render_settings = p.settings.render_backend;
    request.output_width = o.width;
    request.output_height = o.height;
    request.file_prefix = "frame";
    request.file_extension = ".png";
    return request;
}

// Threads of the export's own pool: two hardware threads stay with the
// application, never fewer than one or more than eight.
int export_worker_count() {
    int n = std::max(core::hardware_thread_count(), 1);
    n = n > 2 ? n - 2 : 1;
    return std::min(n, 8);
}

// Threads of the encoder's colour conversion: the hardware threads the pool leaves, at least two
// (it runs while the pool renders the next frames) and at most four.
int converter_thread_count(int workers) {
    return std::clamp(std::max(core::hardware_thread_count(), 1) - workers, 2, 4);
}

// The asset template file, or the first of the usual places that exists.
fs::path asset_templates_file() {
    const fs::path configured = core::asset_templates_path();
    std::error_code ec;
    if (fs::exists(configured, ec)) return configured;
    const fs::path here = fs::current_path(ec);
    for (const char* relative : {"Resources/config/asset_templates.qdy.txt", "../Resources/config/asset_templates.qdy.txt"}) {
        const fs::path candidate = here / relative;
        if (fs::exists(candidate, ec)) return candidate;
    }
    return configured;
}

// Drops a movie that will not be finished: the writer's file and the folders made for it, each
// only while empty.
void discard_movie(runtime::mp4_video_writer& writer, const std::vector<fs::path>& made_folders) {
    writer.discard();
    std::error_code ec;
    for (const fs::path& folder : made_folders) fs::remove(folder, ec);
}

// The thread's pool override for a scope; the export thread starts without one.
struct scoped_pool_override {
    explicit scoped_pool_override(core::worker_pool* pool) { core::worker_pool::set_override_pool(pool); }
    ~scoped_pool_override() { core::worker_pool::set_override_pool(nullptr); }
    scoped_pool_override(const scoped_pool_override&) = delete;
    scoped_pool_override& operator=(const scoped_pool_override&) = delete;
};

}  // namespace

struct video_export_job::run_block {
    video_export_job* job;
    project p;
    fs::path project_path;
    options o;
};

video_export_job::video_export_job()
    : launcher_([](std::function<void()> body) { return std::thread(std::move(body)); }) {}

video_export_job::~video_export_job() {
    cancel_requested = true;
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) {
        try {
            worker_.join();
        } catch (...) {
            // Nothing sensible is left to do in a destructor.
        }
    }
}

bool video_export_job::is_running() const { return running_state(status().state); }

video_export_status video_export_job::status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

void video_export_job::join_worker() {
    if (!worker_.joinable()) return;
    // The export's encoder thread waits for the worker too: a join from either would never end.
    if (worker_.get_id() == std::this_thread::get_id() || encoder_id_.load() == std::this_thread::get_id()) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "video export worker joining itself");
    }
    worker_.join();
}

void video_export_job::set_status_hook(status_hook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_hook_ = std::move(hook);
}

void video_export_job::set_frame_hook(frame_hook hook) { frame_hook_ = std::move(hook); }

void video_export_job::set_thread_launcher(thread_launcher launcher) { launcher_ = std::move(launcher); }

void video_export_job::set_render_ahead(int frames) { render_ahead_ = std::max(frames, 1); }

void video_export_job::set_status(std::int32_t state, float progress, std::string message, std::uint64_t index,
                                  std::uint64_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The run's end is logged once, as a demo export's is.
    if (running_state(status_.state) && state == complete)
        log_line(core::log_level::info, fmt::format("Video exported to {}: {} frames", output_.string(), count));
    if (running_state(status_.state) && state == cancelled)
        log_line(core::log_level::info, fmt::format("Video export cancelled: {}", output_.string()));
    status_.state = state;
    status_.progress = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    status_.message = std::move(message);
    status_.frame_index = index;
    status_.frame_count = count;
    status_.error.clear();
    if (status_hook_) status_hook_(status_);
}

void video_export_job::fail(std::string detail) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status_.state != failed)
        log_line(core::log_level::error, fmt::format("Video export failed: {}: {}", output_.string(), detail));
    status_.state = failed;
    status_.message = "Video export failed";
    status_.error = std::move(detail);
    if (status_hook_) status_hook_(status_);
}

bool video_export_job::start(project p, fs::path project_path, options o, std::string* error) {
    const auto refuse = [&](std::string why) {
        if (error != nullptr) *error = std::move(why);
        return false;
    };
    if (is_running()) return refuse("A video export is already running.");
    join_worker();
    const std::vector<std::string> problems = validate_options(o, runtime::query_video_encoders());
    if (!problems.empty()) return refuse(problems.front());
    const double duration = timeline_duration(p);
    if (!(duration > 0.0)) return refuse("The project timeline has no positive duration.");
    // Times from the file may be huge: refuse before a thread, a file or a frame.
    const playback::timeline_export_request request = audio_request(p, o, duration);
    const playback::export_sample_span span = playback::resolve_export_sample_span(p, request);
    if (!span.bounded) return refuse(playback::export_span_too_long_message(span));
    if (o.include_audio && has_audio_clips(p) &&
        !playback::export_audio_mix_frames(duration, o.sample_rate, o.channels, nullptr)) {
        return refuse(playback::export_audio_too_long_message(duration, o.sample_rate, o.channels));
    }

    cancel_requested = false;
    output_ = o.output_path;
    log_line(core::log_level::info, fmt::format("Video export started: {} ({} x {} at {} FPS{})", output_.string(), o.width,
                                                o.height, o.fps, o.include_audio && has_audio_clips(p) ? ", with sound" : ""));
    set_status(preparing, 0.0f, "Preparing native video export", 0, 0);
    // The thread's callable owns the block and frees it once run has returned.
    auto block = std::make_shared<run_block>(run_block{this, std::move(p), std::move(project_path), std::move(o)});
    try {
        worker_ = launcher_([b = std::move(block)] {
            b->job->run(std::move(b->p), std::move(b->project_path), std::move(b->o));
        });
    } catch (const std::exception& e) {
        // Never left "running" without a thread to finish it.
        fail(e.what());
        return refuse(e.what());
    }
    return true;
}

void video_export_job::run(project p, fs::path project_path, options o) {
    // An exception ends the export as a failure with its text; everything the
    // export made is torn down before the status says so.
    try {
        export_movie(p, project_path, o);
    } catch (const std::exception& e) {
        fail(*e.what() != '\0' ? e.what() : "Video export stopped by an unexpected error.");
    } catch (...) {
        fail("Video export stopped by an unexpected error.");
    }
}

void video_export_job::export_movie(project& p, const fs::path& project_path, options& o) {
    // Declared in the reverse order of their teardown: pool, render settings,
    // driver and device, accelerator override, writer, runtime.
    const int workers = export_worker_count();
    core::worker_pool pool;
    pool.set_thread_limit(workers - 1);  // the export thread itself is the last worker
    const scoped_pool_override pool_scope(&pool);

    renderer::render_backend_settings backend = p.settings.render_backend;
    if (backend.worker_count <= 0 || backend.worker_count > workers) backend.worker_count = workers;
    const renderer::scoped_render_backend_settings backend_scope(backend);

    renderer::render_driver_options driver_options;
    driver_options.backend = p.settings.graphics_backend;
    driver_options.backend_windows = p.settings.graphics_backend_windows;
    driver_options.backend_macos = p.settings.graphics_backend_macos;
    driver_options.fallback = p.settings.graphics_backend_fallback;
    const renderer::render_driver_selection selection =
        renderer::select_render_driver(driver_options, renderer::current_render_platform, {true, true, false});
    std::unique_ptr<isolated_gpu_device> gpu;
    if (selection.chosen == renderer::dx11) {
        gpu = make_isolated_gpu_device();
        if (!gpu && driver_options.fallback == 1) {
            fail("Could not create a GPU device of its own (OpenGL through EGL) for the video export.");
            return;
        }
    }
    std::unique_ptr<renderer::render_driver> software;
    renderer::render_driver* driver = gpu ? gpu->driver() : nullptr;
    if (driver == nullptr) {
        software = renderer::make_software_render_driver();
        driver = software.get();
    }
    // Effects on this thread use the export's accelerator, or none (CPU only).
    const playback::scoped_thread_accelerator accelerator_scope(
        {gpu && driver != software.get() ? gpu->accelerator() : nullptr, true});

    playback::bloom_postprocess_buffers post_buffers;
    const auto cancelled = [&] {
        if (!cancel_requested.load()) return false;
        post_buffers.release();
        set_status(video_export_state::cancelled, 0.0f, "Video export cancelled", 0, 0);
        return true;
    };

    set_status(preparing, 0.01f, "Loading project resources for export", 0, 0);
    if (cancelled()) return;

    auto context = std::make_unique<playback::runtime_context>();
    std::string detail;
    if (!context->templates.load_file(asset_templates_file(), &detail)) {
        fail("Could not load asset templates: " + detail);
        return;
    }
    playback::RuntimeHost host({context.get(), &p, &context->templates, &context->primitive_builder,
                                &context->fake_phong_intensity, &context->instance_labels, &context->light_names},
                               playback::runtime_host_callbacks{});
    if (!host.rebuild(project_path, &detail, true, false)) {
        fail("Could not build the isolated export runtime: " + detail);
        return;
    }
    context->render_driver = driver;
    if (cancelled()) return;

    o.include_audio = o.include_audio && has_audio_clips(p);
    const double duration = timeline_duration(p);
    const std::uint64_t n = frame_count(duration, o.fps);
    // The encoder thread mixes the sound, opens the movie and encodes each frame in order while
    // this thread renders the next ones on the pool, at most render_ahead_ frames ahead.
    export_frame_queue queue(o.width, o.height, render_ahead_);
    encode_run encode;
    if (o.include_audio) encode.mix_project = p;  // the mix reads its own copy while this thread renders
    encode.project_path = project_path;
    encode.o = o;
    encode.duration = duration;
    encode.frames = n;
    encode.queue = &queue;
    encode.converter_threads = converter_thread_count(workers);
    std::thread encoder([this, &encode, &pool, backend, accelerator = playback::thread_procedural_effect_accelerator()] {
        // The encoder thread is the export's as much as this one: its pool, settings and accelerator.
        const scoped_pool_override encoder_pool(&pool);
        const renderer::scoped_render_backend_settings encoder_backend(backend);
        const playback::scoped_thread_accelerator encoder_accelerator(accelerator);
        encoder_id_ = std::this_thread::get_id();
        encode_movie(encode);
        encoder_id_ = std::thread::id{};
    });
    // Should this thread leave early (an exception), the encoder is stopped and joined first.
    struct encoder_join {
        export_frame_queue& queue;
        std::thread& thread;
        ~encoder_join() {
            if (!thread.joinable()) return;
            queue.stop();
            thread.join();
        }
    } join{queue, encoder};

    const std::uint8_t threshold = static_cast<std::uint8_t>(std::clamp(p.settings.bloom_threshold, 0, 255));
    float seed = 0.0f;
    playback::playback_frame_callbacks callbacks;
    // Each post-processed layer group of the frame, with the levels the runtime holds for it.
    callbacks.on_frame_rendered = [&](core::pixel_data* pixels) {
        playback::apply_frame_postprocess(pixels, post_buffers,
                                          playback::final_postprocess_values_from(context->post_levels, threshold, seed));
    };
    // A scene its post chain fades out fully is its fade colour: not drawn, the same bytes.
    callbacks.postprocess_flattens = [&](renderer::color_u8* colour) {
        return playback::frame_postprocess_flattens(
            playback::final_postprocess_values_from(context->post_levels, threshold, seed), colour);
    };
    for (std::uint64_t i = 0; i < n; ++i) {
        if (cancel_requested.load()) break;
        core::pixel_data* frame = queue.wait_free();
        if (frame == nullptr) break;  // the encoder has ended the export
        const double t = static_cast<double>(i) / static_cast<double>(o.fps);
        // The glitches follow the frame's own time, as they do in playback.
        seed = static_cast<float>(t);
        host.render_frame(static_cast<float>(t), frame, callbacks, false);
        queue.push();
    }
    // A cancel seen here wakes an encoder waiting for the next frame.
    if (cancel_requested.load()) queue.stop();
    encoder.join();
}

void video_export_job::encode_movie(encode_run& run) {
    export_frame_queue& queue = *run.queue;
    runtime::mp4_video_writer writer;
    writer.set_converter_threads(run.converter_threads);
    try {
        if (!encode_frames(run, writer) && !cancel_requested.load()) discard_movie(writer, run.made_folders);
    } catch (const std::exception& e) {
        discard_movie(writer, run.made_folders);
        fail(*e.what() != '\0' ? e.what() : "Video export stopped by an unexpected error.");
    } catch (...) {
        discard_movie(writer, run.made_folders);
        fail("Video export stopped by an unexpected error.");
    }
    queue.stop();
}

bool video_export_job::encode_frames(encode_run& run, runtime::mp4_video_writer& writer) {
    export_frame_queue& queue = *run.queue;
    options& o = run.o;
    const auto cancelled = [&] {
        if (!cancel_requested.load()) return false;
        discard_movie(writer, run.made_folders);
        set_status(video_export_state::cancelled, 0.0f, "Video export cancelled", 0, 0);
        return true;
    };
    const auto failed = [&](std::string detail) {
        discard_movie(writer, run.made_folders);
        fail(std::move(detail));
        return false;
    };
    std::string detail;
    playback::export_audio_mix mix;
    if (o.include_audio) {
        set_status(audio, 0.03f, "Rendering project audio mix", 0, 0);
        mix = playback::render_project_audio_mix(run.mix_project, audio_request(run.mix_project, o, run.duration),
                                                 run.project_path, {o.sample_rate, o.channels});
        run.mix_project = project{};
        if (!mix.missing_sources.empty()) {
            std::string text = "Could not load one or more project audio sources.\n";
            for (const std::string& why : mix.missing_reasons) text += "\n" + why;
            return failed(std::move(text));
        }
        if (mix.samples.empty()) o.include_audio = false;
        if (cancelled()) return false;
    }

    if (o.output_path.has_parent_path()) {
        std::error_code ec;
        for (fs::path folder = o.output_path.parent_path();
             !folder.empty() && fs::symlink_status(folder, ec).type() == fs::file_type::not_found;
             folder = folder.parent_path()) {
            run.made_folders.push_back(folder);
        }
        fs::create_directories(o.output_path.parent_path(), ec);
        if (ec) return failed("Could not create the video output folder: " + ec.message());
    }
    if (!writer.open(o, &detail)) return failed(detail);
    if (o.include_audio) {
        set_status(audio, 0.04f, "Encoding project audio", 0, 0);
        // Encoded beside the first frames rather than before them: the same file.
        if (!writer.encode_audio_track(std::move(mix.samples), &detail)) return failed(detail);
    }

    const std::uint64_t n = run.frames;
    for (std::uint64_t i = 0;; ++i) {
        if (cancelled()) return false;
        if (i == n) {
            set_status(finalising, 0.96f, "Finalizing movie container", n, n);
            // A cancel while the container closes still keeps the movie out.
            if (!writer.finalize(&detail, &cancel_requested)) {
                if (cancelled()) return false;
                return failed(detail);
            }
            set_status(complete, 1.0f, "Video export complete", n, n);
            return true;
        }
        const core::pixel_data* frame = queue.wait_filled();
        if (frame == nullptr) {
            // Stopped by the renderer: a cancel, or a failure it reports itself.
            if (!cancelled()) discard_movie(writer, run.made_folders);
            return false;
        }
        if (frame_hook_) frame_hook_(i, *frame);
        if (!writer.append_video_frame(frame->pixels, static_cast<std::size_t>(o.width) * 4u, i, &detail)) {
            return failed(detail);
        }
        queue.release();
        const double done = static_cast<double>(i + 1) / static_cast<double>(n);
        set_status(rendering_frames, static_cast<float>(0.05 + 0.78 * done),
                   fmt::format("Rendering and encoding frame {} of {}", i + 1, n), i + 1, n);
    }
}

}  // namespace velmar::gamedev::engine::video_export
