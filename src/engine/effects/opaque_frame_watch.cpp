#include "engine/effects/opaque_frame_watch.h"

namespace velmar::gamedev::engine::playback {

namespace {

// The innermost watch of this thread: a pass reports on the thread that called it.
thread_local opaque_frame_watch* innermost = nullptr;

}  // namespace

opaque_frame_watch::opaque_frame_watch(const core::pixel_data* frame)
    : pixels_(frame != nullptr ? frame->pixels : nullptr),
      width_(frame != nullptr ? frame->width : 0),
      height_(frame != nullptr ? frame->height : 0),
      outer_(innermost) {
    innermost = this;
}

opaque_frame_watch::~opaque_frame_watch() { innermost = outer_; }

void report_frame_opacity(const core::pixel_data* frame, bool opaque) {
    if (frame == nullptr || frame->pixels == nullptr) return;
    for (opaque_frame_watch* w = innermost; w != nullptr; w = w->outer_) {
        if (w->pixels_ == frame->pixels) w->opaque_ = opaque && w->width_ == frame->width && w->height_ == frame->height;
    }
}

}  // namespace velmar::gamedev::engine::playback
