#pragma once

// shadow_raster_row written once for any vector width: `S` is simd4::ops, simd8::ops or
// simd16::ops. Included by shadow_raster_row.cpp and, under their targets, by lit_span_avx2.cpp
// and lit_span_avx512.cpp.

#include <algorithm>
#include <cmath>

#include "renderer/shadow_raster_row.h"

namespace velmar::gamedev::renderer::shadow_raster {

// One texel as the per-texel loop tests and writes it (a template of the ops, so each target's
// file keeps its own copy).
template <class S>
void texel(const shadow_raster_triangle& t, float* row, int x, float row_a, float row_b) {
    const float px = static_cast<float>(x) + 0.5f;
    const float wa = ((t.by - t.cy) * (px - t.cx) + row_a) / t.area;
    const float wb = ((t.cy - t.ay) * (px - t.cx) + row_b) / t.area;
    const float wc = 1.0f - wa - wb;
    if (wa < -0.0001f || wb < -0.0001f || wc < -0.0001f) return;
    const float z = wa * t.az + wb * t.bz + wc * t.cz;
    if (z >= 0.0f && z < row[x]) row[x] = z;
}

// The texels of [x0, x1] a triangle can cover on a row, cut from the row's ends without
// changing a texel: each weight, worked out as texel and row_with do, moves one way along the row
// (every step rounds monotonically), so once a texel's weight is below the threshold every texel
// past it on that side is too. The cut is guessed from the exact lines and kept only where the
// weight at the guessed texel is checked below the threshold. wc moves one way only when wa and
// wb move the same way. The coefficients are bounded so that no weight overflows or is NaN.
inline void cover_of_row(const shadow_raster_triangle& t, float row_a, float row_b, int& x0, int& x1) {
    const float ka = t.by - t.cy, kb = t.cy - t.ay;
    const auto bounded = [](float v, float limit) { return v >= -limit && v <= limit; };
    if (!(bounded(ka, 1e6f) && bounded(kb, 1e6f) && bounded(t.cx, 1e6f) && bounded(row_a, 1e12f) &&
          bounded(row_b, 1e12f) && !bounded(t.area, 1e-6f) && bounded(t.area, 1e30f))) {
        return;
    }
    const float low = -0.0001f;
    const auto weight_a = [&](int x) { return (ka * ((static_cast<float>(x) + 0.5f) - t.cx) + row_a) / t.area; };
    const auto weight_b = [&](int x) { return (kb * ((static_cast<float>(x) + 0.5f) - t.cx) + row_b) / t.area; };
    const auto weight_c = [&](int x) { return 1.0f - weight_a(x) - weight_b(x); };
    // A weight's direction along the row: 1 rising, -1 falling, 0 level.
    const auto direction = [&](float k) { return (k > 0.0f ? 1 : (k < 0.0f ? -1 : 0)) * (t.area > 0.0f ? 1 : -1); };
    const int da = direction(ka), db = direction(kb);
    // Moves x0 or x1 inward past `guess` when the weight there is below the threshold. `slope` and
    // `at_cx` describe the weight's exact line, w(px) = at_cx + slope * (px - cx).
    const auto cut = [&](auto weight, int dir, double slope, double at_cx) {
        if (x0 > x1) return;
        if (dir == 0) {
            if (weight(x0) < low) x0 = x1 + 1;  // level: the whole row alike
            return;
        }
        if (slope == 0.0) return;
        const double cross = static_cast<double>(t.cx) + (static_cast<double>(low) - at_cx) / slope - 0.5;
        if (!(cross > -1e9 && cross < 1e9)) return;
        if (dir > 0) {
            // Rising: every texel up to one below the threshold is outside.
            const int guess = std::min(static_cast<int>(std::floor(cross)) - 1, x1);
            if (guess >= x0 && weight(guess) < low) x0 = guess + 1;
        } else {
            const int guess = std::max(static_cast<int>(std::ceil(cross)) + 1, x0);
            if (guess <= x1 && weight(guess) < low) x1 = guess - 1;
        }
    };
    const double area = t.area;
    cut(weight_a, da, ka / area, row_a / area);
    cut(weight_b, db, kb / area, row_b / area);
    if ((da >= 0 && db >= 0) || (da <= 0 && db <= 0)) {
        cut(weight_c, -(da != 0 ? da : db), -(static_cast<double>(ka) + kb) / area,
            1.0 - (static_cast<double>(row_a) + row_b) / area);
    }
}

template <class S>
void row_with(const shadow_raster_triangle& t, float* row, int x0, int x1, float py) {
    using vf = typename S::f;
    using vi = typename S::i;
    // The row's share of each weight: the same product at every texel of the row.
    const float row_a = (t.cx - t.bx) * (py - t.cy);
    const float row_b = (t.ax - t.cx) * (py - t.cy);
    // Wide rows only: a narrow one has little to cut.
    if (x1 - x0 >= 4 * S::width) cover_of_row(t, row_a, row_b, x0, x1);
    const vf low = S::splat(-0.0001f), zero = S::splat(0.0f);
    const auto group = [&](int x) {
        const vf px = S::to_float(S::splat_int(x) + S::iota()) + 0.5f;
        const vf wa = ((t.by - t.cy) * (px - t.cx) + row_a) / t.area;
        const vf wb = ((t.cy - t.ay) * (px - t.cx) + row_b) / t.area;
        const vf wc = 1.0f - wa - wb;
        const vi outside = (wa < low) | (wb < low) | (wc < low);
        const vf z = wa * t.az + wb * t.bz + wc * t.cz;
        const vf stored = S::load(row + x);
        S::store(row + x, (~outside & (z >= zero) & (z < stored)) ? z : stored);
    };
    int x = x0;
    for (; x + S::width - 1 <= x1; x += S::width) group(x);
    if (x <= x1 && x1 - x0 + 1 >= S::width) {
        // The last texels in one register ending at x1: the texels it takes again keep their
        // depth, as a texel's nearer depth is only ever kept once more.
        group(x1 - S::width + 1);
        return;
    }
    if constexpr (requires { typename S::half; }) {
        // A row narrower than a register in the ops' narrower registers: the same floats.
        row_with<typename S::half>(t, row, x, x1, py);
        return;
    }
    for (; x <= x1; ++x) texel<S>(t, row, x, row_a, row_b);
}

}  // namespace velmar::gamedev::renderer::shadow_raster
