/*
 * Pairs a scene's object tracks as source and target for new clips. Tracks are turned into id and
 * label records, and pairs are built from those: one default pair, all sources for a named target,
 * or all combinations. Fewer than two tracks give no pair.
 */
#include "engine/editing/clip_object_pairs.h"

#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine {

namespace {

// `i` has to be the track's position in the scene, because the effective id of a track without a
// stored id depends on it.
clip_object object_at(const scene_record& scene, std::size_t i) {
    const object_track& track = scene.object_tracks[i];
    clip_object o;
    o.id = effective_item_id(track.id, "object", i);
    o.display_label = track.name.empty() ? o.id : track.name;
    return o;
}

clip_object_pair make_pair(const clip_object& source, const clip_object& target, bool named) {
    return clip_object_pair{source.id, source.display_label, target.id, target.display_label, named};
}

}  // namespace

bool object_track_has_id(const object_track& track, std::uint64_t index, std::string_view id) {
    return effective_item_id(track.id, "object", index) == id;
}

std::vector<clip_object> list_clip_objects(const scene_record& scene) {
    std::vector<clip_object> out;
    out.reserve(scene.object_tracks.size());
    for (std::size_t i = 0; i < scene.object_tracks.size(); ++i) out.push_back(object_at(scene, i));
    return out;
}

std::optional<clip_object_pair> default_clip_object_pair(const scene_record& scene, std::string_view target_id) {
    if (scene.object_tracks.size() < 2) return std::nullopt;
    // Stays 0 when the id is empty or unknown, which makes the first track the target.
    std::size_t t = 0;
    if (!target_id.empty()) {
        for (std::size_t i = 0; i < scene.object_tracks.size(); ++i) {
            if (object_track_has_id(scene.object_tracks[i], i, target_id)) {
                t = i;
                break;
            }
        }
    }
    // The first track that is not the target: target 0 gets source 1, target 2 gets source 0.
    const std::size_t s = t == 0 ? 1 : 0;
    return make_pair(object_at(scene, s), object_at(scene, t), !target_id.empty());
}

std::vector<clip_object_pair> list_clip_object_pairs(const scene_record& scene, std::string_view target_id) {
    std::vector<clip_object_pair> out;
    if (target_id.empty() || scene.object_tracks.size() < 2) return out;
    const std::vector<clip_object> objects = list_clip_objects(scene);
    // The list size stands for "not found" until a match replaces it.
    std::size_t t = objects.size();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].id == target_id) {
            t = i;
            break;
        }
    }
    if (t == objects.size()) return out;
    for (std::size_t j = 0; j < objects.size(); ++j) {
        if (j != t) out.push_back(make_pair(objects[j], objects[t], true));
    }
    return out;
}

std::vector<clip_object_pair> list_all_clip_object_pairs(const scene_record& scene) {
    std::vector<clip_object_pair> out;
    if (scene.object_tracks.size() < 2) return out;
    const std::vector<clip_object> objects = list_clip_objects(scene);
    // Upper bound: three tracks with distinct ids give 3 * 2 = 6 pairs.
    out.reserve(objects.size() * (objects.size() - 1));
    for (const clip_object& target : objects) {
        for (const clip_object& source : objects) {
            // Compares ids and not positions, so two tracks sharing an id are not paired with each
            // other.
            if (source.id != target.id) out.push_back(make_pair(source, target, false));
        }
    }
    return out;
}

}  // namespace velmar::gamedev::engine
