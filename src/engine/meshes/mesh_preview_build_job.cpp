/*
 * Evaluates one object asset's mesh on a worker thread and publishes the outcome through status
 * fields guarded by one mutex. start() reaps the previous thread, resets the status and launches
 * run(), which works on its own copies and moves the finished asset into the result. Stopping is
 * cooperative: report_progress looks at the flag and throws, and run() turns that, like other
 * exceptions, into the failed state.
 */
#include "engine/meshes/mesh_preview_build_job.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/meshes/mesh_asset_evaluation.h"
#include "renderer/geometry/primitive_builder.h"

namespace velmar::gamedev::engine::assets {

namespace {

// Thrown by a progress report once the job is being destroyed; ends the build early.
struct build_stopped {};

}  // namespace

mesh_preview_build_job::~mesh_preview_build_job() {
    stop_.store(true);
    if (worker_.joinable()) worker_.join();
}

bool mesh_preview_build_job::start(std::uint64_t token, object_asset asset, project_resources resources,
                                   const TemplateRegistry& registry, resource_manager& manager, std::string* error_text) {
    if (is_running()) {
        if (error_text) *error_text = "A modeler mesh build is already running.";
        return false;
    }
    // A finished worker stays joinable until it is joined, and assigning over a joinable
    // std::thread terminates the program.
    join();
    {
        std::lock_guard<std::mutex> guard(lock);
        state = preview_running;
        revision = token;
        progress = 0.02f;
        message = "Preparing modeler mesh build";
        error.clear();
        if (has_result) {
            result = object_asset{};
            has_result = false;
        }
    }
    // A flag left over from an earlier stop() would end the new build at its first report.
    stop_.store(false);
    worker_ = std::thread(&mesh_preview_build_job::run, this, std::move(asset), std::move(resources),
                          std::cref(registry), std::ref(manager));
    return true;
}

bool mesh_preview_build_job::is_running() {
    std::lock_guard<std::mutex> guard(lock);
    return state == preview_running;
}

void mesh_preview_build_job::join() {
    if (!worker_.joinable()) return;
    // std::thread::join itself raises the resource-deadlock error from the worker.
    worker_.join();
}

void mesh_preview_build_job::report_progress(float fraction, const std::string& stage) {
    if (stop_.load()) throw build_stopped{};
    std::lock_guard<std::mutex> guard(lock);
    state = preview_running;
    // Progress never moves backwards within a build: a report of 0.3 after 0.5 leaves 0.5. Only
    // start() lowers it.
    progress = std::max(progress, std::clamp(fraction, 0.0f, 1.0f));
    message = stage;
    error.clear();
}

void mesh_preview_build_job::fail(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    if (has_result) {
        result = object_asset{};
        has_result = false;
    }
    state = preview_failed;
    message = "Modeler mesh build failed";
    error = text.empty() ? "Unknown modeler mesh build failure." : text;
}

void mesh_preview_build_job::run(object_asset asset, project_resources resources, const TemplateRegistry& registry,
                                 resource_manager& manager) {
    try {
        // Lookups by id during the evaluation then find the version being built, not the copy
        // stored in the project lists.
        if (object_asset* stored = resources.find_object_asset(asset.id)) *stored = asset;
        report_progress(0.08f, "Evaluating mesh recipe");
        renderer::primitive_builder builder;
        mesh_build_cache cache;
        evaluate_object_asset_mesh(registry, builder, manager, asset, &resources, cache,
                                   [this](float p, const std::string& stage) {
                                       // Maps the evaluator's 0 to 1 onto 0.10 to 0.94, between
                                       // the fixed reports before and after it; 0.5 becomes 0.52.
                                       report_progress(0.1f + 0.84f * std::clamp(p, 0.0f, 1.0f), stage);
                                   });
        report_progress(0.98f, "Publishing modeler preview");
        std::lock_guard<std::mutex> guard(lock);
        result = std::move(asset);
        has_result = true;
        state = preview_completed;
        progress = 1.0f;
        message = "Modeler mesh build complete";
        error.clear();
    } catch (const build_stopped&) {
        // The guard taken in the try block is released during unwinding, so fail() can lock the
        // same non-recursive mutex.
        fail("Modeler mesh build stopped");
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("");
    }
}

}  // namespace velmar::gamedev::engine::assets
