#include "core/rect_drawing.h"

#include <algorithm>
#include <cstring>

#include "core/row_blend.h"

namespace velmar::gamedev::core {

void fill_rect(pixel_data* p, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b,
               std::uint8_t a) {
    if (!p || !p->pixels || a == 0) return;
    const int xs = std::max(std::min(x0, x1), 0);
    const int xe = std::min(std::max(x0, x1), p->width - 1);
    const int ys = std::max(std::min(y0, y1), 0);
    const int ye = std::min(std::max(y0, y1), p->height - 1);
    if (xs > xe || ys > ye) return;
    const std::int64_t count = xe - xs + 1;
    const std::size_t span = static_cast<std::size_t>(count) * 4;
    const std::int64_t stride = static_cast<std::int64_t>(p->width) * 4;
    std::uint8_t* line = p->pixels + (static_cast<std::int64_t>(ys) * p->width + xs) * 4;
    // A row whose span held the same bytes as the row above (a panel's background, most rows of a
    // widget) blends to the same bytes: it takes the row above's result. Each row is compared with the
    // next before it is blended, while both still hold what they held before.
    bool same_as_above = false;
    for (int y = ys; y <= ye; ++y, line += stride) {
        const bool same_as_next = a != 255 && y < ye && std::memcmp(line, line + stride, span) == 0;
        if (same_as_above)
            std::memcpy(line, line - stride, span);
        else
            blend_color_row(line, count, r, g, b, a);
        same_as_above = same_as_next;
    }
}

void blit_alpha(const pixel_data* src, pixel_data* dst, int x, int y) {
    if (!src || !dst || !src->pixels || !dst->pixels) return;
    // Source rows and columns that land inside dst, in 64 bits.
    const std::int64_t sx0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
    const std::int64_t sy0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(y));
    const std::int64_t sx1 = std::min<std::int64_t>(src->width, static_cast<std::int64_t>(dst->width) - x);
    const std::int64_t sy1 = std::min<std::int64_t>(src->height, static_cast<std::int64_t>(dst->height) - y);
    if (sx1 <= sx0) return;
    for (std::int64_t sy = sy0; sy < sy1; ++sy)
        blend_pixel_row(src->pixels + (sy * src->width + sx0) * 4, dst->pixels + ((sy + y) * dst->width + sx0 + x) * 4,
                        sx1 - sx0);
}

}  // namespace velmar::gamedev::core
