#pragma once

#include <memory>
#include <vector>

#include "core/pixel_data.h"
#include "engine/gui/components/toolkit.h"
#include "gui/gui_control.h"

namespace velmar::gamedev::gui {
class gui_panel;
}

namespace velmar::gamedev::engine::gui {

// Draws a texture framed: once, fitted and zoomable up to 8x with a pan, or as a 2 x 2 grid of tiles
// (0.25x to 3x, unbounded pan, optionally mirrored) for judging how it tiles. The wheel zooms and a held
// button pans while the pointer is over it. The image is shared with whoever built it, so a rebuild or a
// cache clear never pulls pixels from under the picture.
class TexturePreviewControl : public toolkit::gui_control {
public:
    static constexpr float single_zoom_min = 1.0f;
    static constexpr float single_zoom_max = 8.0f;
    static constexpr float tile_zoom_min = 0.25f;
    static constexpr float tile_zoom_max = 3.0f;

    ~TexturePreviewControl() override = default;
    void update_and_draw(const toolkit::frame_context& ctx) override;
    bool record_state(toolkit::state_record& out) const override;

    // Both views back to zoom 1 and no pan.
    void reset_views();
    // The zoom buttons: the active view's zoom times (in) or divided by (out) 1.25, clamped to its range.
    // Zooming the single view out to 1 also drops its pan.
    void step_zoom(bool in);
    // Draws into any surface at the control's place, as a frame does.
    void draw(core::pixel_data* surface);

    std::shared_ptr<const core::pixel_data> image;
    bool tiled = false;
    bool mirror = false;
    float tile_zoom = 1.0f;
    float tile_pan_x = 0.0f;
    float tile_pan_y = 0.0f;
    float zoom = 1.0f;
    float pan_x = 0.0f;
    float pan_y = 0.0f;

private:
    void draw_single(core::pixel_data* s, const core::pixel_data& img, int cx0, int cy0, int cx1, int cy1);
    void draw_tiles(core::pixel_data* s, const core::pixel_data& img, int cx0, int cy0, int cx1, int cy1);
    // Source column of each visible column, rebuilt per draw into storage kept across frames.
    std::vector<int> columns_;
};

// An empty preview control at (x, y) in the panel, which owns it.
TexturePreviewControl* add_texture_preview(toolkit::gui_panel& panel, float x, float y);

}  // namespace velmar::gamedev::engine::gui
