#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pixel_data.h"
#include "engine/playback/asset_origin.h"
#include "engine/playback/playback_state.h"
#include "engine/project/validation_issue.h"

namespace velmar::gamedev::engine {

struct project;
class edit_history;

namespace assets {
class TemplateRegistry;
}
namespace playback {
struct runtime_context;
}

// What the controller works on; nothing here is owned by it.
struct project_lifecycle_dependencies {
    playback::runtime_context* runtime = nullptr;
    engine::project* project = nullptr;
    std::filesystem::path* project_path = nullptr;
    std::vector<std::string>* instance_labels = nullptr;
    std::vector<std::string>* light_names = nullptr;
    std::unordered_map<const core::pixel_data*, std::string>* texture_ids = nullptr;
    std::unordered_map<const core::pixel_data*, TextureOrigin>* texture_origins = nullptr;
    std::unordered_map<std::uint64_t, MeshOrigin>* mesh_origins = nullptr;
    assets::TemplateRegistry* templates = nullptr;
    // When set, a successful save marks it saved.
    engine::edit_history* history = nullptr;
};

// What the application does for the controller. All but the icon path and the editor reset are
// required by the operation that uses them: an empty one throws std::bad_function_call.
struct project_lifecycle_callbacks {
    std::function<void(playback_state, bool)> set_playback_state;
    std::function<void()> install_timeline_callback;
    std::function<void()> request_timeline_rebuild;
    std::function<void()> request_editor_refresh;
    std::function<void()> request_stats_refresh;
    std::function<void()> apply_graphics_backend;
    std::function<void()> sync_modeler_scene;
    std::function<bool(const std::filesystem::path&, std::string*)> rebuild;
    std::function<std::string()> icon_path;  // empty: no icon
    std::function<void()> reset_editor_state;  // the editor's selection and keyframe editing; empty: no editor
    // A save refused for these validation errors; empty: only the log says so.
    std::function<void(const std::vector<project_validation::issue>&)> save_refused;
};

// The whole-project operations of the application: save, reset the runtime to empty, and
// start a new default project. Keeps no state between calls. Main thread only.
class project_lifecycle_controller {
public:
    project_lifecycle_controller(const project_lifecycle_dependencies& dependencies,
                                 project_lifecycle_callbacks callbacks);

    // Writes the modeler scene into the project first (the application makes that a history step), then
    // validates the project against the target path: errors write nothing, since the file would not load
    // again; missing media files are only logged. After a successful write, and only then, the project
    // path becomes `path` and the history is marked saved. Logs the outcome; a write that failed also
    // leaves its reason in *write_error (untouched otherwise).
    // Saved into another folder, media paths that would no longer reach their files are rewritten so
    // they do, in the project and every history snapshot alike (moving the file is no edit); nothing
    // changes unless the file was written. *rewritten_paths receives how many the project had.
    bool save_project(const std::filesystem::path& path, std::string* write_error = nullptr,
                      std::size_t* rewritten_paths = nullptr);
    // Stops and rewinds playback, drops the main audio, empties the scene, the origin maps and
    // the resource manager, and resets the editor's selection and keyframe editing.
    void reset_runtime();
    // Resets the runtime and replaces the project by a default one with one ten-second scene.
    void new_project();

    const project_lifecycle_callbacks& callbacks() const { return callbacks_; }

private:
    project_lifecycle_dependencies deps_;
    project_lifecycle_callbacks callbacks_;
};

}  // namespace velmar::gamedev::engine
