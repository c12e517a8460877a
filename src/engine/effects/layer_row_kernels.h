#pragma once

#include <cstddef>
#include <cstdint>

// Row kernels of plain framebuffer layers, several pixels at a time: each gives the bytes of the
// one-pixel code (bilinear_layer_texel, blend_mode_pixel) with the same float operations in the
// same order. One set per vector path (SSE, AVX2, AVX-512), picked by renderer::active_vector_path.
namespace velmar::gamedev::engine::playback {

// Row buffers hold whole groups of the widest path: their lengths are rounded up to this.
constexpr int layer_row_group = 16;

inline int layer_row_padded(int count) { return (count + layer_row_group - 1) / layer_row_group * layer_row_group; }

// What a blend row needs of its layer.
struct layer_row_params {
    float opacity;  // above 0
    bool key_on;
    int key_r, key_g, key_b, key_tolerance;
};

// One source row along the target's columns: for column i, channel c goes to
// planes[c * plane + i] as row[i0[i]] + (row[i1[i]] - row[i0[i]]) * fx[i] (the first half of a
// bilinear texel). The row holds row_width pixels, every index lies below it and only those are
// read. Writes whole groups: planes and the tables hold layer_row_padded(count) values. `groups`
// (may be null; read by the adjacent kernels only) is what adjacent_groups made of i0 over these
// columns or more, from the same first whole group.
using layer_row_horizontal_fn = void (*)(const std::uint8_t* row, int row_width, const int* i0, const int* i1,
                                         const float* fx, int count, float* planes, std::size_t plane,
                                         const int* groups);

// For the adjacent kernels, the offsets of the column taps i0 within each group of the path's
// width, worked out once for the many source rows drawn through the same taps: a whole group
// whose taps lie within that width of its first gets i0 less its first i0, any other group -1 in
// its first entry. Writes layer_row_padded(count) entries.
using layer_row_groups_fn = void (*)(const int* i0, int count, int* groups);

// The texels of one target row from two horizontal rows, top + (bottom - top) * fy clamped to
// 0..255 and truncated, blended straight over the RGBA pixels at dst as the blend kernel of the
// same mode blends them, without a trip through packed texels. Returns how many were blended.
// Reads whole groups of the planes, and only `count` pixels.
using layer_row_vertical_blend_fn = std::uint64_t (*)(const float* top, const float* bottom, std::size_t plane,
                                                      float fy, std::uint8_t* dst, int count,
                                                      const layer_row_params& params, int x0, int y);

// Blends `count` RGBA texels over the RGBA pixels at dst by the kernel's mode, as blend_mode_pixel
// at pixels (x0 + i, y); keyed and clear texels leave their pixel. Returns how many were blended.
// Reads and writes only `count` texels and pixels.
using layer_row_blend_fn = std::uint64_t (*)(const std::uint8_t* texels, std::uint8_t* dst, int count,
                                             const layer_row_params& params, int x0, int y);

// c / 255 of layer_row_group channel values (integers 0..255) as the blend kernels work it out,
// so tests can hold each path's form against the division.
using layer_row_units_fn = void (*)(const std::int32_t* channels, float* units);

struct layer_row_kernels {
    layer_row_units_fn units;
    layer_row_groups_fn adjacent_groups;
    layer_row_horizontal_fn horizontal;
    // horizontal for tables whose i0 never falls from one column to the next and whose every i1
    // is the pixel after its i0 (or i0 itself, the row's last pixel), as bilinear_layer_tap makes
    // them: the same values, in fewer steps for a picture enlarged at least twofold. Padded
    // columns beyond `count` may hold any taps.
    layer_row_horizontal_fn horizontal_adjacent;
    // horizontal and horizontal_adjacent writing the three colour planes only (the alpha plane is
    // left as it is), for an opaque row, whose alpha plane would hold 255 in every column.
    layer_row_horizontal_fn horizontal_colours;
    layer_row_horizontal_fn horizontal_adjacent_colours;
    layer_row_vertical_blend_fn vertical_blend[28];
    // vertical_blend for two rows whose alpha is 255 in every column read: the same bytes, with
    // no alpha worked out.
    layer_row_vertical_blend_fn vertical_blend_opaque[28];
    layer_row_blend_fn blend[28];
};

// The kernels of the active vector path.
const layer_row_kernels& active_layer_row_kernels();

const layer_row_kernels& layer_row_kernels_sse();
const layer_row_kernels& layer_row_kernels_avx2();
const layer_row_kernels& layer_row_kernels_avx512();

}  // namespace velmar::gamedev::engine::playback
