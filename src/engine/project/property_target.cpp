/*
 * Ties a property editor target, which is a kind plus list positions, to a project record so that
 * it can be found again after edits. Binding checks the positions, then copies the ids, and for
 * keyframes the time and identity, into the target; resolving searches by those values and returns
 * a copy with current positions. Binding has to come first for a moved record to be followed,
 * since an unbound target is only checked by position. The kind number picks the list throughout,
 * so the existence check, binding and resolution must agree on what each kind reads.
 */
#include "engine/project/property_target.h"

#include "engine/project/keyframe_identity.h"
#include "engine/project/keyframe_time_key.h"
#include "engine/project/project.h"
#include "engine/project/record_ids.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace velmar::gamedev::engine {

namespace {

using target_ref = gui::property_editor_target_ref;
using index = std::optional<std::size_t>;

// The record with that id: the one at `preferred` when its id matches, else the first.
template <typename Record>
index find_by_id(const std::vector<Record>& records, const std::string& id, std::size_t preferred) {
    // Trying the old position first avoids a scan when nothing moved and, where ids repeat, keeps
    // the target on its own record. With ids a, b, b and `preferred` 2, "b" gives 2; with
    // `preferred` 5 the scan runs and gives 1.
    if (preferred < records.size() && records[preferred].id == id) return preferred;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].id == id) return i;
    return std::nullopt;
}

index find_scene(const project& p, const target_ref& t) {
    const auto& scenes = p.scenes;
    // Ids are compared in their effective form, because a scene with an empty id was bound under a
    // name made from its position, such as scene_2 at index 2.
    if (t.scene_index < scenes.size() && effective_scene_id(scenes[t.scene_index].id, t.scene_index) == t.scene_id)
        return t.scene_index;
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (effective_scene_id(scenes[i].id, i) == t.scene_id) return i;
    return std::nullopt;
}

// Null means a kind outside 5 to 8 or an item out of range, so check the item before
// dereferencing. The pointer aims into the scene and holds only while its lists are not resized.
const std::vector<modifier>* modifiers_of(const scene_record& s, std::int32_t kind, std::size_t item) {
    switch (kind) {
        case 5: return item < s.camera_tracks.size() ? &s.camera_tracks[item].modifiers : nullptr;
        case 6: return item < s.light_tracks.size() ? &s.light_tracks[item].modifiers : nullptr;
        case 7: return item < s.object_tracks.size() ? &s.object_tracks[item].modifiers : nullptr;
        case 8: return item < s.framebuffer_layers.size() ? &s.framebuffer_layers[item].modifiers : nullptr;
        default: return nullptr;
    }
}

// Moves t.item_index (or t.sub_index) to the record found again; false when it is gone.
template <typename Record>
bool resolve_item(const std::vector<Record>& list, target_ref& t) {
    // The old position serves as the hint and is overwritten only on success.
    const index at = find_by_id(list, t.item_id, t.item_index);
    if (!at) return false;
    t.item_index = *at;
    return true;
}

// The key itself wherever its time went; a target bound without one goes by time.
template <typename Keyframe>
bool resolve_keyframe(const std::vector<Keyframe>& keys, target_ref& t) {
    const index at = t.keyframe_identity != 0 ? find_keyframe_by_identity(keys, t.keyframe_identity, t.keyframe_time)
                                              : find_keyframe_by_time_key(keys, t.keyframe_time, t.sub_index);
    if (!at) return false;
    t.sub_index = *at;
    // A key found by identity may have a new time. Bound at 2.0 and since moved to 3.5, it comes
    // back with 3.5, so position and time describe the same key.
    t.keyframe_time = keys[*at].time;
    return true;
}

// Bound resolution of the kinds that live in a scene; t.scene_index is current.
bool resolve_in_scene(const scene_record& s, target_ref& t) {
    switch (t.kind) {
        case 2: return resolve_item(s.camera_tracks, t);
        case 3: return resolve_item(s.light_tracks, t);
        case 4: return resolve_item(s.object_tracks, t);
        case 5: case 6: case 7: case 8: {
            bool found = false;
            if (t.kind == 5) found = resolve_item(s.camera_tracks, t);
            if (t.kind == 6) found = resolve_item(s.light_tracks, t);
            if (t.kind == 7) found = resolve_item(s.object_tracks, t);
            if (t.kind == 8) found = resolve_item(s.framebuffer_layers, t);
            if (!found) return false;
            // Not null here: the search above has just put item_index in range of the same list
            // that modifiers_of reads for this kind.
            const std::vector<modifier>* mods = modifiers_of(s, t.kind, t.item_index);
            const index at = find_by_id(*mods, t.modifier_id, t.sub_index);
            if (!at) return false;
            t.sub_index = *at;
            return true;
        }
        case 9: return resolve_item(s.audio_clips, t);
        case 10:
            // The left side moves item_index to the current clip before the right side indexes
            // with it. Kinds 13 and 15 rely on the same order.
            return resolve_item(s.audio_clips, t) &&
                   resolve_keyframe(s.audio_clips[t.item_index].control_keyframes.get(), t);
        case 11: return resolve_item(s.framebuffer_layers, t);
        case 12:
            if (!resolve_item(s.framebuffer_layers, t)) return false;
            // Opened on a stale keyframe position: the layer alone was shown.
            return !t.has_keyframe || resolve_keyframe(s.framebuffer_layers[t.item_index].keyframes.get(), t);
        case 13:
            return resolve_item(s.postprocess_tracks, t) &&
                   resolve_keyframe(s.postprocess_tracks[t.item_index].keyframes.get(), t);
        // These keys belong to the scene itself, so there is no item to find first.
        case 14: return resolve_keyframe(s.settings_keyframes.get(), t);
        case 15:
            return resolve_item(s.object_tracks, t) &&
                   resolve_keyframe(s.object_tracks[t.item_index].material_keyframes.get(), t);
        default: return false;
    }
}

}  // namespace

bool is_keyframe_target_kind(std::int32_t kind) { return kind == 10 || (kind >= 12 && kind <= 15); }

double applied_keyframe_time(const project& p, const target_ref& t, double time) {
    // An infinite time would otherwise be clamped to a scene edge and pass for a real one.
    if (!is_keyframe_target_kind(t.kind) || !std::isfinite(time)) return time;
    // Decided before the scene is looked up, so the floor at 0 applies even with scene_index out
    // of range.
    if (t.kind == 10) return std::max(time, 0.0);
    if (t.scene_index >= p.scenes.size()) return time;
    const scene_record& s = p.scenes[t.scene_index];
    // Start and end may be stored in either order, while std::clamp needs the lower bound first. A
    // scene from 8 to 2 gives the span 2 to 8, so 10 becomes 8 and 1 becomes 2.
    const double lo = std::min(s.start_time, s.end_time);
    const double hi = std::max(s.start_time, s.end_time);
    if (hi > lo) return std::clamp(time, lo, hi);
    return std::max(time, 0.0);
}

bool property_target_exists(const project& p, const target_ref& t) {
    const auto below = [](std::size_t i, const auto& list) { return i < list.size(); };
    // Kinds 0 and 1 are project-wide and are settled before scene_index matters.
    if (t.kind == 0) return below(t.item_index, p.resources.textures);
    if (t.kind == 1) return below(t.item_index, p.resources.object_assets);
    if (!below(t.scene_index, p.scenes)) return false;
    const scene_record& s = p.scenes[t.scene_index];
    const std::size_t i = t.item_index;
    const std::size_t k = t.sub_index;
    switch (t.kind) {
        case 2: return below(i, s.camera_tracks);
        case 3: return below(i, s.light_tracks);
        case 4: return below(i, s.object_tracks);
        case 5: case 6: case 7: case 8: {
            const std::vector<modifier>* mods = modifiers_of(s, t.kind, i);
            return mods != nullptr && below(k, *mods);
        }
        case 9: return below(i, s.audio_clips);
        case 10: return below(i, s.audio_clips) && below(k, s.audio_clips[i].control_keyframes);
        // Kind 12 passes on the layer alone, so a caller must test the keyframe position itself
        // before reading a key.
        case 11: case 12: return below(i, s.framebuffer_layers);
        case 13: return below(i, s.postprocess_tracks) && below(k, s.postprocess_tracks[i].keyframes);
        case 14: return below(k, s.settings_keyframes);
        case 15: return below(i, s.object_tracks) && below(k, s.object_tracks[i].material_keyframes);
        default: return false;
    }
}

bool bind_property_target(const project& p, target_ref& t) {
    // Everything recorded earlier is cleared before the check, so a failed bind or a change of
    // kind leaves no ids of another record behind.
    t.bound = false;
    t.scene_id.clear();
    t.item_id.clear();
    t.modifier_id.clear();
    t.has_keyframe = false;
    t.keyframe_time = 0.0;
    t.keyframe_identity = 0;
    if (!property_target_exists(p, t)) return false;
    if (t.kind == 0) t.item_id = p.resources.textures[t.item_index].id;
    if (t.kind == 1) t.item_id = p.resources.object_assets[t.item_index].id;
    // The check above vouches for the positions, so records are indexed directly from here on.
    if (t.kind >= 2) {
        const scene_record& s = p.scenes[t.scene_index];
        const std::size_t i = t.item_index;
        const std::size_t k = t.sub_index;
        t.scene_id = effective_scene_id(s.id, t.scene_index);
        switch (t.kind) {
            case 2: case 5: t.item_id = s.camera_tracks[i].id; break;
            case 3: case 6: t.item_id = s.light_tracks[i].id; break;
            case 4: case 7: case 15: t.item_id = s.object_tracks[i].id; break;
            case 8: case 11: case 12: t.item_id = s.framebuffer_layers[i].id; break;
            case 9: case 10: t.item_id = s.audio_clips[i].id; break;
            case 13: t.item_id = s.postprocess_tracks[i].id; break;
            // Kind 14 lands here: scene settings have no item id.
            default: break;
        }
        if (t.kind >= 5 && t.kind <= 8) t.modifier_id = (*modifiers_of(s, t.kind, i))[k].id;
        const auto keep_key = [&t](const auto& key) {
            t.has_keyframe = true;
            t.keyframe_time = key.time;
            t.keyframe_identity = key.identity.value();
        };
        if (t.kind == 10) keep_key(s.audio_clips[i].control_keyframes[k]);
        // A position past the last key leaves has_keyframe false, which resolve_in_scene takes as
        // the layer alone.
        if (t.kind == 12 && k < s.framebuffer_layers[i].keyframes.size())
            keep_key(s.framebuffer_layers[i].keyframes[k]);
        if (t.kind == 13) keep_key(s.postprocess_tracks[i].keyframes[k]);
        if (t.kind == 14) keep_key(s.settings_keyframes[k]);
        if (t.kind == 15) keep_key(s.object_tracks[i].material_keyframes[k]);
    }
    t.bound = true;
    return true;
}

std::optional<target_ref> resolve_property_target(const project& p, const target_ref& target) {
    if (!target.bound) return property_target_exists(p, target) ? std::optional<target_ref>(target) : std::nullopt;
    // Works on a copy, so positions already moved are dropped if a later step fails.
    target_ref t = target;
    if (t.kind == 0) {
        const index at = find_by_id(p.resources.textures, t.item_id, t.item_index);
        if (!at) return std::nullopt;
        t.item_index = *at;
        return t;
    }
    if (t.kind == 1) {
        const index at = find_by_id(p.resources.object_assets, t.item_id, t.item_index);
        if (!at) return std::nullopt;
        t.item_index = *at;
        return t;
    }
    const index scene = find_scene(p, t);
    if (!scene) return std::nullopt;
    t.scene_index = *scene;
    if (!resolve_in_scene(p.scenes[*scene], t)) return std::nullopt;
    return t;
}

}  // namespace velmar::gamedev::engine
