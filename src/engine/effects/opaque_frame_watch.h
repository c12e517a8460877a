#pragma once

#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::engine::playback {

// Lets the code that hands a frame to a pass it does not see into (a layer group's post chain,
// run through a callback) learn that the pass left every pixel of the frame at alpha 255, so that
// it need not read the whole frame again to find out. A watch covers one frame's pixels on the
// thread that makes it, while it lives; a pass reports on that thread, after its last change to
// the pixels, and the last report holds.
class opaque_frame_watch {
public:
    explicit opaque_frame_watch(const core::pixel_data* frame);
    ~opaque_frame_watch();
    opaque_frame_watch(const opaque_frame_watch&) = delete;
    opaque_frame_watch& operator=(const opaque_frame_watch&) = delete;

    // Whether the last report on the frame since the watch began found it opaque.
    bool opaque() const { return opaque_; }

private:
    friend void report_frame_opacity(const core::pixel_data* frame, bool opaque);

    const std::uint8_t* pixels_;
    int width_;
    int height_;
    opaque_frame_watch* outer_;
    bool opaque_ = false;
};

// Whether every pixel of `frame` is known to have alpha 255 now, for the watches of its pixels on
// this thread. A pass that changes the pixels and cannot tell reports false.
void report_frame_opacity(const core::pixel_data* frame, bool opaque);

}  // namespace velmar::gamedev::engine::playback
