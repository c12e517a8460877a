/*
 * Compares two states of the project resources and reports which textures differ and whether
 * previously built meshes may be out of date. Textures are matched by id and meshes by position,
 * so a reordered mesh list can count as a change while a reordered texture list does not. Editable
 * geometry is compared by the identity of its shared block, never by content.
 */
#include "engine/editing/runtime_resource_changes.h"

#include <algorithm>

#include "engine/project/texture_pixel_inputs.h"

namespace velmar::gamedev::engine {

namespace {

// Declared ahead because the two comparisons call each other to descend into nested operators.
bool same_operators(const std::vector<mesh_recipe_operator>& a, const std::vector<mesh_recipe_operator>& b);

bool same_operator(const mesh_recipe_operator& a, const mesh_recipe_operator& b) {
    return a.id == b.id && a.enabled == b.enabled && a.type == b.type && a.params == b.params &&
           a.secondary_mesh_id == b.secondary_mesh_id && same_operators(a.operand_operators, b.operand_operators);
}

bool same_operators(const std::vector<mesh_recipe_operator>& a, const std::vector<mesh_recipe_operator>& b) {
    // The four-iterator form also compares lengths, so a list that is a prefix of the other is
    // unequal; order matters too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_operator);
}

// Geometry held apart (not shared) counts as changed: only a step that wrote it unshares it.
template <typename T>
bool same_block(const core::copy_on_write<T>& a, const core::copy_on_write<T>& b) {
    return a.block() == b.block();
}

// What a mesh build reads of the record.
bool same_mesh_record(const object_asset& a, const object_asset& b) {
    return a.id == b.id && a.source_kind == b.source_kind && a.source_object_id == b.source_object_id &&
           a.params == b.params && a.shader_id == b.shader_id && a.recipe.source.primitive == b.recipe.source.primitive &&
           a.recipe.source.params == b.recipe.source.params && same_operators(a.recipe.operators, b.recipe.operators) &&
           same_block(a.editable_mesh, b.editable_mesh) && same_block(a.editable_topology, b.editable_topology);
}

}  // namespace

runtime_resource_changes find_runtime_resource_changes(const project_resources& before,
                                                       const project_resources& after) {
    runtime_resource_changes out;
    for (const texture_asset& t : after.textures) {
        const auto was = std::find_if(before.textures.begin(), before.textures.end(),
                                      [&](const texture_asset& b) { return b.id == t.id; });
        // The end check comes first so that a texture new to the list is not dereferenced; it
        // counts as having different pixels and lands in both lists.
        const bool same_pixels = was != before.textures.end() && same_pixel_inputs(*was, t);
        if (same_pixels && was->name == t.name && was->format == t.format) continue;
        out.textures.push_back(t.id);
        if (!same_pixels) out.rebuilt_textures.push_back(t.id);
    }
    // A removed texture appears in neither list, so the sizes are compared as well. If one is
    // swapped for another the sizes agree, but the new id is already in rebuilt_textures. A mere
    // rename leaves `any` false.
    out.any = !out.rebuilt_textures.empty() || before.textures.size() != after.textures.size() ||
              !std::equal(before.object_assets.begin(), before.object_assets.end(), after.object_assets.begin(),
                          after.object_assets.end(), same_mesh_record);
    return out;
}

}  // namespace velmar::gamedev::engine
