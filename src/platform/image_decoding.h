#pragma once

#include "core/pixel_data.h"

namespace velmar::gamedev::runtime {

// Largest side of a decoded image; larger files are refused rather than allocated.
constexpr int max_decoded_image_side = 16384;

// First frame of an image file as RGBA8 (alpha 255 where the file has none). The bytes are
// released with free by the caller. Any failure gives {null, 0, 0}.
core::pixel_data load_image_rgba(const char* utf8_path);

}  // namespace velmar::gamedev::runtime
