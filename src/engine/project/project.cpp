#include "engine/project/project.h"

#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine {

namespace {

template <typename Record>
const Record* find_by_id(const std::vector<Record>& records, std::string_view id) {
    for (const Record& r : records) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

template <typename Track>
bool normalize_track_modifiers(std::vector<Track>& tracks) {
    bool changed = false;
    for (Track& track : tracks) {
        if (normalize_modifier_ids(track.modifiers, track.id)) changed = true;
    }
    return changed;
}

}  // namespace

const texture_asset* project_resources::find_texture(std::string_view id) const { return find_by_id(textures, id); }

const object_asset* project_resources::find_object_asset(std::string_view id) const {
    return find_by_id(object_assets, id);
}

const audio_track* project_resources::find_audio_track(std::string_view id) const {
    return find_by_id(audio_tracks, id);
}

bool project::normalize_ids() {
    bool changed = false;
    auto step = [&changed](bool result) { changed = result || changed; };
    step(assign_unique_ids(resources.textures, "texture"));
    step(assign_unique_ids(resources.object_assets, "mesh"));
    step(assign_unique_ids(resources.audio_tracks, "audio"));
    step(assign_unique_ids(scenes, "scene"));
    for (object_asset& asset : resources.object_assets) {
        step(assign_unique_ids(asset.recipe.operators, "op"));
        for (mesh_recipe_operator& op : asset.recipe.operators) {
            step(normalize_operator_ids(op.operand_operators, "operand_op"));
        }
    }
    for (scene_record& scene : scenes) {
        step(assign_unique_ids(scene.camera_tracks, "cam"));
        step(assign_unique_ids(scene.light_tracks, "light"));
        step(assign_unique_ids(scene.object_tracks, "obj"));
        step(assign_unique_ids(scene.audio_clips, "audio_clip"));
        step(assign_unique_ids(scene.animation_clips, "animation_clip"));
        step(assign_unique_ids(scene.material_clips, "material_clip"));
        step(assign_unique_ids(scene.framebuffer_layers, "fb_layer"));
        step(assign_unique_ids(scene.postprocess_tracks, "postprocess"));
        step(normalize_track_modifiers(scene.camera_tracks));
        step(normalize_track_modifiers(scene.light_tracks));
        step(normalize_track_modifiers(scene.object_tracks));
        step(normalize_track_modifiers(scene.framebuffer_layers));
    }
    return changed;
}

}  // namespace velmar::gamedev::engine
