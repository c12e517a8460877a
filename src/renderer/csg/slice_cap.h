#pragma once
// The cap of a plane slice: cut segments chained into contours, nested into
// polygons with holes, bridged and ear-clipped.

#include <array>
#include <cstdint>
#include <vector>

#include "core/vec3.h"
#include "renderer/csg/refinement.h"

namespace velmar::gamedev::renderer::csg {

struct point2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct cap_polygon {
    std::vector<core::vec3> points3;
    std::vector<point2> points2;
    float area = 0.0f;
    std::int64_t parent = -1;
    std::uint64_t depth = 0;
};

struct cap_contours {
    std::vector<std::vector<core::vec3>> contours;
    bool ok = false;
};

struct merged_polygon {
    std::vector<core::vec3> points3;
    std::vector<point2> points2;
};

cap_contours build_cap_contours(const std::vector<segment3>& segments, float tol);
std::vector<cap_polygon> build_cap_polygons(const std::vector<std::vector<core::vec3>>& contours,
                                            const core::vec3& u, const core::vec3& v);
// One simple polygon of the outer contour and its holes; empty when a hole has no valid bridge.
merged_polygon bridge_holes(const std::vector<cap_polygon>& polygons, std::size_t outer,
                            const std::vector<std::size_t>& holes);
bool is_valid_bridge(const point2& m, const point2& q, const std::vector<cap_polygon>& polygons, std::size_t outer,
                     const std::vector<std::size_t>& holes);
// Triangles as indices into `points`; at most n x n clipping steps.
std::vector<std::array<std::uint32_t, 3>> ear_clip(const std::vector<point2>& points, bool has_holes);
// Ear clipping of a bridged polygon in which points on an ear's edges block it.
// Slower to find ears, but it does not cut across a hole that touches a
// diagonal of the outer contour, where ear_clip can stall.
std::vector<std::array<std::uint32_t, 3>> ear_clip_bridged(const std::vector<point2>& points);
float polygon_signed_area(const std::vector<point2>& points);
bool point_in_polygon(const point2& p, const std::vector<point2>& poly);

}  // namespace velmar::gamedev::renderer::csg
