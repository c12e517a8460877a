#pragma once

#include <functional>

#include "engine/gui/components/toolkit.h"
#include "engine/gui/mesh_editor/mesh_preview.h"

namespace velmar::gamedev::core {
class font;
}

namespace velmar::gamedev::gui {
class gui_dropdown;
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// The modeler's "View", "Options" and "CSG Debug" menus in its window's header bar. It keeps no
// state: every choice goes to the editor, which owns the flags the menus toggle.
struct mesh_menu_component {
    toolkit::gui_dropdown* view_menu = nullptr;
    toolkit::gui_dropdown* options_menu = nullptr;
    toolkit::gui_dropdown* csg_debug_menu = nullptr;
    std::function<void(mesh_preview::mode)> on_view_mode;
    std::function<void()> on_toggle_lights;
    std::function<void()> on_toggle_shaders;
    std::function<void(int)> on_csg_debug;

    // Builds nothing when the panel has no header bar.
    void build(toolkit::gui_panel& panel);
    void set_font(const core::font* font);
    void set_on_view_mode(std::function<void(mesh_preview::mode)> callback);
    void set_on_toggle_lights(std::function<void()> callback);
    void set_on_toggle_shaders(std::function<void()> callback);
    void set_on_csg_debug(std::function<void(int)> callback);
};

}  // namespace velmar::gamedev::engine::gui
