#pragma once

#include <cstdint>

#include "core/float_data.h"
#include "core/pixel_data.h"
#include "core/vec3.h"
#include "core/viewport_rect.h"

namespace velmar::gamedev::core {

// Scanline fills. Missing buffers (null record, null pixels, null depth or
// empty depth values) make a call do nothing. Pixels are written through
// blend_pixel_coverage with coverage 1.

// Flat translucent fill with integer corners, alpha 96.
void fill_triangle(pixel_data* p, int x0, int y0, int x1, int y1, int x2, int y2, std::uint8_t r, std::uint8_t g,
                   std::uint8_t b);

// Depth-tested opaque fill: corners x, y in pixels, z the depth.
void fill_triangle_depth(pixel_data* p, float_data* depth, vec3 a, vec3 b, vec3 c, std::uint8_t r,
                         std::uint8_t g, std::uint8_t bl);

// The depth-tested fill behind render_target::fill_triangle_depth: rows
// ymin..ymax and columns xmin..xmax (already cut to the colour buffer), depth
// written whatever the alpha, colour blended at alpha.
void fill_triangle_depth_clipped(pixel_data* p, float_data* depth, vec3 a, vec3 b, vec3 c, std::uint8_t r,
                                 std::uint8_t g, std::uint8_t bl, std::uint8_t alpha, int xmin, int ymin, int xmax,
                                 int ymax);

// Perspective-correct Gouraud fill with an optional wrapping bilinear texture
// (null: white). Corners carry w in z. Alpha 255 writes colour and depth;
// other alphas blend over the destination and leave depth alone; then a pixel
// exactly on the right or bottom edge is left to the neighbour there, so a
// translucent mesh blends each pixel once. clip may be null.
void fill_triangle_gouraud_depth(pixel_data* p, float_data* depth, vec3 a, vec3 b, vec3 c, std::uint8_t ra,
                                 std::uint8_t ga, std::uint8_t ba, std::uint8_t rb, std::uint8_t gb,
                                 std::uint8_t bb, std::uint8_t rc, std::uint8_t gc, std::uint8_t bc, float ua,
                                 float va, float ub, float vb, float uc, float vc, const pixel_data* texture,
                                 std::uint8_t alpha, const viewport_rect* clip);

// Wrapping bilinear texture sample of the Gouraud fill (white without a
// texture); writes r, g, b.
void sample_texture_wrap(const pixel_data* texture, float u, float v, int& r, int& g, int& b);

}  // namespace velmar::gamedev::core
