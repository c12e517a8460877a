#pragma once

#include "engine/project/project.h"
#include "engine/timeline/evaluated_scene_state.h"
#include "engine/timeline/scene_evaluation.h"

namespace velmar::gamedev::engine::playback {

// The project at timeline time t: the active scene evaluated at t clamped to
// its range, with its transition and the timeline summary. Projects without
// a usable scene give a state with a message; nothing here throws for
// project content.
evaluated_scene_state evaluate_timeline(const project& p, double t, const scene_evaluation_defaults& defaults);
// The same over `state` (the last frame's, say), reusing the storage of its strings and lists.
void evaluate_timeline(const project& p, double t, const scene_evaluation_defaults& defaults,
                       evaluated_scene_state& state);

}  // namespace velmar::gamedev::engine::playback
