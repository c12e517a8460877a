/*
 * Runs one demo export at a time on a worker thread and publishes its state as a status that
 * callers copy. start() marks the job running and hands the inputs to the worker in a run_block;
 * run() drives the exporter, whose callbacks feed progress back and poll the cancel flag. mutex_
 * guards the status and the hook, and the hook is called with it held, so a hook must not call
 * status(), is_running() or set_status_hook(), which lock it again.
 */
#include "engine/export/demo_export_job.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/export/demo_exporter.h"

namespace velmar::gamedev::engine::demo_export {

namespace fs = std::filesystem;

// Owns the inputs, so the worker does not depend on the caller's objects after start() returns.
// The job itself is not owned; its destructor joins the worker before the members go away.
struct demo_export_job::run_block {
    demo_export_job* job;
    project p;
    fs::path project_path;
    fs::path export_path;
    options o;
};

demo_export_job::demo_export_job()
    : launcher_([](std::function<void()> body) { return std::thread(std::move(body)); }) {}

demo_export_job::~demo_export_job() {
    cancel();
    try {
        join_worker();
    } catch (...) {
        // Destroyed from its own worker: nothing sensible is left to do.
    }
}

demo_export_status demo_export_job::status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

bool demo_export_job::is_running() const {
    const std::int32_t state = status().state;
    return state != idle && state != complete && state != cancelled && state != failed;
}

void demo_export_job::join_worker() {
    if (!worker_.joinable()) return;
    if (worker_.get_id() == std::this_thread::get_id()) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "demo export worker joining itself");
    }
    worker_.join();
}

// Only raises a flag and returns at once; the worker sees it when the exporter calls the cancelled
// callback.
void demo_export_job::cancel() { cancel_ = true; }

void demo_export_job::set_thread_launcher(thread_launcher launcher) { launcher_ = std::move(launcher); }

void demo_export_job::set_status_hook(status_hook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
}

void demo_export_job::set_progress(float value, std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.state = running;
    // NaN is caught first because std::clamp would let it through; 1.7 becomes 1 and -0.2 becomes
    // 0.
    status_.progress = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    status_.message = std::move(text);
    status_.error.clear();
    if (hook_) hook_(status_);
}

void demo_export_job::fail(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.state = failed;
    status_.message = "Demo export failed";
    status_.error = text.empty() ? std::string("Unknown demo export failure.") : std::move(text);
    if (hook_) hook_(status_);
}

bool demo_export_job::start(project p, fs::path project_path, fs::path export_path, options o, std::string* error) {
    const auto refuse = [&](std::string why) {
        if (error != nullptr) *error = std::move(why);
        return false;
    };
    if (is_running()) return refuse("A demo export is already running.");
    // A finished run leaves its thread joinable, and assigning over a joinable std::thread ends
    // the program, so it is joined first.
    join_worker();
    if (export_path.empty()) return refuse("The demo export path is empty.");
    cancel_ = false;
    // Set before the launch, so is_running() is true before the worker begins and this text cannot
    // overwrite the worker's own progress.
    set_progress(0.0f, "Preparing demo export");
    auto block = std::make_unique<run_block>(
        run_block{this, std::move(p), std::move(project_path), std::move(export_path), std::move(o)});
    try {
        run_block* raw = block.get();
        // launcher_ may throw, and until it returns the block is still owned here and freed on the
        // way out. A launcher that throws must therefore not have run the body, which frees the
        // block itself.
        worker_ = launcher_([raw] { worker_entry(raw); });
        block.release();  // the worker owns it now
    } catch (const std::exception& e) {
        // Never left running without a thread to finish it.
        fail(e.what());
        return refuse(e.what());
    }
    return true;
}

void demo_export_job::worker_entry(run_block* block) {
    const std::unique_ptr<run_block> owned(block);
    owned->job->run(std::move(owned->p), std::move(owned->project_path), std::move(owned->export_path),
                    std::move(owned->o));
}

void demo_export_job::run(project p, fs::path project_path, fs::path export_path, options o) {
    try {
        const int width = p.settings.default_render_width;
        const int height = p.settings.default_render_height;
        demo_export_callbacks callbacks;
        // The pointers refer to this function's own parameters, which outlive the exporter.
        callbacks.project = &p;
        callbacks.project_path = &project_path;
        callbacks.before_export = [] {};
        callbacks.render_size = [width, height] { return std::pair<int, int>(width, height); };
        callbacks.progress = [this](float value, const std::string& text) { set_progress(value, text); };
        callbacks.cancelled = [this] { return cancel_.load(); };
        demo_exporter exporter(std::move(callbacks));
        const bool exported = exporter.export_demo(export_path, o);
        // Locked inside the try, so an exception below releases the mutex before fail() locks it
        // again.
        std::lock_guard<std::mutex> lock(mutex_);
        if (exported) {
            // A finished export stays finished, whatever was asked meanwhile.
            status_.state = complete;
            status_.progress = 1.0f;
            status_.message = "Demo export complete";
            status_.error.clear();
            status_.resource_summary = exporter.resource_summary;
            status_.resource_counts = exporter.resource_counts;
            status_.bundle_path = exporter.bundle_path;
        } else if (cancel_) {
            // Any false result counts as cancelled once the flag is set, and the exporter's
            // last_error is dropped.
            status_.state = cancelled;
            status_.message = "Demo export cancelled";
            status_.error.clear();
        } else {
            status_.state = failed;
            status_.message = "Demo export failed";
            status_.error = exporter.last_error.empty() ? std::string("Unknown demo export failure.")
                                                        : exporter.last_error;
        }
        if (hook_) hook_(status_);
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("Unknown demo export failure.");
    }
}

}  // namespace velmar::gamedev::engine::demo_export
