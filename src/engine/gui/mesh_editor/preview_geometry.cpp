/*
 * Clips segments, measures distances and finds depths on the flat screen plane, keeping no state
 * between calls. Both clip functions take the surviving stretch t0..t1 from one Liang-Barsky
 * helper and move the ends to it, one of them with depth. triangle_contains and
 * interpolate_triangle_depth work as a pair: the second does not test containment and extrapolates
 * outside the triangle, so the first has to be asked before its depth means anything.
 */
#include "engine/gui/mesh_editor/preview_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmar::gamedev::engine::gui {

namespace {

// Parameters t0..t1 of the segment a + t (b - a) inside the rectangle; false when none.
bool liang_barsky(float ax, float ay, float bx, float by, float x0, float y0, float x1, float y1, float& t0,
                  float& t1) {
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return false;
    const float dx = bx - ax, dy = by - ay;
    // Two finite ends can still overflow when subtracted, and an infinite difference would turn
    // the ratios below into NaN.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    t0 = 0.0f;
    t1 = 1.0f;
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so there is no ratio to take: it is either
        // outside for its whole length or unaffected.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float r = q[i] / p[i];
        // A negative p enters through this side and raises t0, a positive one leaves and lowers
        // t1. With x from -10 to 30 and a rectangle from 0 to 20, t0 becomes 10/40 = 0.25 and t1
        // 30/40 = 0.75.
        if (p[i] < 0.0f) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
    }
    return t0 <= t1;
}

}  // namespace

bool clip_segment_to_rect(float& ax, float& ay, float& bx, float& by, float x0, float y0, float x1, float y1) {
    float t0 = 0.0f, t1 = 1.0f;
    if (!liang_barsky(ax, ay, bx, by, x0, y0, x1, y1, t0, t1)) return false;
    const float dx = bx - ax, dy = by - ay;
    // The start is copied because ax and ay are overwritten before the second end is computed from
    // them.
    const float sx = ax, sy = ay;
    ax = sx + dx * t0;
    ay = sy + dy * t0;
    bx = sx + dx * t1;
    by = sy + dy * t1;
    return true;
}

bool clip_segment_to_rect_with_depth(screen_point& a, screen_point& b, float x0, float y0, float x1, float y1) {
    float t0 = 0.0f, t1 = 1.0f;
    if (!liang_barsky(a.x, a.y, b.x, b.y, x0, y0, x1, y1, t0, t1)) return false;
    const screen_point s = a;
    const float dx = b.x - s.x, dy = b.y - s.y, dd = b.depth - s.depth;
    a = {s.x + dx * t0, s.y + dy * t0, s.depth + dd * t0};
    b = {s.x + dx * t1, s.y + dy * t1, s.depth + dd * t1};
    return true;
}

float point_segment_distance_squared(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    if (len2 <= 1.0f / 8388608.0f) {
        const float ex = px - ax, ey = py - ay;
        return ex * ex + ey * ey;
    }
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f);
    const float ex = px - (ax + dx * t), ey = py - (ay + dy * t);
    return ex * ex + ey * ey;
}

bool triangle_contains(float px, float py, const screen_point& a, const screen_point& b, const screen_point& c) {
    const float e0 = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    const float e1 = (c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x);
    const float e2 = (a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x);
    return (e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f) || (e0 <= 0.0f && e1 <= 0.0f && e2 <= 0.0f);
}

float interpolate_triangle_depth(float px, float py, const screen_point& a, const screen_point& b,
                                 const screen_point& c) {
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // Written as a negated test so that a NaN area also takes this exit.
    if (!(std::fabs(area) > 1e-6f)) return std::numeric_limits<float>::infinity();
    // Dividing by the signed area cancels the winding, so both orientations give the same weights.
    const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
    const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
    const float wc = 1.0f - wa - wb;
    return wa * a.depth + wb * b.depth + wc * c.depth;
}

float nice_step(float length) {
    // A length of 240 gives a = 30, p = 10 and r = 3, hence a step of 20. Zero, negative and
    // non-finite lengths give 1.
    const float a = length * 0.125f;
    if (!(a > 0.0f) || !std::isfinite(a)) return 1.0f;
    const float p = std::pow(10.0f, std::floor(std::log10(a)));
    const float r = a / p;
    return (r < 2.0f ? 1.0f : r < 5.0f ? 2.0f : 5.0f) * p;
}

}  // namespace velmar::gamedev::engine::gui
