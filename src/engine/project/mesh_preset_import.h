#pragma once

#include <vector>

#include "engine/project/mesh_library.h"
#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine {

// The assets a mesh preset adds beside `assets`, in the library's order. A group load takes every asset
// under a new group named after the library's last path part (the library's own root and its subgroups
// re-rooted there, any other stored group below it); a single load takes the first asset, ungrouped.
// Each gets a fresh "object_n" id counted among the ones given before it (a repeated old id maps to the
// later asset), and links and operands among them follow their new ids.
std::vector<object_asset> imported_mesh_preset(const std::vector<object_asset>& assets, mesh_library library,
                                               bool group);

}  // namespace velmar::gamedev::engine
