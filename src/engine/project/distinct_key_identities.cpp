/*
 * Makes key identities distinct within each keyframe list of a project. It visits the audio tracks
 * in the resources, then every list of every scene, and hands them one by one to make_distinct.
 * Lists are checked by reading first and opened for writing only when a repeat is found.
 */
#include "engine/project/distinct_key_identities.h"

#include <cstdint>
#include <unordered_set>

#include "engine/project/project.h"

namespace velmar::gamedev::engine {

namespace {

// Keys made one after another hold rising identities: such a list is told distinct in one plain pass,
// without a set of a long list's keys on every edit.
template <typename Keyframe>
bool rising_identities(const std::vector<Keyframe>& keys) {
    // Equal neighbours fail too. 3, 5, 9 passes; 3, 9, 5 is distinct but fails, and goes on to the
    // set. Lists of zero or one key pass.
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (keys[i].identity.value() <= keys[i - 1].identity.value()) return false;
    return true;
}

template <typename Keyframe>
void make_distinct(core::cow_vector<Keyframe>& keys, std::unordered_set<std::uint64_t>& seen) {
    if (rising_identities(keys.get())) return;
    // The set is shared between lists, and only repeats inside one list count.
    seen.clear();
    bool repeated = false;
    for (const Keyframe& k : keys.get())
        if (!seen.insert(k.identity.value()).second) {
            repeated = true;
            break;
        }
    if (!repeated) return;
    // Entries left from the search would make first holders look like repeats.
    seen.clear();
    // The first holder keeps its identity: 4, 4, 7 becomes 4, fresh, 7.
    for (Keyframe& k : keys.write())
        if (!seen.insert(k.identity.value()).second) k.identity = keyframe_identity();
}

}  // namespace

void make_key_identities_distinct(project& p) {
    std::unordered_set<std::uint64_t> seen;
    for (audio_track& a : p.resources.audio_tracks) make_distinct(a.control_keyframes, seen);
    for (scene_record& s : p.scenes) {
        make_distinct(s.settings_keyframes, seen);
        for (camera_track& t : s.camera_tracks) make_distinct(t.keyframes, seen);
        for (light_track& t : s.light_tracks) make_distinct(t.keyframes, seen);
        for (object_track& t : s.object_tracks) {
            make_distinct(t.keyframes, seen);
            make_distinct(t.material_keyframes, seen);
        }
        for (framebuffer_layer& l : s.framebuffer_layers) make_distinct(l.keyframes, seen);
        for (postprocess_track& t : s.postprocess_tracks) make_distinct(t.keyframes, seen);
        for (audio_track& c : s.audio_clips) make_distinct(c.control_keyframes, seen);
    }
}

}  // namespace velmar::gamedev::engine
