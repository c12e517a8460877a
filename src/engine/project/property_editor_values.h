#pragma once

#include "engine/project/parameter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmar::gamedev::engine::gui {

// The project object the property inspector shows, named by kind and list
// positions. Kinds: 0 texture, 1 object asset, 2 camera track, 3 light track,
// 4 object track, 5..8 modifier of a camera, light or object track or of a
// framebuffer layer, 9 audio clip, 10 audio control keyframe, 11 framebuffer
// layer, 12 layer keyframe, 13 post-processing keyframe, 14 scene settings
// keyframe, 15 material keyframe. The dialog exposes it as its `target_ref`.
struct property_editor_target_ref {
    std::int32_t kind = 0;
    std::size_t scene_index = 0;
    std::size_t item_index = 0;
    std::size_t sub_index = 0;
    std::string focus_key;  // parameter or fixed control to focus after opening

    // The ids behind the positions, recorded when the inspector opens so it
    // keeps to the same record while the project changes around it
    // (`bind_property_target`). Unbound refs are taken by position alone.
    bool bound = false;
    std::string scene_id{};     // effective scene id
    std::string item_id{};      // texture, asset, track, clip or layer id
    std::string modifier_id{};  // kinds 5..8
    bool has_keyframe = false;
    double keyframe_time = 0.0;  // kinds 10, 12..15: where the key was last found
    std::uint64_t keyframe_identity = 0;  // and the key itself, found wherever its time goes
};

// What the property inspector hands back on Apply (and on every edit of a
// framebuffer layer); the dialog exposes it as its `values` type. The Alpha
// and Glow rows are read twice, as alpha/glow and as width/height; the kind
// says which pair matters.
struct property_editor_values {
    property_editor_target_ref target;
    std::string id;
    std::string name;
    std::string primary;    // option id of the primary dropdown, or the Primary text
    std::string secondary;  // likewise for the secondary row
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t interpolation = 0;  // interpolation, blend mode or modifier channel by kind
    std::int32_t filter = 1;
    std::int32_t alpha = 255;
    float glow = 1.0f;
    double time = 0.0;  // keyframe kinds 10, 12..15
    std::array<bool, 3> flags{};
    parameter_list params;
};

}  // namespace velmar::gamedev::engine::gui

namespace velmar::gamedev::engine {

// Turns the inspector's edited values into the modifier and its effects:
// `primary` is the type choice (a type name or "stop"), `secondary` the loop
// choice, `interpolation` the channel and flags[0] the enabled state. Never
// fails (missing or mistyped values keep the current ones). "stop" on a
// modifier already stopped takes only its name and start.
struct modifier;
void apply_modifier_parameters(modifier& m, const gui::property_editor_values& values);

}  // namespace velmar::gamedev::engine
