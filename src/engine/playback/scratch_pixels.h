#pragma once

#include <cstdint>
#include <vector>

#include "core/pixel_data.h"

namespace velmar::gamedev::engine::playback {

// A width x height RGBA view of a byte buffer the caller keeps between frames.
// Sides below 1 count as 0. A buffer of another size is resized and wholly
// zeroed; one of the right size keeps its bytes and its storage. The view's
// pixels are null for an empty buffer.
core::pixel_data scratch_pixels(std::vector<std::uint8_t>& buffer, int width, int height);

}  // namespace velmar::gamedev::engine::playback
