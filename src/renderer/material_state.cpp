#include "renderer/material_state.h"

namespace velmar::gamedev::renderer {

bool bump_height_cache::is_valid() const {
    return width > 1 && height > 1 &&
           heights.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

bool has_pixels(const core::pixel_data* image) {
    return image != nullptr && image->pixels != nullptr && image->width > 0 && image->height > 0;
}

}  // namespace velmar::gamedev::renderer
