// The pixel walk under the lit spans, on every vector path the processor has: each covered pixel
// that passes the depth test, with the weights and depth of the one-pixel sums, row by row and
// left to right.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render_test_target.h"
#include "renderer/lit_span.h"
#include "renderer/scene.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::renderer {
namespace {

// A pixel as the walk hands it on: position, perspective weights and depth (their bits).
struct walked_pixel {
    int x, y;
    std::uint32_t w0, w1, w2, d;
    bool operator==(const walked_pixel&) const = default;
};

struct walk_triangle {
    const char* name;
    float x[3], y[3], q[3];
};

// The coverage and depth test of one pixel at a time over the triangle's box inside the clip,
// with the walk's own sums: edge weights from the pixel's centre, then perspective weights.
std::vector<walked_pixel> one_pixel_walk(const render_test::target& t, const core::viewport_rect& clip,
                                         const walk_triangle& tri) {
    std::vector<walked_pixel> out;
    const float lo_x = std::min({tri.x[0], tri.x[1], tri.x[2]}), hi_x = std::max({tri.x[0], tri.x[1], tri.x[2]});
    const float lo_y = std::min({tri.y[0], tri.y[1], tri.y[2]}), hi_y = std::max({tri.y[0], tri.y[1], tri.y[2]});
    const float ax = tri.x[0], ay = tri.y[0], bx = tri.x[1], by = tri.y[1], cx = tri.x[2], cy = tri.y[2];
    const float area = (ax - cx) * (by - cy) + (ay - cy) * (cx - bx);
    if (!(std::fabs(area) >= 1e-6f)) return out;
    const float inv_area = 1.0f / area;
    const int w = t.color->width, h = t.color->height;
    for (int y = std::max(clip.y, 0); y < std::min(clip.y + clip.height, h); ++y) {
        if (static_cast<float>(y) < std::floor(lo_y) || static_cast<float>(y) > std::ceil(hi_y)) continue;
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = std::max(clip.x, 0); x < std::min(clip.x + clip.width, w); ++x) {
            if (static_cast<float>(x) < std::floor(lo_x) || static_cast<float>(x) > std::ceil(hi_x)) continue;
            const float px = static_cast<float>(x) + 0.5f;
            const float b0 = ((by - cy) * (px - cx) + (cx - bx) * (py - cy)) * inv_area;
            const float b1 = ((cy - ay) * (px - cx) + (ax - cx) * (py - cy)) * inv_area;
            const float b2 = 1.0f - b0 - b1;
            const float w0 = b0 * tri.q[0], w1 = b1 * tri.q[1], w2 = b2 * tri.q[2];
            const float sum = w0 + w1 + w2;
            if (!(b0 >= -1e-4f && b1 >= -1e-4f && b2 >= -1e-4f && sum > 1e-8f)) continue;
            const float d = 1.0f / sum;
            if (!(d >= 0.0f) || !(d < t.depth_at(x, y))) continue;
            out.push_back({x, y, std::bit_cast<std::uint32_t>(w0), std::bit_cast<std::uint32_t>(w1),
                           std::bit_cast<std::uint32_t>(w2), std::bit_cast<std::uint32_t>(d)});
        }
    }
    return out;
}

// What the span walk gathers: every span's pixels as the shading after the lighting gets them.
void record_span(const void* context, lit_span& span) {
    auto& out = *static_cast<std::vector<walked_pixel>*>(const_cast<void*>(context));
    for (int i = 0; i < span.count; ++i) {
        out.push_back({span.x[i], span.y[i], std::bit_cast<std::uint32_t>(span.p0[i]),
                       std::bit_cast<std::uint32_t>(span.p1[i]), std::bit_cast<std::uint32_t>(span.p2[i]),
                       std::bit_cast<std::uint32_t>(span.d[i])});
    }
}

// Boxes narrower and wider than the walk keeps its columns' sums for (256 pixels), tile clips at
// whole and odd columns, corners off the target and both windings; depths some pixels fail.
TEST(PixelWalk, EveryPathHandsOnThePixelsOfTheOnePixelTest) {
    const walk_triangle triangles[] = {
        {"inside one tile", {3.3f, 29.6f, 11.2f}, {2.1f, 9.7f, 30.4f}, {1.0f, 0.5f, 0.25f}},
        {"wide", {-40.0f, 590.5f, 260.2f}, {1.5f, 20.3f, 47.9f}, {0.9f, 0.3f, 0.6f}},
        {"wide, other winding", {590.5f, -40.0f, 260.2f}, {20.3f, 1.5f, 47.9f}, {0.3f, 0.9f, 0.6f}},
        {"just over 256 pixels", {10.0f, 268.7f, 140.0f}, {40.0f, 43.0f, 2.0f}, {0.5f, 0.5f, 1.0f}},
        {"sliver", {0.2f, 500.7f, 500.9f}, {0.3f, 41.9f, 42.4f}, {0.7f, 0.7f, 0.7f}},
        {"corners far outside", {-1e6f, 1e6f, 300.0f}, {-1e6f, 5.0f, 1e6f}, {0.5f, 2.0f, 0.25f}},
    };
    const core::viewport_rect clips[] = {{0, 0, 600, 48},  {32, 16, 32, 32}, {37, 0, 32, 48},  {0, 0, 5, 48},
                                         {301, 3, 299, 40}, {590, 0, 10, 48}, {100, 0, 257, 48}};
    scene s;
    const vector_path before = active_vector_path();
    for (vector_path path : {vector_path::sse, vector_path::avx2, vector_path::avx512}) {
        if (!force_vector_path(path)) continue;
        for (const walk_triangle& tri : triangles) {
            for (const core::viewport_rect& clip : clips) {
                render_test::target target(600, 48);
                for (int y = 0; y < 48; ++y) {
                    for (int x = 0; x < 600; ++x) {
                        if ((x * 7 + y * 3) % 11 == 0) target.depth.values[static_cast<std::size_t>(y) * 600 + x] = 1.5f;
                    }
                }
                std::vector<walked_pixel> walked;
                lit_span_triangle t;
                t.target = &target.rt;
                t.clip = clip;
                t.write_depth = false;
                for (int k = 0; k < 3; ++k) {
                    t.x[k] = tri.x[k];
                    t.y[k] = tri.y[k];
                    t.q[k] = tri.q[k];
                }
                t.setup.sc = &s;
                t.finish = &record_span;
                t.finish_context = &walked;
                draw_lit_span_triangle(t);
                const std::vector<walked_pixel> expected = one_pixel_walk(target, clip, tri);
                EXPECT_TRUE(walked == expected) << tri.name << ", clip x " << clip.x << " width " << clip.width
                                                << ", path " << static_cast<int>(path) << ": " << walked.size()
                                                << " pixels walked, " << expected.size() << " expected";
            }
        }
    }
    force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::renderer
