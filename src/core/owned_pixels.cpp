/*
 * Creates and releases zeroed images of four bytes per pixel. The size is recorded only once
 * storage exists, so a failed image has null pixels.
 */
#include "core/owned_pixels.h"

#include <cstdlib>
#include <cstring>

#include "core/large_storage.h"

namespace velmar::gamedev::core {

pixel_data allocate_pixels(int width, int height) {
    pixel_data image;
    if (width < 1 || height < 1 || width > max_image_side || height > max_image_side) return image;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    image.pixels = static_cast<std::uint8_t*>(allocate_large(bytes));
    if (image.pixels) {
        std::memset(image.pixels, 0, bytes);
        image.width = width;
        image.height = height;
    }
    return image;
}

void free_pixels(pixel_data& image) {
    std::free(image.pixels);
    // Emptying the record makes a second call harmless, since free ignores null.
    image = {};
}

std::shared_ptr<pixel_data> make_shared_pixels(int width, int height) {
    // The pointer is non-null even when allocation failed; callers must check its pixels.
    return std::shared_ptr<pixel_data>(new pixel_data(allocate_pixels(width, height)), [](pixel_data* p) {
        free_pixels(*p);
        delete p;
    });
}

}  // namespace velmar::gamedev::core
