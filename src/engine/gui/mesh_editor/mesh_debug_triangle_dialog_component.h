#pragma once

#include <string>

#include "engine/gui/components/toolkit.h"
#include "renderer/geometry/csg_records.h"

namespace velmar::gamedev::core {
class font;
}

namespace velmar::gamedev::gui {
class gui_button;
class gui_label;
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// The "CSG TRIANGLE DEBUG" window: the report of one picked CSG triangle in a scrolling
// text area, with "Copy To Log".
struct mesh_debug_triangle_dialog_component {
    toolkit::gui_panel* parent = nullptr;
    toolkit::gui_panel* panel = nullptr;
    toolkit::gui_panel* text_panel = nullptr;
    toolkit::gui_label* text_label = nullptr;
    toolkit::gui_button* copy_button = nullptr;
    toolkit::gui_button* close_button = nullptr;
    const core::font* font = nullptr;
    std::string text;

    // Creates the dialog, hidden, as a child of the editor's window panel.
    void build(toolkit::gui_panel& host);
    // The font of the text and both buttons.
    void set_font(const core::font* value);
    // Shows the triangle's report text in front of the editor's other windows.
    void show(const renderer::csg::debug_triangle& triangle);
    // The same for a report already taken from a triangle; an empty one says there is none.
    void show_text(const std::string& report);
    // "[csg-pick]\n" and the text on display, as a debug line; nothing without text.
    void copy_to_log() const;
};

}  // namespace velmar::gamedev::engine::gui
