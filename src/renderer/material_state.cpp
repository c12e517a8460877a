/*
 * Accepts a height cache only from 2x2 up and with exactly one height per texel.
 */
#include "renderer/material_state.h"

namespace velmar::gamedev::renderer {

bool bump_height_cache::is_valid() const {
    return width > 1 && height > 1 &&
           heights.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace velmar::gamedev::renderer
