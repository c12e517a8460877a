#include "engine/gui/mesh_editor/mesh_opening_record.h"

#include <fmt/format.h>

#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"

namespace velmar::gamedev::engine::gui {

namespace {

void normalise_source(object_asset& object) {
    switch (object.source_kind) {
        case object_source_kind::recipe:
        case object_source_kind::snapshot:
        case object_source_kind::linked_object:
            return;
        default:
            break;
    }
    const std::string primitive = primitive_from_template_id(parameter_string(object.params, "template_id", ""));
    object.source_kind = object_source_kind::recipe;
    mesh_recipe_source& source = object.recipe.source;
    if (!primitive.empty()) {
        source.primitive = primitive;
        source.params = object.params;
        remove_parameter(source.params, "template_id");
    } else {
        source.primitive = "cube";
        source.params = {{"size", 1.0f}, {"segments_x", 1}, {"segments_y", 1}, {"segments_z", 1}};
    }
}

}  // namespace

mesh_opening_record make_opening_record(std::size_t index, const object_asset& object, const std::string& node_id,
                                        const std::vector<std::size_t>& node_path) {
    mesh_opening_record record;
    record.object_index = index;
    record.list_item_id = fmt::format("object/{}", index);
    record.object = object;
    normalise_source(record.object);
    if (record.object.source_kind == object_source_kind::recipe && record.object.recipe.source.primitive.empty()) {
        record.object.recipe.source.primitive = "cube";
    }
    record.name = object.name;
    if (!node_id.empty()) record.node_id = node_id;
    record.node_path = node_path;
    switch (record.object.source_kind) {
        case object_source_kind::snapshot: record.source_label = "editable_mesh"; break;
        case object_source_kind::linked_object: record.source_label = "linked_object"; break;
        default: record.source_label = record.object.recipe.source.primitive; break;
    }
    return record;
}

}  // namespace velmar::gamedev::engine::gui
