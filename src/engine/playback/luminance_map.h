#pragma once

#include "core/float_data.h"
#include "core/pixel_data.h"

namespace velmar::gamedev::engine::playback {

// Rec. 709 luminance of every pixel, 0..1; empty for images narrower or lower
// than 2 pixels, which cannot serve as a height field.
core::float_data make_luminance_map(const core::pixel_data& image);

}  // namespace velmar::gamedev::engine::playback
