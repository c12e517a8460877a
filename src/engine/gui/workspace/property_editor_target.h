#pragma once

#include <cstdint>
#include <string>

namespace velmar::gamedev::engine::gui {

// The record the property editor opens on. Kinds 5 to 8 are a modifier of a camera track, a light
// track, an object track and a framebuffer layer (item: the owner's position in its scene, sub: the
// modifier's position); kind 9 an audio clip of a scene (item: its position).
struct property_editor_target {
    std::int32_t kind = 0;
    std::uint64_t scene_index = 0;
    std::uint64_t item_index = 0;
    std::uint64_t sub_index = 0;
    std::string focus_key;

    friend bool operator==(const property_editor_target&, const property_editor_target&) = default;
};

}  // namespace velmar::gamedev::engine::gui
