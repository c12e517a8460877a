#pragma once

#include <string>
#include <vector>

#include "engine/project/mesh_library.h"
#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine {

// The mesh ids an asset uses: a linked asset's source and every boolean operand mesh, at any depth.
std::vector<std::string> used_mesh_ids(const object_asset& asset);

// The assets a mesh preset adds beside `assets`, in the library's order. A group load takes every asset
// under a new group named after the library's last path part (the library's own root and its subgroups
// re-rooted there, any other stored group below it); a single load takes the first asset and the assets
// of the library it uses, to any depth, ungrouped. Each gets a fresh "object_n" id counted among the ones
// given before it (a repeated old id maps to the later asset; an asset without an id is named by nothing),
// and links and operands among them follow their new ids. A link or operand naming an asset the library
// does not hold would point at whatever the project holds under that id: nothing is imported then, and
// `refusal` (when given) says why, naming the asset as the file does and its line when the library knows
// it. `origins` (when given) receives for each asset added the index of the library object it came from.
std::vector<object_asset> imported_mesh_preset(const std::vector<object_asset>& assets, mesh_library library,
                                               bool group, std::string* refusal = nullptr,
                                               std::vector<std::size_t>* origins = nullptr);

// "line N: " for the library object at `index` when the library knows its line, else nothing.
std::string mesh_library_line(const mesh_library& library, std::size_t index);

}  // namespace velmar::gamedev::engine
