#include "engine/gui/workspace/editor_workspace.h"

namespace velmar::gamedev::engine::gui {

void editor_workspace::setup_object_explorer(toolkit::gui_manager& /*manager*/, const core::font* /*font*/) {}

}  // namespace velmar::gamedev::engine::gui
