#pragma once
// Builds one object asset on a thread of its own for the modeler, against
// private copies of the asset and the project's resource lists.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "engine/assets/resource_manager.h"
#include "engine/assets/template_registry.h"
#include "engine/project/object_asset.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::assets {

enum mesh_preview_build_state : std::int32_t { preview_idle = 0, preview_running = 1, preview_completed = 2, preview_failed = 3 };

// The owner reads the status fields while holding `lock`, and after join()
// moves `result` out under the lock (clearing has_result). The registry and the
// resource manager must outlive the build.
class mesh_preview_build_job {
public:
    mesh_preview_build_job() = default;
    // Joins a worker still running; the stop flag makes it end at its next progress report.
    ~mesh_preview_build_job();
    mesh_preview_build_job(const mesh_preview_build_job&) = delete;
    mesh_preview_build_job& operator=(const mesh_preview_build_job&) = delete;

    // False, with "A modeler mesh build is already running." in *error, while a build runs.
    bool start(std::uint64_t revision, object_asset asset, project_resources resources,
               const TemplateRegistry& registry, resource_manager& manager, std::string* error);
    bool is_running();
    // Asks a running build to end at its next progress report (it then fails with "stopped"); join()
    // waits for it. A later start() clears the request.
    void stop() { stop_.store(true); }
    bool stop_requested() const { return stop_.load(); }
    // Throws the resource-deadlock error when called from the worker itself.
    void join();

    void report_progress(float fraction, const std::string& stage);
    void fail(const std::string& text);

    std::mutex lock;
    mesh_preview_build_state state = preview_idle;
    std::uint64_t revision = 0;
    float progress = 0.0f;
    std::string message;
    std::string error;
    object_asset result;
    bool has_result = false;

private:
    void run(object_asset asset, project_resources resources, const TemplateRegistry& registry,
             resource_manager& manager);

    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace velmar::gamedev::engine::assets
