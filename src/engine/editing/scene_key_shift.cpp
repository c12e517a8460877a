/*
 * Decides whether a scene's keys can move by a given amount, and moves them. One walker hands out
 * the key times list by list, as read-only pointers for a const scene and writable ones otherwise,
 * so the check and the move cover the same lists. The move does not repeat the check: callers ask
 * for a refusal first and shift only when there is none.
 */
#include "engine/editing/scene_key_shift.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "engine/project/keyframe_time_key.h"

namespace velmar::gamedev::engine {

namespace {

// Calls `visit(times)` with each list of key times of the scene; a list is a vector of pointers into the
// scene, so one walk serves both the check and the move.
template <typename Scene, typename Visit>
void for_each_key_list(Scene& scene, Visit&& visit) {
    using time_ptr = std::conditional_t<std::is_const_v<Scene>, const double*, double*>;
    // Refilled for each list, so a visitor must not keep the vector or its reference beyond its
    // call.
    std::vector<time_ptr> times;
    const auto keys = [&](auto& list) {
        times.clear();
        // Reading goes through get(); write() gives the scene its own storage first, so shifting
        // cannot alter a copy that shared the keys.
        if constexpr (std::is_const_v<Scene>) {
            for (const auto& k : list.get()) times.push_back(&k.time);
        } else {
            for (auto& k : list.write()) times.push_back(&k.time);
        }
        visit(times);
    };
    // Modifier starts form a list of their own, so one may share a time with a keyframe without
    // counting as a clash.
    const auto modifiers = [&](auto& list) {
        times.clear();
        for (auto& m : list) times.push_back(&m.start_time);
        visit(times);
    };
    keys(scene.settings_keyframes);
    for (auto& t : scene.camera_tracks) {
        keys(t.keyframes);
        modifiers(t.modifiers);
    }
    for (auto& t : scene.light_tracks) {
        keys(t.keyframes);
        modifiers(t.modifiers);
    }
    for (auto& t : scene.object_tracks) {
        keys(t.keyframes);
        keys(t.material_keyframes);
        modifiers(t.modifiers);
    }
    for (auto& l : scene.framebuffer_layers) {
        keys(l.keyframes);
        modifiers(l.modifiers);
    }
    for (auto& t : scene.postprocess_tracks) keys(t.keyframes);
}

bool has_keys(const scene_record& scene) {
    bool any = false;
    for_each_key_list(scene, [&](const std::vector<const double*>& times) { any = any || !times.empty(); });
    return any;
}

}  // namespace

std::optional<std::string> scene_key_shift_refusal(const scene_record& scene, double delta) {
    if (delta == 0.0 || !std::isfinite(delta) || !has_keys(scene)) return std::nullopt;
    std::optional<std::string> refusal;
    std::unordered_set<std::int64_t> before;
    std::unordered_set<std::int64_t> after;
    for_each_key_list(scene, [&](const std::vector<const double*>& times) {
        // The walk cannot be stopped early; once a refusal is set, the remaining lists are passed
        // over and the first reason stands.
        if (refusal) return;
        before.clear();
        after.clear();
        for (const double* t : times) {
            if (!std::isfinite(*t)) continue;
            const double moved = *t + delta;
            // A key at 1.5 moved by -2 would land at -0.5 and is refused; landing exactly on 0 is
            // allowed.
            if (moved < 0.0) {
                refusal = fmt::format("Moving scene '{}' would place a key at {:.3f}s, before the timeline starts",
                                      scene.name, moved);
                return;
            }
            before.insert(keyframe_time_key(*t));
            after.insert(keyframe_time_key(moved));
        }
        // Rounding in the addition can merge keys that were apart. Comparing distinct counts
        // leaves existing duplicates alone: keys at 1, 1 and 2 moved by 1 give two distinct times
        // before and after.
        if (after.size() < before.size())
            refusal = fmt::format("Moving scene '{}' would place two keys on one time", scene.name);
    });
    return refusal;
}

void shift_scene_keys(scene_record& scene, double delta) {
    // Returning early also avoids calling write() on a scene that has nothing to move.
    if (delta == 0.0 || !std::isfinite(delta) || !has_keys(scene)) return;
    for_each_key_list(scene, [delta](const std::vector<double*>& times) {
        for (double* t : times)
            if (std::isfinite(*t)) *t += delta;
    });
}

}  // namespace velmar::gamedev::engine
