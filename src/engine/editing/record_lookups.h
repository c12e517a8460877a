#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/project/modifier.h"
#include "engine/project/object_track.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine {

// A key lies at a time when it is closer than this, in seconds.
constexpr double key_time_tolerance = 0.001;

// The first scene whose effective id (prefix "scene", its position) equals scene_id.
std::optional<std::uint64_t> find_scene_index_by_id(const project& p, const std::string& scene_id);

// The material keyframe nearest to t, the first of equals; 0 when there is none.
std::uint64_t nearest_material_keyframe_index(const object_track& track, double t);

// A new material keyframe at max(t, 0): a copy of the nearest one, else the track's own material
// (an empty shader becomes "default").
material_keyframe make_material_keyframe_at(const object_track& track, double t);

// A key id "modifier:<id>" names the first modifier whose effective id (computed with owner_id) is <id>.
std::optional<std::uint64_t> find_modifier_index_by_key(const std::vector<modifier>& modifiers,
                                                        const std::string& key_id, const std::string& owner_id);

// Sets the channel a property names by its suffix (".r", ".g", ".b") to the value clamped to 0..255 (NaN
// counts as 0) and rounded half away from zero; false, with nothing changed, for any other property.
bool set_color_channel_by_suffix(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, const std::string& property,
                                 float value);

}  // namespace velmar::gamedev::engine
