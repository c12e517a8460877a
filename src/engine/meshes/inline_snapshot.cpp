/*
 * Turns an object asset into a self-contained editable snapshot, or builds a new asset that refers
 * to another by id. The copying variant works on a value copy and passes it to the in-place
 * conversion, so the source asset is left as it was.
 */
#include "engine/meshes/inline_snapshot.h"

namespace velmar::gamedev::engine::assets {

void convert_to_inline_snapshot(object_asset& asset) {
    asset.source_kind = object_source_kind::snapshot;
    asset.source_object_id.clear();
    asset.params = {parameter{"template_id", std::string(k_inline_snapshot_template)}};
    asset.recipe = mesh_recipe{};

    renderer::mesh editable = asset.evaluated_mesh;
    // The raw pointers and their owners are cleared together, so no pointer is left without the
    // owner behind it. The slot lists keep one null entry per texture id.
    editable.texture = nullptr;
    editable.texture_owner.reset();
    editable.material_textures.assign(editable.material_texture_ids.size(), nullptr);
    editable.material_texture_owners.assign(editable.material_texture_ids.size(), nullptr);
    for (renderer::vertex_pcu& v : editable.vertices) {
        v.base_position = {0.0f, 0.0f, 0.0f};
        v.base_normal = v.normal;
    }
    editable.update_bounds();
    asset.editable_mesh = std::move(editable);
    // Old ids are dropped before the new mesh gets its own.
    asset.editable_topology = editable_mesh_topology{};
    asset.refresh_editable_mesh_ids();
    // Copied back last, so both meshes match.
    asset.evaluated_mesh = asset.editable_mesh;
}

object_asset make_inline_snapshot_asset(const object_asset& source, const std::string& id, const std::string& name) {
    object_asset copy = source;
    copy.id = id;
    copy.name = name;
    copy.csg_diagnostics = {};
    copy.csg_tuning = renderer::csg::tuning_parameters{};
    convert_to_inline_snapshot(copy);
    return copy;
}

object_asset make_linked_object_asset(const object_asset& source, const std::string& id, const std::string& name) {
    object_asset link;
    link.id = id;
    link.name = name;
    link.group = source.group;
    link.source_kind = object_source_kind::linked_object;
    link.source_object_id = source.id;
    link.params = {parameter{"template_id", std::string(k_inline_snapshot_template)}};
    link.shader_id = source.shader_id;
    link.evaluated_mesh = source.evaluated_mesh;
    return link;
}

}  // namespace velmar::gamedev::engine::assets
