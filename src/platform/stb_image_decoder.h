#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/pixel_data.h"

namespace velmar::gamedev::runtime {

// BMP, GIF and TGA through stb_image, decoded only after the header's size is checked against the file's
// bytes. Null pixels and *reason set on failure.
core::pixel_data decode_other_image_rgba(const std::uint8_t* data, std::size_t size, std::string* reason);

}  // namespace velmar::gamedev::runtime
