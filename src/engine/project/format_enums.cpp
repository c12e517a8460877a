/*
 * Translates between the words of the project text and the ints that records store. For most kinds
 * the position in a table is the int, and index_of and name_of search that table in the two
 * directions, replacing an unknown word or number by a fallback index instead of reporting it.
 * Blend modes go through the registered blend methods instead.
 */
#include "engine/project/format_enums.h"

#include "engine/project/blend_methods.h"

#include <array>

namespace velmar::gamedev::engine::project_format {

namespace {

// The order of each table must match its enum in the header, because the index is what gets
// stored: "ease_in" stands at 2, as interpolation_mode::ease_in does. A word inserted in the
// middle would shift those behind it.
constexpr std::array<std::string_view, 7> interpolation_names = {
    "step", "linear", "ease_in", "ease_out", "ease_in_out", "smoothstep", "hermite"};
constexpr std::array<std::string_view, 5> shading_names = {
    "default_model", "lambert", "gouraud", "phong_vertex", "phong_pixel"};
constexpr std::array<std::string_view, 3> shadow_names = {"none", "shadow_map", "shadow_volume"};
constexpr std::array<std::string_view, 5> modifier_type_names = {
    "rotate_constant", "orbit", "sine", "shake", "pulse"};
constexpr std::array<std::string_view, 10> channel_names = {
    "position_x", "position_y", "position_z", "rotation_x", "rotation_y",
    "rotation_z", "yaw", "pitch", "roll", "intensity"};

template <std::size_t N>
std::int32_t index_of(const std::array<std::string_view, N>& names, std::string_view text,
                      std::int32_t fallback) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) return static_cast<std::int32_t>(i);
    }
    return fallback;
}

template <std::size_t N>
std::string_view name_of(const std::array<std::string_view, N>& names, std::int32_t value,
                         std::int32_t fallback) {
    // Both bounds are tested before the cast, as -1 turned into size_t would point far past the
    // array. The fallback must itself be a valid index; with shadow_names, value 3 and fallback 0
    // give "none".
    if (value < 0 || value >= static_cast<std::int32_t>(N)) return names[static_cast<std::size_t>(fallback)];
    return names[static_cast<std::size_t>(value)];
}

}  // namespace

std::int32_t parse_interpolation_mode(std::string_view text) { return index_of(interpolation_names, text, 0); }
std::int32_t parse_shading_model(std::string_view text) { return index_of(shading_names, text, 0); }
std::int32_t parse_shadow_type(std::string_view text) { return index_of(shadow_names, text, 0); }
// Falls back to 2, "sine", the same index modifier_type_name uses.
std::int32_t parse_modifier_type(std::string_view text) { return index_of(modifier_type_names, text, 2); }
std::int32_t parse_channel(std::string_view text) { return index_of(channel_names, text, 1); }

std::int32_t parse_blend_mode(std::string_view text) {
    if (text == "linear_add" || text == "linear_dodge_add") return 11;
    // Each method supplies its own mode, so its place in the registry does not matter, unlike in
    // the tables above.
    for (const framebuffer_blend_method* method : framebuffer_blend_methods()) {
        if (method->id() == text) return method->mode();
    }
    return 0;
}

std::string_view interpolation_mode_name(std::int32_t mode) { return name_of(interpolation_names, mode, 0); }
std::string_view shading_model_name(std::int32_t model) { return name_of(shading_names, model, 0); }
std::string_view shadow_type_name(std::int32_t type) { return name_of(shadow_names, type, 0); }
std::string_view modifier_type_name(std::int32_t type) { return name_of(modifier_type_names, type, 2); }
std::string_view channel_name(std::int32_t channel) { return name_of(channel_names, channel, 1); }

std::string_view blend_mode_name(std::int32_t mode) {
    return find_framebuffer_blend_method(framebuffer_blend_methods(), mode)->id();
}

}  // namespace velmar::gamedev::engine::project_format
