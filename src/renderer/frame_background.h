#pragma once

#include "core/render_target.h"
#include "core/viewport_rect.h"

namespace velmar::gamedev::renderer {

// What lies behind a frame's geometry, painted by the renderer before the geometry: a tiled
// frame paints each tile's part in that tile's own job, so the background needs no pass and no
// wait of its own, and a tile's pixels are still in cache when its triangles draw over them.
class frame_background {
public:
    virtual ~frame_background() = default;
    // Paints the rectangle (inside the target). Rectangles whose left and top edges are multiples
    // of alignment() give the same bytes as one paint of the whole target.
    virtual void paint(const core::viewport_rect& rect) const = 0;
    virtual int alignment() const = 0;
};

// Paints the background over the whole colour image in bands of rows that up to `pool_threads`
// pool threads and the caller take as they come free.
void paint_frame_background(const frame_background& background, const core::render_target& target,
                            int pool_threads);

}  // namespace velmar::gamedev::renderer
