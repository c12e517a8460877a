/*
 * Picks the scene that plays at a project time, has evaluate_scene fill the state for it, and then
 * adds the transition and the timeline summary. The order matters, because evaluate_scene resets
 * the state and would wipe a transition stored earlier. Without a scene to show, the state is
 * replaced by an empty one with a message.
 */
#include "engine/timeline/timeline_evaluation.h"

#include "engine/project/record_ids.h"
#include "engine/timeline/active_scene.h"

namespace velmar::gamedev::engine::playback {

evaluated_scene_state evaluate_timeline(const project& p, double t, const scene_evaluation_defaults& defaults) {
    evaluated_scene_state state;
    evaluate_timeline(p, t, defaults, state);
    return state;
}

void evaluate_timeline(const project& p, double t, const scene_evaluation_defaults& defaults,
                       evaluated_scene_state& state) {
    if (p.scenes.empty()) {
        state = evaluated_scene_state{};
        state.timeline.time = state.timeline.clamped_time = t;
        state.timeline.messages.emplace_back("No scenes are available for timeline evaluation");
        return;
    }
    const scene_lookup lookup = lookup_scene_at(p, t);
    if (!lookup.found) {
        state = evaluated_scene_state{};
        state.timeline.time = state.timeline.clamped_time = t;
        state.timeline.messages.emplace_back("No enabled scene is available for timeline evaluation");
        return;
    }
    // Given the clamped time, this records it as info.time too; the requested t is put back below.
    evaluate_scene(p, lookup.index, lookup.clamped_time, defaults, state);
    // The message evaluate_scene left explains why there is no scene, so the state is returned as
    // it is.
    if (!state.has_scene) return;

    const scene_record& scene = p.scenes[lookup.index];
    state.transition = resolve_transition_endpoints(p, scene, lookup.index, lookup.clamped_time);
    evaluated_timeline_info& info = state.timeline;
    info.time = t;
    info.clamped_time = lookup.clamped_time;
    info.local_time = lookup.local_time;
    const scene_transition_state& tr = state.transition;
    info.transition_active = tr.active;
    info.transition_type = tr.type;
    info.transition_progress = tr.progress;
    info.transition_from_weight = tr.from_weight;
    info.transition_to_weight = tr.to_weight;
    info.transition_duration = tr.duration;
    info.transition_message = tr.message;
    if (tr.active) {
        // An endpoint index outside the scene list leaves its id unset instead of reading past the
        // end.
        if (tr.from_scene_index < p.scenes.size()) {
            info.transition_from_scene_id = effective_scene_id(p.scenes[tr.from_scene_index].id, tr.from_scene_index);
        }
        if (tr.to_scene_index < p.scenes.size()) {
            info.transition_to_scene_id = effective_scene_id(p.scenes[tr.to_scene_index].id, tr.to_scene_index);
        }
    }
}

}  // namespace velmar::gamedev::engine::playback
