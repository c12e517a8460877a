#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/float_data.h"
#include "core/pixel_data.h"
#include "engine/effects/framebuffer_layer_render_stats.h"
#include "engine/project/framebuffer_layer.h"

namespace velmar::gamedev::engine::playback {

struct image_layer_draw;

// For rows [first_row, end_row) of `picture`, the first and last column whose pixel is not clear
// (alpha above 0) into spans[2 * row] and spans[2 * row + 1]; a clear row gets the picture's width
// and -1. A texel drawn from clear pixels only is clear, and a clear texel leaves its pixel in
// every blend mode, so a layer's draw may pass over what lies outside these spans.
void note_row_spans(const core::pixel_data& picture, int first_row, int end_row, std::int32_t* spans);

// Image and effect layers drawn into one target as a run: each is prepared when added and all are
// drawn together by draw(), every block of rows taking the layers in turn. One job on the worker
// pool for the whole run instead of one per layer, blocks handed out as threads come free, and a
// block's rows stay in cache from layer to layer. A layer's pixel depends only on the pixel below
// it, so the bytes are those of drawing the layers one after another. Steady frames allocate
// nothing: the run keeps its storage.
class image_layer_run {
public:
    image_layer_run();
    ~image_layer_run();
    image_layer_run(const image_layer_run&) = delete;
    image_layer_run& operator=(const image_layer_run&) = delete;

    // The target of the layers waiting to be drawn; null when none wait.
    core::pixel_data* target() const;

    // Adds `source` drawn as `layer`, as draw_image_framebuffer_layer would draw it now; `keep`
    // and `keep_alpha` (may be null) hold the source and the alpha source until the run is drawn.
    // `row_spans` (may be null; note_row_spans of the whole source, alive until the run is drawn)
    // lets rows and row ends whose texels are all clear be passed over. The target must be the
    // run's when layers wait.
    void add(core::pixel_data* target, const core::pixel_data& source, const framebuffer_layer& layer,
             const core::float_data* depth, const core::pixel_data* alpha_source,
             std::shared_ptr<const core::pixel_data> keep, std::shared_ptr<const core::pixel_data> keep_alpha,
             const std::int32_t* row_spans = nullptr);

    // Adds a picture of the target's size blended by the sanitized blend `mode` at `opacity`, as
    // blend_scene_picture blends it; the picture must hold its bytes until the run is drawn. The
    // target must be the run's when layers wait.
    void add_picture(core::pixel_data* target, const core::pixel_data& picture, int mode, float opacity);

    // Draws the waiting layers, empties the run and returns what the layers' draws would have
    // added to their statistics (the pool job counted once for the run).
    framebuffer_layer_render_stats draw();

private:
    // What a plain layer's column tables are made from, bit for bit, and what making them set.
    struct column_tables {
        std::uint32_t key[9];
        int first_inside, count;
        bool taps_rising;
        bool made;  // the block holds tables at all
    };
    static column_tables column_tables_of(const image_layer_draw& d);

    std::vector<image_layer_draw> draws_;
    std::vector<int> taps_i0_, taps_i1_;  // plain layers' column tables, one block a layer
    std::vector<float> taps_f_;
    // Per block: what its tables were made from (frame after frame a layer that does not move
    // finds its tables made).
    std::vector<column_tables> made_from_;
    std::vector<std::shared_ptr<const core::pixel_data>> keep_;
    framebuffer_layer_render_stats stats_;
    double prepare_ms_ = 0.0;
};

}  // namespace velmar::gamedev::engine::playback
