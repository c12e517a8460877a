/*
 * Prepares the copy of an object that the editor works on, and compares two object definitions.
 * make_opening_record first tries to turn the source into a recipe, then fills in a missing
 * primitive, then divides the parameters between the recipe source and the object, and last picks
 * the label. The parameter step looks up its rows by primitive, so the primitive has to be settled
 * before it. The object passed in is not changed; the work is done on the record's copy.
 */
#include "engine/gui/mesh_editor/mesh_opening_record.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "engine/gui/mesh_editor/mesh_primitive_component.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The source as a recipe where the modeler can show it as one; otherwise why it cannot.
std::string normalise_source(object_asset& object) {
    switch (object.source_kind) {
        case object_source_kind::recipe:
        case object_source_kind::snapshot:
        case object_source_kind::linked_object:
            return {};
        default:
            break;
    }
    // A template or file source built by a primitive's template is that primitive's recipe.
    const std::string template_id = parameter_string(object.params, "template_id", "");
    const std::string primitive = primitive_from_template_id(template_id);
    // Both conditions are needed for a conversion: one of these two kinds, and a template id that
    // maps to a primitive. Otherwise the object is left untouched and the returned text makes the
    // record read only.
    const bool known_kind =
        object.source_kind == object_source_kind::legacy_template || object.source_kind == object_source_kind::file;
    if (!known_kind || primitive.empty()) {
        const std::string name = object.name.empty() ? object.id : object.name;
        if (object.source_kind == object_source_kind::file)
            return fmt::format("Mesh '{}' comes from a file: the modeler shows it but cannot edit it.", name);
        return fmt::format("Mesh '{}' is made by the template '{}', which the modeler cannot edit.", name, template_id);
    }
    object.source_kind = object_source_kind::recipe;
    mesh_recipe_source& source = object.recipe.source;
    source.primitive = primitive;
    // For the moment both lists hold the same parameters; place_parameters_once, called later by
    // make_opening_record, removes the doubles.
    source.params = object.params;
    // Only the source's copy loses the template id; the object's own list keeps it.
    remove_parameter(source.params, "template_id");
    return {};
}

// Order counts: operators are compared position by position, and the operands' own operators
// recursively.
bool same_operators(const std::vector<mesh_recipe_operator>& a, const std::vector<mesh_recipe_operator>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const mesh_recipe_operator& x = a[i];
        const mesh_recipe_operator& y = b[i];
        if (x.id != y.id || x.enabled != y.enabled || x.type != y.type || x.params != y.params ||
            x.secondary_mesh_id != y.secondary_mesh_id || !same_operators(x.operand_operators, y.operand_operators))
            return false;
    }
    return true;
}

// The values are compared exactly, without a tolerance, so the smallest change counts as a
// different definition.
bool same_tuning(const renderer::csg::tuning_parameters& a, const renderer::csg::tuning_parameters& b) {
    return a.eps == b.eps && a.min_area == b.min_area && a.max_depth == b.max_depth && a.cut_eps == b.cut_eps;
}

}  // namespace

void place_parameters_once(object_asset& object) {
    const std::vector<primitive_parameter_spec> rows = primitive_parameter_specs(object.recipe.source.primitive);
    // Without rows there is no way to tell the primitive's parameters from the others, so both
    // lists stay as they are.
    if (rows.empty()) return;
    const auto is_row = [&rows](std::string_view name) {
        return std::any_of(rows.begin(), rows.end(), [name](const primitive_parameter_spec& r) { return r.name == name; });
    };
    parameter_list& source = object.recipe.source.params;
    parameter_list& own = object.params;
    for (const primitive_parameter_spec& row : rows) {
        const parameter* held = find_parameter(own, row.name);
        // The copy has to come before the removal below, since held points into the object's list.
        if (held != nullptr && find_parameter(source, row.name) == nullptr) source.push_back(*held);
        remove_parameter(own, row.name);
    }
    parameter_list kept;
    std::vector<std::string> moved;
    for (parameter& p : source) {
        // Example with a name x that is no row: the source holds x = 1 and x = 2, the object x =
        // 3. The first entry sets the object's x to 1, the second is dropped, and the source keeps
        // neither. Had the object no x, both entries would stay in the source.
        const bool moves = !is_row(p.name) && p.name != "template_id" && find_parameter(own, p.name) != nullptr;
        if (!moves) {
            kept.push_back(std::move(p));
        } else if (std::find(moved.begin(), moved.end(), p.name) == moved.end()) {
            // Only the first of a name was read.
            set_parameter(own, p.name, std::move(p.value));
            moved.push_back(p.name);
        }
    }
    source = std::move(kept);
}

bool same_object_definition(const object_asset& a, const object_asset& b) {
    return a.id == b.id && a.name == b.name && a.group == b.group && a.source_kind == b.source_kind &&
           a.source_object_id == b.source_object_id && a.params == b.params &&
           a.recipe.source.primitive == b.recipe.source.primitive && a.recipe.source.params == b.recipe.source.params &&
           same_operators(a.recipe.operators, b.recipe.operators) && same_tuning(a.csg_tuning, b.csg_tuning) &&
           a.shader_id == b.shader_id && a.editable_mesh.block() == b.editable_mesh.block();
}

mesh_opening_record make_opening_record(std::size_t index, const object_asset& object, const std::string& node_id,
                                        const std::vector<std::size_t>& node_path) {
    mesh_opening_record record;
    record.object_index = index;
    record.list_item_id = fmt::format("object/{}", index);
    record.object = object;
    record.read_only_reason = normalise_source(record.object);
    // Done before place_parameters_once, which would find no rows to sort by under an empty
    // primitive name.
    if (record.object.source_kind == object_source_kind::recipe && record.object.recipe.source.primitive.empty()) {
        record.object.recipe.source.primitive = "cube";
    }
    if (record.read_only_reason.empty() && record.object.source_kind == object_source_kind::recipe)
        place_parameters_once(record.object);
    record.name = object.name;
    if (!node_id.empty()) record.node_id = node_id;
    record.node_path = node_path;
    if (!record.read_only_reason.empty()) {
        // The member starts as "cube", so it has to be emptied for a read-only object.
        record.source_label.clear();
        return record;
    }
    switch (record.object.source_kind) {
        case object_source_kind::snapshot: record.source_label = "editable_mesh"; break;
        case object_source_kind::linked_object: record.source_label = "linked_object"; break;
        // Only recipes get here: the other kinds have a case above or left with a read-only
        // reason.
        default: record.source_label = record.object.recipe.source.primitive; break;
    }
    return record;
}

}  // namespace velmar::gamedev::engine::gui
