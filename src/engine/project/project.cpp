/*
 * Finds, appends and renames the records of a project. Lookups scan a vector by id and return a
 * pointer into it, or null when nothing matches. The emplace functions append a record and return
 * a pointer to the stored one. The id pass goes over resources first, then scenes and what they
 * contain, and reports whether anything changed.
 */
#include "engine/project/project.h"

#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine {

namespace {

// The first match wins, so a later record with the same id cannot be reached through a lookup.
template <typename Record>
Record* find_by_id(std::vector<Record>& records, std::string_view id) {
    for (Record& r : records) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

template <typename Record>
const Record* find_by_id(const std::vector<Record>& records, std::string_view id) {
    // The cast selects the overload above; without it this function would call itself without end.
    // That overload only reads the vector, and the return type makes the result const again.
    return find_by_id(const_cast<std::vector<Record>&>(records), id);
}

// The pointer lasts only until the vector reallocates, so a second append can invalidate the one
// returned by the first. The id is stored as given, with no check for a duplicate.
template <typename Record>
Record* emplace_last(std::vector<Record>& records, Record record) {
    records.push_back(std::move(record));
    return &records.back();
}

template <typename Track>
bool normalize_track_modifiers(std::vector<Track>& tracks) {
    bool changed = false;
    for (Track& track : tracks) {
        // The call comes first and the flag is only ever set, so every track is processed even
        // after one has changed.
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

texture_asset* project_resources::find_texture(std::string_view id) { return find_by_id(textures, id); }
object_asset* project_resources::find_object_asset(std::string_view id) { return find_by_id(object_assets, id); }
audio_track* project_resources::find_audio_track(std::string_view id) { return find_by_id(audio_tracks, id); }

object_asset* project::emplace_object_asset(object_asset asset) {
    return emplace_last(resources.object_assets, std::move(asset));
}
texture_asset* project::emplace_texture(texture_asset texture) {
    return emplace_last(resources.textures, std::move(texture));
}
audio_track* project::emplace_audio_track(audio_track audio) {
    return emplace_last(resources.audio_tracks, std::move(audio));
}
scene_record* project::emplace_scene(scene_record scene) { return emplace_last(scenes, std::move(scene)); }

bool project::normalize_ids() {
    bool changed = false;
    // The pass has already run as the argument by the time this is evaluated, so the short-circuit
    // never skips one. Once true, the flag stays true.
    auto step = [&changed](bool result) { changed = result || changed; };
    step(assign_unique_ids(resources.textures, "texture"));
    step(assign_unique_ids(resources.object_assets, "mesh"));
    step(assign_unique_ids(resources.audio_tracks, "audio"));
    step(assign_unique_ids(scenes, "scene"));
    for (object_asset& asset : resources.object_assets) {
        // Each recipe is handled by itself, so two assets may use the same operator id.
        step(normalize_operator_ids(asset.recipe.operators, "op"));
    }
    for (scene_record& scene : scenes) {
        // Ids are assigned within one list of one scene, so tracks in different scenes may share
        // an id.
        step(assign_unique_ids(scene.camera_tracks, "cam"));
        step(assign_unique_ids(scene.light_tracks, "light"));
        step(assign_unique_ids(scene.object_tracks, "obj"));
        step(assign_unique_ids(scene.audio_clips, "audio_clip"));
        step(assign_unique_ids(scene.animation_clips, "animation_clip"));
        step(assign_unique_ids(scene.material_clips, "material_clip"));
        step(assign_unique_ids(scene.framebuffer_layers, "fb_layer"));
        step(assign_unique_ids(scene.postprocess_tracks, "postprocess"));
        // Has to follow the id assignment above, because each track's id is passed in with its
        // modifiers. Run earlier, it would work from an id that may still change.
        step(normalize_track_modifiers(scene.camera_tracks));
        step(normalize_track_modifiers(scene.light_tracks));
        step(normalize_track_modifiers(scene.object_tracks));
        step(normalize_track_modifiers(scene.framebuffer_layers));
    }
    return changed;
}

}  // namespace velmar::gamedev::engine
