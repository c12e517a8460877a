#pragma once

#include <cstdint>
#include <string_view>

namespace velmar::gamedev::engine {

// Enumerations shared by several records; stored as plain ints.
namespace interpolation_mode {
enum : std::int32_t { step = 0, linear = 1, ease_in = 2, ease_out = 3, ease_in_out = 4, smoothstep = 5, hermite = 6 };
}
namespace shading_model {
enum : std::int32_t { default_model = 0, lambert = 1, gouraud = 2, phong_vertex = 3, phong_pixel = 4 };
}
namespace shadow_type {
enum : std::int32_t { none = 0, shadow_map = 1, shadow_volume = 2 };
}
namespace modifier_type {
enum : std::int32_t { rotate_constant = 0, orbit = 1, sine = 2, shake = 3, pulse = 4 };
}
namespace modifier_channel {
enum : std::int32_t {
    position_x = 0, position_y = 1, position_z = 2, rotation_x = 3, rotation_y = 4,
    rotation_z = 5, yaw = 6, pitch = 7, roll = 8, intensity = 9
};
}

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

// Value text to int; unknown texts fall back (never fails). Matching is whole
// text and case-sensitive.
std::int32_t parse_interpolation_mode(std::string_view text);  // fallback step
std::int32_t parse_shading_model(std::string_view text);       // fallback default_model
std::int32_t parse_shadow_type(std::string_view text);         // fallback none
std::int32_t parse_modifier_type(std::string_view text);       // fallback sine
std::int32_t parse_channel(std::string_view text);             // fallback position_y
// "linear_add"/"linear_dodge_add" are linear dodge; else a registered blend
// id; else normal.
std::int32_t parse_blend_mode(std::string_view text);

// Int to value text; a value outside the table writes the fallback's text.
std::string_view interpolation_mode_name(std::int32_t mode);
std::string_view shading_model_name(std::int32_t model);
std::string_view shadow_type_name(std::int32_t type);
std::string_view modifier_type_name(std::int32_t type);
std::string_view channel_name(std::int32_t channel);
std::string_view blend_mode_name(std::int32_t mode);

}  // namespace velmar::gamedev::engine::project_format
