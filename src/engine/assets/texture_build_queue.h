#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/file_identity.h"
#include "core/owned_pixels.h"
#include "core/pixel_data.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/template_registry.h"
#include "engine/project/parameter.h"
#include "engine/project/texture_asset.h"

namespace velmar::gamedev::engine {

// One texture to build off the main thread.
struct texture_build_job {
    std::uint64_t index = 0;  // position in the project's texture list
    texture_asset texture;
    std::filesystem::path project_path;  // resolves file textures
    std::uint64_t revision = 0;
    bool sync_runtime = false;
    std::uint64_t project_generation = 0;
};

// A finished build; owns its pixels until they are stored or the result is dropped.
struct texture_build_result {
    std::uint64_t index = 0;
    std::string id;
    std::string name;
    parameter_list parameters;  // the texture's own list, not the merged one
    std::int32_t format = 0;
    std::uint64_t revision = 0;
    bool sync_runtime = false;
    bool ok = false;
    std::string error;
    core::owned_pixels pixels;
    // The file the pixels were made from, as it was read; none for a generated texture.
    std::optional<core::file_identity> read_from;
    std::uint64_t project_generation = 0;
};

// What the queue tells the application and the texture editor. Every member may be empty.
// All of them run on the main thread, from queue() and apply_results().
struct texture_build_callbacks {
    // The editor sets its status text and refreshes its info when it is open on that texture id.
    std::function<void(std::uint64_t index, const std::string& id, const std::string& status)> editor_status;
    // A build was stored in the runtime manager under the id: the editor, when open on that id,
    // shows the stored pixels (found shared by the id), then reports "Applied".
    std::function<void(std::uint64_t index, const std::string& id)> editor_applied;
    // The application's texture-name map (stored record -> texture id); only for non-empty ids.
    std::function<void(const core::pixel_data* stored, const std::string& id)> record_texture_name;
    // The application's texture-origin map, with a copy of the texture's own parameters.
    std::function<void(const core::pixel_data* stored, parameter_list parameters)> record_texture_origin;
    // Deferred updates: editors and stats refresh; with sync_runtime also a runtime
    // synchronisation (full-rebuild choice untouched) and a timeline entries rebuild.
    std::function<void(bool sync_runtime)> request_updates;
};

// The editor's texture build worker: one thread building queued textures into a private
// resource manager per job; the main thread applies finished builds into the runtime's manager.
// A build older than the latest queued revision of its texture, or queued for an earlier
// project, is dropped when dequeued and again when applied: texture indices restart with every
// project, so without the project generation a late build would land under the new project's ids.
// A texture whose latest build is still to land is not queued again for the same pixel inputs.
class texture_build_queue {
public:
    // Builds one texture into the manager; build_texture_asset unless a test swaps it.
    using builder = std::function<void(const assets::TemplateRegistry&, assets::resource_manager&,
                                       const texture_asset&, const std::filesystem::path&)>;

    // templates and runtime_manager must outlive the queue; the worker starts at once.
    texture_build_queue(const assets::TemplateRegistry& templates, assets::resource_manager& runtime_manager,
                        texture_build_callbacks callbacks, builder build = {});
    // Finishes every queued build, joins the worker and frees what was not applied.
    ~texture_build_queue();
    texture_build_queue(const texture_build_queue&) = delete;
    texture_build_queue& operator=(const texture_build_queue&) = delete;

    // Main thread. Queues a build of the texture at index with the next revision of that index, unless the
    // latest build of the index, not yet landed, is of the same pixel inputs: that one then also asks for
    // the runtime synchronisation when this call does.
    void queue(std::uint64_t index, const texture_asset& texture, const std::filesystem::path& project_path,
               bool sync_runtime);
    // Main thread, after an edit of the texture at index from `before` (null: a record new to it) to `after`:
    // queues a build when its pixel inputs changed or nothing is stored under its id. Returns whether a build
    // of the texture is still to land.
    bool queue_changed(std::uint64_t index, const texture_asset* before, const texture_asset& after,
                       const std::filesystem::path& project_path, bool sync_runtime);
    // Main thread: no build of the index queued so far lands (the caller stored newer pixels itself).
    void supersede(std::uint64_t index);
    // Main thread: the latest build of the index, in this project, is queued, building or waiting to land.
    bool pending(std::uint64_t index) const;
    // Main thread: the latest build of the index, in this project, failed.
    bool failed(std::uint64_t index) const;
    // Main thread. Queues a build (sync_runtime false) when index is inside textures and the
    // runtime manager holds nothing under that texture's id.
    void find_or_queue(std::uint64_t index, const std::vector<texture_asset>& textures,
                       const std::filesystem::path& project_path);
    // Main thread, once per frame. Stores current results, logs and drops the rest.
    void apply_results();

    // Main thread: a new or reloaded project replaces the current one. Builds queued before
    // never reach the runtime manager.
    void begin_project();
    std::uint64_t project_generation() const;

    // Main thread: a job is queued or building, or a result waits for apply_results.
    bool busy() const;
    // Blocks until no job is queued or building (tests, and callers that need a settled queue).
    void wait_idle();
    // Stops the worker after it has built every queued job; idempotent.
    void shutdown();

private:
    void worker_loop();
    texture_build_result build(texture_build_job& job) const;
    // Under the lock.
    bool superseded(std::uint64_t index, std::uint64_t revision) const;

    // The newest build asked for of one texture index.
    struct latest_build {
        std::uint64_t revision = 0;
        std::uint64_t project_generation = 0;
        texture_asset texture;
        std::filesystem::path project_path;
        bool sync_runtime = false;
        // Landed, failed or dropped: nothing of it is still to come.
        bool settled = false;
        bool failed = false;
    };

    const assets::TemplateRegistry& templates_;
    assets::resource_manager& runtime_manager_;
    texture_build_callbacks callbacks_;
    builder build_;

    std::thread worker_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<texture_build_job> jobs_;
    std::deque<texture_build_result> results_;
    std::unordered_map<std::uint64_t, latest_build> latest_;
    std::uint64_t generation_ = 0;
    bool building_ = false;
    bool stop_ = false;
};

}  // namespace velmar::gamedev::engine
