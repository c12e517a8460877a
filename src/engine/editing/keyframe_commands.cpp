/*
 * Creates, moves and deletes keyframes on scene settings, cameras, lights, objects, framebuffer
 * layers and post-processing tracks. apply_keyframe_command checks the times, finds the scene and
 * switches on the target kind to a function for that kind; those for tracks and layers end in the
 * shared templates create_key, move_key and delete_key, while scene settings have their own path
 * because their keys sit on the scene itself. A refusal is returned before anything is changed,
 * and each path that adds or moves a key sorts the list afterwards. No state is kept between
 * calls: the project passed in is edited in place, and undo is left to the caller.
 */
#include "engine/editing/keyframe_commands.h"

#include "engine/editing/command_support.h"
#include "engine/project/new_records.h"
#include "engine/project/settings_postprocess.h"
#include "engine/timeline/keyframe_interpolation.h"
#include "engine/timeline/keyframe_order.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace velmar::gamedev::engine {

using namespace editing_detail;

namespace {

// Largest distance between a requested time and a key's time at which the two still count as the
// same key. It is in the same unit as the key times.
constexpr double k_tolerance = 0.001;

// The two tests differ only at the edge: for a key at 0.0 and a requested time of 0.001 the
// distance equals the tolerance, so this one matches and within_strict does not. Creating uses
// this one, as do moves and deletes of scene settings keys; moves and deletes of track keys use
// the strict one.
bool within_inclusive(double key_time, double time) { return std::fabs(key_time - time) <= k_tolerance; }
bool within_strict(double key_time, double time) { return std::fabs(key_time - time) < k_tolerance; }

// Returns the index of the first key in list order that lies within the tolerance, or -1, which is
// also the answer for an empty list. It does not look for the nearest: with keys at 1.0 and
// 1.0015, a time of 1.0008 gives index 0, though the second key is slightly closer.
template <typename Key>
std::ptrdiff_t find_key(const core::cow_vector<Key>& keys, double time, bool inclusive) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (inclusive ? within_inclusive(keys[i].time, time) : within_strict(keys[i].time, time)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

// Has to run after a key is added or its time changes. Any index found before the call may name a
// different key afterwards.
template <typename Key>
void sort_keys(core::cow_vector<Key>& keys) {
    std::vector<Key>& v = keys.write();
    // Stable, so keys that time_before ranks as equal keep their relative order and sorting a
    // sorted list changes nothing.
    std::stable_sort(v.begin(), v.end(), [](const Key& a, const Key& b) { return time_before(a.time, b.time); });
}

// The first of the equally nearest keys; the list is not empty.
template <typename Key>
const Key& nearest_key(const core::cow_vector<Key>& keys, double time) {
    std::size_t best = 0;
    // Reads the first key without a check, so callers must rule out an empty list first, as the
    // new_key_values overloads do.
    double best_distance = std::fabs(keys[0].time - time);
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const double d = std::fabs(keys[i].time - time);
        // Strictly less, so a tie keeps the earlier key: with keys at 1.0 and 3.0 and a time of
        // 2.0 both are 1.0 away, and the key at 1.0 is returned.
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return keys[best];
}

// Copies only the postprocess_values part of the key; time and active keep their defaults until
// create_key sets them.
postprocess_keyframe key_from_values(const postprocess_values& v) {
    postprocess_keyframe k;
    static_cast<postprocess_values&>(k) = v;
    return k;
}

// What a new key holds before its time and active flag are set.
camera_keyframe new_key_values(const camera_track& t, double time) {
    // Returned by value, so the copy stays valid when create_key later pushes into the same list.
    // It also carries the neighbour's identity, which create_key has to replace.
    return t.keyframes.empty() ? camera_keyframe{} : nearest_key(t.keyframes, time);
}
light_keyframe new_key_values(const light_track& t, double time) {
    return t.keyframes.empty() ? light_keyframe{} : nearest_key(t.keyframes, time);
}
object_keyframe new_key_values(const object_track& t, double time) {
    return t.keyframes.empty() ? object_keyframe{} : nearest_key(t.keyframes, time);
}
// A layer without keys has state of its own, so its first key starts from that state rather than
// from defaults. Once it has keys, the nearest one is copied as for the other tracks.
framebuffer_layer_keyframe new_key_values(const framebuffer_layer& l, double time) {
    if (!l.keyframes.empty()) return nearest_key(l.keyframes, time);
    framebuffer_layer_keyframe k;
    k.state = static_cast<const framebuffer_layer_state&>(l);
    return k;
}
// Unlike the other tracks, this samples the track at the new time under its own interpolation
// instead of copying a neighbour.
postprocess_keyframe new_key_values(const postprocess_track& t, double time) {
    return key_from_values(sample_postprocess_keyframes(t.keyframes, time, t.interpolation));
}

// Layers keep their interpolation however many keys they get.
bool switches_to_linear(const framebuffer_layer&) { return false; }
// Chosen for every track type except framebuffer_layer, for which overload resolution prefers the
// non-template function above.
template <typename Track>
bool switches_to_linear(const Track&) {
    return true;
}

// Adds a key at the time, or only sets the active flag of one already there. The outcome is both
// written to r and returned. The prefix goes to the id lookup, and the missing text opens the
// message when no track has the id.
template <typename Track>
timeline_command_result create_key(timeline_command_result& r, std::vector<Track>& tracks, const keyframe_target& target,
                                   double time, bool active, std::string_view prefix, std::string_view missing) {
    const std::ptrdiff_t found = find_by_effective_id(tracks, target.item_id, prefix);
    if (found < 0) return r = failed(fmt::format("{} '{}' for create_keyframe", missing, target.item_id));
    Track& track = tracks[static_cast<std::size_t>(found)];
    // The inclusive test makes a time exactly at the tolerance reuse the existing key instead of
    // adding a second one beside it.
    const std::ptrdiff_t at = find_key(track.keyframes, time, true);
    if (at >= 0) {
        // The key keeps its time and values. If the flag already had this value, the project is
        // unchanged although the result is a success; edit_history::execute notices that by
        // comparing stored bits and records no step.
        track.keyframes[static_cast<std::size_t>(at)].active = active;
        return r = succeeded();
    }
    // Must be taken before the push below, since it reads the track's present keys to decide the
    // starting values.
    auto key = new_key_values(track, time);
    // A new key, not the neighbour whose values it starts from.
    key.identity = keyframe_identity();
    key.time = time;
    key.active = active;
    track.keyframes.push_back(std::move(key));
    sort_keys(track.keyframes);
    // A lone key has nothing to interpolate towards, so the first key leaves the mode alone.
    // Adding a second to a step track gives size 2 and switches it to linear; a track set back to
    // step switches again with the next key added. Reusing an existing key returns earlier and
    // never gets here.
    if (switches_to_linear(track) && track.keyframes.size() >= 2 &&
        track.interpolation == interpolation_mode::step) {
        track.interpolation = interpolation_mode::linear;
    }
    return r = succeeded();
}

// Changes the time of one key and keeps its values, flag and identity. All refusals come before
// the first write, so a failed move leaves the track as it was.
template <typename Track>
timeline_command_result move_key(timeline_command_result& r, std::vector<Track>& tracks, const keyframe_target& target,
                                 double time, double new_time, std::string_view prefix) {
    const std::ptrdiff_t found = find_by_effective_id(tracks, target.item_id, prefix);
    if (found < 0) return r = failed(fmt::format("No target track '{}' for move_keyframe", target.item_id));
    Track& track = tracks[static_cast<std::size_t>(found)];
    const std::ptrdiff_t at = find_key(track.keyframes, time, false);
    if (at < 0) return r = failed(fmt::format("No movable keyframe at {:.3f} for '{}'", time, target.item_id));
    // Times before zero are clamped: -2.5 becomes 0.0. Negative zero also fails the comparison and
    // is stored as plain 0.0.
    const double to = new_time > 0.0 ? new_time : 0.0;
    // Tested with the clamped time, because that is what will be stored. When the time is taken,
    // the returned text becomes the failure message.
    if (auto taken = time_taken(track.keyframes.get(), static_cast<std::size_t>(at), to)) return r = failed(*taken);
    track.keyframes[static_cast<std::size_t>(at)].time = to;
    // The key may have passed its neighbours: moving the first of 1.0, 2.0 and 3.0 to 2.5 must
    // leave 2.0, 2.5 and 3.0.
    sort_keys(track.keyframes);
    return r = succeeded();
}

// Removes the matching key. Deleting the last one leaves the track or layer in place with an empty
// key list, and its interpolation is not changed. No sort is needed, as erasing keeps the order of
// the rest.
template <typename Track>
timeline_command_result delete_key(timeline_command_result& r, std::vector<Track>& tracks,
                                   const keyframe_target& target, double time, std::string_view prefix) {
    const std::ptrdiff_t found = find_by_effective_id(tracks, target.item_id, prefix);
    if (found < 0) return r = failed(fmt::format("No target track '{}' for delete_keyframe", target.item_id));
    Track& track = tracks[static_cast<std::size_t>(found)];
    const std::ptrdiff_t at = find_key(track.keyframes, time, false);
    if (at < 0) return r = failed(fmt::format("No removable keyframe at {:.3f} for '{}'", time, target.item_id));
    track.keyframes.erase(track.keyframes.begin() + at);
    return r = succeeded();
}

constexpr std::string_view k_missing_track = "No target track";

// Counterpart of move_key and delete_key for the keys held by the scene itself, so there is no
// track to look up. It matches with the inclusive test, and a.new_time is read only when moving.
timeline_command_result move_or_delete_settings_key(scene_record& scene, const timeline_command::keyframe_args& a,
                                                    bool moving) {
    core::cow_vector<scene_settings_keyframe>& keys = scene.settings_keyframes;
    const std::ptrdiff_t at = find_key(keys, a.time, true);
    if (at < 0) return failed(fmt::format("No scene settings keyframe at {:.3f}", a.time));
    if (moving) {
        // Before zero it would not save, like a track key.
        const double to = a.new_time > 0.0 ? a.new_time : 0.0;
        if (auto taken = time_taken(keys.get(), static_cast<std::size_t>(at), to)) return failed(*taken);
        keys[static_cast<std::size_t>(at)].time = to;
        sort_keys(keys);
    } else {
        keys.erase(keys.begin() + at);
    }
    return succeeded();
}

}  // namespace

// Builds a track with a single active key that holds the project's post-processing settings,
// placed at the scene's first key time. It only returns the track; adding it to the scene is up to
// the caller.
postprocess_track make_default_postprocess_track(const project& p, const scene_record& scene,
                                                 const timeline_target_ref& target) {
    postprocess_track track;
    track.id = target.item_id.empty() ? "postprocess_0" : target.item_id;
    track.name = "Post Processing";
    track.interpolation = interpolation_mode::linear;
    postprocess_keyframe key;
    key.time = first_key_time(scene);
    key.active = true;
    // Assigns through the base type, so the time and active flag set above are left alone.
    static_cast<postprocess_values&>(key) = settings_postprocess(p.settings, scene.settings.fake_phong_intensity);
    track.keyframes.push_back(key);
    return track;
}

// Sets a key holding the scene's settings as sampled at the time. Unlike create_key, which only
// changes the flag of a key already there, this also rewrites that key's time and values.
timeline_command_result create_scene_settings_keyframe(timeline_command_result& r, scene_record& scene, double time,
                                                       bool active) {
    // Sampled before the list is touched, so the values come from the keys as they were, including
    // one about to be overwritten.
    const scene_settings sampled = sample_scene_settings(scene.settings, scene.settings_keyframes, time);
    core::cow_vector<scene_settings_keyframe>& keys = scene.settings_keyframes;
    const std::ptrdiff_t at = find_key(keys, time, true);
    if (at >= 0) {
        // Overwritten in place: it takes the new time and the values sampled there.
        scene_settings_keyframe& k = keys[static_cast<std::size_t>(at)];
        k.time = time;
        k.values = sampled;
        k.active = active;
        return r = succeeded();
    }
    scene_settings_keyframe k;
    k.time = time;
    k.values = sampled;
    k.active = active;
    keys.push_back(std::move(k));
    sort_keys(keys);
    return r = succeeded();
}

// The create, move and delete functions for one kind must pass the same prefix, so that an id is
// looked up the same way by all three.
timeline_command_result create_camera_keyframe(timeline_command_result& r, std::vector<camera_track>& tracks,
                                               const keyframe_target& target, double time, bool active) {
    return create_key(r, tracks, target, time, active, "camera", k_missing_track);
}
timeline_command_result create_light_keyframe(timeline_command_result& r, std::vector<light_track>& tracks,
                                              const keyframe_target& target, double time, bool active) {
    return create_key(r, tracks, target, time, active, "light", k_missing_track);
}
timeline_command_result create_object_keyframe(timeline_command_result& r, std::vector<object_track>& tracks,
                                               const keyframe_target& target, double time, bool active) {
    return create_key(r, tracks, target, time, active, "object", k_missing_track);
}
timeline_command_result create_framebuffer_layer_keyframe(timeline_command_result& r,
                                                          std::vector<framebuffer_layer>& layers,
                                                          const keyframe_target& target, double time, bool active) {
    return create_key(r, layers, target, time, active, "framebuffer_layer", "No framebuffer layer");
}
// The project is read only for the settings that go into a default track. If the scene already has
// tracks, none is made, and an unknown id is refused by create_key.
timeline_command_result create_postprocess_keyframe(timeline_command_result& r, const project& p, scene_record& scene,
                                                    const keyframe_target& target, double time, bool active) {
    std::vector<postprocess_track>& tracks = scene.postprocess_tracks;
    if (tracks.empty()) {
        // A scene without post-processing gets the default track first; it is only added when
        // the command will find it, so a refused command leaves the scene as it was.
        postprocess_track fresh = make_default_postprocess_track(p, scene, target);
        // The default track takes the target's id unless that is empty, so only an empty id is
        // refused here: the track would be called postprocess_0, which differs from the empty id.
        if (fresh.id != target.item_id) {
            return r = failed(fmt::format("No target postprocess track '{}' for create_keyframe", target.item_id));
        }
        tracks.push_back(std::move(fresh));
    }
    // With a track just added, its default key is already in the list. A time within the tolerance
    // of that key only sets its flag; any other time adds a second key.
    return create_key(r, tracks, target, time, active, "postprocess", "No target postprocess track");
}

timeline_command_result move_camera_keyframe(timeline_command_result& r, std::vector<camera_track>& tracks,
                                             const keyframe_target& target, double time, double new_time) {
    return move_key(r, tracks, target, time, new_time, "camera");
}
timeline_command_result move_light_keyframe(timeline_command_result& r, std::vector<light_track>& tracks,
                                            const keyframe_target& target, double time, double new_time) {
    return move_key(r, tracks, target, time, new_time, "light");
}
timeline_command_result move_object_keyframe(timeline_command_result& r, std::vector<object_track>& tracks,
                                             const keyframe_target& target, double time, double new_time) {
    return move_key(r, tracks, target, time, new_time, "object");
}
timeline_command_result move_framebuffer_layer_keyframe(timeline_command_result& r,
                                                        std::vector<framebuffer_layer>& layers,
                                                        const keyframe_target& target, double time, double new_time) {
    return move_key(r, layers, target, time, new_time, "framebuffer_layer");
}
// No default track is made here, so a scene without post-processing tracks refuses the move;
// deleting behaves the same way.
timeline_command_result move_postprocess_keyframe(timeline_command_result& r, std::vector<postprocess_track>& tracks,
                                                  const keyframe_target& target, double time, double new_time) {
    return move_key(r, tracks, target, time, new_time, "postprocess");
}

timeline_command_result delete_camera_keyframe(timeline_command_result& r, std::vector<camera_track>& tracks,
                                               const keyframe_target& target, double time) {
    return delete_key(r, tracks, target, time, "camera");
}
timeline_command_result delete_light_keyframe(timeline_command_result& r, std::vector<light_track>& tracks,
                                              const keyframe_target& target, double time) {
    return delete_key(r, tracks, target, time, "light");
}
timeline_command_result delete_object_keyframe(timeline_command_result& r, std::vector<object_track>& tracks,
                                               const keyframe_target& target, double time) {
    return delete_key(r, tracks, target, time, "object");
}
timeline_command_result delete_framebuffer_layer_keyframe(timeline_command_result& r,
                                                          std::vector<framebuffer_layer>& layers,
                                                          const keyframe_target& target, double time) {
    return delete_key(r, layers, target, time, "framebuffer_layer");
}
timeline_command_result delete_postprocess_keyframe(timeline_command_result& r, std::vector<postprocess_track>& tracks,
                                                    const keyframe_target& target, double time) {
    return delete_key(r, tracks, target, time, "postprocess");
}

// Any command kind other than create or move takes the delete path, so only keyframe commands may
// be passed in.
timeline_command_result apply_keyframe_command(project& p, const timeline_command& command) {
    const timeline_command::keyframe_args& a = command.keyframe;
    const bool creating = command.kind == timeline_command_kind::create_keyframe;
    const bool moving = command.kind == timeline_command_kind::move_keyframe;
    // A non-finite key time would make a project that no longer loads.
    if (!finite(a.time) || (moving && !finite(a.new_time))) return failed("Keyframe time must be finite");
    scene_record* scene = find_scene_by_effective_id(p, a.target.scene_id);
    if (scene == nullptr) return failed(fmt::format("No target scene '{}' for keyframe command", a.target.scene_id));
    timeline_command_result r;
    const keyframe_target& t = a.target;
    // Each case picks the list in the scene that matches the target kind. A new kind needs its own
    // case here, or it is refused as unsupported.
    switch (t.kind) {
        case timeline_target_kind::scene:
            if (creating) return create_scene_settings_keyframe(r, *scene, a.time, a.active);
            return move_or_delete_settings_key(*scene, a, moving);
        case timeline_target_kind::camera:
            if (creating) return create_camera_keyframe(r, scene->camera_tracks, t, a.time, a.active);
            return moving ? move_camera_keyframe(r, scene->camera_tracks, t, a.time, a.new_time)
                          : delete_camera_keyframe(r, scene->camera_tracks, t, a.time);
        case timeline_target_kind::light:
            if (creating) return create_light_keyframe(r, scene->light_tracks, t, a.time, a.active);
            return moving ? move_light_keyframe(r, scene->light_tracks, t, a.time, a.new_time)
                          : delete_light_keyframe(r, scene->light_tracks, t, a.time);
        case timeline_target_kind::object:
            if (creating) return create_object_keyframe(r, scene->object_tracks, t, a.time, a.active);
            return moving ? move_object_keyframe(r, scene->object_tracks, t, a.time, a.new_time)
                          : delete_object_keyframe(r, scene->object_tracks, t, a.time);
        case timeline_target_kind::framebuffer_layer:
            if (creating) return create_framebuffer_layer_keyframe(r, scene->framebuffer_layers, t, a.time, a.active);
            return moving ? move_framebuffer_layer_keyframe(r, scene->framebuffer_layers, t, a.time, a.new_time)
                          : delete_framebuffer_layer_keyframe(r, scene->framebuffer_layers, t, a.time);
        case timeline_target_kind::postprocess:
            if (creating) return create_postprocess_keyframe(r, p, *scene, t, a.time, a.active);
            return moving ? move_postprocess_keyframe(r, scene->postprocess_tracks, t, a.time, a.new_time)
                          : delete_postprocess_keyframe(r, scene->postprocess_tracks, t, a.time);
        default:
            return failed(fmt::format("Unsupported keyframe target kind '{}'", timeline_target_kind_name(t.kind)));
    }
}

}  // namespace velmar::gamedev::engine
