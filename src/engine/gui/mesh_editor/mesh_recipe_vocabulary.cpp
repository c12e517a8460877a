/*
 * Translates the parts of a mesh recipe into the forms the editor shows or passes around: operator
 * types into tree labels, template ids into primitive names, index paths into node ids and id sets
 * into text. The functions keep no state, and the parameter setters forward to shared helpers with
 * a fixed value type. The shape of the node ids matters beyond display, since a path is read back
 * from the numbers after each "/operators/".
 */
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"

#include <iterator>
#include <utility>

#include <fmt/format.h>

namespace velmar::gamedev::engine::gui {

namespace {

struct label_entry {
    std::string_view type;
    std::string_view label;
};

// The three boolean types share one label because the row's detail text tells them apart. A type
// without an entry, such as "translate", is shown by its own id.
constexpr label_entry k_labels[] = {
    {"mesh_edit", "mesh edit"},
    {"lod", "LOD"},
    {"edit_subdivide", "subdivide faces"},
    {"edit_smooth", "smooth selection"},
    {"edit_bevel", "bevel edges"},
    {"edit_translate", "move selection"},
    {"edit_rotate", "rotate selection"},
    {"edit_scale", "scale selection"},
    {"edit_delete", "delete faces"},
    {"edit_flip", "flip winding"},
    {"edit_duplicate", "duplicate faces"},
    {"edit_detach", "detach faces"},
    {"edit_create_face", "create face"},
    {"edit_weld", "weld vertices"},
    {"edit_split_vertex", "split vertices"},
    {"edit_recalculate_normals", "recalculate normals"},
    {"edit_remove_degenerate", "remove degenerate faces"},
    {"edit_remove_orphans", "remove orphans"},
    {"boolean_union", "boolean"},
    {"boolean_subtract", "boolean"},
    {"boolean_intersect", "boolean"},
};

}  // namespace

std::string operator_display_label(std::string_view type) {
    for (const label_entry& entry : k_labels) {
        if (entry.type == type) return std::string(entry.label);
    }
    return std::string(type);
}

std::string primitive_from_template_id(std::string_view template_id) {
    constexpr std::string_view prefix = "mesh.primitive.";
    if (!template_id.starts_with(prefix)) return {};
    const std::string_view name = template_id.substr(prefix.size());
    for (std::string_view primitive : primitive_names) {
        // The whole rest of the id must match: "mesh.primitive.cone" gives "cone", while
        // "mesh.primitive.cone2" gives "".
        if (primitive == name) return std::string(name);
    }
    return {};
}

std::string operator_node_id(const std::vector<std::size_t>& path) {
    std::string id(k_operators_node_id);
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The first index follows the root list's id directly; each further one first steps into
        // the operand list. Path {2, 0, 1} gives
        // "mesh/operators/2/source/operators/0/source/operators/1".
        if (i > 0) id += "/source/operators";
        id += fmt::format("/{}", path[i]);
    }
    return id;
}

std::string operand_list_node_id(const std::vector<std::size_t>& path) {
    return operator_node_id(path) + "/source/operators";
}

std::string format_id_list(const std::set<std::uint64_t>& ids) {
    std::string text;
    // The set supplies the order and drops duplicates: 7, 3, 12 and 3 put into it come out as
    // "3,7,12".
    for (std::uint64_t id : ids) {
        if (!text.empty()) text += ',';
        fmt::format_to(std::back_inserter(text), "{}", id);
    }
    return text;
}

void set_parameter_int(parameter_list& params, std::string_view name, std::int32_t value) {
    set_parameter(params, name, value);
}

void set_parameter_float(parameter_list& params, std::string_view name, float value) {
    set_parameter(params, name, value);
}

void set_parameter_string(parameter_list& params, std::string_view name, std::string value) {
    set_parameter(params, name, std::move(value));
}

void remove_parameter(parameter_list& params, std::string_view name) { erase_parameter(params, name); }

}  // namespace velmar::gamedev::engine::gui
