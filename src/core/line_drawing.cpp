#include "core/line_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/pixel_blend.h"

namespace velmar::gamedev::core {

namespace {

void set_pixel(pixel_data* p, std::int64_t x, std::int64_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b,
               std::uint8_t a) {
    if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
    std::uint8_t* d = p->pixels + (y * p->width + x) * 4;
    d[0] = r;
    d[1] = g;
    d[2] = b;
    d[3] = a;
}

// Bresenham walk, both ends included, plotting only inside width x height.
// The path is monotone in x and y, so the part before the buffer is skipped
// in closed form and the walk ends once the buffer is behind it: a line with
// far-away ends costs no more than one across the buffer, with the same
// pixels as the full walk.
template <typename Plot>
void walk_line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t width,
               std::int64_t height, Plot plot) {
    if (width <= 0 || height <= 0) return;
    const std::int64_t dx = std::llabs(x1 - x0);
    const std::int64_t dy = std::llabs(y1 - y0);
    const std::int64_t sx = x0 < x1 ? 1 : -1;
    const std::int64_t sy = y0 < y1 ? 1 : -1;
    std::int64_t err = dx - dy;

    // Every step moves the major axis by one; after k steps the minor axis has
    // moved m = max(0, ceil((2k minor - major) / (2 major))) times.
    auto minor_steps = [](__int128 k, __int128 major, __int128 minor) -> std::int64_t {
        const __int128 num = 2 * k * minor - major;
        const __int128 den = 2 * major;
        return num <= 0 ? 0 : static_cast<std::int64_t>((num + den - 1) / den);
    };
    auto steps_to_enter = [](std::int64_t v, std::int64_t step, std::int64_t size) -> std::int64_t {
        if (step > 0 && v < 0) return -v;
        if (step < 0 && v > size - 1) return v - (size - 1);
        return 0;
    };
    if (dx >= dy) {
        const std::int64_t k = std::min(steps_to_enter(x0, sx, width), dx);
        if (k > 0) {
            const std::int64_t m = minor_steps(k, dx, dy);
            err = static_cast<std::int64_t>(static_cast<__int128>(dx) - dy - static_cast<__int128>(k) * dy +
                                            static_cast<__int128>(m) * dx);
            x0 += k * sx;
            y0 += m * sy;
        }
    } else {
        const std::int64_t k = std::min(steps_to_enter(y0, sy, height), dy);
        if (k > 0) {
            const std::int64_t m = minor_steps(k, dy, dx);
            err = -static_cast<std::int64_t>(static_cast<__int128>(dy) - dx - static_cast<__int128>(k) * dx +
                                             static_cast<__int128>(m) * dy);
            y0 += k * sy;
            x0 += m * sx;
        }
    }
    // Beyond the buffer on the side the walk moves away to (or stays on).
    auto gone = [](std::int64_t v, std::int64_t step, std::int64_t d, std::int64_t size) {
        return (v > size - 1 && (step > 0 || d == 0)) || (v < 0 && (step < 0 || d == 0));
    };
    for (;;) {
        if (gone(x0, sx, dx, width) || gone(y0, sy, dy, height)) return;
        plot(x0, y0);
        if (x0 == x1 && y0 == y1) break;
        const std::int64_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x0 += sx;
        }
        if (e2 < dx) {
            err += dx;
            y0 += sy;
        }
    }
}

}  // namespace

void draw_line(pixel_data* p, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b,
               std::uint8_t a) {
    if (!p || !p->pixels) return;
    walk_line(x0, y0, x1, y1, p->width, p->height,
              [&](std::int64_t x, std::int64_t y) { set_pixel(p, x, y, r, g, b, a); });
}

void draw_line_translucent(pixel_data* p, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g,
                           std::uint8_t b) {
    if (!p || !p->pixels) return;
    walk_line(x0, y0, x1, y1, p->width, p->height, [&](std::int64_t x, std::int64_t y) {
        if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
        blend_over_integer(p->pixels + (y * p->width + x) * 4, r, g, b, 210);
    });
}

void draw_line_antialiased(pixel_data* p, int ix0, int iy0, int ix1, int iy1, std::uint8_t r, std::uint8_t g,
                           std::uint8_t b, std::uint8_t a) {
    if (!p || !p->pixels) return;
    float x0 = static_cast<float>(ix0), y0 = static_cast<float>(iy0);
    float x1 = static_cast<float>(ix1), y1 = static_cast<float>(iy1);
    // The exact ends, for placing a cut far-away end.
    double ex0 = ix0, ey0 = iy0, ex1 = ix1, ey1 = iy1;
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
        std::swap(ex0, ey0);
        std::swap(ex1, ey1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        std::swap(ex0, ex1);
        std::swap(ey0, ey1);
    }
    // Coincident ends: the gradient would be 0/0.
    if (x1 == x0) return;
    const float gradient = (y1 - y0) / (x1 - x0);

    // An end far beyond the buffer along the walk is moved to just outside it
    // (its own pixels land off the buffer), so the walk stays short and no
    // huge value reaches an int conversion. Lines that stay near the buffer
    // are walked exactly as given.
    const int major_size = steep ? p->height : p->width;
    constexpr double far = 4096.0;
    if (ex1 < -2.0 || ex0 > major_size + 1.0) return;
    auto minor_at = [&](double major) { return ey0 + (ey1 - ey0) / (ex1 - ex0) * (major - ex0); };
    if (ex0 < -far) {
        y0 = static_cast<float>(minor_at(-2.0));
        x0 = -2.0f;
    }
    if (ex1 > major_size + far) {
        y1 = static_cast<float>(minor_at(major_size + 1.0));
        x1 = static_cast<float>(major_size + 1);
    }
    const float limit = static_cast<float>(steep ? p->width : p->height) + 2.0f;

    // Integer and fractional part of a minor-axis position. Non-negative
    // values truncate as usual; negative ones use floor so coverages stay in
    // 0..1 where the line runs outside the top (left) edge.
    auto plot = [&](int major, float minor, bool upper, float coverage) {
        if (!(minor > -limit && minor < limit)) return;
        int m = minor >= 0.0f ? static_cast<int>(minor) : static_cast<int>(std::floor(minor));
        if (upper) ++m;
        if (steep)
            blend_pixel_coverage(p, m, major, r, g, b, a, coverage);
        else
            blend_pixel_coverage(p, major, m, r, g, b, a, coverage);
    };
    auto frac = [](float v) { return v >= 0.0f ? std::fmod(v, 1.0f) : v - std::floor(v); };

    float xe = std::round(x0);
    float ye = y0 + gradient * (xe - x0);
    float gap = 1.0f - std::fmod(x0 + 0.5f, 1.0f);
    float c = gap * frac(ye);
    plot(static_cast<int>(xe), ye, false, 1.0f - c);
    plot(static_cast<int>(xe), ye, true, c);

    float intery = ye + gradient;
    for (int x = static_cast<int>(xe) + 1; static_cast<float>(x) < x1 && x < major_size; ++x) {
        const float f = frac(intery);
        plot(x, intery, false, 1.0f - f);
        plot(x, intery, true, f);
        intery += gradient;
    }

    xe = std::round(x1);
    ye = y1 + gradient * (xe - x1);
    gap = std::fmod(x1 + 0.5f, 1.0f);
    c = gap * frac(ye);
    plot(static_cast<int>(xe), ye, false, 1.0f - c);
    plot(static_cast<int>(xe), ye, true, c);
}

}  // namespace velmar::gamedev::core
