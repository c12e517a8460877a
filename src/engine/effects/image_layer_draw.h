#pragma once

#include <cstdint>

#include "core/float_data.h"
#include "core/pixel_data.h"
#include "engine/effects/framebuffer_layer_render_stats.h"
#include "engine/effects/layer_row_kernels.h"
#include "engine/project/framebuffer_layer.h"
#include "engine/timeline/image_layer_layout.h"

namespace velmar::gamedev::engine::playback {

// Widest plain layer the column tables take; wider ones go through the one-pixel loop.
constexpr int plain_max_columns = 4096;
// Length of a plain layer's column tables (whole groups of the widest vector path).
constexpr int plain_column_buffer = plain_max_columns + layer_row_group;

// One image layer prepared for drawing: everything its rows need, worked out once. A pixel's
// result depends only on the layer and the pixel below it, so rows may be drawn in any order and
// on any thread.
struct image_layer_draw {
    core::pixel_data* target;
    core::pixel_data source;
    core::pixel_data alpha_source;  // no pixels when absent
    const float* depth;             // null unless occlusion is on
    image_layer_layout layout;
    float cos_a, sin_a;
    float anchor_x, anchor_y;
    float cu, cv, su, sv;
    bool bilinear;
    bool key_on;
    int key_r, key_g, key_b, key_tolerance;
    bool invert_alpha_source;
    bool warp;
    float twirl;  // radians
    float pinch;
    float opacity;
    int mode;                          // sanitized blend mode
    const layer_row_kernels* kernels;  // one vector path for every row
    std::uint64_t cost;                // work of a pixel, for the thread split
    // Plain layers (not rotated or warped, no depth test or alpha source, at most
    // plain_max_columns wide) blend whole rows through the row kernels, by their column taps.
    bool plain;
    int first_inside;       // first column on the picture, from clip_x0
    int count;              // columns on the picture
    const int* tap_i0;      // plain_column_buffer entries each, set by image_layer_columns
    const int* tap_i1;
    const float* tap_f;
    // Whether the bilinear taps of an unrepeated layer never fall as the column grows (set by
    // image_layer_columns); then the source's row_spans (note_row_spans, may be null) mark the
    // columns of each row that can hold a texel that is not clear.
    bool taps_rising;
    const std::int32_t* row_spans;
    // A picture of the target's size (the 3D scene drawn on its own) blended pixel over pixel by
    // the blend row kernel: no placement, taps or keying.
    bool picture;
};

struct image_layer_counts {
    std::uint64_t blended = 0;
    std::uint64_t rejected = 0;
};

// Prepares `source` drawn as `layer` onto `target`, as draw_image_framebuffer_layer does, and adds
// the pixels it will not touch to `stats` (when given). False when nothing is to be drawn.
bool prepare_image_layer_draw(image_layer_draw& d, core::pixel_data* target, const core::pixel_data& source,
                              const framebuffer_layer& layer, framebuffer_layer_render_stats* stats,
                              const core::float_data* depth, const core::pixel_data* alpha_source);

// Prepares `picture` (the target's size) blended over the target by the sanitized blend `mode` at
// `opacity`; rows drawn by draw_image_layer_rows count no pixels. False when the sizes differ or
// either holds no pixels.
bool prepare_picture_layer_draw(image_layer_draw& d, core::pixel_data* target, const core::pixel_data& picture,
                                int mode, float opacity);

// A plain layer's column taps into the three tables (plain_column_buffer entries each), which
// the draw then points at; sets first_inside and count. Does nothing for other layers.
void image_layer_columns(image_layer_draw& d, int* i0, int* i1, float* f);

// Draws the layer's rows within [first_row, end_row).
image_layer_counts draw_image_layer_rows(const image_layer_draw& d, int first_row, int end_row);

}  // namespace velmar::gamedev::engine::playback
