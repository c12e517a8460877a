/*
 * Colour, pixel-writing, coordinate-warping and noise helpers for generating images. Every noise
 * function ends in lattice_value, which hashes one integer to a float; smoothed_noise averages
 * nine such values, and interpolated_noise blends four smoothed cells. tileable_noise cross-fades
 * shifted copies of that result, while tileable_cell_noise hashes wrapped cell indices directly.
 * The functions keep no state between calls, so equal inputs repeat the same pattern.
 */
#include "engine/assets/generator_helpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::assets {

namespace {

float clamp01f(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// Index sums go through unsigned because signed overflow is undefined in C++, while unsigned wraps
// modulo 2^32.
std::uint32_t u32(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::int32_t i32(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// The nine-point smoothing on integer lattice coordinates (wrap-around index arithmetic).
float smoothed_lattice(std::int32_t ix, std::int32_t iy) {
    // Rows lie 57 indices apart, so n - 58 is the upper-left neighbour and n + 58 the lower-right.
    // Cell (2, 1) gives n = 59 and corners 1, 3, 115 and 117.
    const std::uint32_t n = u32(iy) * 57u + u32(ix);
    const float corners = lattice_value(i32(n - 58u)) + lattice_value(i32(n - 56u)) + lattice_value(i32(n + 56u)) +
                          lattice_value(i32(n + 58u));
    const float sides = lattice_value(i32(n - 1u)) + lattice_value(i32(n + 1u)) + lattice_value(i32(n - 57u)) +
                        lattice_value(i32(n + 57u));
    const float centre = lattice_value(i32(n));
    // The weights total 4 * 0.125 + 4 * 0.0625 + 0.25 = 1, so smoothing keeps the lattice range.
    return sides * 0.125f + corners * 0.0625f + centre * 0.25f;
}

// smoothed_noise of an integer cell index handed over as a float, as the formula does.
float smoothed_at(std::int32_t i, std::int32_t j) {
    // A float cannot hold every integer above 2^24: 16777217 becomes 16777216, so adjacent cells
    // may read the same lattice point there.
    return smoothed_lattice(truncate_to_int(static_cast<float>(i)), truncate_to_int(static_cast<float>(j)));
}

// Eases 0 to 1 along half a cosine: 0 gives 0, 0.5 gives 0.5 and 1 gives 1, with zero slope at
// both ends so cells join without a crease.
float cosine_weight(float f) {
    const float angle = static_cast<float>(static_cast<double>(f) * std::numbers::pi);
    return (1.0f - std::cos(angle)) * 0.5f;
}

}  // namespace

// Hue is counted in turns and only its fraction matters, so -0.25 equals 0.75. With h = 0.25 and s
// = v = 1, c is 1, x is 0.5, and the second sextant yields (0.5, 1, 0).
float_color hsv_to_rgb(float h, float s, float v) {
    const float f = h - std::floor(h);
    s = clamp01f(s);
    v = clamp01f(v);
    const float c = v * s;
    const float x = c * (1.0f - std::fabs(std::fmod(f * 6.0f, 2.0f) - 1.0f));
    const float m = v - c;
    float_color out;
    if (f < 0.16666667f)
        out = {c, x, 0.0f};
    else if (f < 0.33333334f)
        out = {x, c, 0.0f};
    else if (f < 0.5f)
        out = {0.0f, c, x};
    else if (f < 0.6666667f)
        out = {0.0f, x, c};
    else if (f < 0.8333333f)
        out = {x, 0.0f, c};
    else
        out = {c, 0.0f, x};
    out.r += m;
    out.g += m;
    out.b += m;
    return out;
}

// Pixels outside the image are silently dropped, so callers may draw past the edges. The buffer
// holds four bytes per pixel with no row padding, and alpha becomes opaque.
void write_pixel_rgb(core::pixel_data* image, int x, int y, float_color colour) {
    if (image == nullptr || image->pixels == nullptr) return;
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) return;
    std::uint8_t* p =
        image->pixels +
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width) + static_cast<std::size_t>(x)) * 4u;
    p[0] = unit_to_byte(colour.r);
    p[1] = unit_to_byte(colour.g);
    p[2] = unit_to_byte(colour.b);
    p[3] = 255;
}

// Distance is normalised by the length of the centre vector, kept at 1 or more to avoid dividing
// by zero. Pinch reshapes the distance first, then rotation and twirl turn the offset.
void warp_sample_point(float x, float y, float centre_x, float centre_y, float rotate_degrees, float twirl_degrees,
                       float pinch, float& out_x, float& out_y) {
    float dx = x - centre_x;
    float dy = y - centre_y;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float radius = std::max(std::sqrt(centre_x * centre_x + centre_y * centre_y), 1.0f);
    float t = std::min(std::max(d / radius, 0.0f), 1.0f);
    if (std::fabs(pinch) > 0.001f) {
        const float p = std::pow(t, std::max(pinch + 1.0f, 0.05f));
        // With pinch = 1, a point at t = 0.5 gets p = 0.25 and its offset is halved. At the centre
        // itself d is zero, so the scale stays 1.
        const float scale = d > 0.00001f ? (p * radius) / d : 1.0f;
        dx *= scale;
        dy *= scale;
        t = std::min(std::max(p, 0.0f), 1.0f);
    }
    // Twirl is strongest at the centre and fades to nothing at t = 1, using the distance after
    // pinching.
    const float angle = -(rotate_degrees + (1.0f - t) * twirl_degrees) * pi_f / 180.0f;
    const float ca = std::cos(angle);
    const float sa = std::sin(angle);
    out_x = centre_x + ca * dx - sa * dy;
    out_y = centre_y + sa * dx + ca * dy;
}

std::int32_t whole_waves(float scale, float length) {
    return std::max(engine::round_half_away_to_int(scale * std::max(length, 1.0f) / two_pi), 1);
}

std::int32_t floor_to_int(float v) { return truncate_to_int(std::floor(v)); }

// The mask leaves q between 0 and 2^31 - 1, so the result lies in -1 to 1. For n = 0, q is
// 1376312589 and the value is about -0.28.
float lattice_value(std::int32_t n) {
    const std::uint32_t un = u32(n);
    const std::uint32_t k = (un << 13) ^ un;
    const std::uint32_t q = (k * (k * k * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return 1.0f - static_cast<float>(static_cast<std::int32_t>(q)) * 0x1p-30f;
}

float smoothed_noise(float x, float y) { return smoothed_lattice(truncate_to_int(x), truncate_to_int(y)); }

float interpolated_noise(float x, float y) {
    const std::int32_t ix = truncate_to_int(x);
    const std::int32_t iy = truncate_to_int(y);
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    const float wx = cosine_weight(fx);
    const float wy = cosine_weight(fy);
    const std::int32_t ix1 = i32(u32(ix) + 1u);
    const std::int32_t iy1 = i32(u32(iy) + 1u);
    float s00, s10, s01, s11;
    // Within this range the cell index and its successor convert to float exactly, so the shared
    // block matches smoothed_at while hashing 16 values instead of 36.
    constexpr std::int32_t exact_range = (1 << 24) - 2;
    if (ix > -exact_range && ix < exact_range && iy > -exact_range && iy < exact_range) {
        // The four smoothed cells share a 4 x 4 block of lattice values; each sum keeps its own order.
        const std::uint32_t n = u32(iy) * 57u + u32(ix);
        float l[4][4];
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 4; ++dx) l[dy][dx] = lattice_value(i32(n + u32(dx - 1) + u32(dy - 1) * 57u));
        // Additions follow the order in smoothed_lattice; float sums depend on order, so
        // rearranging either could make the two paths differ in the last bits.
        auto smoothed_cell = [&l](int cx, int cy) {
            const float corners = l[cy - 1][cx - 1] + l[cy - 1][cx + 1] + l[cy + 1][cx - 1] + l[cy + 1][cx + 1];
            const float sides = l[cy][cx - 1] + l[cy][cx + 1] + l[cy - 1][cx] + l[cy + 1][cx];
            return sides * 0.125f + corners * 0.0625f + l[cy][cx] * 0.25f;
        };
        s00 = smoothed_cell(1, 1);
        s10 = smoothed_cell(2, 1);
        s01 = smoothed_cell(1, 2);
        s11 = smoothed_cell(2, 2);
    } else {
        s00 = smoothed_at(ix, iy);
        s10 = smoothed_at(ix1, iy);
        s01 = smoothed_at(ix, iy1);
        s11 = smoothed_at(ix1, iy1);
    }
    const float top = s10 * wx + s00 * (1.0f - wx);
    const float bottom = s11 * wx + s01 * (1.0f - wx);
    return top * (1.0f - wy) + bottom * wy;
}

// Near the end of a period u approaches 1 and the copy shifted back by one period takes over,
// meeting the value at 0. The frequency therefore need not be whole. A period of zero or less
// leaves that axis unwrapped, with its shifted copies weighted zero.
float tileable_noise(float x, float y, float period_x, float period_y, float frequency) {
    float u = 0.0f;
    float v = 0.0f;
    if (period_x > 0.0f) {
        x = wrap_coordinate(x, period_x);
        u = x / period_x;
    }
    if (period_y > 0.0f) {
        y = wrap_coordinate(y, period_y);
        v = y / period_y;
    }
    const float f = frequency;
    const float xs = x * f;
    const float ys = y * f;
    const float xw = (x - period_x) * f;
    const float yw = (y - period_y) * f;
    return interpolated_noise(xw, ys) * u * (1.0f - v) + interpolated_noise(xs, ys) * (1.0f - u) * (1.0f - v) +
           interpolated_noise(xs, yw) * (1.0f - u) * v + interpolated_noise(xw, yw) * u * v;
}

float tileable_cell_noise(float x, float y, float period_x, float period_y, float scale, float seed) {
    const float s = std::max(scale, 0.001f);
    // A whole number of cells per period lets the grid close on itself at the seam.
    const std::int32_t nx = std::max(engine::round_half_away_to_int(s * period_x), 1);
    const std::int32_t ny = std::max(engine::round_half_away_to_int(s * period_y), 1);
    const float fx = period_x > 0.0f ? wrap_coordinate(x, period_x) / period_x : 0.0f;
    const float fy = period_y > 0.0f ? wrap_coordinate(y, period_y) / period_y : 0.0f;
    const float gx = static_cast<float>(nx) * fx;
    const float gy = static_cast<float>(ny) * fy;
    const std::int32_t ix = floor_to_int(gx);
    const std::int32_t iy = floor_to_int(gy);
    const std::uint32_t k = u32(engine::round_half_away_to_int(seed));
    const float fnx = static_cast<float>(nx);
    const float fny = static_cast<float>(ny);

    float best = 1000.0f;
    float cell_value = 0.0f;
    // The 64-bit counters keep the steps to either side of the cell from overflowing.
    for (std::int64_t j = static_cast<std::int64_t>(iy) - 1; j <= static_cast<std::int64_t>(iy) + 1; ++j) {
        std::int64_t cyw = j % ny;
        // Remainders keep the sign of the dividend: with ny = 4, row -1 becomes 3 and shares its
        // hash with the opposite edge.
        if (cyw < 0) cyw += ny;
        for (std::int64_t i = static_cast<std::int64_t>(ix) - 1; i <= static_cast<std::int64_t>(ix) + 1; ++i) {
            std::int64_t cxw = i % nx;
            if (cxw < 0) cxw += nx;
            const std::uint32_t ucx = static_cast<std::uint32_t>(cxw);
            const std::uint32_t ucy = static_cast<std::uint32_t>(cyw);
            // Position uses the unwrapped i while the hash uses the wrapped cell, so a neighbour
            // across the seam stays next to the sample.
            const float px = static_cast<float>(i) + (lattice_value(i32(ucy * 57u + ucx + k)) + 1.0f) * 0.5f;
            const float py = static_cast<float>(j) + (lattice_value(i32((ucy + k) * 57u + ucx)) + 1.0f) * 0.5f;
            const float ax = std::fabs(gx - px);
            const float ay = std::fabs(gy - py);
            const float ddx = std::min(ax, fnx - ax);
            const float ddy = std::min(ay, fny - ay);
            const float d = std::sqrt(ddx * ddx + ddy * ddy);
            if (d < best) {
                best = d;
                // The value belongs to the nearest point's cell, making it constant across that
                // cell's region; on a tie the first one visited wins.
                cell_value = lattice_value(i32(k * 748u + ucx + ucy * 57u));
            }
        }
    }
    return std::min(std::max(best, 0.0f), 1.0f) * 0.35f + cell_value * 0.65f;
}

}  // namespace velmar::gamedev::engine::assets
