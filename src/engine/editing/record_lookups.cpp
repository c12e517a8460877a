/*
 * Looks up scenes, material keyframes and modifiers by scanning lists, and builds or edits small
 * values from what it finds. The id lookups compare effective ids, which depend on an entry's
 * position, so an index holds only while the list stays unchanged. A new material keyframe starts
 * from the nearest-key search, and both treat NaN times explicitly.
 */
#include "engine/editing/record_lookups.h"

#include <algorithm>
#include <cmath>

#include "engine/editing/modifier_commands.h"
#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine {

std::optional<std::uint64_t> find_scene_index_by_id(const project& p, const std::string& scene_id) {
    for (std::size_t i = 0; i < p.scenes.size(); ++i) {
        if (effective_scene_id(p.scenes[i].id, i) == scene_id) return i;
    }
    return std::nullopt;
}

std::uint64_t nearest_material_keyframe_index(const object_track& track, double t) {
    std::uint64_t best = 0;
    double best_distance = 0.0;
    bool found = false;
    for (std::size_t i = 0; i < track.material_keyframes.size(); ++i) {
        const double d = std::fabs(track.material_keyframes[i].time - t);
        if (std::isnan(d)) continue;  // a NaN time is never the nearest
        // The strict comparison keeps the earlier of two equally near keys: with keys at 1.0 and
        // 3.0 and t = 2.0, index 0 stays.
        if (!found || d < best_distance) {
            best = i;
            best_distance = d;
            found = true;
        }
    }
    // Also 0 when t is NaN, since every distance is then skipped; test for an empty list before
    // indexing with it.
    return best;
}

material_keyframe make_material_keyframe_at(const object_track& track, double t) {
    material_keyframe k;
    if (!track.material_keyframes.empty()) {
        k = track.material_keyframes[nearest_material_keyframe_index(track, t)];
        // A new key, not the neighbour whose values it starts from.
        k.identity = keyframe_identity();
    } else {
        // Copies only the material_fields part that track and keyframe share.
        static_cast<material_fields&>(k) = static_cast<const material_fields&>(track);
        if (k.shader_id.empty()) k.shader_id = "default";
    }
    // NaN is tested first because std::max(NaN, 0.0) would return the NaN.
    k.time = std::isnan(t) ? 0.0 : std::max(t, 0.0);
    k.active = true;
    return k;
}

std::optional<std::uint64_t> find_modifier_index_by_key(const std::vector<modifier>& modifiers,
                                                        const std::string& key_id, const std::string& owner_id) {
    constexpr std::string_view prefix = "modifier:";
    if (key_id.size() < prefix.size() || key_id.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string wanted = key_id.substr(prefix.size());
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        if (effective_modifier_id(modifiers[i].id, owner_id, i) == wanted) return i;
    }
    return std::nullopt;
}

bool set_color_channel_by_suffix(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, const std::string& property,
                                 float value) {
    const auto ends_with = [&property](const char* suffix) {
        return property.size() >= 2 && property.compare(property.size() - 2, 2, suffix) == 0;
    };
    std::uint8_t* channel = ends_with(".r") ? &r : ends_with(".g") ? &g : ends_with(".b") ? &b : nullptr;
    if (channel == nullptr) return false;
    // std::clamp passes NaN through, and lround has no usable result for it. In range, 127.5
    // becomes 128.
    const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 255.0f);
    *channel = static_cast<std::uint8_t>(std::lround(clamped));
    return true;
}

}  // namespace velmar::gamedev::engine
