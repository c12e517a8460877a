#pragma once

#include <cstdint>

namespace velmar::gamedev::runtime {

// The one place that talks to the image library: RGBA8 bytes allocated with malloc, or null.
std::uint8_t* decode_image_file_rgba8(const char* path, int* width, int* height);

}  // namespace velmar::gamedev::runtime
