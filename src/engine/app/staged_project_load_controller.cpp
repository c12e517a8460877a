/*
 * Loads a project in small steps: start() records the request, and each process_step() call runs
 * the current stage once. The stages go from parsing through runtime preparation, textures,
 * meshes, scene and audio to optional frame preparation and finishing. Slow work runs in
 * std::async tasks that are polled, while callbacks and changes to the application's project
 * happen on the thread that calls process_step(). The application's former project is held from
 * runtime preparation until success, and an exception in a stage leads to fail(), which puts it
 * back.
 */
#include "engine/app/staged_project_load_controller.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/logger.h"
#include "core/printable_text.h"
#include "engine/assets/texture_asset_builder.h"
#include "engine/playback/asset_origin.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/validation_issue.h"
#include "engine/project_validation/validate_project.h"
#include "engine/project_validation/validated_project_file.h"

namespace velmar::gamedev::engine::playback {

namespace {

void log_line(core::log_level level, const std::string& message) {
    core::logger::instance().log(level, message, true);
}

// Going through u8string gives UTF-8 bytes on every platform, where path::string() would use the
// platform's narrow encoding.
std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Launches the task when the slot is empty; otherwise takes its result once it
// is ready, never waiting. Taking a result rethrows the task's exception.
// True when a result was handed to `take`.
template <typename T, typename Launch, typename Take>
bool poll_task(std::future<T>& slot, Launch&& launch, Take&& take) {
    // get() leaves the future invalid, so the call after a result was taken launches the next
    // task. A task therefore needs at least two calls: one to launch it and one to take its
    // result.
    if (!slot.valid()) {
        slot = std::async(std::launch::async, std::forward<Launch>(launch));
        return false;
    }
    if (slot.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    if constexpr (std::is_void_v<T>) {
        slot.get();
        take();
    } else {
        take(slot.get());
    }
    return true;
}

// Runs on a worker thread. Its exceptions are stored in the future and rethrown by poll_task on
// the stepping thread, where they fail the load.
engine::project parse_and_validate(const std::filesystem::path& path, const assets::TemplateRegistry* templates) {
    engine::project document;
    std::string error;
    if (!load_project_file(path, &document, &error)) {
        throw std::runtime_error(error.empty() ? std::string("could not parse project file") : error);
    }
    // The file's own validation had no registry: unknown templates are judged here.
    const std::vector<project_validation::issue> issues =
        project_validation::validate_project(document, {templates, path});
    // A single issue of any kind is enough to refuse the project.
    if (!issues.empty())
        throw std::runtime_error(core::file_message(path, project_validation::format_issues(issues)));
    return document;
}

}  // namespace

staged_project_load_controller::staged_project_load_controller(project_load_context context,
                                                               texture_builder build_texture)
    : context_(std::move(context)), build_texture_(std::move(build_texture)) {
    if (!build_texture_) build_texture_ = assets::build_texture_asset;
}

// Waiting here keeps the members alive for a running mesh task, which holds raw pointers to
// mesh_cache_, mesh_failure_ and the sources in mesh_sources_.
staged_project_load_controller::~staged_project_load_controller() { release_tasks(); }

void staged_project_load_controller::release_tasks() {
    // A future from std::async waits for its task when it is dropped.
    parse_task_ = {};
    texture_task_ = {};
    mesh_task_ = {};
    scene_task_ = {};
}

void staged_project_load_controller::start(const std::filesystem::path& path) {
    // One load at a time: a second request is logged and dropped, not queued, and the running load
    // goes on untouched.
    if (load_.busy) {
        log_line(core::log_level::warning, fmt::format("Ignored overlapping project load request for {}", utf8(path)));
        return;
    }
    load_ = pending_load{};
    // Must come before mesh_sources_ is reset, because a mesh task still running reads from it.
    // This call can block until such a task ends.
    release_tasks();
    mesh_sources_.reset();
    load_.busy = true;
    load_.stage = project_load_stage::parsing;
    load_.path = path;
    load_.status = fmt::format("Loading {}", utf8(path.filename()));
    // Outside a step an exception would leave the loader busy for good.
    try {
        // Nothing has been taken from the application yet, so a failure here leaves its project as
        // it was.
        context_.runtime_callbacks.set_playback_state(engine::playback_state::stopped);
    } catch (const std::exception& e) {
        fail(e.what());
        return;
    } catch (...) {
        fail("unknown exception");
        return;
    }
    log_line(core::log_level::info, fmt::format("Project load started: {}", utf8(path)));
}

void staged_project_load_controller::process_step() {
    if (!load_.busy) return;
    // The first call only announces the load and returns, so the caller gets a turn to show the
    // status before parsing is launched.
    if (!load_.started) {
        load_.started = true;
        if (context_.callbacks.on_started) context_.callbacks.on_started();
        if (context_.callbacks.on_progress) context_.callbacks.on_progress(load_.status, 0.0f);
        return;
    }
    // Covers both what a stage throws itself and what poll_task rethrows from a worker.
    try {
        run_stage();
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("unknown exception");
    }
}

void staged_project_load_controller::run_stage() {
    // A stage is entered again on each call until it switches to the next one, so every step
    // function must bear being run repeatedly while its task is pending.
    switch (load_.stage) {
        case project_load_stage::parsing: step_parsing(); break;
        case project_load_stage::preparing_runtime: step_preparing_runtime(); break;
        case project_load_stage::loading_textures: step_loading_textures(); break;
        case project_load_stage::building_meshes: step_building_meshes(); break;
        case project_load_stage::rebuilding_scene: step_rebuilding_scene(); break;
        case project_load_stage::loading_audio: step_loading_audio(); break;
        case project_load_stage::preparing_frames: step_preparing_frames(); break;
        case project_load_stage::finishing: step_finishing(); break;
        case project_load_stage::idle:
        case project_load_stage::failed: break;
    }
}

// Updates the status and progress within the current stage; switch_stage does the same when moving
// to another.
void staged_project_load_controller::report(std::string status, float fraction) {
    load_.progress = std::clamp(fraction, 0.0f, 1.0f);
    load_.status = std::move(status);
    if (context_.callbacks.on_progress) context_.callbacks.on_progress(load_.status, load_.progress);
}

// Only records the new stage; its step function first runs on the next process_step() call.
void staged_project_load_controller::switch_stage(project_load_stage stage, std::string status, float fraction) {
    load_.stage = stage;
    load_.progress = fraction;
    load_.status = std::move(status);
    if (context_.callbacks.on_progress) context_.callbacks.on_progress(load_.status, load_.progress);
}

void staged_project_load_controller::step_parsing() {
    report(fmt::format("Parsing {}", utf8(load_.path.filename())), 0.05f);
    // The task gets its own copy of the path, so it never reads load_ while the stepping thread
    // changes it.
    poll_task(
        parse_task_,
        [path = load_.path, templates = context_.templates] { return parse_and_validate(path, templates); },
        [this](engine::project parsed) {
            load_.project = std::move(parsed);
            switch_stage(project_load_stage::preparing_runtime, "Preparing runtime state", 0.12f);
        });
}

void staged_project_load_controller::step_preparing_runtime() {
    // Comes before the project is moved out: if it throws, holds_previous_ is still false and the
    // application's project has not been touched.
    context_.runtime_callbacks.reset_runtime();

    // The application's project may hold unsaved work: keep it until the load succeeds.
    previous_project_ = std::move(*context_.project);
    previous_path_ = *context_.project_path;
    previous_runtime_path_ = context_.runtime->project_path;
    // From here until step_finishing drops the copy, fail() gives the old project and paths back.
    holds_previous_ = true;

    *context_.project = std::move(load_.project);
    // A moved-from project has unspecified contents, so it is set to a known empty one.
    load_.project = engine::project{};
    *context_.project_path = load_.path;
    context_.runtime->project_path = utf8(load_.path);

    // The cache is shared by all mesh builds of one load and starts empty, so nothing built for
    // the former project is reused.
    mesh_cache_ = assets::mesh_build_cache{};
    context_.runtime->mesh_build_failures.clear();
    load_.texture_cursor = 0;
    load_.mesh_cursor = 0;
    context_.runtime->state = evaluated_scene_state{};
    switch_stage(project_load_stage::loading_textures, "Loading textures", 0.18f);
}

void staged_project_load_controller::step_loading_textures() {
    const std::vector<texture_asset>& textures = context_.project->resources.textures;
    const std::uint64_t count = textures.size();
    // A project without textures passes straight on to the meshes, as 0 >= 0 holds on the first
    // call.
    if (load_.texture_cursor >= count) {
        // Mesh tasks run while the main thread goes on; they get their own copy.
        mesh_sources_ = std::make_unique<project_resources>();
        mesh_sources_->object_assets = context_.project->resources.object_assets;
        switch_stage(project_load_stage::building_meshes, "Building meshes", 0.46f);
        return;
    }
    const float n = static_cast<float>(std::max<std::uint64_t>(count, 1));
    const float i = static_cast<float>(load_.texture_cursor);
    // Progress counts finished textures: with 4 textures and the cursor at 2 the text says 3/4 and
    // the bar stands at 0.18 + 0.28 * 2 / 4 = 0.32.
    report(fmt::format("Loading texture {}/{}", load_.texture_cursor + 1, count), 0.18f + 0.28f * i / n);

    const texture_asset& texture = textures[load_.texture_cursor];
    // The build task owns a copy of the texture record. The second lambda may hold a reference,
    // since poll_task calls it before returning or not at all.
    poll_task(
        texture_task_,
        [build = build_texture_, texture, path = load_.path, templates = context_.templates,
         manager = &context_.runtime->resource_manager]() -> std::string {
            // One texture that does not build (a size past the limit, a generator's error) is shown
            // empty; the project still loads.
            try {
                build(*templates, *manager, texture, path);
            } catch (const std::exception& e) {
                return e.what();
            }
            return {};
        },
        [this, &texture](const std::string& error) {
            if (!error.empty()) {
                const std::string text = fmt::format("Texture '{}' was not built and shows empty: {}", texture.id, error);
                log_line(core::log_level::error, text);
                if (context_.callbacks.on_warning) context_.callbacks.on_warning(text);
            }
            // Looked up by id after the build, so the callbacks receive the texture the resource
            // manager really holds; when there is none, both are skipped.
            const assets::texture_with_revision stored =
                context_.runtime->resource_manager.find_texture_with_revision(texture.id);
            if (stored.texture) {
                context_.runtime_callbacks.texture_built(stored.texture.get(), texture.id);
                context_.runtime_callbacks.texture_origin(stored.texture.get(), TextureOrigin{texture.params});
            }
            // Advanced only when a result is taken, so waiting calls keep polling the same
            // texture, and one that failed to build is passed over.
            ++load_.texture_cursor;
        });
}

void staged_project_load_controller::step_building_meshes() {
    // Counts and reads the copy made for the tasks, so edits to the application's list during the
    // load do not shift the cursor.
    std::vector<object_asset>& assets = mesh_sources_->object_assets;
    const std::uint64_t count = assets.size();
    if (load_.mesh_cursor >= count) {
        switch_stage(project_load_stage::rebuilding_scene, "Rebuilding scene", 0.78f);
        return;
    }
    const float n = static_cast<float>(std::max<std::uint64_t>(count, 1));
    const float i = static_cast<float>(load_.mesh_cursor);
    // With 5 meshes and the cursor at 3 the text says 4/5 and the bar stands at 0.46 + 0.30 * 3 /
    // 5 = 0.64.
    report(fmt::format("Generating mesh {}/{}", load_.mesh_cursor + 1, count), 0.46f + 0.30f * i / n);

    const std::uint64_t index = load_.mesh_cursor;
    // mesh_failure_ needs no lock: the task writes it before its future becomes ready, and it is
    // read only after get(). Tasks run one at a time, so the cache has a single user as well.
    poll_task(
        mesh_task_,
        [templates = context_.templates, builder = context_.primitive_builder,
         manager = &context_.runtime->resource_manager, sources = mesh_sources_.get(), cache = &mesh_cache_,
         failure = &mesh_failure_, index] {
            // The string is shared by all builds, so an earlier mesh's error must not be taken for
            // this one's.
            failure->clear();
            try {
                return assets::build_object_asset_mesh(*templates, *builder, *manager, sources->object_assets[index],
                                                       sources, cache, {});
            } catch (const std::exception& e) {
                // One mesh that cannot be built does not fail the load: it is reported and shown empty.
                *failure = e.what();
                // An empty string means success to the code that takes the result, so an exception
                // without a message needs some text.
                if (failure->empty()) *failure = "build failed";
                return renderer::mesh{};
            }
        },
        [this, &assets, index](renderer::mesh mesh) {
            const object_asset& built = assets[index];
            if (!mesh_failure_.empty()) context_.runtime->report_mesh_build_failure(built.id, mesh_failure_);
            // The application's asset carries the evaluation as a build of the live list would.
            std::vector<object_asset>& live = context_.project->resources.object_assets;
            // The live list may have changed while the task ran. The evaluation is copied over
            // only if the same asset still stands at this index.
            if (index < live.size() && live[index].id == built.id) {
                live[index].evaluated_mesh = built.evaluated_mesh;
                live[index].evaluated_topology = built.evaluated_topology;
                live[index].csg_diagnostics = built.csg_diagnostics;
            }
            std::vector<renderer::mesh>& meshes = context_.runtime->scene.meshes;
            // Taken before the push, so it is the index the new mesh will have. A failed build
            // pushes its empty mesh too, which keeps later meshes from moving up a place.
            const std::uint64_t mesh_index = meshes.size();
            meshes.push_back(std::move(mesh));
            context_.runtime_callbacks.mesh_built(mesh_index, MeshOrigin{built.params, built.shader_id});
            ++load_.mesh_cursor;
        });
}

void staged_project_load_controller::step_rebuilding_scene() {
    runtime_context& runtime = *context_.runtime;
    // These clears are repeated on each call while the evaluation is pending. That loses nothing,
    // because the scene state is applied after them, in the same call that leaves this stage. The
    // meshes are left alone, as the stage before has just filled them.
    context_.instance_labels->clear();
    context_.light_names->clear();
    runtime.scene.instances.clear();
    runtime.scene.lights.clear();
    runtime.primary_instance = no_index;
    runtime.secondary_instance = no_index;
    runtime.reflection_instance = no_index;
    runtime.ready = false;

    // Without scenes there is nothing to evaluate, and the state stays the empty one set in
    // step_preparing_runtime.
    if (!context_.project->scenes.empty()) {
        // Evaluation at time 0 runs on a worker, while the result is stored and applied on the
        // stepping thread.
        const bool done = poll_task(
            scene_task_, [evaluate = context_.runtime_callbacks.evaluate_scene] { return evaluate(0.0); },
            [this](evaluated_scene_state state) {
                context_.runtime->state = std::move(state);
                context_.runtime_callbacks.apply_scene_state(context_.runtime->state);
            });
        if (!done) return;
    }
    switch_stage(project_load_stage::loading_audio, "Loading audio", 0.9f);
}

void staged_project_load_controller::step_loading_audio() {
    runtime_context& runtime = *context_.runtime;
    // The device is closed before its player is destroyed, and the audio data is released only
    // after both.
    if (runtime.main_player) {
        runtime.main_player->device.close();
        runtime.main_player.reset();
    }
    runtime.main_audio.reset();
    runtime.main_audio.samples.clear();
    runtime.now_playing_path.clear();
    runtime.now_playing_clip.clear();
    runtime.now_playing_file.clear();
    runtime.audio_running = false;
    runtime.players_paused = false;
    // This step reads no audio itself: it clears what the former playback left and then calls
    // on_finished, which on this path comes before on_loaded.
    if (context_.callbacks.on_finished) context_.callbacks.on_finished();
    if (context_.callbacks.on_prepare_frames) {
        switch_stage(project_load_stage::preparing_frames, "Preparing frames", 0.95f);
    } else {
        switch_stage(project_load_stage::finishing, "Finishing", 0.99f);
    }
}

// Steps of their own: playback starts in a later step, so the time these frames take is not
// counted into the first frame's clock step.
void staged_project_load_controller::step_preparing_frames() {
    // The runtime is marked ready before the callback draws. The callback returns true while it
    // wants another call, which keeps the load in this stage; false ends it. A project without
    // scenes never reaches the callback.
    context_.runtime->ready = !context_.project->scenes.empty();
    if (context_.runtime->ready && context_.callbacks.on_prepare_frames()) return;
    switch_stage(project_load_stage::finishing, "Finishing", 0.99f);
}

void staged_project_load_controller::step_finishing() {
    // Set here as well, because the frame preparation stage is skipped when it has no callback.
    context_.runtime->ready = !context_.project->scenes.empty();
    load_.busy = false;
    if (context_.callbacks.on_progress) context_.callbacks.on_progress("Project loaded", 1.0f);
    if (context_.callbacks.on_loaded) context_.callbacks.on_loaded();
    log_line(core::log_level::info, fmt::format("Project loaded from {}", utf8(load_.path)));
    load_ = pending_load{};
    // The old project is let go only after the callbacks have returned: if one throws, fail() can
    // still restore it.
    holds_previous_ = false;
    previous_project_ = engine::project{};
    previous_path_.clear();
    previous_runtime_path_.clear();
    mesh_sources_.reset();
}

// The old project is restored before the callbacks run, so they already see the application's own
// data. The failed stage and its error stay in load_ until the next start().
void staged_project_load_controller::fail(const std::string& message) {
    load_.busy = false;
    load_.stage = project_load_stage::failed;
    load_.error = message;
    log_line(core::log_level::error, fmt::format("Project load failed: {}", message));
    restore_previous_project();
    if (context_.callbacks.on_failed) context_.callbacks.on_failed(message);
    if (context_.callbacks.on_finished) context_.callbacks.on_finished();
}

void staged_project_load_controller::restore_previous_project() {
    // A failure before step_preparing_runtime took the project over leaves nothing to put back,
    // and the runtime is not reset either.
    if (!holds_previous_) return;
    holds_previous_ = false;
    *context_.project = std::move(previous_project_);
    previous_project_ = engine::project{};
    *context_.project_path = std::move(previous_path_);
    previous_path_.clear();
    runtime_context& runtime = *context_.runtime;
    runtime.project_path = std::move(previous_runtime_path_);
    previous_runtime_path_.clear();
    mesh_sources_.reset();

    // Nothing of the failed load may stay in the runtime; the application
    // rebuilds it for the restored project.
    try {
        // fail() is called from exception handlers, so an exception let through here would leave
        // process_step() and skip the failure callbacks.
        context_.runtime_callbacks.reset_runtime();
    } catch (const std::exception& e) {
        log_line(core::log_level::error, fmt::format("Runtime reset after a failed load failed: {}", e.what()));
    } catch (...) {
        log_line(core::log_level::error, "Runtime reset after a failed load failed: unknown exception");
    }
    // Cleared by hand as well, so the failed load's meshes, instances and lights go even when the
    // reset above threw.
    runtime.scene.meshes.clear();
    runtime.scene.instances.clear();
    runtime.scene.lights.clear();
    runtime.primary_instance = no_index;
    runtime.secondary_instance = no_index;
    runtime.reflection_instance = no_index;
    runtime.state = evaluated_scene_state{};
    runtime.ready = false;
    context_.instance_labels->clear();
    context_.light_names->clear();
}

// Registers a factory that makes a new controller for each context it is given, so this must run
// before code that expects the factory to supply one.
void install_staged_project_load_controller() {
    set_project_load_controller_factory([](const project_load_context& context) {
        return std::make_unique<staged_project_load_controller>(context);
    });
}

}  // namespace velmar::gamedev::engine::playback
