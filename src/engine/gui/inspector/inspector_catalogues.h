#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/project/parameter.h"

namespace velmar::gamedev::engine {
struct framebuffer_layer;
struct modifier;
struct project;
}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::playback {
struct procedural_effect_definition;
}

// What decides the inspector's numeric rows without looking at a widget: the
// row list of each target kind, and the name-keyed labels, slider choice,
// ranges and fallbacks of a row.
namespace velmar::gamedev::engine::gui {

// One parameter row: the stored parameter's name, and whether it edits an int.
struct property_editor_param {
    std::string name;
    bool integer = false;

    friend bool operator==(const property_editor_param&, const property_editor_param&) = default;
};
using property_editor_rows = std::vector<property_editor_param>;

// Label table, then the blob-path prefix rule, then the name in words.
std::string inspector_param_label(std::string_view name);
bool inspector_param_has_slider(std::int32_t kind, std::string_view name);
// (min, max) ranges: general (layers and post-processing), audio keys, material keys.
std::pair<float, float> inspector_param_range(std::string_view name);
std::pair<float, float> inspector_audio_param_range(std::string_view name);
std::pair<float, float> inspector_material_param_range(std::string_view name);
// The slider range of a row for a target kind, at least one unit wide.
std::pair<float, float> inspector_slider_range(std::int32_t kind, std::string_view name);

// Values shown when the target holds none for a row.
std::int32_t inspector_fallback_int(std::string_view name);
float inspector_fallback_float(std::string_view name);
// The row's value from the list (the other numeric type converted, a string
// counting as absent), else its fallback; an int or a float by the row.
parameter inspector_row_value(const parameter_list& values, const property_editor_param& row);
// The row's text: a decimal int, or a float with four significant digits.
std::string inspector_value_text(const parameter& value);

// Modifier type numbers and names: 0 rotate_constant, 1 orbit, 2 sine, 3 shake,
// 4 pulse; unknown numbers read "sine", unknown names 2.
std::string inspector_modifier_type_name(std::int32_t type);
std::int32_t inspector_modifier_type_number(std::string_view name);
property_editor_rows inspector_modifier_rows(std::int32_t type, bool distorter_chosen, bool stopped);
parameter_list inspector_modifier_values(const modifier& m);
// Dropdown index of a stored distorter (1..3 kept, else 0) and channel (0..9 kept, else 1).
std::int32_t inspector_distorter_index(std::int32_t distorter);
std::int32_t inspector_channel_index(std::int32_t channel);

// Fixed row lists: the layer's general view, post-processing keys, scene
// settings keys (31 names, of which rows show 28), audio clips and audio keys.
const property_editor_rows& inspector_layer_general_rows();
const property_editor_rows& inspector_postprocess_rows();
const property_editor_rows& inspector_scene_settings_rows();
const property_editor_rows& inspector_audio_clip_rows();
const property_editor_rows& inspector_audio_key_rows();
// Material rows by shader; texture rows by template id; an effect's own rows
// (its colour parameters excluded, they have colour pickers).
property_editor_rows inspector_material_rows(std::string_view shader);
property_editor_rows inspector_texture_rows(std::string_view template_id);
property_editor_rows inspector_effect_rows(const playback::procedural_effect_definition& definition);
// Descriptor defaults of an effect's rows (ints rounded half away from zero).
parameter_list inspector_effect_defaults(const playback::procedural_effect_definition& definition);

// The 28 blend methods' labels in registry order, and the index of a stored mode (0 when unknown).
std::vector<std::string> inspector_blend_mode_labels();
std::int32_t inspector_blend_mode_index(std::int32_t mode);

// What a layer shows, as text, and the pixel size of its source texture (0 x 0
// for none; a file texture's image decides when it decodes, its path resolved as
// the project's file paths are, against `project_file`).
std::string inspector_layer_source_label(const framebuffer_layer& layer, const project& p);
std::pair<std::int32_t, std::int32_t> inspector_layer_source_size(const framebuffer_layer& layer, const project& p,
                                                                  const std::filesystem::path& project_file);

struct inspector_hsv {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
};
// Seeds a colour picker from stored bytes (each clamped to 0..255).
inspector_hsv inspector_rgb8_to_hsv(std::int32_t r, std::int32_t g, std::int32_t b);

}  // namespace velmar::gamedev::engine::gui
