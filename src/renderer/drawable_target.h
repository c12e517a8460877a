#pragma once

#include "core/render_target.h"

namespace velmar::gamedev::renderer {

// A colour image with pixels and a depth buffer with values: something to draw into.
inline bool drawable_target(const core::render_target& target) {
    return target.color != nullptr && target.color->pixels != nullptr && target.depth != nullptr &&
           !target.depth->values.empty();
}

}  // namespace velmar::gamedev::renderer
