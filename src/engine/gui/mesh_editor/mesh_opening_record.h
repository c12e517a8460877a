#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/gui/components/toolkit.h"
#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine::gui {

// What the editor holds about the object it opened.
struct mesh_opening_record {
    std::size_t object_index = 0;
    std::string list_item_id;
    std::string name;
    object_asset object;  // its source normalised to a recipe where it was not editable
    std::string node_id = "mesh/source";
    std::vector<std::size_t> node_path;
    std::string source_label = "cube";  // "editable_mesh", "linked_object" or the primitive
};

// Legacy templates, files and unknown kinds become recipes: the primitive of the object's
// "template_id" with its other parameters, else a unit cube. The object's own parameters
// stay as they are; an empty node id selects the source.
mesh_opening_record make_opening_record(std::size_t index, const object_asset& object, const std::string& node_id,
                                        const std::vector<std::size_t>& node_path);

}  // namespace velmar::gamedev::engine::gui
