#pragma once

// shadow_raster_row written once for any vector width: `S` is simd4::ops, simd8::ops or
// simd16::ops. Included by shadow_raster_row.cpp and, under their targets, by lit_span_avx2.cpp
// and lit_span_avx512.cpp.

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

template <class S>
void row_with(const shadow_raster_triangle& t, float* row, int x0, int x1, float py) {
    using vf = typename S::f;
    using vi = typename S::i;
    // The row's share of each weight: the same product at every texel of the row.
    const float row_a = (t.cx - t.bx) * (py - t.cy);
    const float row_b = (t.ax - t.cx) * (py - t.cy);
    const vf low = S::splat(-0.0001f), zero = S::splat(0.0f);
    int x = x0;
    for (; x + S::width - 1 <= x1; x += S::width) {
        const vf px = S::to_float(S::splat_int(x) + S::iota()) + 0.5f;
        const vf wa = ((t.by - t.cy) * (px - t.cx) + row_a) / t.area;
        const vf wb = ((t.cy - t.ay) * (px - t.cx) + row_b) / t.area;
        const vf wc = 1.0f - wa - wb;
        const vi outside = (wa < low) | (wb < low) | (wc < low);
        const vf z = wa * t.az + wb * t.bz + wc * t.cz;
        const vf stored = S::load(row + x);
        S::store(row + x, (~outside & (z >= zero) & (z < stored)) ? z : stored);
    }
    for (; x <= x1; ++x) texel<S>(t, row, x, row_a, row_b);
}

}  // namespace velmar::gamedev::renderer::shadow_raster
