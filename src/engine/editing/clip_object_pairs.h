#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/project/object_track.h"
#include "engine/project/scene_record.h"

namespace velmar::gamedev::engine {

// One object track offered as the source or target of an animation or material clip.
struct clip_object {
    std::string id;             // the track's effective id
    std::string display_label;  // its name, else its effective id
};

// A source and a target for a new animation or material clip.
struct clip_object_pair {
    std::string source_id;
    std::string source_label;
    std::string target_id;
    std::string target_label;
    bool for_named_target = false;  // made for a target the caller named
};

// Whether the track's effective id (prefix "object", its position) equals `id`.
bool object_track_has_id(const object_track& track, std::uint64_t index, std::string_view id);
// One entry per object track, in track order.
std::vector<clip_object> list_clip_objects(const scene_record& scene);
// Needs two object tracks: the named target (else the first track) with the first other track as source.
std::optional<clip_object_pair> default_clip_object_pair(const scene_record& scene, std::string_view target_id);
// Every other track as the source of the named target; empty for an empty or unknown target.
std::vector<clip_object_pair> list_clip_object_pairs(const scene_record& scene, std::string_view target_id);
// Every target with every source of another id, targets in track order.
std::vector<clip_object_pair> list_all_clip_object_pairs(const scene_record& scene);

}  // namespace velmar::gamedev::engine
