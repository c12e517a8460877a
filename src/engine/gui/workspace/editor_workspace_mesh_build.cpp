// The modeler's background mesh build, whose requests carry the mesh editor's preview revision as their
// token. A newer request stops a build it supersedes; only the newest answer reaches the editor, and a
// failure is shown once, in the message dialog.
#include <utility>

#include <fmt/format.h>

#include "engine/app/zudadedudo_app.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/meshes/mesh_preview_build_job.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "gui/gui_label.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr const char* k_build_failed_title = "MESH BUILD FAILED";

}  // namespace

void editor_workspace::request_preview_build(std::uint64_t token, const object_asset& asset) {
    pending_mesh_build.token = token;
    pending_mesh_build.asset = asset;
    pending_mesh_build.pending = true;
    if (!mesh_build_job || !mesh_build_job->is_running()) {
        start_mesh_build_job();
        return;
    }
    // The running build answers an older request nobody waits for: it ends at its next progress report,
    // and the poll then starts this one.
    std::uint64_t running = 0;
    {
        std::lock_guard<std::mutex> guard(mesh_build_job->lock);
        running = mesh_build_job->revision;
    }
    if (token > running) mesh_build_job->stop();
}

bool editor_workspace::launch_mesh_build(assets::mesh_preview_build_job& job, std::uint64_t token, object_asset asset,
                                         std::string* error) {
    playback::runtime_context* ctx = app_.runtime();
    return job.start(token, std::move(asset), document().resources, ctx->templates, ctx->resource_manager, error);
}

void editor_workspace::start_mesh_build_job() {
    if (!pending_mesh_build.pending || app_.runtime() == nullptr) return;
    const std::uint64_t token = pending_mesh_build.token;
    object_asset asset = std::move(pending_mesh_build.asset);
    pending_mesh_build = mesh_build_request{};
    running_mesh_build = {token, asset, true};
    // A start only follows a finished build: the old job, and any answer it still holds, go.
    mesh_build_job = std::make_unique<assets::mesh_preview_build_job>();
    std::string error;
    if (launch_mesh_build(*mesh_build_job, token, std::move(asset), &error)) {
        show_mesh_build_progress("Preparing modeler mesh build", 0.0f);
        return;
    }
    mesh_build_job.reset();
    running_mesh_build = mesh_build_request{};
    answer_mesh_build(token, object_asset{}, false);
    show_mesh_build_failure(error);
}

void editor_workspace::poll_mesh_build_job() {
    ++mesh_poll_frames;
    if (!mesh_build_job) {
        // A request held over a runtime reset starts once the runtime is built again.
        const playback::runtime_context* ctx = app_.runtime();
        if (ctx != nullptr && !(ctx->loader && ctx->loader->busy())) start_mesh_build_job();
        return;
    }
    assets::mesh_preview_build_state state = assets::preview_idle;
    std::uint64_t token = 0;
    float progress = 0.0f;
    std::string stage;
    std::string failure;
    {
        std::lock_guard<std::mutex> guard(mesh_build_job->lock);
        state = mesh_build_job->state;
        token = mesh_build_job->revision;
        progress = mesh_build_job->progress;
        stage = mesh_build_job->message;
        failure = mesh_build_job->error;
    }
    if (state != assets::preview_completed && state != assets::preview_failed) {
        show_mesh_build_progress(stage, progress);
        return;
    }
    mesh_build_job->join();
    object_asset built;
    bool has_built = false;
    {
        std::lock_guard<std::mutex> guard(mesh_build_job->lock);
        if (mesh_build_job->has_result) {
            built = std::move(mesh_build_job->result);
            mesh_build_job->has_result = false;
            has_built = true;
        }
    }
    mesh_build_job.reset();
    running_mesh_build = mesh_build_request{};
    // Superseded: the newer request starts and this answer is dropped unseen.
    if (pending_mesh_build.pending && pending_mesh_build.token > token) {
        start_mesh_build_job();
        return;
    }
    if (state == assets::preview_completed && has_built) {
        answer_mesh_build(token, std::move(built), true);
        return;
    }
    answer_mesh_build(token, object_asset{}, false);
    show_mesh_build_failure(failure.empty() ? std::string("Unknown modeler mesh build failure.") : failure);
}

void editor_workspace::stop_mesh_builds() {
    hold_mesh_builds();
    pending_mesh_build = mesh_build_request{};
}

void editor_workspace::hold_mesh_builds() {
    if (!mesh_build_job) return;
    mesh_build_job->stop();
    mesh_build_job->join();
    mesh_build_job.reset();
    // Nobody has seen its answer: unless a newer request waits, it is asked for again.
    if (!pending_mesh_build.pending) pending_mesh_build = std::move(running_mesh_build);
    running_mesh_build = mesh_build_request{};
}

void editor_workspace::show_mesh_build_progress(const std::string& stage, float progress) {
    if (mesh_editor == nullptr || mesh_editor->preview_panel.status_label == nullptr) return;
    const int percent = static_cast<int>(progress * 100.0f + 0.5f);
    mesh_editor->preview_panel.status_label->set_text(fmt::format("{} ({}%)", stage, percent));
}

void editor_workspace::answer_mesh_build(std::uint64_t token, object_asset asset, bool ok) {
    if (mesh_editor != nullptr) mesh_editor->apply_async_preview_result(token, std::move(asset), ok);
}

void editor_workspace::show_mesh_build_failure(const std::string& text) {
    if (!has_dialog(editor_dialog::message)) return;
    show_message(k_build_failed_title, text);
    bring_to_front(editor_dialog::message);
}

}  // namespace velmar::gamedev::engine::gui
