#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine {

// The assets built from the asset with this id: those linked to it and those taking it as an operand (the
// secondary mesh of an operator at any operand depth), then theirs in turn, as far as a chain of builds may
// reach (k_max_operator_depth). Positions in the list, each once, nearest first; never the asset itself.
std::vector<std::size_t> mesh_dependants(const std::vector<object_asset>& assets, const std::string& id);

}  // namespace velmar::gamedev::engine
