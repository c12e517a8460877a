#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/pixel_data.h"

namespace velmar::gamedev::runtime {

// A PNG in memory as RGBA8 (transparency chunks applied, 16-bit samples reduced), through libspng with
// image and chunk limits. Null pixels and *reason set on failure.
core::pixel_data decode_png_rgba(const std::uint8_t* data, std::size_t size, std::string* reason);

}  // namespace velmar::gamedev::runtime
