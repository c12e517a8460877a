#include "core/fragment_rasterizer.h"

#include <algorithm>
#include <cmath>

#include "core/channel_byte.h"
#include "core/pixel_blend.h"

namespace velmar::gamedev::core {

namespace {

// One triangle edge with its corners in a fixed order (by y, then x), so two
// triangles sharing the edge evaluate it with identical operands and agree
// bit for bit on which pixel centres lie exactly on it and at what depth.
struct shared_edge {
    float px, py, qx, qy;  // first and second corner
    float iwp, iwq;        // their 1/w
    bool along_x;          // parameter measured along x (the longer extent)

    shared_edge(const vec3& a, float iwa, const vec3& b, float iwb) {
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

}  // namespace

void rasterize_triangle_fragments(pixel_data* target, float_data* depth, const vec3& A, const vec3& B,
                                  const vec3& C, const fragment_input (&corners)[3], const fragment_shader& shade) {
    if (!target || !target->pixels || !shade || !depth || depth->values.empty()) return;
    if (!std::isfinite(A.x) || !std::isfinite(A.y) || !std::isfinite(B.x) || !std::isfinite(B.y) ||
        !std::isfinite(C.x) || !std::isfinite(C.y))
        return;

    const float iw[3] = {1.0f / std::max(A.z, 0.0001f), 1.0f / std::max(B.z, 0.0001f),
                         1.0f / std::max(C.z, 0.0001f)};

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
    const int xe = hi(std::max({A.x, B.x, C.x}), target->width);
    const int ys = lo(std::min({A.y, B.y, C.y}));
    const int ye = hi(std::max({A.y, B.y, C.y}), target->height);

    const float area = (A.x - C.x) * (B.y - C.y) + (A.y - C.y) * (C.x - B.x);
    if (!(std::fabs(area) >= 0.000001f)) return;

    // Rows of the depth buffer that have storage behind them.
    const int dw = depth->width;
    const int dh = dw > 0 ? static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(depth->height, 0)),
                                                                   depth->values.size() / static_cast<std::size_t>(dw)))
                          : 0;

    const float byc = B.y - C.y, cxb = C.x - B.x, cya = C.y - A.y, axc = A.x - C.x;
    const fragment_input& ca = corners[0];
    const fragment_input& cb = corners[1];
    const fragment_input& cc = corners[2];
    auto interp = [&](float wa, float wb, float wc, float va, float vb, float vc, float L) {
        return (wa * va * iw[0] + wb * vb * iw[1] + wc * vc * iw[2]) * L;
    };
    auto interp3 = [&](float wa, float wb, float wc, const vec3& va, const vec3& vb, const vec3& vc, float L) {
        return vec3{interp(wa, wb, wc, va.x, vb.x, vc.x, L), interp(wa, wb, wc, va.y, vb.y, vc.y, L),
                    interp(wa, wb, wc, va.z, vb.z, vc.z, L)};
    };

    // Edges opposite A, B and C.
    const shared_edge edges[3] = {shared_edge(B, iw[1], C, iw[2]), shared_edge(C, iw[2], A, iw[0]),
                                  shared_edge(A, iw[0], B, iw[1])};
    constexpr float near_edge = 0.0001f;

    fragment_input f;
    for (int y = ys; y <= ye; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = xs; x <= xe; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float ba = (byc * (px - C.x) + cxb * (py - C.y)) / area;
            const float bb = (cya * (px - C.x) + axc * (py - C.y)) / area;
            const float bc = 1.0f - ba - bb;
            // A small tolerance: both triangles of a shared edge draw it.
            if (ba < -0.0001f || bb < -0.0001f || bc < -0.0001f) continue;
            float s = ba * iw[0] + bb * iw[1] + bc * iw[2];
            // A centre exactly on an edge takes its depth from the edge alone,
            // so the neighbour across a shared edge finds the same depth and
            // the strict test lets only the first triangle draw it.
            bool on_edge = ba <= near_edge && edges[0].inverse_w_on_edge(px, py, s);
            if (!on_edge) on_edge = bb <= near_edge && edges[1].inverse_w_on_edge(px, py, s);
            if (!on_edge && bc <= near_edge) edges[2].inverse_w_on_edge(px, py, s);
            if (!(s > 0.00000001f)) continue;
            const float L = 1.0f / s;
            if (x >= dw || y >= dh || L < 0.0f) continue;
            float& stored = depth->values[static_cast<std::size_t>(y) * static_cast<std::size_t>(dw) + x];
            if (!(L < stored)) continue;

            f.x = px;
            f.y = py;
            f.depth = L;
            f.position = interp3(ba, bb, bc, ca.position, cb.position, cc.position, L);
            f.normal = normalize(interp3(ba, bb, bc, ca.normal, cb.normal, cc.normal, L));
            const vec3 dir = interp3(ba, bb, bc, ca.direction, cb.direction, cc.direction, L);
            f.direction = length(dir) > 0.00001f ? normalize(dir) : vec3{0.0f, 0.0f, 1.0f};
            f.factor = 1.0f;
            f.u = interp(ba, bb, bc, ca.u, cb.u, cc.u, L);
            f.v = interp(ba, bb, bc, ca.v, cb.v, cc.v, L);
            f.r = channel_byte(interp(ba, bb, bc, ca.r, cb.r, cc.r, L));
            f.g = channel_byte(interp(ba, bb, bc, ca.g, cb.g, cc.g, L));
            f.b = channel_byte(interp(ba, bb, bc, ca.b, cb.b, cc.b, L));
            f.a = channel_byte(interp(ba, bb, bc, ca.a, cb.a, cc.a, L));

            std::uint8_t r = f.r, g = f.g, b = f.b, a = f.a;
            shade(f, r, g, b, a);
            if (a != 255) {
                const std::uint8_t* d = target->pixels + (static_cast<std::int64_t>(y) * target->width + x) * 4;
                const float fa = static_cast<float>(a) / 255.0f;
                const float keep = 1.0f - fa;
                r = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(d[0]) * keep + static_cast<float>(r) * fa));
                g = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(d[1]) * keep + static_cast<float>(g) * fa));
                b = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(d[2]) * keep + static_cast<float>(b) * fa));
            }
            stored = L;  // for every alpha, 0 included
            blend_pixel_coverage(target, x, y, r, g, b, 255, 1.0f);
        }
    }
}

}  // namespace velmar::gamedev::core
