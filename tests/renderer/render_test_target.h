/*
 * Supplies in-memory frames and ready-made triangles so renderer tests can work without a scene or
 * camera. A target owns its colour and depth storage and exposes both through a render target view
 * that a test passes to drawing code, then reads results back per pixel or as a byte copy. The
 * vertex helper feeds the triangle helper, which fills in the pixel bounds from the corners.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/owned_pixels.h"
#include "core/render_target.h"
#include "renderer/prepared_triangle_work.h"

namespace render_test {

namespace core = velmar::gamedev::core;
namespace r = velmar::gamedev::renderer;

// A small colour + depth target for renderer tests.
struct target {
    core::owned_pixels color;
    core::float_data depth;
    core::render_target rt;

    target(int w, int h, std::uint8_t fill = 0) : color(w, h) {
        depth.width = w;
        depth.height = h;
        // Cleared to a far value, so a surface at ordinary depth counts as nearer.
        depth.values.assign(static_cast<std::size_t>(w) * h, 1e9f);
        // The fill value goes into all four channels, alpha included, so the default clear is
        // transparent black.
        std::memset(color->pixels, fill, static_cast<std::size_t>(w) * h * 4);
        // The view borrows both buffers, and its depth pointer leads into this very object, so it
        // is usable only while the target lives at the address where it was built.
        rt.color = color.get();
        rt.depth = &depth;
        rt.viewport = {0, 0, w, h};
    }

    // Rows are tightly packed at four bytes per pixel: at width 4, pixel (1, 2) starts at byte (2
    // * 4 + 1) * 4 = 36. Coordinates are not range-checked.
    const std::uint8_t* px(int x, int y) const { return color->pixels + (static_cast<std::size_t>(y) * color->width + x) * 4; }
    r::color_u8 at(int x, int y) const {
        const std::uint8_t* p = px(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    float depth_at(int x, int y) const { return depth.values[static_cast<std::size_t>(y) * depth.width + x]; }
    std::vector<std::uint8_t> bytes() const {
        return {color->pixels, color->pixels + static_cast<std::size_t>(color->width) * color->height * 4};
    }
};

// A screen-space corner: pixel x, y and view depth, with a colour.
inline r::vertex_pcu corner(float x, float y, float z, r::color_u8 c = {255, 255, 255, 255}) {
    r::vertex_pcu v;
    v.position = {x, y, z};
    v.color = c;
    v.base_normal = {0.0f, 0.0f, 1.0f};
    return v;
}

// A command from three screen-space corners, with its pixel bounds.
inline r::prepared_triangle_work screen_triangle(r::vertex_pcu a, r::vertex_pcu b, r::vertex_pcu c) {
    r::prepared_triangle_work cmd;
    cmd.vertices[0] = a;
    cmd.vertices[1] = b;
    cmd.vertices[2] = c;
    float lo_x = a.position.x, hi_x = a.position.x, lo_y = a.position.y, hi_y = a.position.y;
    // A NaN in b or c loses each comparison and is ignored, while one in a stays in the running
    // bounds.
    for (const r::vertex_pcu* v : {&b, &c}) {
        lo_x = std::min(lo_x, v->position.x);
        hi_x = std::max(hi_x, v->position.x);
        lo_y = std::min(lo_y, v->position.y);
        hi_y = std::max(hi_y, v->position.y);
    }
    // Hostile corners (NaN, huge) still give representable bounds.
    auto bound = [](float v) { return v > -1e9f ? (v < 1e9f ? static_cast<int>(v) : 1000000000) : -1000000000; };
    // Rounding outward keeps partly covered pixels inside: x from 2.3 to 5.6 gives 2 to 6. A NaN
    // fails the first comparison in bound and becomes -1000000000, so no unrepresentable float
    // reaches the int cast.
    cmd.min_x = bound(std::floor(lo_x));
    cmd.min_y = bound(std::floor(lo_y));
    cmd.max_x = bound(std::ceil(hi_x));
    cmd.max_y = bound(std::ceil(hi_y));
    return cmd;
}

}  // namespace render_test
