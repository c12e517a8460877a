#include "engine/gui/workspace/editor_workspace.h"

namespace velmar::gamedev::engine::gui {

void editor_workspace::preview_texture(std::uint64_t /*index*/) {}
void editor_workspace::new_texture() {}
void editor_workspace::delete_texture(std::uint64_t /*index*/) {}

}  // namespace velmar::gamedev::engine::gui
