#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/rect_drawing.h"
#include "engine/gui/dialogs/modal_dialog.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "dialog_golden.h"
#include "gui/gui_test_util.h"
#include "platform/font.h"

namespace dialog_test {

using namespace gui_test;
namespace engine_gui = velmar::gamedev::engine::gui;

// The bundled face at the editor's UI size, made once.
inline const core::font& ui_font() {
    static const core::font font = core::font::from_file(core::bundled_font_path(), 14.0f);
    return font;
}

// The bundled face at the size the editor's dialogs are drawn with, made once.
inline const core::font& editor_font() {
    static const core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    return font;
}

// A manager with dialogs in it over a surface filled with a known colour, and the pointer scripts.
struct dialog_fixture : ::testing::Test {
    gui::gui_manager manager;
    ui_driver ui{800, 600};

    void paint_background(std::uint8_t r = 40, std::uint8_t g = 80, std::uint8_t b = 120) {
        core::fill_rect(ui.surface.get(), 0, 0, ui.surface->width, ui.surface->height, r, g, b, 255);
    }
    void frame() { ui.frame(manager); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The frame position of a child of the dialog's panel (placed by the last frame).
    static float frame_x(const engine_gui::modal_dialog& d, const gui::gui_control& c) { return d.panel.x + c.x; }
    static float frame_y(const engine_gui::modal_dialog& d, const gui::gui_control& c) { return d.panel.y + c.y; }
    // A left click at a frame position: press in one frame, release in the next.
    void click_at(float x, float y) {
        ui.move(x, y);
        ui.press(x, y);
        frame();
        ui.release(x, y);
        frame();
    }
    void click(const engine_gui::modal_dialog& d, const gui::gui_control& c) {
        click_at(frame_x(d, c) + c.w / 2.0f, frame_y(d, c) + c.h / 2.0f);
    }
    // What the dropdown does when the user picks an item: select it, then report it.
    static void choose(gui::gui_dropdown& dropdown, int item) {
        dropdown.set_selected_index(item);
        if (dropdown.on_change) {
            const auto copy = dropdown.on_change;
            copy(item);
        }
    }
    std::array<std::uint8_t, 4> pixel(int x, int y) const { return ui.pixel(x, y); }
};

}  // namespace dialog_test
