/*
 * Builds textures on one worker thread and keeps the finished pixels until apply_results moves
 * them into the runtime manager. queue records the newest request for an index in latest_ and
 * appends a job, and worker_loop turns jobs into results. A revision per index discards work that
 * a newer request replaced, and the project generation discards work queued for an earlier
 * project. mutex_ guards the jobs, the results, latest_ and the generation, while builds,
 * callbacks and stores run with it released.
 */
#include "engine/assets/texture_build_queue.h"

#include <fmt/format.h>

#include <cstring>
#include <exception>
#include <utility>

#include "core/logger.h"
#include "engine/assets/texture_asset_builder.h"
#include "engine/project/texture_pixel_inputs.h"

namespace velmar::gamedev::engine {

texture_build_queue::texture_build_queue(const assets::TemplateRegistry& templates,
                                         assets::resource_manager& runtime_manager,
                                         texture_build_callbacks callbacks, builder build)
    : templates_(templates),
      runtime_manager_(runtime_manager),
      callbacks_(std::move(callbacks)),
      build_(build ? std::move(build) : builder(assets::build_texture_asset)) {
    // Started in the body, once all members are initialised, because the worker uses them straight
    // away.
    worker_ = std::thread([this] { worker_loop(); });
}

texture_build_queue::~texture_build_queue() { shutdown(); }

void texture_build_queue::shutdown() {
    {
        // stop_ is set under the lock so that the worker cannot test it, miss the change and then
        // sleep through the notification. The lock is released before the join, since the worker
        // needs it to finish.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // The worker finishes the jobs still queued before it returns, so this may take a while. A
    // later call finds nothing to join and clears empty queues.
    if (worker_.joinable()) worker_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
    results_.clear();  // each result frees its own pixels
}

void texture_build_queue::queue(std::uint64_t index, const texture_asset& texture,
                                const std::filesystem::path& project_path, bool sync_runtime) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        latest_build& latest = latest_[index];
        // A revision of 0 means no build was requested for this index yet. An unsettled entry may
        // be waiting, building or built but not applied; in each case a request with equal inputs
        // needs no second job.
        const bool same_build_to_come = latest.revision != 0 && !latest.settled &&
                                        latest.project_generation == generation_ && latest.project_path == project_path &&
                                        same_pixel_inputs(latest.texture, texture);
        if (same_build_to_come) {
            // Kept in latest_ rather than in the job, which the worker may already have taken.
            // apply_results combines both flags.
            latest.sync_runtime = latest.sync_runtime || sync_runtime;
        } else {
            // If revision 3 is still on its way, this request becomes 4, and 3 is dropped when the
            // worker takes it or when its result is applied.
            latest.revision += 1;
            latest.project_generation = generation_;
            latest.texture = texture;
            latest.project_path = project_path;
            latest.sync_runtime = sync_runtime;
            latest.settled = latest.failed = false;
            texture_build_job job;
            job.index = index;
            job.texture = texture;
            job.project_path = project_path;
            job.revision = latest.revision;
            job.sync_runtime = sync_runtime;
            job.project_generation = generation_;
            jobs_.push_back(std::move(job));
        }
    }
    // Called with mutex_ released, because a callback that asks pending() would otherwise lock the
    // same mutex again on this thread. A merged request reports "Queued" too.
    if (callbacks_.editor_status) callbacks_.editor_status(index, texture.id, "Queued");
    wake_.notify_one();
}

bool texture_build_queue::queue_changed(std::uint64_t index, const texture_asset* before, const texture_asset& after,
                                        const std::filesystem::path& project_path, bool sync_runtime) {
    // Queues when there is no earlier record, when the pixel inputs differ, or when nothing is
    // stored under the id. The result can be true without a new job if an earlier build is still
    // unsettled.
    if (before == nullptr || !same_pixel_inputs(*before, after) || runtime_manager_.find_texture(after.id) == nullptr)
        queue(index, after, project_path, sync_runtime);
    return pending(index);
}

void texture_build_queue::supersede(std::uint64_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    latest_build& latest = latest_[index];
    // The higher revision makes waiting jobs and finished results for this index out of date; a
    // running build is not interrupted, but its result is dropped. Marking the entry settled ends
    // pending() and keeps a later request from being merged into the dropped build.
    latest.revision += 1;
    latest.texture = texture_asset{};
    latest.settled = true;
    latest.failed = false;
}

bool texture_build_queue::pending(std::uint64_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = latest_.find(index);
    // Comparing the generation makes entries of an earlier project count as not pending, so
    // begin_project need not clear latest_.
    return it != latest_.end() && !it->second.settled && it->second.project_generation == generation_;
}

bool texture_build_queue::failed(std::uint64_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = latest_.find(index);
    return it != latest_.end() && it->second.settled && it->second.failed &&
           it->second.project_generation == generation_;
}

void texture_build_queue::find_or_queue(std::uint64_t index, const std::vector<texture_asset>& textures,
                                        const std::filesystem::path& project_path) {
    if (index >= textures.size()) return;
    const texture_asset& texture = textures[static_cast<std::size_t>(index)];
    // Calling this repeatedly while the build is under way adds no jobs, as queue merges equal
    // requests.
    if (runtime_manager_.find_texture(texture.id) != nullptr) return;
    queue(index, texture, project_path, false);
}

void texture_build_queue::begin_project() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Jobs and results of the old project stay in their queues and are discarded when they are
    // taken out.
    ++generation_;
}

std::uint64_t texture_build_queue::project_generation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

void texture_build_queue::wait_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits for the worker alone. Results may still be waiting for apply_results afterwards, and
    // busy() counts those too.
    idle_.wait(lock, [this] { return (jobs_.empty() && !building_) || !worker_.joinable(); });
}

bool texture_build_queue::busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !jobs_.empty() || building_ || !results_.empty();
}

bool texture_build_queue::superseded(std::uint64_t index, std::uint64_t revision) const {
    // Reads latest_ without locking, so the caller must hold mutex_. A revision does not supersede
    // itself: with 4 as the latest, 3 is out of date and 4 is not.
    auto it = latest_.find(index);
    return it != latest_.end() && it->second.revision > revision;
}

void texture_build_queue::worker_loop() {
    for (;;) {
        texture_build_job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                idle_.notify_all();
                return;  // stop is set; queued jobs are always finished first
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
            if (superseded(job.index, job.revision) || job.project_generation != generation_) {
                // A dropped job skips the notification at the end of the loop, so without this one
                // wait_idle could keep sleeping after the last job is gone.
                if (jobs_.empty()) idle_.notify_all();
                continue;
            }
            // Set under the same lock that removed the job, so wait_idle and busy cannot see an
            // empty queue while a job is in hand.
            building_ = true;
        }
        // Runs without the lock, so queue and the status queries are not held up by a long build.
        texture_build_result result = build(job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Storing the result and clearing building_ under one lock keeps busy() true until the
            // result is applied.
            results_.push_back(std::move(result));
            building_ = false;
        }
        idle_.notify_all();
    }
}

texture_build_result texture_build_queue::build(texture_build_job& job) const {
    texture_build_result result;
    result.index = job.index;
    result.id = job.texture.id;
    result.name = job.texture.name;
    result.parameters = job.texture.params;
    result.format = job.texture.format;
    result.revision = job.revision;
    result.sync_runtime = job.sync_runtime;
    result.project_generation = job.project_generation;
    // Exceptions end up in result.error, because one that escaped the thread function would
    // terminate the program.
    try {
        assets::resource_manager scratch;
        build_(templates_, scratch, job.texture, job.project_path);
        const auto built = scratch.find_texture_with_revision(job.texture.id);
        if (built.texture && built.texture->pixels != nullptr) {
            const core::pixel_data& source = *built.texture;
            // The built texture belongs to scratch, which is destroyed at the end of this block,
            // so the result needs its own copy. At 4 bytes a pixel, 256 x 256 takes 262144 bytes.
            core::owned_pixels copy(source.width, source.height);
            if (copy->pixels != nullptr) {
                std::memcpy(copy->pixels, source.pixels,
                            static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height) * 4u);
                result.pixels = std::move(copy);
                result.read_from = scratch.file_read_for(job.texture.id);
                result.ok = true;
            } else {
                result.error = "Failed to clone built texture";
            }
        } else {
            result.error = "Texture build produced no pixel data";
        }
    } catch (const std::exception& e) {
        result.error = e.what();
    } catch (...) {
        result.error = "Unknown texture build failure";
    }
    return result;
}

void texture_build_queue::apply_results() {
    std::deque<texture_build_result> taken;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the whole queue at once keeps the lock short. Results that finish during the loop
        // wait for the next call.
        taken.swap(results_);
        generation = generation_;
    }
    core::logger& log = core::logger::instance();
    for (texture_build_result& result : taken) {
        bool sync_runtime = result.sync_runtime;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Tested again for each result, since a newer request may have come in after the
            // build, even from a callback earlier in this loop.
            if (superseded(result.index, result.revision) || result.project_generation != generation) continue;
            latest_build& latest = latest_[result.index];
            latest.settled = true;
            latest.failed = !result.ok;
            sync_runtime = sync_runtime || latest.sync_runtime;
        }
        if (!result.ok) {
            log.log(core::log_level::error,
                    fmt::format("[materials] async build failed index={} id={} error={}", result.index, result.id,
                                result.error),
                    false);
            if (callbacks_.editor_status) callbacks_.editor_status(result.index, result.id, "Error");
            // A failed build stores nothing and requests no updates, so a texture stored earlier
            // under the id remains.
            continue;
        }
        log.log(core::log_level::info,
                fmt::format("[materials] async build applied index={} id={} revision={}", result.index, result.id,
                            result.revision),
                false);
        // Passes on the file identity taken during the build, which built_texture_current needs
        // later.
        if (result.read_from)
            runtime_manager_.store_file_texture(result.id, std::move(*result.pixels), *result.read_from);
        else
            runtime_manager_.store_texture(result.id, std::move(*result.pixels));
        // The pixels were moved into the manager, so the callbacks get the address of the stored
        // texture, not that of the result.
        const core::pixel_data* stored = runtime_manager_.find_texture(result.id);
        if (stored != nullptr) {
            if (!result.id.empty() && callbacks_.record_texture_name) callbacks_.record_texture_name(stored, result.id);
            if (callbacks_.record_texture_origin) callbacks_.record_texture_origin(stored, result.parameters);
            if (callbacks_.editor_applied) callbacks_.editor_applied(result.index, result.id);
        }
        if (callbacks_.request_updates) callbacks_.request_updates(sync_runtime);
    }
}

}  // namespace velmar::gamedev::engine
