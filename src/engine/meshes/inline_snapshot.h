#pragma once
// Deriving one mesh asset from another: baking it into an editable inline
// snapshot, or linking a new asset to it.

#include <string>

#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine::assets {

inline constexpr const char* k_inline_snapshot_template = "mesh.snapshot.inline";

// In place: the evaluated mesh becomes the editable mesh with fresh ids; the
// recipe goes. Textures keep their slot names and are resolved again on evaluation.
void convert_to_inline_snapshot(object_asset& asset);

// A snapshot copy under a new id and name, with a cleared report and default CSG tuning.
object_asset make_inline_snapshot_asset(const object_asset& source, const std::string& id, const std::string& name);

// A new asset following the source's geometry; it shows the source's evaluated mesh until evaluated.
object_asset make_linked_object_asset(const object_asset& source, const std::string& id, const std::string& name);

}  // namespace velmar::gamedev::engine::assets
