#pragma once

#include <memory>

#include "core/pixel_data.h"

namespace velmar::gamedev::core {

// Largest side an allocation helper accepts.
constexpr int max_image_side = 16384;

// Allocates a zero-filled width x height image with calloc. A side outside
// 1..max_image_side or a failed allocation gives a record with null pixels.
pixel_data allocate_pixels(int width, int height);
// Frees the bytes of a record made by allocate_pixels and empties it.
void free_pixels(pixel_data& image);

// Reference-counted image whose deleter frees the bytes, then the record.
std::shared_ptr<pixel_data> make_shared_pixels(int width, int height);

// Single owner of an allocated image.
class owned_pixels {
public:
    owned_pixels() = default;
    owned_pixels(int width, int height) : image(allocate_pixels(width, height)) {}
    ~owned_pixels() { free_pixels(image); }
    owned_pixels(owned_pixels&& other) noexcept : image(other.image) { other.image = {}; }
    owned_pixels& operator=(owned_pixels&& other) noexcept {
        if (this != &other) {
            free_pixels(image);
            image = other.image;
            other.image = {};
        }
        return *this;
    }
    owned_pixels(const owned_pixels&) = delete;
    owned_pixels& operator=(const owned_pixels&) = delete;

    pixel_data* get() { return &image; }
    const pixel_data* get() const { return &image; }
    pixel_data& operator*() { return image; }
    const pixel_data& operator*() const { return image; }
    pixel_data* operator->() { return &image; }
    const pixel_data* operator->() const { return &image; }

private:
    pixel_data image;
};

}  // namespace velmar::gamedev::core
