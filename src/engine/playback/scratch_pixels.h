#pragma once

#include "core/large_storage.h"
#include "core/pixel_data.h"

namespace velmar::gamedev::engine::playback {

// A width x height RGBA view of a byte buffer the caller keeps between frames (large storage: a
// frame-sized buffer's first frame does not fault in thousands of small pages).
// Sides below 1 count as 0. A buffer of another size is resized and wholly
// zeroed; one of the right size keeps its bytes and its storage. The view's
// pixels are null for an empty buffer.
core::pixel_data scratch_pixels(core::large_bytes& buffer, int width, int height);

}  // namespace velmar::gamedev::engine::playback
