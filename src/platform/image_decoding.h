#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/pixel_data.h"

namespace velmar::gamedev::runtime {

// Largest side of a decoded image; larger files are refused rather than allocated.
constexpr int max_decoded_image_side = 16384;

// An image file's bytes as RGBA8 (alpha 255 where the file has none): PNG through libspng, JPEG through
// libjpeg-turbo, BMP, GIF and TGA through stb_image. No decoder allocates more than the file's size can
// justify. The bytes are released with free by the caller; on failure {null, 0, 0} and *reason (when
// given) says why.
core::pixel_data decode_image_rgba(const std::uint8_t* data, std::size_t size, std::string* reason);

// First frame of an image file as RGBA8, as decode_image_rgba. Any failure gives {null, 0, 0} and logs a
// warning with the path and the reason.
core::pixel_data load_image_rgba(const char* utf8_path);

// Whether the file decodes as load_image_rgba would (the whole image, then released; nothing logged);
// false with *reason (when given) saying why ("not a regular file" for a folder, a FIFO or a device; a
// file larger than its header's picture needs is refused before it is read).
bool image_file_decodes(const char* utf8_path, std::string* reason = nullptr);

}  // namespace velmar::gamedev::runtime
