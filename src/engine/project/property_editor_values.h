#pragma once

#include "engine/project/parameter.h"

#include <cstdint>
#include <string>

namespace velmar::gamedev::engine::gui {

// What the property inspector hands back when its values are applied; the
// inspector dialog exposes it as its `values` type.
struct property_editor_values {
    std::string name;
    std::string type_choice;  // a modifier type text, or "stop"
    std::string loop_choice;  // "none", "repeat_n", "repeat_forever"
    std::int32_t choice_index = 0;
    bool enabled = true;
    parameter_list params;
};

}  // namespace velmar::gamedev::engine::gui

namespace velmar::gamedev::engine {

// Turns the inspector's edited values into the modifier and its effects;
// never fails (missing or mistyped values keep the current ones).
struct modifier;
void apply_modifier_parameters(modifier& m, const gui::property_editor_values& values);

}  // namespace velmar::gamedev::engine
