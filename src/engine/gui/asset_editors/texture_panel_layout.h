#pragma once

#include <vector>

#include "engine/gui/components/toolkit.h"

namespace velmar::gamedev::gui {
class gui_button;
class gui_control;
class gui_dropdown;
class gui_input_box;
class gui_label;
class gui_panel;
class gui_slider;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

class TextureColorSwatchControl;

// One parameter row's controls and kind, for the layout.
struct texture_parameter_layout_entry {
    toolkit::gui_label* label = nullptr;
    toolkit::gui_input_box* value_field = nullptr;
    toolkit::gui_slider* slider = nullptr;
    toolkit::gui_dropdown* choice_dropdown = nullptr;
    toolkit::gui_button* edit_button = nullptr;
    TextureColorSwatchControl* swatch = nullptr;
    bool visible = false;
    bool plain = false;
    bool choice = false;
    bool colour = false;
};

// Everything the texture editor's left column places; any control may be missing.
struct texture_panel_layout_request {
    toolkit::gui_panel* window = nullptr;
    toolkit::gui_control* scroll_area = nullptr;
    toolkit::gui_label* id_label = nullptr;
    toolkit::gui_label* id_value_label = nullptr;
    toolkit::gui_label* template_label = nullptr;
    toolkit::gui_dropdown* template_dropdown = nullptr;
    toolkit::gui_label* path_label = nullptr;
    toolkit::gui_input_box* path_field = nullptr;
    toolkit::gui_button* browse_button = nullptr;
    toolkit::gui_label* width_label = nullptr;
    toolkit::gui_input_box* width_field = nullptr;
    toolkit::gui_label* height_label = nullptr;
    toolkit::gui_input_box* height_field = nullptr;
    std::vector<texture_parameter_layout_entry> entries;
    float controls_width = 390.0f;
    float controls_top = 0.0f;
    float controls_height = 0.0f;
    float scroll_offset = 0.0f;
    bool editing = false;
    bool file_template = false;
};

// Places the source rows and the parameter rows as a two-column grid that scrolls (two colour rows in a
// row share a cell); rows scrolled out of the view are hidden. Returns the scroll offset limited to the
// rows' extent.
float layout_texture_editor_panels(const texture_panel_layout_request& request);

// The grid cells the rows form: each cell's first row, and its partner when two colour rows pair up.
struct texture_parameter_cell {
    std::size_t first = 0;
    std::size_t second = 0;
    bool paired = false;
};
// `colour(i)` tells whether row i is a colour row.
std::vector<texture_parameter_cell> texture_parameter_cells(const std::vector<bool>& colour);

}  // namespace velmar::gamedev::engine::gui
