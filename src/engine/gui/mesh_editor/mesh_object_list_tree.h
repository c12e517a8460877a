#pragma once

#include <vector>

#include "engine/gui/components/toolkit.h"
#include "engine/project/object_asset.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {

// The modeler's object list: an entry "object/i" per object, filed under nested "group/<path>" entries
// by its group field read as "/"-separated names (empty names skipped). Entries keep the order of the
// list's first objects; a group's detail counts the objects anywhere below it ("3 meshes").
std::vector<toolkit::gui_tree_view::tree_node> make_object_list_tree(const std::vector<object_asset>& objects);

}  // namespace velmar::gamedev::engine::gui
