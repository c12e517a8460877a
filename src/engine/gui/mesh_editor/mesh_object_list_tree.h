#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/components/toolkit.h"
#include "engine/project/object_asset.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {

// The modeler's object list: an entry "object/i" per object, filed under nested "group/<path>" entries
// by its group field read as "/"-separated names (empty names skipped). Entries keep the order of the
// list's first objects; a group's detail counts the objects anywhere below it ("3 meshes").
std::vector<toolkit::gui_tree_view::tree_node> make_object_list_tree(const std::vector<object_asset>& objects);

// The decimal index of an "object/i" entry id; nothing for another id, a bare prefix or a rest that is
// no number (or too large for one). Ranges are the caller's to check.
std::optional<std::size_t> object_list_index(std::string_view id);

// A group field as the list files it: its non-empty names joined with "/" ("Props//Doors/" is "Props/Doors").
std::string object_list_group_path(std::string_view group);

}  // namespace velmar::gamedev::engine::gui
