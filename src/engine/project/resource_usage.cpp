/*
 * Finds the models, textures and audio entries whose ids turn up nowhere in the places scanned,
 * and deletes those of them that the caller selected. A scan first collects the existing ids, then
 * walks resources and scenes and matches the texts it meets against them. That order is required,
 * because a text that matches no collected id is dropped. Removal scans again before it erases, so
 * a selection made earlier cannot take out a resource that has come into use since.
 */
#include "engine/project/resource_usage.h"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "engine/project/project.h"

namespace velmar::gamedev::engine::project_validation {

namespace {

// Nothing tells an id from other text here, so each string value is tried; one that equals no id
// has no effect. Values of other types are skipped.
void mark_string_parameters(resource_scan& scan, const parameter_list& params) {
    for (const parameter& p : params) {
        if (const auto* text = std::get_if<std::string>(&p.value)) mark_resource_reference(scan, *text);
    }
}

// Runs for the scene's own settings and for each settings keyframe, so a sky texture named at a
// single key still counts, whether or not the sky is enabled.
void mark_sky(resource_scan& scan, const scene_settings& settings) {
    mark_resource_reference(scan, settings.sky_texture_id);
    for (const std::string& id : settings.sky_cubemap_ids) mark_resource_reference(scan, id);
}

// Takes both an object track and its material keyframes. The caustics texture counts even where
// caustics_enabled is false.
void mark_material(resource_scan& scan, const material_fields& material) {
    mark_resource_reference(scan, material.env_texture_id);
    mark_resource_reference(scan, material.bump_texture_id);
    mark_resource_reference(scan, material.caustics_texture_id);
}

void mark_object_asset(resource_scan& scan, const object_asset& asset) {
    mark_string_parameters(scan, asset.params);
    mark_resource_reference(scan, asset.source_object_id);
    mark_string_parameters(scan, asset.recipe.source.params);
    collect_recipe_references(scan, asset.recipe.operators);
    // A snapshot's faces sample these textures: deleting one would strip the mesh.
    for (const std::string& id : asset.editable_mesh->material_texture_ids) mark_resource_reference(scan, id);
}

void mark_scene(resource_scan& scan, const scene_record& scene) {
    mark_sky(scan, scene.settings);
    for (const scene_settings_keyframe& key : scene.settings_keyframes) mark_sky(scan, key.values);
    for (const std::string& id : scene.texture_refs) mark_resource_reference(scan, id);
    for (const audio_track& clip : scene.audio_clips) {
        // A clip without a source id refers to an audio entry through its own id: clip "drums"
        // with an empty source keeps the entry "drums".
        mark_resource_reference(scan, clip.source_audio_id.empty() ? clip.id : clip.source_audio_id);
    }
    for (const framebuffer_layer& layer : scene.framebuffer_layers) {
        mark_resource_reference(scan, layer.source_asset_id);
        mark_string_parameters(scan, layer.params);
        // Keys hold parameters of their own, which may name a texture that the layer's parameters
        // do not.
        for (const framebuffer_layer_keyframe& key : layer.keyframes) mark_string_parameters(scan, key.state.params);
    }
    for (const object_track& track : scene.object_tracks) {
        mark_resource_reference(scan, track.mesh_asset_id);
        mark_material(scan, track);
        for (const material_keyframe& key : track.material_keyframes) mark_material(scan, key);
    }
}

template <typename Record>
void append_unused(std::vector<unused_resource>& out, const resource_scan& scan, std::int32_t kind,
                   const std::vector<Record>& records) {
    // `kind` selects the id set and is stored in the result, so it must be the kind of the list
    // passed in.
    for (const Record& r : records) {
        if (scan.referenced[kind].count(r.id) == 0) out.push_back({kind, r.id, r.name});
    }
}

template <typename Record>
std::uint64_t remove_selected(std::vector<Record>& records, std::int32_t kind,
                              const std::unordered_set<std::string>& unused_keys,
                              const std::vector<unused_resource>& selection) {
    // Survivors keep their order but move up, so positions held elsewhere into this list go stale
    // after a removal.
    const std::size_t before = records.size();
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const Record& r) {
                                     return should_remove_resource(unused_keys, selection, kind, r.id);
                                 }),
                  records.end());
    return before - records.size();
}

}  // namespace

void mark_resource_reference(resource_scan& scan, const std::string& text) {
    // The bound matches the array sizes in resource_scan and the kind values 0 to 2. If a model
    // and a texture are both called "stone", one mention marks both, since the text does not say
    // which is meant.
    for (int kind = 0; kind < 3; ++kind) {
        if (scan.existing[kind].count(text) != 0) scan.referenced[kind].insert(text);
    }
}

void collect_recipe_references(resource_scan& scan, const std::vector<mesh_recipe_operator>& operators) {
    for (const mesh_recipe_operator& op : operators) {
        mark_resource_reference(scan, op.secondary_mesh_id);
        mark_string_parameters(scan, op.params);
        // Operand operators can have operands too; the recursion ends where that list is empty.
        collect_recipe_references(scan, op.operand_operators);
    }
}

std::vector<unused_resource> find_unused_resources(const project& document) {
    const project_resources& res = document.resources;
    resource_scan scan;
    for (const object_asset& a : res.object_assets) scan.existing[resource_kind::model].insert(a.id);
    for (const texture_asset& t : res.textures) scan.existing[resource_kind::texture].insert(t.id);
    for (const audio_track& a : res.audio_tracks) scan.existing[resource_kind::audio].insert(a.id);

    for (const texture_asset& t : res.textures) mark_string_parameters(scan, t.params);
    // Unused assets are walked as well. If only asset A names asset B and nothing names A, this
    // scan reports A alone, and B follows in a scan made after A is gone.
    for (const object_asset& a : res.object_assets) mark_object_asset(scan, a);
    for (const audio_track& a : res.audio_tracks) mark_resource_reference(scan, a.source_audio_id);
    for (const scene_record& scene : document.scenes) mark_scene(scan, scene);

    std::vector<unused_resource> unused;
    append_unused(unused, scan, resource_kind::model, res.object_assets);
    append_unused(unused, scan, resource_kind::texture, res.textures);
    append_unused(unused, scan, resource_kind::audio, res.audio_tracks);
    return unused;
}

// The number holds no colon, so the first colon ends it and ids with colons stay distinct: kind 1
// with id "a:b" gives "1:a:b".
std::string resource_key(std::int32_t kind, const std::string& id) { return fmt::format("{}:{}", kind, id); }

bool should_remove_resource(const std::unordered_set<std::string>& unused_keys,
                            const std::vector<unused_resource>& selection, std::int32_t kind, const std::string& id) {
    // The hashed lookup comes before the linear walk over the selection, so a resource in use
    // costs one lookup.
    if (unused_keys.count(resource_key(kind, id)) == 0) return false;
    return std::any_of(selection.begin(), selection.end(),
                       [&](const unused_resource& r) { return r.kind == kind && r.id == id; });
}

resource_removal_counts remove_unused_resources(project& document, const std::vector<unused_resource>& selection) {
    std::unordered_set<std::string> unused_keys;
    // The keys are gathered once, before anything is erased, so all three lists are judged by the
    // same state. Removing a model does not release its textures within the same call.
    for (const unused_resource& r : find_unused_resources(document)) unused_keys.insert(resource_key(r.kind, r.id));
    project_resources& res = document.resources;
    resource_removal_counts counts;
    counts.models = remove_selected(res.object_assets, resource_kind::model, unused_keys, selection);
    counts.textures = remove_selected(res.textures, resource_kind::texture, unused_keys, selection);
    counts.audio = remove_selected(res.audio_tracks, resource_kind::audio, unused_keys, selection);
    return counts;
}

}  // namespace velmar::gamedev::engine::project_validation
