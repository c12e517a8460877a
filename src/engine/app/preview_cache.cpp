#include "engine/app/preview_cache.h"

#include <cstring>

namespace velmar::gamedev::engine {

namespace {

std::size_t byte_size(const core::pixel_data& image) {
    return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
}

}  // namespace

bool preview_cache::restore(const preview_key& key, core::pixel_data* window) const {
    if (!valid_ || !(key == key_) || !core::has_pixels(window)) return false;
    const core::pixel_data& kept = *picture_.get();
    if (kept.width != window->width || kept.height != window->height) return false;
    std::memcpy(window->pixels, kept.pixels, byte_size(kept));
    return true;
}

void preview_cache::store(const preview_key& key, const core::pixel_data& window) {
    valid_ = false;
    if (!core::has_pixels(&window)) return;
    if (picture_.get()->width != window.width || picture_.get()->height != window.height ||
        picture_.get()->pixels == nullptr)
        picture_ = core::owned_pixels(window.width, window.height);
    if (picture_.get()->pixels == nullptr) return;
    std::memcpy(picture_.get()->pixels, window.pixels, byte_size(window));
    key_ = key;
    valid_ = true;
}

}  // namespace velmar::gamedev::engine
