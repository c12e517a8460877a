#pragma once

// The pixel walk of a triangle, written once for any vector width: `S` is simd4::ops,
// simd8::ops or simd16::ops. Included by triangle_shading.cpp and lit_span.cpp and, under their
// targets, by lit_span_avx2.cpp and lit_span_avx512.cpp; everything here is a template of `S`, so
// each of those files instantiates its own copies and no function shared with other files gets
// their code.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/render_target.h"
#include "core/viewport_rect.h"

namespace velmar::gamedev::renderer::pixel_walk {

// Screen corners of a triangle: pixel x, y and 1 / view depth.
struct corner_xyq {
    float x[3], y[3], q[3];
};

// One group of S::width pixels along a row, after the coverage and depth tests: weights of every
// lane, and the bits of the lanes whose pixel is covered and passes the depth test.
template <class S>
struct pixel_group {
    int y;
    int x;  // first pixel of the group
    float py;
    typename S::f px, w0, w1, w2, d;  // perspective weights: attribute = (w0 A0 + w1 A1 + w2 A2) * d
    unsigned passed;
    float* depth_row;
};

template <class S>
int to_pixel(float v) {
    return static_cast<int>(std::clamp(v, -1.0e9f, 1.0e9f));
}

// Visits, row by row and left to right, every group of pixels of the triangle inside `clip` that
// has a covered pixel passing the depth test (`group(const pixel_group<S>&)`). Each pixel gets the
// float operations of the one-pixel test: coverage from the edge weights, the depth test against
// the depth stored before the group.
template <class S, class Group>
void walk_groups(const core::render_target& target, const core::viewport_rect& clip, const corner_xyq& c,
                 Group&& group) {
    using vf = typename S::f;
    using vi = typename S::i;
    constexpr int width = S::width;
    core::pixel_data* color = target.color;
    core::float_data* depth = target.depth;

    const float lo_x = std::min({c.x[0], c.x[1], c.x[2]});
    const float hi_x = std::max({c.x[0], c.x[1], c.x[2]});
    const float lo_y = std::min({c.y[0], c.y[1], c.y[2]});
    const float hi_y = std::max({c.y[0], c.y[1], c.y[2]});
    if (std::isnan(lo_x + hi_x + lo_y + hi_y)) return;

    // A depth buffer whose list is shorter than its size claims limits the rows drawn.
    if (depth->width <= 0) return;
    const std::int64_t depth_rows = std::min<std::int64_t>(
        depth->height, static_cast<std::int64_t>(depth->values.size() / static_cast<std::size_t>(depth->width)));
    const std::int64_t clip_right = static_cast<std::int64_t>(clip.x) + clip.width;
    const std::int64_t clip_bottom = static_cast<std::int64_t>(clip.y) + clip.height;
    const int x0 = std::max({clip.x, 0, to_pixel<S>(std::floor(lo_x))});
    const int x1 = static_cast<int>(std::min<std::int64_t>(
        {std::min<std::int64_t>(clip_right, color->width) - 1, to_pixel<S>(std::ceil(hi_x)), depth->width - 1}));
    const int y0 = std::max({clip.y, 0, to_pixel<S>(std::floor(lo_y))});
    const int y1 = static_cast<int>(std::min<std::int64_t>(
        {std::min<std::int64_t>(clip_bottom, color->height) - 1, to_pixel<S>(std::ceil(hi_y)), depth_rows - 1}));
    if (x1 < x0 || y1 < y0) return;

    const float ax = c.x[0], ay = c.y[0], bx = c.x[1], by = c.y[1], cx = c.x[2], cy = c.y[2];
    const float area = (ax - cx) * (by - cy) + (ay - cy) * (cx - bx);
    if (!(std::fabs(area) >= 1e-6f)) return;
    const float inv_area = 1.0f / area;
    const float e0x = by - cy, e0y = cx - bx;
    const float e1x = cy - ay, e1y = ax - cx;
    const int depth_width = depth->width;
    const vi lane = S::iota();
    const unsigned all_bits = (1u << width) - 1u;

    // A column's x terms are the same on every row: worked out once for a box of up to
    // table_groups groups (every tile), for a wider one on each row.
    constexpr int table_groups = 256 / width;
    vf table_px[table_groups], table0[table_groups], table1[table_groups];
    const int groups = (x1 - x0) / width + 1;
    const bool tabled = groups <= table_groups;
    for (int j = 0; tabled && j < groups; ++j) {
        const vf pxs = S::to_float(S::splat_int(x0 + j * width) + lane) + 0.5f;
        table_px[j] = pxs;
        table0[j] = e0x * (pxs - cx);
        table1[j] = e1x * (pxs - cx);
    }

    pixel_group<S> out;
    for (int y = y0; y <= y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        const float row0 = e0y * (py - cy);
        const float row1 = e1y * (py - cy);
        float* depth_row = depth->values.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(depth_width);
        if (y < y1) {
            // The next row's ends: their lines may sit in another core (a neighbour's tile
            // touched them), and this row's groups give the fetch time to arrive.
            const float* next = depth_row + depth_width;
            __builtin_prefetch(next + x0);
            __builtin_prefetch(next + x1);
            const std::uint8_t* next_pixels =
                color->pixels + (static_cast<std::size_t>(y) + 1) * static_cast<std::size_t>(color->width) * 4;
            __builtin_prefetch(next_pixels + static_cast<std::size_t>(x0) * 4, 1);
            __builtin_prefetch(next_pixels + static_cast<std::size_t>(x1) * 4, 1);
        }
        for (int j = 0, xg = x0; j < groups; ++j, xg += width) {
            vf pxs, b0, b1;
            if (tabled) {
                pxs = table_px[j];
                b0 = (table0[j] + row0) * inv_area;
                b1 = (table1[j] + row1) * inv_area;
            } else {
                pxs = S::to_float(S::splat_int(xg) + lane) + 0.5f;
                b0 = (e0x * (pxs - cx) + row0) * inv_area;
                b1 = (e1x * (pxs - cx) + row1) * inv_area;
            }
            const vf b2 = 1.0f - b0 - b1;
            const vi inside = (b0 >= -1e-4f) & (b1 >= -1e-4f) & (b2 >= -1e-4f);
            const vf w0 = b0 * c.q[0], w1 = b1 * c.q[1], w2 = b2 * c.q[2];
            const vf sum = w0 + w1 + w2;
            const vi covered = inside & (sum > 1e-8f);
            const int lanes = std::min(width, x1 - xg + 1);
            const unsigned in_row = lanes == width ? all_bits : (1u << lanes) - 1u;
            if ((S::mask_bits(covered) & in_row) == 0) continue;  // most groups of a large triangle's box
            const vf d = 1.0f / sum;
            const vf stored = lanes == width ? S::load(depth_row + xg) : S::load_partial(depth_row + xg, lanes);
            const unsigned passed = S::mask_bits(covered & (d >= 0.0f) & (d < stored)) & in_row;
            if (passed == 0) continue;
            out.y = y;
            out.x = xg;
            out.py = py;
            out.px = pxs;
            out.w0 = w0;
            out.w1 = w1;
            out.w2 = w2;
            out.d = d;
            out.passed = passed;
            out.depth_row = depth_row;
            group(static_cast<const pixel_group<S>&>(out));
        }
    }
}

}  // namespace velmar::gamedev::renderer::pixel_walk
