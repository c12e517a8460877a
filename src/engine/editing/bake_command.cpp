/*
 * Turns a track's procedural modifiers into plain keyframes by sampling the track at even steps. A
 * command is resolved to a scene, then to a track in the list for its target kind, and ends in one
 * bake template shared by cameras, lights and objects; the sampled_key overloads supply the part
 * that differs. The checks come before any change, so a refused bake leaves the track as it was.
 * Below the command entry point, the outcome is both written to the caller's r and returned.
 */
#include "engine/editing/bake_command.h"

#include "engine/editing/camera_pose_keyframe.h"
#include "engine/editing/command_support.h"
#include "engine/timeline/track_sampling.h"

#include <fmt/format.h>

#include <cmath>

namespace velmar::gamedev::engine {

using namespace editing_detail;

namespace {

// Fills in the pose alone; bake sets the time and the active flag afterwards, as it does for the
// other overloads.
camera_keyframe sampled_key(const camera_track& track, double t) {
    const renderer::camera c = sample_camera_track(track, t);
    camera_keyframe k;
    take_camera_pose(k, c);
    return k;
}

light_keyframe sampled_key(const light_track& track, double t) {
    light_keyframe k;
    // Assigns just the light_state base of the keyframe, leaving its other members at their
    // defaults.
    static_cast<light_state&>(k) = sample_light_track(track, t);
    return k;
}

// Only the transform: material values and material keys are not baked.
object_keyframe sampled_key(const object_track& track, double t) {
    object_keyframe k;
    static_cast<object_transform&>(k) = sample_object_track(track, 0, t).transform;
    return k;
}

// Works for a track type that has keyframes, modifiers and an interpolation mode, and for which a
// sampled_key overload exists.
template <typename Track>
timeline_command_result bake(timeline_command_result& r, Track& track, double start, double end, double step,
                             bool remove_modifiers) {
    // Finiteness is tested first because a comparison with NaN is false, so NaN would pass the
    // start > end test.
    if (!finite(start) || !finite(end)) return r = failed("Bake range must be finite");
    if (start > end) return r = failed("Bake range end must be greater than or equal to start");
    if (!(step > 0.0) || !finite(step)) return r = failed("Bake step must be positive and finite");
    // Without this check, a track with no modifiers would have its own keys replaced for nothing.
    if (track.modifiers.empty()) return r = failed("Track has no procedural modifiers to bake");

    // Counted in doubles, so no count overflows and nothing unbounded is reserved.
    const double steps = std::floor((end - start) / step);
    // An extra key is counted when the last whole step falls short of the end. From 0 to 1 with
    // step 0.3 there are 3 steps ending at 0.9, so 5 keys; with step 0.25 the fourth step lands on
    // 1, also giving 5 keys but no extra one.
    const double last_time = steps * step + start;
    const double count = steps + 1.0 + (std::fabs(last_time - end) > 0.001 ? 1.0 : 0.0);
    // Written as a negation so that an infinite or NaN count is refused too. Passing it also makes
    // the conversion of steps to an integer below well defined.
    if (!(count <= static_cast<double>(k_max_baked_keyframes))) {
        return r = failed(fmt::format("Bake would create {:.0f} keyframes; at most {} are allowed", count,
                                      k_max_baked_keyframes));
    }
    const auto n = static_cast<std::size_t>(steps);

    using key_type = typename decltype(track.keyframes)::value_type;
    std::vector<key_type> baked;
    // Room for the n + 1 stepped keys and a possible key at the end.
    baked.reserve(n + 2);
    for (std::size_t i = 0; i <= n; ++i) {
        // A fresh product each step, never a running sum.
        const double t = static_cast<double>(i) * step + start;
        key_type k = sampled_key(track, t);
        k.time = t;
        k.active = true;
        baked.push_back(std::move(k));
    }
    // Uses the same 0.001 tolerance as the count above, so the number of keys matches the number
    // checked. Within the tolerance, the last key keeps its stepped time and is not moved to end.
    if (baked.empty() || std::fabs(baked.back().time - end) > 0.001) {
        key_type k = sampled_key(track, end);
        k.time = end;
        k.active = true;
        baked.push_back(std::move(k));
    }
    // The new keys go in after the last sample because sampling reads the track itself. The whole
    // list is replaced, so earlier keys outside start to end are lost as well.
    track.keyframes = std::move(baked);
    track.interpolation = interpolation_mode::linear;
    // Cleared last, since the samples above have to be taken with the modifiers in place. When the
    // flag is false, they stay on the track beside the baked keys.
    if (remove_modifiers) track.modifiers.clear();
    return r = succeeded();
}

// Finds the track by its effective id, using the prefix for its kind, and bakes it in place. A
// negative position means no match and must be caught before the cast to an unsigned index.
template <typename Track>
timeline_command_result bake_channel(timeline_command_result& r, std::vector<Track>& tracks, const bake_args& a,
                                     std::string_view prefix) {
    const std::ptrdiff_t found = find_by_effective_id(tracks, a.target.item_id, prefix);
    if (found < 0) return r = failed(fmt::format("No target track '{}' for bake_channel", a.target.item_id));
    return bake(r, tracks[static_cast<std::size_t>(found)], a.start, a.end, a.step, a.remove_modifiers);
}

}  // namespace

// This and the next two functions give callers that already hold a track the same bake, without a
// scene or id lookup.
timeline_command_result bake_camera_track_modifiers(timeline_command_result& r, camera_track& track, double start,
                                                    double end, double step, bool remove_modifiers) {
    return bake(r, track, start, end, step, remove_modifiers);
}
timeline_command_result bake_light_track_modifiers(timeline_command_result& r, light_track& track, double start,
                                                   double end, double step, bool remove_modifiers) {
    return bake(r, track, start, end, step, remove_modifiers);
}
timeline_command_result bake_object_track_modifiers(timeline_command_result& r, object_track& track, double start,
                                                    double end, double step, bool remove_modifiers) {
    return bake(r, track, start, end, step, remove_modifiers);
}

// The three channel functions differ just in track type and in the prefix used for the id lookup.
timeline_command_result bake_camera_channel(timeline_command_result& r, std::vector<camera_track>& tracks,
                                            const bake_args& a) {
    return bake_channel(r, tracks, a, "camera");
}
timeline_command_result bake_light_channel(timeline_command_result& r, std::vector<light_track>& tracks,
                                           const bake_args& a) {
    return bake_channel(r, tracks, a, "light");
}
timeline_command_result bake_object_channel(timeline_command_result& r, std::vector<object_track>& tracks,
                                            const bake_args& a) {
    return bake_channel(r, tracks, a, "object");
}

timeline_command_result apply_bake_channel_command(project& p, const timeline_command& command) {
    const bake_args& a = command.bake;
    // Matched by stored id: a scene without one cannot be baked in.
    const std::ptrdiff_t at = find_by_stored_id(p.scenes, a.target.scene_id);
    if (at < 0) return failed(fmt::format("No target scene '{}' for bake_channel", a.target.scene_id));
    scene_record& scene = p.scenes[static_cast<std::size_t>(at)];
    timeline_command_result r;
    switch (a.target.kind) {
        case timeline_target_kind::camera: return bake_camera_channel(r, scene.camera_tracks, a);
        case timeline_target_kind::light: return bake_light_channel(r, scene.light_tracks, a);
        case timeline_target_kind::object: return bake_object_channel(r, scene.object_tracks, a);
        // Reached after the scene lookup, so a command with both a missing scene and an
        // unsupported kind reports the scene.
        default:
            return failed(fmt::format("Unsupported bake target kind '{}'", timeline_target_kind_name(a.target.kind)));
    }
}

}  // namespace velmar::gamedev::engine
