#include "core/rect_drawing.h"

#include <algorithm>
#include <cstring>

#include "core/pixel_blend.h"

namespace velmar::gamedev::core {

void fill_rect(pixel_data* p, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b,
               std::uint8_t a) {
    if (!p || !p->pixels || a == 0) return;
    const int xs = std::max(std::min(x0, x1), 0);
    const int xe = std::min(std::max(x0, x1), p->width - 1);
    const int ys = std::max(std::min(y0, y1), 0);
    const int ye = std::min(std::max(y0, y1), p->height - 1);
    if (xs > xe || ys > ye) return;
    for (int y = ys; y <= ye; ++y) {
        std::uint8_t* d = p->pixels + (static_cast<std::int64_t>(y) * p->width + xs) * 4;
        if (a == 255) {
            for (int x = xs; x <= xe; ++x, d += 4) {
                d[0] = r;
                d[1] = g;
                d[2] = b;
                d[3] = 255;
            }
        } else {
            for (int x = xs; x <= xe; ++x, d += 4) blend_over_integer(d, r, g, b, a);
        }
    }
}

void blit_alpha(const pixel_data* src, pixel_data* dst, int x, int y) {
    if (!src || !dst || !src->pixels || !dst->pixels) return;
    // Source rows and columns that land inside dst, in 64 bits.
    const std::int64_t sx0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
    const std::int64_t sy0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(y));
    const std::int64_t sx1 = std::min<std::int64_t>(src->width, static_cast<std::int64_t>(dst->width) - x);
    const std::int64_t sy1 = std::min<std::int64_t>(src->height, static_cast<std::int64_t>(dst->height) - y);
    for (std::int64_t sy = sy0; sy < sy1; ++sy) {
        const std::uint8_t* s = src->pixels + (sy * src->width + sx0) * 4;
        std::uint8_t* d = dst->pixels + ((sy + y) * dst->width + sx0 + x) * 4;
        for (std::int64_t sx = sx0; sx < sx1; ++sx, s += 4, d += 4) {
            if (s[3] == 0) continue;
            if (s[3] == 255)
                std::memcpy(d, s, 4);
            else
                blend_over_integer(d, s[0], s[1], s[2], s[3]);
        }
    }
}

}  // namespace velmar::gamedev::core
