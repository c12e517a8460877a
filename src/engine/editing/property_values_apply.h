#pragma once

#include <cstdint>

#include "engine/project/property_editor_values.h"
#include "engine/project/timeline_command_result.h"

namespace velmar::gamedev::engine {

struct project;

// What writing one inspector values record did.
struct property_apply_outcome {
    // ok and changed; on a refusal the message and nothing written. The change kind is the
    // target kind's (`property_change_kind`) whenever the record was found.
    timeline_command_result result;
    // The record's kind wants a full runtime rebuild (meshes, tracks, modifiers, layers,
    // post-processing and scene settings keys, and the audio and material keys once written).
    bool sync_runtime = false;
    // The target at its record's current positions (a keyframe followed to its new place).
    gui::property_editor_target_ref target;
};

// The part of the project a target kind edits: what the history records and the runtime's
// fast synchronisation reads.
timeline_change_kind property_change_kind(std::int32_t kind);

// Writes the property inspector's values into the record their target names, found again by
// the ids the inspector recorded, with each kind's conversions and clamps. Refused, writing
// nothing, when the record is gone ("The inspected item no longer exists.") or a keyframe time,
// after the scene clamp, is another keyframe's of the same list ("Another keyframe already has
// time {:.3f}s."). Keyframe lists are stable-sorted by time afterwards. Audio clips, audio
// automation keys and material keys go through their timeline commands (run inside the caller's
// history step). Values of the wrong type or not finite keep the stored ones; values shown as
// stored keep their bits.
property_apply_outcome apply_property_values(project& p, const gui::property_editor_values& values);

}  // namespace velmar::gamedev::engine
