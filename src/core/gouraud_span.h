#pragma once

#include <cstdint>

namespace velmar::gamedev::core {

// One row span of fill_triangle_gouraud_depth, set up once for its columns: the vector kernels below
// give the bytes (colour and depth) of the fill's one-pixel loop, with the same float operations in
// the same order. Call a kernel only when active_blend_path() names its instruction set.
struct gouraud_span {
    float left_x;    // the left edge point's x
    float width;     // right x minus left x; the span parameter is 0 throughout when `flat`
    bool flat;       // right x equals left x
    float base[6];   // left edge values: 1/w, then r, g, b, u, v times 1/w
    float delta[6];  // right minus left values
    int first;       // columns first..last, all inside the colour and depth rows
    int last;
    std::uint8_t* pixels;  // the colour row at column 0
    float* depth;          // the depth row at column 0
    const std::uint8_t* texture;  // null: white; else tex_w x tex_h RGBA, tex_w * tex_h within int
    int tex_w;
    int tex_h;
    bool opaque;  // writes depth; else blends at fa (keep = 1 - fa) and leaves depth
    float fa;
    float keep;
};

void fill_gouraud_span_avx2(const gouraud_span& s);
void fill_gouraud_span_avx512(const gouraud_span& s);

}  // namespace velmar::gamedev::core
