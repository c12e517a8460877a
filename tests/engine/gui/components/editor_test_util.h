#pragma once

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "core/owned_pixels.h"

#include "gui/gui_control.h"
#include "gui/gui_panel.h"
#include "gui/gui_test_util.h"

namespace editor_test {

using namespace gui_test;

// Where a control sits on the surface after a frame: each panel's x plus the control's x in its buffer.
// `chain` lists the control and then its panels outwards.
inline std::pair<float, float> screen_position(std::initializer_list<const gui::gui_control*> chain) {
    float x = 0.0f, y = 0.0f;
    for (const gui::gui_control* c : chain) {
        x += c->x;
        y += c->y;
    }
    return {x, y};
}

// The stored local position of a child of the panel; (-1e9, -1e9) when it is none of its children.
inline std::pair<float, float> child_position(const gui::gui_panel& panel, const gui::gui_control* control) {
    for (const gui::gui_panel::child& c : panel.children)
        if (c.control.get() == control) return {c.x, c.y};
    return {-1e9f, -1e9f};
}

// A click (press in one frame, release in the next) at a surface point; button 0 left, 1 right.
inline void click(ui_driver& ui, gui::gui_manager& m, float x, float y, int button = 0) {
    ui.move(x, y);
    ui.frame(m);
    ui.press(x, y, button);
    ui.frame(m);
    ui.release(x, y, button);
    ui.frame(m);
}

// A frame to place everything, then a click at the centre of `control` inside `window`.
inline void click_centre(ui_driver& ui, gui::gui_manager& m, const gui::gui_control* control,
                         const gui::gui_control* window) {
    ui.frame(m);
    auto [x, y] = screen_position({control, window});
    click(ui, m, x + control->w / 2, y + control->h / 2);
}

// A click on row `row` (rows 24 high) of a tree view in a list panel of the window.
inline void click_tree_row(ui_driver& ui, gui::gui_manager& m, const gui::gui_control* tree,
                           const gui::gui_control* list_panel, const gui::gui_control* window, int row) {
    ui.frame(m);
    auto [x, y] = screen_position({tree, list_panel, window});
    click(ui, m, x + 40, y + 24.0f * static_cast<float>(row) + 12);
}

// A press at `from`, moves through `steps` frames to `to`, and a release there.
inline void drag(ui_driver& ui, gui::gui_manager& m, float fx, float fy, float tx, float ty, int steps = 4) {
    ui.move(fx, fy);
    ui.frame(m);
    ui.press(fx, fy);
    ui.frame(m);
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        ui.move(fx + (tx - fx) * t, fy + (ty - fy) * t);
        ui.frame(m);
    }
    ui.release(tx, ty);
    ui.frame(m);
}

// A copy of the w x h rectangle at (x, y) of the image (inside it), for goldens of one window.
inline core::owned_pixels crop(const core::pixel_data& image, int x, int y, int w, int h) {
    core::owned_pixels out(w, h);
    for (int row = 0; row < h; ++row)
        std::copy_n(image.pixels + (static_cast<std::size_t>(y + row) * image.width + x) * 4,
                    static_cast<std::size_t>(w) * 4, out->pixels + static_cast<std::size_t>(row) * w * 4);
    return out;
}

}  // namespace editor_test
