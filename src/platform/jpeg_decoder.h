#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/pixel_data.h"

namespace velmar::gamedev::runtime {

// A JPEG in memory as opaque RGBA8 through libjpeg-turbo. Null pixels and *reason set on failure.
core::pixel_data decode_jpeg_rgba(const std::uint8_t* data, std::size_t size, std::string* reason);

}  // namespace velmar::gamedev::runtime
