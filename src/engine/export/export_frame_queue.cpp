/*
 * Hands frames from one thread to another through a ring ruled by two counters that only grow.
 * pushed_ minus released_ is the number of filled slots, and each counter modulo the ring size
 * gives the slot its side works on. The wait calls change nothing, so each needs its push or
 * release before the next wait.
 */
#include "engine/export/export_frame_queue.h"

#include <algorithm>
#include <cstring>

namespace velmar::gamedev::engine::video_export {

export_frame_queue::export_frame_queue(std::int32_t width, std::int32_t height, int depth) {
    // Widened before multiplying, so a large frame does not overflow 32 bits.
    const std::size_t bytes = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4u;
    // At least one slot, or the modulo below would divide by zero.
    const std::size_t count = static_cast<std::size_t>(std::max(depth, 1));
    storage_.resize(count);
    slots_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        storage_[i].resize(bytes);
        // A frame starts out cleared, as one buffer drawn over and over did.
        if (bytes > 0) std::memset(storage_[i].data(), 0, bytes);
        // Points into storage_, whose buffers must not be resized after this.
        slots_[i] = core::pixel_data{storage_[i].data(), width, height};
    }
}

core::pixel_data* export_frame_queue::wait_free() {
    std::unique_lock lock(mutex_);
    // With 3 slots, 5 pushed and 2 released, the ring is full; one release frees slot 5 % 3 = 2.
    changed_.wait(lock, [&] { return stopped_ || pushed_ - released_ < slots_.size(); });
    if (stopped_) return nullptr;
    return &slots_[pushed_ % slots_.size()];
}

void export_frame_queue::push() {
    {
        const std::lock_guard lock(mutex_);
        ++pushed_;
    }
    changed_.notify_all();
}

const core::pixel_data* export_frame_queue::wait_filled() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || pushed_ > released_; });
    // Stopping wins over frames still queued: they are not handed out.
    if (stopped_) return nullptr;
    return &slots_[released_ % slots_.size()];
}

void export_frame_queue::release() {
    {
        const std::lock_guard lock(mutex_);
        ++released_;
    }
    changed_.notify_all();
}

void export_frame_queue::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

bool export_frame_queue::stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

}  // namespace velmar::gamedev::engine::video_export
