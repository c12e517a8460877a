#pragma once

#include <array>

#include "engine/gui/components/toolkit.h"

namespace velmar::gamedev::gui {
class gui_button;
class gui_dropdown;
class gui_input_box;
class gui_label;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// The controls above the modeler's preview: status and hint lines, the display, element and scope choices,
// the view and transform tool buttons and the typed XYZ entry. The preview component builds them; the edit
// space keeps the same pointers to place and show them.
struct mesh_preview_toolbar {
    toolkit::gui_label* status_label = nullptr;
    toolkit::gui_label* hint_label = nullptr;
    toolkit::gui_dropdown* view_dropdown = nullptr;
    toolkit::gui_dropdown* select_dropdown = nullptr;
    toolkit::gui_dropdown* scope_dropdown = nullptr;
    toolkit::gui_button* deselect_button = nullptr;
    toolkit::gui_button* pan_button = nullptr;
    toolkit::gui_button* orbit_button = nullptr;
    toolkit::gui_button* zoom_button = nullptr;
    toolkit::gui_button* reset_view_button = nullptr;
    toolkit::gui_button* grid_button = nullptr;
    toolkit::gui_button* move_button = nullptr;
    toolkit::gui_button* rotate_button = nullptr;
    toolkit::gui_button* scale_button = nullptr;
    toolkit::gui_button* xyz_button = nullptr;
    std::array<toolkit::gui_input_box*, 3> value_boxes{};
    toolkit::gui_button* apply_button = nullptr;
    toolkit::gui_button* cancel_button = nullptr;
};

}  // namespace velmar::gamedev::engine::gui
