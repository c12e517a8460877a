#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/pixel_data.h"
#include "core/vec3.h"

namespace velmar::gamedev::core {

// Where one pixel centre lies in a screen triangle: its screen-space
// barycentric weights, the corners' 1/w and the perspective-correct w.
struct fragment_weights {
    float a, b, c;
    float iw[3];
    float depth;

    // Perspective-correct value of a per-corner attribute.
    float interpolate(float va, float vb, float vc) const {
        return (a * va * iw[0] + b * vb * iw[1] + c * vc * iw[2]) * depth;
    }
};

// One triangle edge with its corners in a fixed order (by y, then x), so two
// triangles sharing the edge evaluate it with identical operands and agree
// bit for bit on which pixel centres lie exactly on it and at what depth.
struct shared_triangle_edge {
    float px, py, qx, qy;  // first and second corner
    float iwp, iwq;        // their 1/w
    bool along_x;          // parameter measured along x (the longer extent)

    shared_triangle_edge(const vec3& a, float iwa, const vec3& b, float iwb) {
        const bool swap = b.y < a.y || (b.y == a.y && b.x < a.x);
        const vec3& p = swap ? b : a;
        const vec3& q = swap ? a : b;
        px = p.x;
        py = p.y;
        qx = q.x;
        qy = q.y;
        iwp = swap ? iwb : iwa;
        iwq = swap ? iwa : iwb;
        along_x = std::fabs(qx - px) >= std::fabs(qy - py);
    }

    // For a centre exactly on the edge's line and near the edge itself: 1/w
    // interpolated along the edge, exact at the corners. False otherwise.
    bool inverse_w_on_edge(float x, float y, float& out) const {
        if ((qx - px) * (y - py) - (qy - py) * (x - px) != 0.0f) return false;
        const float t = along_x ? (x - px) / (qx - px) : (y - py) / (qy - py);
        if (!(t >= -1.0f && t <= 2.0f)) return false;  // a vanishing edge, not a real hit
        out = t == 0.0f ? iwp : t == 1.0f ? iwq : iwp + (iwq - iwp) * t;
        return true;
    }
};

// The fragment rasterizer's walk, inline so a caller's shading is inlined
// into the pixel loop. Edge functions over the bounding box cut to the
// target; centres on or just outside an edge count as inside; a centre
// exactly on an edge takes its depth from that edge alone. A fragment that
// passes the strict depth test is shaded by
// shade(x, y, const fragment_weights&, r, g, b, a) with r, g, b, a as
// outputs; then its depth is stored (for any alpha, 0 included) and the
// pixel written opaque: the colour itself at alpha 255, otherwise mixed over
// the destination by alpha, truncated. `depth` has `depth_width` columns and
// `depth_rows` rows of storage. Corners' x and y must be finite.
template <typename Shade>
inline void walk_triangle_fragments(pixel_data& target, float* depth, int depth_width, int depth_rows,
                                    const vec3& A, const vec3& B, const vec3& C, Shade&& shade) {
    fragment_weights w;
    w.iw[0] = 1.0f / std::max(A.z, 0.0001f);
    w.iw[1] = 1.0f / std::max(B.z, 0.0001f);
    w.iw[2] = 1.0f / std::max(C.z, 0.0001f);

    // Bounding box cut to the target in float, then converted.
    auto lo = [](float v) {
        if (!(v > 0.0f)) return 0;
        return v < 1.0e9f ? static_cast<int>(std::floor(v)) : 1000000000;
    };
    auto hi = [](float v, int size) {
        const float c = std::ceil(v);
        if (c < -1.0f) return -1;
        return c < static_cast<float>(size - 1) ? static_cast<int>(c) : size - 1;
    };
    const int xs = lo(std::min({A.x, B.x, C.x}));
    const int xe = hi(std::max({A.x, B.x, C.x}), target.width);
    const int ys = lo(std::min({A.y, B.y, C.y}));
    const int ye = hi(std::max({A.y, B.y, C.y}), target.height);

    const float area = (A.x - C.x) * (B.y - C.y) + (A.y - C.y) * (C.x - B.x);
    if (!(std::fabs(area) >= 0.000001f)) return;

    const float byc = B.y - C.y, cxb = C.x - B.x, cya = C.y - A.y, axc = A.x - C.x;
    // Edges opposite A, B and C.
    const shared_triangle_edge edges[3] = {shared_triangle_edge(B, w.iw[1], C, w.iw[2]),
                                           shared_triangle_edge(C, w.iw[2], A, w.iw[0]),
                                           shared_triangle_edge(A, w.iw[0], B, w.iw[1])};
    constexpr float near_edge = 0.0001f;

    for (int y = ys; y <= ye; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = xs; x <= xe; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            w.a = (byc * (px - C.x) + cxb * (py - C.y)) / area;
            w.b = (cya * (px - C.x) + axc * (py - C.y)) / area;
            w.c = 1.0f - w.a - w.b;
            // A small tolerance: both triangles of a shared edge draw it.
            if (w.a < -0.0001f || w.b < -0.0001f || w.c < -0.0001f) continue;
            float s = w.a * w.iw[0] + w.b * w.iw[1] + w.c * w.iw[2];
            // A centre exactly on an edge takes its depth from the edge alone,
            // so the neighbour across a shared edge finds the same depth and
            // the strict test lets only the first triangle draw it.
            bool on_edge = w.a <= near_edge && edges[0].inverse_w_on_edge(px, py, s);
            if (!on_edge) on_edge = w.b <= near_edge && edges[1].inverse_w_on_edge(px, py, s);
            if (!on_edge && w.c <= near_edge) edges[2].inverse_w_on_edge(px, py, s);
            if (!(s > 0.00000001f)) continue;
            w.depth = 1.0f / s;
            if (x >= depth_width || y >= depth_rows || w.depth < 0.0f) continue;
            float& stored = depth[static_cast<std::size_t>(y) * static_cast<std::size_t>(depth_width) +
                                  static_cast<std::size_t>(x)];
            if (!(w.depth < stored)) continue;

            std::uint8_t r = 0, g = 0, b = 0, a = 255;
            shade(x, y, static_cast<const fragment_weights&>(w), r, g, b, a);
            std::uint8_t* d = target.pixels + (static_cast<std::int64_t>(y) * target.width + x) * 4;
            if (a != 255) {
                const float fa = static_cast<float>(a) / 255.0f;
                const float keep = 1.0f - fa;
                r = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(d[0]) * keep + static_cast<float>(r) * fa));
                g = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(d[1]) * keep + static_cast<float>(g) * fa));
                b = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(d[2]) * keep + static_cast<float>(b) * fa));
            }
            stored = w.depth;  // for every alpha, 0 included
            d[0] = r;
            d[1] = g;
            d[2] = b;
            d[3] = 255;
        }
    }
}

}  // namespace velmar::gamedev::core
