#pragma once

#include <string>
#include <vector>

#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine::assets {

// True when making asset_id link to source_id is not acceptable: an empty id, a
// link to itself, or a chain of links from the source that reaches the asset or
// runs in a circle. A source missing from the list is not a cycle.
bool would_create_link_cycle(const std::vector<engine::object_asset>& assets, const std::string& asset_id,
                             const std::string& source_id);

}  // namespace velmar::gamedev::engine::assets
