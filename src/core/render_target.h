#pragma once

#include <cstdint>

#include "core/float_data.h"
#include "core/pixel_data.h"
#include "core/vec3.h"
#include "core/viewport_rect.h"

namespace velmar::gamedev::core {

// Where the software rasterizers draw. Owns nothing: the buffers belong to
// the caller, and the draws below change the buffers, not the record.
struct render_target {
    pixel_data* color = nullptr;
    float_data* depth = nullptr;
    viewport_rect viewport{0, 0, 0, 0};

    // Sets every depth value (max(0, width) * max(0, height) of them) to
    // value; nothing without a depth buffer.
    void clear_depth(float value) const;

    // Depth-tested flat triangle clipped to the viewport and the colour
    // buffer. Corners: x, y in pixels, z the depth. Depth is written whatever
    // the alpha; colour is blended by the coverage rule.
    void fill_triangle_depth(vec3 a, vec3 b, vec3 c, std::uint8_t r, std::uint8_t g, std::uint8_t bl,
                             std::uint8_t alpha) const;
};

}  // namespace velmar::gamedev::core
