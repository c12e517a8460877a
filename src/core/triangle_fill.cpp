#include "core/triangle_fill.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/channel_byte.h"
#include "core/gouraud_span.h"
#include "core/pixel_blend.h"
#include "core/row_blend.h"

namespace velmar::gamedev::core {

namespace {

// Whole rows of a depth buffer that really have storage behind them.
int depth_rows(const float_data& d) {
    if (d.width <= 0 || d.height <= 0) return 0;
    const std::size_t stored = d.values.size() / static_cast<std::size_t>(d.width);
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(d.height), stored));
}

// ceil/floor bound of a float range cut to [lo, hi]; false when empty. The
// cut happens in float so no huge value reaches an int conversion.
bool int_range(float first, float last, int lo, int hi, int& out_first, int& out_last) {
    const float f = std::max(std::ceil(first), static_cast<float>(lo));
    const float l = std::min(std::floor(last), static_cast<float>(hi));
    if (!(f <= l)) return false;
    out_first = static_cast<int>(f);
    out_last = static_cast<int>(l);
    return true;
}

// A corner of the float walk: position and N interpolated values.
template <int N>
struct walk_point {
    float x;
    float y;
    float v[N];
};

template <int N>
walk_point<N> lerp(const walk_point<N>& a, const walk_point<N>& b, float t) {
    walk_point<N> r;
    r.x = a.x + (b.x - a.x) * t;
    r.y = 0.0f;
    for (int k = 0; k < N; ++k) r.v[k] = a.v[k] + (b.v[k] - a.v[k]) * t;
    return r;
}

// The scanline walk shared by the float fills: corners sorted by y, the
// upper half (ceil(A.y)..floor(B.y)) and the lower half (ceil(B.y)..floor(C.y))
// between the long edge A-C and the short edges; a row at exactly B.y is
// walked twice. span(row, left, right) gets the edge points, left having
// the smaller x (the long edge when equal). Rows are cut to [row_lo, row_hi].
// shared_once: for fills that write no depth, where nothing would stop a
// second blend of a pixel. A row at exactly B.y is walked by the lower half
// only, and a row at exactly C.y (a bottom edge) is left to the triangle
// below; the span callback leaves a column exactly on the right edge to the
// triangle on the right. Edge positions are computed from the edge's own
// upper and lower corners, so neighbours agree on them bit for bit: a shared
// edge is drawn once, with no gap.
template <int N, typename Span>
void walk_triangle(walk_point<N> A, walk_point<N> B, walk_point<N> C, int row_lo, int row_hi, bool shared_once,
                   Span&& span) {
    if (!std::isfinite(A.x) || !std::isfinite(A.y) || !std::isfinite(B.x) || !std::isfinite(B.y) ||
        !std::isfinite(C.x) || !std::isfinite(C.y))
        return;
    if (A.y > B.y) std::swap(A, B);
    if (A.y > C.y) std::swap(A, C);
    if (B.y > C.y) std::swap(B, C);
    if (A.y == C.y) return;
    const float long_dy = C.y - A.y;

    auto emit = [&](int i, const walk_point<N>& on_long, const walk_point<N>& on_short) {
        if (on_short.x < on_long.x)
            span(i, on_short, on_long);
        else
            span(i, on_long, on_short);
    };
    int first, last;
    if (int_range(A.y, B.y, row_lo, row_hi, first, last)) {
        for (int i = first; i <= last; ++i) {
            const float fi = static_cast<float>(i);
            if (shared_once && fi == B.y) continue;
            const float tl = (fi - A.y) / long_dy;
            const float ts = B.y == A.y ? 0.0f : (fi - A.y) / (B.y - A.y);
            emit(i, lerp(A, C, tl), lerp(A, B, ts));
        }
    }
    if (int_range(B.y, C.y, row_lo, row_hi, first, last)) {
        for (int i = first; i <= last; ++i) {
            const float fi = static_cast<float>(i);
            const float tl = (fi - A.y) / long_dy;
            if (shared_once && fi == C.y) continue;
            const float ts = C.y == B.y ? 0.0f : (fi - B.y) / (C.y - B.y);
            emit(i, lerp(A, C, tl), lerp(B, C, ts));
        }
    }
}

// Span parameter of column j.
template <int N>
float span_t(const walk_point<N>& left, const walk_point<N>& right, int j) {
    return right.x == left.x ? 0.0f : (static_cast<float>(j) - left.x) / (right.x - left.x);
}

// sample_texture_wrap with the texture's checks made once, inline in a fill's pixel loop.
struct wrap_texture_sampler {
    const std::uint8_t* pixels = nullptr;  // null: white
    int w = 0;
    int h = 0;

    explicit wrap_texture_sampler(const pixel_data* texture) {
        if (!texture || !texture->pixels || texture->width <= 0 || texture->height <= 0) return;
        pixels = texture->pixels;
        w = texture->width;
        h = texture->height;
    }

    // std::round without the library call: t - trunc(t) is exact, so the halfway test is too.
    static float round_half_away(float t) {
        const float whole = std::trunc(t);
        return std::fabs(t - whole) >= 0.5f ? whole + std::copysign(1.0f, t) : whole;
    }

    static float wrap(float t) {
        if (!std::isfinite(t)) return 0.0f;
        const float n = round_half_away(t);
        if (std::fabs(t - n) < 0.00001f) t = n;
        const float f = t - std::floor(t);
        return f < 1.0f ? f : 0.0f;
    }

    void sample(float u, float v, int& r, int& g, int& b) const {
        if (!pixels) {
            r = g = b = 255;
            return;
        }
        const float xf = static_cast<float>(w - 1) * wrap(u);
        const float yf = static_cast<float>(h - 1) * wrap(v);
        const int x0 = std::min(static_cast<int>(std::floor(xf)), w - 1);
        const int y0 = std::min(static_cast<int>(std::floor(yf)), h - 1);
        const int x1 = (x0 + 1) % w;
        const int y1 = (y0 + 1) % h;
        const float dx = xf - static_cast<float>(x0);
        const float dy = yf - static_cast<float>(y0);
        const std::uint8_t* p00 = pixels + (static_cast<std::int64_t>(y0) * w + x0) * 4;
        const std::uint8_t* p10 = pixels + (static_cast<std::int64_t>(y0) * w + x1) * 4;
        const std::uint8_t* p01 = pixels + (static_cast<std::int64_t>(y1) * w + x0) * 4;
        const std::uint8_t* p11 = pixels + (static_cast<std::int64_t>(y1) * w + x1) * 4;
        int out[3];
        for (int k = 0; k < 3; ++k) {
            out[k] = static_cast<int>(static_cast<float>(p00[k]) * (1.0f - dx) * (1.0f - dy) +
                                      static_cast<float>(p10[k]) * dx * (1.0f - dy) +
                                      static_cast<float>(p01[k]) * (1.0f - dx) * dy +
                                      static_cast<float>(p11[k]) * dx * dy);
        }
        r = out[0];
        g = out[1];
        b = out[2];
    }
};

}  // namespace

void fill_triangle(pixel_data* p, int x0, int y0, int x1, int y1, int x2, int y2, std::uint8_t r, std::uint8_t g,
                   std::uint8_t b) {
    if (!p || !p->pixels) return;
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    if (y0 > y2) std::swap(x0, x2), std::swap(y0, y2);
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    auto slope = [](int xa, int ya, int xb, int yb) {
        return yb == ya ? 0.0f
                        : static_cast<float>(static_cast<std::int64_t>(xb) - xa) /
                              static_cast<float>(static_cast<std::int64_t>(yb) - ya);
    };
    const float s01 = slope(x0, y0, x1, y1);
    const float s02 = slope(x0, y0, x2, y2);
    const float s12 = slope(x1, y1, x2, y2);
    auto row = [&](std::int64_t y, float xa, float xb) {
        int js, je;
        if (!int_range(std::min(xa, xb), std::max(xa, xb), 0, p->width - 1, js, je)) return;
        for (int j = js; j <= je; ++j) blend_pixel_coverage(p, j, static_cast<int>(y), r, g, b, 96, 1.0f);
    };
    // Rows outside the buffer draw nothing; cut them before walking.
    const std::int64_t top = std::max<std::int64_t>(y0, 0);
    const std::int64_t mid = std::min<std::int64_t>(y1, p->height);
    for (std::int64_t y = top; y < mid; ++y)
        row(y, static_cast<float>(y - y0) * s01 + static_cast<float>(x0),
            static_cast<float>(y - y0) * s02 + static_cast<float>(x0));
    if (y2 != y1) {
        const std::int64_t bottom = std::min<std::int64_t>(y2, p->height - 1);
        for (std::int64_t y = std::max<std::int64_t>(y1, 0); y <= bottom; ++y)
            row(y, static_cast<float>(y - y1) * s12 + static_cast<float>(x1),
                static_cast<float>(y - y0) * s02 + static_cast<float>(x0));
    }
}

void fill_triangle_depth(pixel_data* p, float_data* depth, vec3 a, vec3 b, vec3 c, std::uint8_t r,
                         std::uint8_t g, std::uint8_t bl) {
    if (!p || !p->pixels || !depth || depth->values.empty()) return;
    const int rows = std::min(p->height, depth_rows(*depth));
    const int cols = std::min(p->width, depth->width);
    float* zbuf = depth->values.data();
    const int dw = depth->width;
    walk_triangle<1>({a.x, a.y, {a.z}}, {b.x, b.y, {b.z}}, {c.x, c.y, {c.z}}, 0, rows - 1, false,
                     [&](int i, const walk_point<1>& left, const walk_point<1>& right) {
                         int js, je;
                         if (!int_range(left.x, right.x, 0, cols - 1, js, je)) return;
                         for (int j = js; j <= je; ++j) {
                             const float z = left.v[0] + (right.v[0] - left.v[0]) * span_t(left, right, j);
                             float& stored = zbuf[static_cast<std::int64_t>(i) * dw + j];
                             if (!(z < stored)) continue;
                             stored = z;
                             blend_pixel_coverage(p, j, i, r, g, bl, 255, 1.0f);
                         }
                     });
}

void fill_triangle_depth_clipped(pixel_data* p, float_data* depth, vec3 a, vec3 b, vec3 c, std::uint8_t r,
                                 std::uint8_t g, std::uint8_t bl, std::uint8_t alpha, int xmin, int ymin, int xmax,
                                 int ymax) {
    if (!p || !p->pixels || !depth || depth->values.empty()) return;
    ymax = std::min(ymax, depth_rows(*depth) - 1);
    xmax = std::min(xmax, depth->width - 1);
    float* zbuf = depth->values.data();
    const int dw = depth->width;
    walk_triangle<1>({a.x, a.y, {a.z}}, {b.x, b.y, {b.z}}, {c.x, c.y, {c.z}}, ymin, ymax, false,
                     [&](int i, const walk_point<1>& left, const walk_point<1>& right) {
                         int js, je;
                         if (!int_range(left.x, right.x, xmin, xmax, js, je)) return;
                         for (int j = js; j <= je; ++j) {
                             const float z = left.v[0] + (right.v[0] - left.v[0]) * span_t(left, right, j);
                             float& stored = zbuf[static_cast<std::int64_t>(i) * dw + j];
                             if (!(z < stored)) continue;
                             stored = z;  // whatever the alpha
                             blend_pixel_coverage(p, j, i, r, g, bl, alpha, 1.0f);
                         }
                     });
}

void sample_texture_wrap(const pixel_data* texture, float u, float v, int& r, int& g, int& b) {
    wrap_texture_sampler(texture).sample(u, v, r, g, b);
}

void fill_triangle_gouraud_depth(pixel_data* p, float_data* depth, vec3 a, vec3 b, vec3 c, std::uint8_t ra,
                                 std::uint8_t ga, std::uint8_t ba, std::uint8_t rb, std::uint8_t gb,
                                 std::uint8_t bb, std::uint8_t rc, std::uint8_t gc, std::uint8_t bc, float ua,
                                 float va, float ub, float vb, float uc, float vc, const pixel_data* texture,
                                 std::uint8_t alpha, const viewport_rect* clip) {
    if (!p || !p->pixels || !depth || depth->values.empty()) return;
    int xmin = 0, ymin = 0, xmax = p->width - 1, ymax = p->height - 1;
    if (clip) {
        xmin = std::max(clip->x, 0);
        ymin = std::max(clip->y, 0);
        xmax = static_cast<int>(std::max<std::int64_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(clip->x) + clip->width, p->width) - 1, -1));
        ymax = static_cast<int>(std::max<std::int64_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(clip->y) + clip->height, p->height) - 1, -1));
    }
    ymax = std::min(ymax, depth_rows(*depth) - 1);
    xmax = std::min(xmax, depth->width - 1);

    // Interpolated: 1/w and every attribute times 1/w (w = 0 gives infinity;
    // such pixels end up with a non-finite depth and are skipped).
    auto corner = [](const vec3& q, std::uint8_t r, std::uint8_t g, std::uint8_t b, float u, float v) {
        const float iw = 1.0f / q.z;
        return walk_point<6>{q.x, q.y,
                             {iw, static_cast<float>(r) * iw, static_cast<float>(g) * iw, static_cast<float>(b) * iw,
                              u * iw, v * iw}};
    };
    const bool opaque = alpha == 255;
    const float fa = static_cast<float>(alpha) / 255.0f;
    const float keep = 1.0f - fa;
    const wrap_texture_sampler sampler(texture);
    float* zbuf = depth->values.data();
    const int dw = depth->width;

    // Spans go to the vector kernel of the active path when there is one; its gathers index the
    // texture with 32-bit lane indices.
    void (*kernel)(const gouraud_span&) = nullptr;
    const blend_path path = active_blend_path();
    if (path == blend_path::avx512) kernel = fill_gouraud_span_avx512;
    if (path == blend_path::avx2) kernel = fill_gouraud_span_avx2;
    if (sampler.pixels && static_cast<std::int64_t>(sampler.w) * sampler.h > INT32_MAX) kernel = nullptr;
    gouraud_span row_span{};
    row_span.texture = sampler.pixels;
    row_span.tex_w = sampler.w;
    row_span.tex_h = sampler.h;
    row_span.opaque = opaque;
    row_span.fa = fa;
    row_span.keep = keep;

    walk_triangle<6>(corner(a, ra, ga, ba, ua, va), corner(b, rb, gb, bb, ub, vb), corner(c, rc, gc, bc, uc, vc),
                     ymin, ymax, !opaque, [&](int i, const walk_point<6>& left, const walk_point<6>& right) {
                         int js, je;
                         if (!int_range(left.x, right.x, xmin, xmax, js, je)) return;
                         if (!opaque && static_cast<float>(je) == right.x) --je;
                         // Rows and columns lie inside the colour and depth buffers here, so a
                         // pixel is written straight (blend_pixel_coverage at 255 and coverage 1).
                         std::uint8_t* row = p->pixels + static_cast<std::int64_t>(i) * p->width * 4;
                         float* zrow = zbuf + static_cast<std::int64_t>(i) * dw;
                         if (kernel) {
                             if (js > je) return;
                             row_span.left_x = left.x;
                             row_span.width = right.x - left.x;
                             row_span.flat = right.x == left.x;
                             for (int k = 0; k < 6; ++k) {
                                 row_span.base[k] = left.v[k];
                                 row_span.delta[k] = right.v[k] - left.v[k];
                             }
                             row_span.first = js;
                             row_span.last = je;
                             row_span.pixels = row;
                             row_span.depth = zrow;
                             kernel(row_span);
                             return;
                         }
                         for (int j = js; j <= je; ++j) {
                             const float s = span_t(left, right, j);
                             const float iw = left.v[0] + (right.v[0] - left.v[0]) * s;
                             const float z = 1.0f / iw;
                             if (!std::isfinite(z) || z < 0.0f) continue;
                             float& stored = zrow[j];
                             if (!(z < stored)) continue;
                             float val[5];
                             for (int k = 0; k < 5; ++k) val[k] = left.v[k + 1] + (right.v[k + 1] - left.v[k + 1]) * s;
                             int tr, tg, tb;
                             sampler.sample(val[3] * z, val[4] * z, tr, tg, tb);
                             int cr = channel_byte(val[0] * z) * tr / 255;
                             int cg = channel_byte(val[1] * z) * tg / 255;
                             int cb = channel_byte(val[2] * z) * tb / 255;
                             std::uint8_t* d = row + static_cast<std::int64_t>(j) * 4;
                             if (opaque) {
                                 stored = z;
                             } else {
                                 cr = static_cast<int>(static_cast<float>(cr) * fa + static_cast<float>(d[0]) * keep);
                                 cg = static_cast<int>(static_cast<float>(cg) * fa + static_cast<float>(d[1]) * keep);
                                 cb = static_cast<int>(static_cast<float>(cb) * fa + static_cast<float>(d[2]) * keep);
                             }
                             d[0] = static_cast<std::uint8_t>(cr);
                             d[1] = static_cast<std::uint8_t>(cg);
                             d[2] = static_cast<std::uint8_t>(cb);
                             d[3] = 255;
                         }
                     });
}

}  // namespace velmar::gamedev::core
