#include "core/render_target.h"

#include <algorithm>

#include "core/triangle_fill.h"

namespace velmar::gamedev::core {

void render_target::clear_depth(float value) const {
    if (!depth || depth->values.empty()) return;
    const std::int64_t n = static_cast<std::int64_t>(std::max(0, depth->width)) * std::max(0, depth->height);
    // Never past the stored values, even when the size fields claim more.
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(depth->values.size())));
    std::fill_n(depth->values.begin(), count, value);
}

void render_target::fill_triangle_depth(vec3 a, vec3 b, vec3 c, std::uint8_t r, std::uint8_t g, std::uint8_t bl,
                                        std::uint8_t alpha) const {
    if (!color || !depth) return;
    const std::int64_t xmax = std::min<std::int64_t>(static_cast<std::int64_t>(viewport.x) + viewport.width, color->width) - 1;
    const std::int64_t ymax = std::min<std::int64_t>(static_cast<std::int64_t>(viewport.y) + viewport.height, color->height) - 1;
    if (xmax < 0 || ymax < 0) return;
    fill_triangle_depth_clipped(color, depth, a, b, c, r, g, bl, alpha, std::max(viewport.x, 0),
                                std::max(viewport.y, 0), static_cast<int>(xmax), static_cast<int>(ymax));
}

}  // namespace velmar::gamedev::core
