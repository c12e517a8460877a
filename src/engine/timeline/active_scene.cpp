/*
 * Decides which scene is current at a given time and how it blends with a neighbour.
 * lookup_scene_at picks the scene through find_active_scene and turns the time into one local to
 * that scene. resolve_transition_endpoints then takes the scene, its index and the time, and finds
 * the other scene of the blend. The functions keep no state and scan the scenes in stored order,
 * so index order settles ties.
 */
#include "engine/timeline/active_scene.h"

#include "engine/project/record_ids.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmar::gamedev::engine::playback {

namespace {

constexpr double tolerance = 1e-6;
constexpr double open_end = std::numeric_limits<double>::infinity();

// An end at or before the start means the scene never ends: start 5 with end 0 or 5 is open-ended.
// The negated comparison also puts a NaN bound in this group.
bool open_ended(const scene_record& s) { return !(s.end_time > s.start_time); }
double end_or_open(const scene_record& s) { return open_ended(s) ? open_end : s.end_time; }

}  // namespace

// One pass keeps three candidates, with scenes.size() meaning none yet. With A at 0..10 and B at
// 5..8, t = 6 picks B, t = 9 picks A, t = 12 picks B as the latest started, and t = -1 picks A as
// the earliest.
const scene_record* find_active_scene(const project& p, double t, std::uint64_t* chosen_index) {
    const std::vector<scene_record>& scenes = p.scenes;
    std::size_t earliest = scenes.size();
    std::size_t started = scenes.size();
    std::size_t running = scenes.size();
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const scene_record& s = scenes[i];
        if (!s.enabled) continue;
        if (earliest == scenes.size() || s.start_time < scenes[earliest].start_time) earliest = i;
        if (!(s.start_time <= t + tolerance)) continue;
        // With >= the later index wins among equal starts, whereas the strict < for earliest keeps
        // the lower one.
        if (started == scenes.size() || s.start_time >= scenes[started].start_time) started = i;
        if (open_ended(s) || s.end_time >= t) {
            if (running == scenes.size() || s.start_time >= scenes[running].start_time) running = i;
        }
    }
    std::size_t chosen = running != scenes.size() ? running : started != scenes.size() ? started : earliest;
    // Index 0 is also written when no scene is enabled, so callers must test the returned pointer,
    // not the index.
    if (chosen_index != nullptr) *chosen_index = chosen != scenes.size() ? chosen : 0;
    return chosen != scenes.size() ? &scenes[chosen] : nullptr;
}

scene_lookup lookup_scene_at(const project& p, double t) {
    scene_lookup out;
    out.time = t;
    std::uint64_t index = 0;
    const scene_record* scene = find_active_scene(p, t, &index);
    if (scene == nullptr) return out;
    double clamped = t;
    // Only a scene with a real end is clamped. An open-ended one keeps t as it is, so local_time
    // can be negative before its start.
    if (scene->end_time > scene->start_time) {
        if (t < scene->start_time) {
            clamped = scene->start_time;
        } else if (t > scene->end_time) {
            clamped = scene->end_time;
        }
    }
    out.found = true;
    out.index = index;
    out.scene_id = effective_scene_id(scene->id, index);
    out.clamped_time = clamped;
    out.local_time = clamped - scene->start_time;
    return out;
}

scene_transition_state resolve_transition_endpoints(const project& p, const scene_record& scene,
                                                    std::uint64_t index, double t) {
    scene_transition_state out;
    const std::vector<scene_record>& scenes = p.scenes;
    const bool inside = index < scenes.size();
    const double local = t - scene.start_time;

    // Both ends of the window count, and the duration test keeps the division below from dividing
    // by zero. With start 10, duration 2 and t = 10.5, progress is 0.25 and the weights are 0.75
    // from and 0.25 to.
    if (scene.transition_in_duration > 0.0 && scene.transition_in_type != 0 && local >= 0.0 &&
        local <= scene.transition_in_duration) {
        out.type = scene.transition_in_type;
        out.to_scene_index = index;
        out.duration = scene.transition_in_duration;
        out.progress = std::clamp(local / out.duration, 0.0, 1.0);
        // The previous scene: the latest-starting enabled one still running
        // when this one starts; near-equal starts prefer the later end.
        std::size_t best = scenes.size();
        if (index != 0 && inside) {
            for (std::size_t j = 0; j < scenes.size(); ++j) {
                const scene_record& s = scenes[j];
                if (j == index || !s.enabled) continue;
                if (!(s.start_time <= scene.start_time + tolerance)) continue;
                if (!(scene.start_time <= end_or_open(s) + tolerance)) continue;
                if (best == scenes.size()) {
                    best = j;
                } else if (std::fabs(s.start_time - scenes[best].start_time) <= tolerance) {
                    // An open-ended scene counts as ending at infinity and so beats any finite
                    // end. Equal ends keep the lower index.
                    if (end_or_open(s) > end_or_open(scenes[best])) best = j;
                } else if (s.start_time > scenes[best].start_time) {
                    best = j;
                }
            }
        }
        if (best == scenes.size()) {
            out.message = "transition_in has no enabled previous scene endpoint";
            return out;
        }
        out.active = true;
        out.from_scene_index = best;
        out.from_weight = 1.0 - out.progress;
        out.to_weight = out.progress;
        // Returning here gives the transition in priority where both windows overlap.
        return out;
    }

    const double remaining = scene.end_time - t;
    if (scene.transition_out_duration > 0.0 && scene.transition_out_type != 0 && !open_ended(scene) &&
        remaining >= 0.0 && remaining <= scene.transition_out_duration) {
        out.type = scene.transition_out_type;
        out.from_scene_index = index;
        out.duration = scene.transition_out_duration;
        // Progress grows as the remaining time shrinks: with end 20, duration 4 and t = 17, 3
        // remain and progress is 0.25.
        out.progress = std::clamp(1.0 - remaining / out.duration, 0.0, 1.0);
        // The next scene: the earliest enabled one starting after this one
        // and not ended at t; near-equal starts keep the lowest index.
        std::size_t best = scenes.size();
        if (inside) {
            for (std::size_t j = 0; j < scenes.size(); ++j) {
                const scene_record& s = scenes[j];
                if (j == index || !s.enabled) continue;
                if (!(s.start_time > scene.start_time + tolerance)) continue;
                if (!(t <= end_or_open(s) + tolerance)) continue;
                // A later index replaces the choice only when it starts earlier by more than the
                // tolerance.
                if (best == scenes.size() || s.start_time < scenes[best].start_time - tolerance) best = j;
            }
        }
        if (best == scenes.size()) {
            out.message = "transition_out has no enabled next scene endpoint";
            return out;
        }
        out.active = true;
        out.to_scene_index = best;
        out.from_weight = 1.0 - out.progress;
        out.to_weight = out.progress;
    }
    return out;
}

}  // namespace velmar::gamedev::engine::playback
