#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/large_storage.h"
#include "core/pixel_data.h"

namespace velmar::gamedev::engine::video_export {

// Frames handed in order from the thread that renders them to the thread that encodes them,
// through a fixed ring of `depth` frames made up front: the renderer runs at most depth frames
// ahead, and a frame's pixels stay put until the encoder releases them. Either side may stop
// the queue; every wait then returns null.
class export_frame_queue {
public:
    export_frame_queue(std::int32_t width, std::int32_t height, int depth);
    export_frame_queue(const export_frame_queue&) = delete;
    export_frame_queue& operator=(const export_frame_queue&) = delete;

    // The renderer's side: the slot of the next frame once the encoder has released what it held,
    // then push() when that frame is drawn.
    core::pixel_data* wait_free();
    void push();
    // The encoder's side: the oldest frame pushed and not yet released, then release() when done.
    const core::pixel_data* wait_filled();
    void release();
    // Wakes both sides for good.
    void stop();
    bool stopped() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<core::large_bytes> storage_;
    std::vector<core::pixel_data> slots_;
    std::uint64_t pushed_ = 0;
    std::uint64_t released_ = 0;
    bool stopped_ = false;
};

}  // namespace velmar::gamedev::engine::video_export
