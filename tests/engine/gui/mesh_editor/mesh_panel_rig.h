#pragma once
// A manager with the modeler's window panel for the panel tests.

#include <string>

#include "engine/gui/components/editor_test_util.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"

namespace mesh_panel_test {

using namespace editor_test;

struct panel_rig {
    gui::gui_manager manager;
    gui::gui_panel* window = nullptr;
    ui_driver ui{1280, 720};

    panel_rig() {
        window = manager.add_panel();
        window->set_size(1200.0f, 700.0f);
        window->set_scrollable(false);
    }
    void frame() { ui.frame(manager); }

    // Clicks into the box, deletes its whole text, types and presses Enter.
    // `inner` is the panel inside the window that holds the box, if any.
    void type_into(gui::gui_input_box* box, const std::string& text, const gui::gui_control* inner = nullptr) {
        frame();
        const auto [x, y] = inner ? screen_position({box, inner, window}) : screen_position({box, window});
        click(ui, manager, x + box->w / 2, y + box->h / 2);
        // The whole text selected, as a user would before typing over it.
        box->selection_anchor = 0;
        box->caret = box->selection_end = box->text.size();
        ui.tap(velmar::gamedev::runtime::key_code::backspace);
        frame();
        ui.type(text);
        frame();
        ui.tap(velmar::gamedev::runtime::key_code::return_key);
        frame();
    }
};

}  // namespace mesh_panel_test
