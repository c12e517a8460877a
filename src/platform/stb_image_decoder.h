#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/pixel_data.h"

namespace velmar::gamedev::runtime {

// BMP, GIF and TGA through stb_image, decoded only after the header's size is checked against the file's
// bytes. Null pixels and *reason set on failure.
core::pixel_data decode_other_image_rgba(const std::uint8_t* data, std::size_t size, std::string* reason);

// The size a BMP, GIF or TGA header at the start of `data` gives; false when none of them reads.
bool other_image_size(const std::uint8_t* data, std::size_t size, int& width, int& height);

}  // namespace velmar::gamedev::runtime
