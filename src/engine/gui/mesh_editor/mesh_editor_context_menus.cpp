// The right-click menu of the recipe tree.
#include "engine/gui/mesh_editor/mesh_editor.h"

namespace velmar::gamedev::engine::gui {

// The recipe tree's node menu comes with the recipe's add operations; until then a right click on the
// tree opens nothing.
void MeshEditor::show_recipe_context_menu(const toolkit::gui_tree_view::tree_node&, float, float) {}

}  // namespace velmar::gamedev::engine::gui
