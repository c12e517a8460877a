#pragma once

#include <cstdint>

namespace velmar::gamedev::core {

// An RGBA8 image: width * height pixels, row-major, four bytes a pixel
// (R, G, B, A, straight alpha), rows packed without gaps. Plain record: the
// creator allocates the bytes zero-filled with calloc and frees them with
// free (see owned_pixels.h); drawing never allocates or frees them.
struct pixel_data {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// An image that can be sampled: pixels and a positive size.
inline bool has_pixels(const pixel_data* image) {
    return image != nullptr && image->pixels != nullptr && image->width > 0 && image->height > 0;
}

}  // namespace velmar::gamedev::core
