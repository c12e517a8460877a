#pragma once

#include <cstdint>

#include "core/render_target.h"
#include "core/viewport_rect.h"
#include "renderer/frame_background.h"

namespace velmar::gamedev::renderer {

// A frame cleared to one colour and one depth, as the frame's background: a tiled frame clears
// each tile in the tile's own job, just before its triangles test and blend over it, so the
// clear needs no pass over the whole frame and the tile's colour and depth are still in cache.
// The same bytes as clearing the whole target first.
class clear_background final : public frame_background {
public:
    // Clears target's colour (red first) and, where it has depth, its depth.
    clear_background(const core::render_target& target, const std::uint8_t rgba[4], float depth);
    void paint(const core::viewport_rect& rect) const override;
    int alignment() const override { return 1; }

private:
    core::pixel_data* color_ = nullptr;
    core::float_data* depth_ = nullptr;
    std::uint32_t word_ = 0;
    float far_ = 0.0f;
};

}  // namespace velmar::gamedev::renderer
