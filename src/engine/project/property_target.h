#pragma once

#include "engine/project/property_editor_values.h"

#include <optional>

namespace velmar::gamedev::engine {

struct project;

// Whether the target's positions name a record of the project, tested in the
// inspector's order (a layer keyframe with a stale keyframe position still
// names its layer).
bool property_target_exists(const project& p, const gui::property_editor_target_ref& target);

// Records the ids behind the target's positions (scene by effective id,
// record and modifier by id, keyframe by its identity and time). False, with
// the target left unbound, when the positions name nothing.
bool bind_property_target(const project& p, gui::property_editor_target_ref& target);

// The target with the current positions of its record. A bound target is
// found again by its ids, so a record that moved is followed; an unbound one
// is taken by position. Empty when the record is gone.
std::optional<gui::property_editor_target_ref> resolve_property_target(const project& p,
                                                                       const gui::property_editor_target_ref& target);

// True for the kinds whose `sub_index` is a keyframe: 10, 12, 13, 14, 15.
bool is_keyframe_target_kind(std::int32_t kind);

// The time an apply stores for a typed keyframe time. Layer, post-processing, scene settings and
// material keyframes (kinds 12..15) stay within their scene's span, or at 0 or later when the span
// is empty; audio automation keys (kind 10, timed from the scene's start) at 0 or later. Other
// kinds, a scene position out of range and non-finite times give the time back unchanged.
double applied_keyframe_time(const project& p, const gui::property_editor_target_ref& target, double time);

}  // namespace velmar::gamedev::engine
