#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::gamedev::engine::gui {

// The explorer's node ids are paths of parts joined by "/" ("scenes/0/cameras/1/kf2"), their numbers
// positions in the project's lists at the last rebuild.

// Cut at every "/", empty parts kept: "a/" gives "a" and "", the empty id one empty part.
std::vector<std::string_view> split_node_id(std::string_view id);

// A number part read as a 32-bit unsigned long reads it (blanks and a sign allowed, digits up to the first
// non-digit); nothing for a part without digits or beyond 32 bits.
std::optional<std::uint64_t> read_node_number(std::string_view part);

// Which track list a keyframe or modifier node hangs under.
enum class explorer_track_kind : std::int32_t { camera = 0, light = 1, object = 2, postprocess = 3 };

// "scenes/{s}/{kind word}/{item}/kf{keyframe}", the kind word "cameras", "lights", "objects" or "postprocess".
struct explorer_keyframe_ref {
    std::uint64_t scene = 0;
    std::uint64_t item = 0;
    std::uint64_t keyframe = 0;
    explorer_track_kind kind = explorer_track_kind::camera;
};
std::optional<explorer_keyframe_ref> parse_keyframe_ref(std::string_view id);

// "scenes/{s}/{kind word}/{item}/modifiers/{modifier}", the kind word "cameras", "lights" or "objects".
struct explorer_modifier_ref {
    std::uint64_t scene = 0;
    std::uint64_t item = 0;
    std::uint64_t modifier = 0;
    explorer_track_kind kind = explorer_track_kind::camera;
};
std::optional<explorer_modifier_ref> parse_modifier_ref(std::string_view id);

// "scenes/{s}/{category}/{index}".
struct explorer_item_ref {
    std::uint64_t scene = 0;
    std::uint64_t index = 0;
};
std::optional<explorer_item_ref> parse_item_ref(std::string_view id, std::string_view category);

// "resources/textures/{t}" and "resources/objects/{a}": the rest after the prefix, at least one character,
// read as a number.
std::optional<std::uint64_t> parse_texture_index(std::string_view id);
std::optional<std::uint64_t> parse_object_asset_index(std::string_view id);

// The scene index of any node inside a scene ("scenes/{s}" and below); nothing for the roots, the resources
// and an unreadable number.
std::optional<std::uint64_t> scene_of_node(std::string_view id);

}  // namespace velmar::gamedev::engine::gui
