/*
 * Fills the part of a rectangle that lies on the target with one colour and one depth. The
 * constructor keeps the target's buffer pointers, so both buffers must outlive the object. Colour
 * and depth are clipped separately, as their sizes may differ.
 */
#include "renderer/clear_background.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace velmar::gamedev::renderer {

clear_background::clear_background(const core::render_target& target, const std::uint8_t rgba[4], float depth)
    : color_(target.color), depth_(target.depth), far_(depth) {
    // Copied as bytes both here and in paint, so red stays first in memory on any byte order.
    std::memcpy(&word_, rgba, 4);
}

void clear_background::paint(const core::viewport_rect& rect) const {
    if (!core::has_pixels(color_)) return;
    const int x0 = std::max(rect.x, 0);
    const int y0 = std::max(rect.y, 0);
    // The sum is 64-bit so that it cannot overflow before the clamp. With x = -8 and width 32,
    // columns 0 to 23 are painted.
    const int x1 = std::min<std::int64_t>(static_cast<std::int64_t>(rect.x) + rect.width, color_->width);
    const int y1 = std::min<std::int64_t>(static_cast<std::int64_t>(rect.y) + rect.height, color_->height);
    if (x1 <= x0 || y1 <= y0) return;
    const std::size_t n = static_cast<std::size_t>(x1 - x0);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = color_->pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(color_->width) +
                                              static_cast<std::size_t>(x0)) * 4;
        for (std::size_t i = 0; i < n; ++i) std::memcpy(row + i * 4, &word_, 4);
    }
    // Only the depth rows and columns the buffer really holds.
    if (depth_ == nullptr || depth_->width <= 0) return;
    const std::size_t dw = static_cast<std::size_t>(depth_->width);
    // Width 10, height 8 and 75 values give 7 rows.
    const int rows = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(depth_->height, 0)),
                                                            depth_->values.size() / dw));
    const int dx1 = std::min(x1, depth_->width);
    if (dx1 <= x0) return;
    for (int y = y0; y < std::min(y1, rows); ++y) {
        std::fill_n(depth_->values.data() + static_cast<std::size_t>(y) * dw + static_cast<std::size_t>(x0), dx1 - x0, far_);
    }
}

}  // namespace velmar::gamedev::renderer
