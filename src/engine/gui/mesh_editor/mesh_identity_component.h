#pragma once

#include <functional>
#include <string>

#include "engine/gui/components/toolkit.h"

namespace velmar::gamedev::gui {
class gui_input_box;
class gui_label;
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// The modelled object's id (read only) and name (editable) in the modeler's window. A committed
// name is reported without its text: the owner reads it back with `name`.
struct mesh_identity_component {
    toolkit::gui_label* id_caption = nullptr;
    toolkit::gui_label* id_label = nullptr;
    toolkit::gui_label* name_caption = nullptr;
    toolkit::gui_input_box* name_box = nullptr;
    std::function<void()> on_name_changed;

    void build(toolkit::gui_panel& panel);
    // Places the controls in `panel`; one that is not its child keeps its place but gets its size.
    void layout(toolkit::gui_panel& panel, float top, float width);
    // The box's text as typed, committed or not.
    std::string name() const;
    void set_on_name_changed(std::function<void()> callback);
};

}  // namespace velmar::gamedev::engine::gui
