// The application's side of the project lifecycle: what the controller is given.
#include "engine/app/zudadedudo_app.h"

#include <string>
#include <utility>

#include "engine/app/modeler_scene_sync.h"
#include "engine/app/project_lifecycle_controller.h"
#include "engine/playback/playback_transport.h"
#include "engine/playback/runtime_context.h"

namespace velmar::gamedev::engine {

namespace fs = std::filesystem;

// Connects the lifecycle controller and the modeler scene sync to the application. Both get
// addresses of members and callbacks that capture this, so runtime_ must exist before the call,
// and must not be replaced without calling this again.
void ZudaDedudoApp::make_lifecycle_controller() {
    project_lifecycle_dependencies deps;
    deps.runtime = runtime_.get();
    deps.project = &project_;
    deps.project_path = &project_path_;
    deps.instance_labels = &runtime_->instance_labels;
    deps.light_names = &runtime_->light_names;
    deps.texture_ids = &texture_ids_;
    deps.texture_origins = &texture_origins_;
    deps.mesh_origins = &mesh_origins_;
    deps.templates = &runtime_->templates;
    deps.history = &edit_history_;
    project_lifecycle_callbacks cb;
    cb.set_playback_state = [this](playback_state state, bool rewind) {
        if (runtime_ && runtime_->transport) runtime_->transport->set_state(state, rewind);
    };
    cb.install_timeline_callback = [this] { install_main_timeline_callback(); };
    // This request and the next two only raise flags. process_deferred_updates answers them later,
    // so several requests in a row cost one refresh.
    cb.request_timeline_rebuild = [this] { timeline_rebuild_pending = true; };
    cb.request_editor_refresh = [this] { editor_refresh_pending = true; };
    cb.request_stats_refresh = [this] { stats_refresh_pending = true; };
    cb.apply_graphics_backend = [this] { apply_graphics_backend(); };
    cb.sync_modeler_scene = [this] { sync_modeler_scene(); };
    cb.rebuild = [this](const fs::path& path, std::string* error) {
        // lifecycle_ is read when the callback runs; it is not yet assigned while the callback is
        // made. Unlike sync_runtime, this rebuild resets the audio and does not keep the textures.
        lifecycle_->reset_runtime();
        return runtime_->host->rebuild(path, error, true, false);
    };
    cb.reset_editor_state = [this] { editor_services_->reset_editing_state(); };
    cb.save_refused = [this](const std::vector<project_validation::issue>& issues) {
        editor_services_->show_save_refused(issues);
    };
    cb.icon_path = [] { return app_icon_path(); };
    lifecycle_ = std::make_unique<project_lifecycle_controller>(deps, std::move(cb));

    modeler_scene_sync_sources sources;
    sources.runtime = runtime_.get();
    sources.project = &project_;
    sources.texture_names = &texture_ids_;
    sources.texture_origins = &texture_origins_;
    sources.mesh_origins = &mesh_origins_;
    // The rows follow the replaced project on the next frame, once it is whole.
    sources.rebuild_timeline_entries = [this] { timeline_rebuild_pending = true; };
    scene_sync_ = std::make_unique<modeler_scene_sync>(std::move(sources));
}

void ZudaDedudoApp::sync_modeler_scene() {
    if (!scene_sync_ || !scene_sync_->wants_write_back()) return;
    // The write-back goes through the edit history as a scene structure edit, so it counts as an
    // edit like others. It reports ok even when nothing differed; changed carries that answer.
    edit_history_.execute_edit(project_, timeline_change_kind::scene_structure, {}, [this](engine::project&) {
        timeline_command_result result;
        result.ok = true;
        result.changed = scene_sync_->sync_to_project();
        return result;
    });
    // Requested whether or not the write-back changed anything.
    timeline_rebuild_pending = true;
    editor_refresh_pending = true;
    stats_refresh_pending = true;
}

}  // namespace velmar::gamedev::engine
