#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/export/demo_export_options.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::demo_export {

// States of a demo export.
enum demo_export_state : std::int32_t { idle = 0, running = 1, complete = 2, cancelled = 3, failed = 4 };

// A copy of where a demo export stands.
struct demo_export_status {
    std::int32_t state = idle;
    float progress = 0.0f;
    std::string message;
    std::string error;             // a failed run's text; empty otherwise
    std::string resource_summary;  // of the last completed run
    export_resource_counts resource_counts;  // the same, counted
    std::filesystem::path bundle_path;

    friend bool operator==(const demo_export_status&, const demo_export_status&) = default;
};

// Runs the demo packager on a thread of its own, on its own copy of the
// project; the main thread polls status() and may cancel at any time.
// Destruction cancels and waits for the run.
class demo_export_job {
public:
    // Starts the worker thread on the body; throws like std::thread when it cannot.
    using thread_launcher = std::function<std::thread(std::function<void()>)>;
    // Each status change, in order, on the thread that makes it, under the job's
    // mutex (it must not call back into the job; cancel() is fine).
    using status_hook = std::function<void(const demo_export_status&)>;

    demo_export_job();
    ~demo_export_job();
    demo_export_job(const demo_export_job&) = delete;
    demo_export_job& operator=(const demo_export_job&) = delete;

    // False with the reason in *error for a run in progress or an empty export
    // path (the status unchanged), and for a thread that cannot start (the job
    // then failed with the system's message).
    bool start(project p, std::filesystem::path project_path, std::filesystem::path export_path, options o,
               std::string* error = nullptr);
    demo_export_status status() const;
    bool is_running() const;
    // Waits for a worker there is to wait for; from the worker itself it throws a deadlock error.
    void join_worker();
    void cancel();

    // Seams for tests, set while no export runs.
    void set_thread_launcher(thread_launcher launcher);
    void set_status_hook(status_hook hook);

private:
    struct run_block;

    static void worker_entry(run_block* block);
    void run(project p, std::filesystem::path project_path, std::filesystem::path export_path, options o);
    void set_progress(float value, std::string text);
    void fail(std::string text);

    mutable std::mutex mutex_;
    demo_export_status status_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    thread_launcher launcher_;
    status_hook hook_;
};

}  // namespace velmar::gamedev::engine::demo_export
