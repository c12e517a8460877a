#pragma once

#include <cmath>

namespace velmar::gamedev::engine::gui {

// Plane geometry of the mesh preview's views: clipping, distances and depths in screen pixels.

struct screen_point {
    float x, y, depth;
};

// Liang-Barsky clip of the segment to the inclusive rectangle [x0, x1] x [y0, y1]; false when it misses
// the rectangle or a coordinate is not finite. The ends are moved in place.
bool clip_segment_to_rect(float& ax, float& ay, float& bx, float& by, float x0, float y0, float x1, float y1);
// The same with a depth carried along the segment.
bool clip_segment_to_rect_with_depth(screen_point& a, screen_point& b, float x0, float y0, float x1, float y1);

// Squared distance from p to the segment; a segment of squared length at most 2^-23 counts as its first end.
float point_segment_distance_squared(float px, float py, float ax, float ay, float bx, float by);

// Edge functions all >= 0 or all <= 0: either winding, edges included.
bool triangle_contains(float px, float py, const screen_point& a, const screen_point& b, const screen_point& c);

// Barycentric depth of the point in the triangle; +infinity when twice its signed area is at most 1e-6.
float interpolate_triangle_depth(float px, float py, const screen_point& a, const screen_point& b,
                                 const screen_point& c);

// A round step for grid lines over a length: 1, 2 or 5 times a power of ten near an eighth of it.
float nice_step(float length);

// A float already known to be in range, or clamped to +-1e9, as a pixel coordinate; NaN gives 0. Keeps
// hostile positions, zooms and pans away from undefined float-to-int conversions.
inline int to_pixel(float v) {
    if (!(v == v)) return 0;
    if (v > 1.0e9f) return 1000000000;
    if (v < -1.0e9f) return -1000000000;
    return static_cast<int>(v);
}
inline int round_pixel(float v) { return to_pixel(std::round(v)); }

}  // namespace velmar::gamedev::engine::gui
