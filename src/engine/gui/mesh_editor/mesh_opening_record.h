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
    std::string source_label = "cube";  // "editable_mesh", "linked_object" or the primitive; "" when read only
    // Why the object cannot be edited as a recipe (a file, a template without a primitive); "" when it can.
    std::string read_only_reason;
};

// Everything a build reads from the object is alike; the built mesh, topology and CSG data (what a build
// writes) may differ.
bool same_object_definition(const object_asset& a, const object_asset& b);

// A name the recipe source and the object's own list both hold is kept once: a primitive row (the primitive
// panel's) in the source, any other (the surface rows read the object's list) in the object's list. The
// builder reads the source first, so the source's value is the one kept. A row only the object holds moves
// into the source; "template_id" and names only the source holds stay. What the builder reads is unchanged;
// the panels show and edit just that.
void place_parameters_once(object_asset& object);

// A legacy template or file source built by a primitive's template becomes a recipe of that primitive.
// Other files and templates and unknown kinds stay as they are, read only with the reason. In an editable
// recipe each parameter is held once (place_parameters_once). An empty node id selects the source.
mesh_opening_record make_opening_record(std::size_t index, const object_asset& object, const std::string& node_id,
                                        const std::vector<std::size_t>& node_path);

}  // namespace velmar::gamedev::engine::gui
