/*
 * Works out which numeric rows the inspector shows for a target and how each row is labelled,
 * ranged and filled. Row lists name stored parameters, and those names are then looked up in the
 * tables here for a label, a slider and a range. A row's value comes from the target's parameter
 * list, or from a name-keyed fallback when the list has no number for it. Matching is by exact
 * text, so a renamed parameter has to change in the row lists and the tables together. The
 * remaining functions translate between stored values and what the widgets show: modifier types,
 * blend modes, layer sources and picker colours.
 */
#include "engine/gui/inspector/inspector_catalogues.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <variant>

#include "core/resource_directory.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/project/app_paths.h"
#include "engine/project/blend_methods.h"
#include "engine/project/framebuffer_layer.h"
#include "engine/project/modifier.h"
#include "engine/project/project.h"
#include "platform/image_decoding.h"

namespace velmar::gamedev::engine::gui {

namespace {

// One line of the label table. When ranged is false, min and max are not consulted and
// inspector_param_range goes on to its other rules.
struct label_entry {
    std::string_view name;
    std::string_view label;
    bool ranged = false;
    float min = 0.0f;
    float max = 1.0f;
};

// The 0..1 here merely fills the fields; the false flag keeps inspector_param_range from reading
// them.
constexpr label_entry L(std::string_view n, std::string_view l) { return {n, l, false, 0.0f, 1.0f}; }
constexpr label_entry R(std::string_view n, std::string_view l, float a, float b) { return {n, l, true, a, b}; }

// The array size is deduced from the entries, so a line can be added without touching a count.
// Lookup runs from the top, so if a name appeared twice the first entry would win. An R entry
// gives both a label and a slider range, while an L entry gives a label alone.
constexpr std::array k_labels = {
    L("start_time", "Timing Start"), L("duration", "Timing Length"), L("repeat_count", "Repeat Count"),
    R("effect_count", "Effect Count", 1, 96), L("effect_local_start", "Effect Start"),
    L("effect_duration", "Effect Length"), L("ease_in_duration", "Blend In"), L("ease_out_duration", "Blend Out"),
    L("center_x", "Orbit Center X"), L("center_y", "Orbit Center Y"), L("center_z", "Orbit Center Z"),
    L("radius", "Orbit Radius"), L("angular_speed", "Orbit Speed"), L("height", "Orbit Height"),
    L("angular_velocity_x", "Rotate X"), L("angular_velocity_y", "Rotate Y"), L("angular_velocity_z", "Rotate Z"),
    L("amplitude", "Wave Amplitude"), L("frequency", "Wave Frequency"), L("phase", "Wave Phase"),
    L("bias", "Wave Bias"), L("distort_amplitude", "Distortion Amplitude"),
    L("distort_frequency", "Distortion Frequency"), L("distort_phase", "Distortion Phase"),
    L("env_mix", "ENV MIX 0-1"), L("bump_mix", "BUMP MIX 0-1"), L("bump_strength", "BUMP STRENGTH"),
    L("caustics_mix", "CAUSTICS MIX"), L("caustics_intensity", "CAUSTICS INTENSITY"),
    L("caustics_scale", "CAUSTICS SCALE"), L("caustics_speed", "CAUSTICS SPEED"),
    R("fake_phong_intensity", "Fake Phong", 0, 5), R("bloom_intensity", "Bloom", 0, 5),
    R("blur_level", "Blur", 0, 8), R("zoom_blur_level", "Zoom Blur", 0, 1), R("twirl_level", "Twirl", -1, 1),
    R("wave_level", "Wave", -1, 1), R("image_displacement_level", "Image Displacement", 0, 1),
    R("vhs_glitch_level", "VHS Glitch", 0, 1), R("fade_level", "Fade", 0, 1), R("fade_r", "Fade R", 0, 255),
    R("fade_g", "Fade G", 0, 255), R("fade_b", "Fade B", 0, 255), L("anchor_x", "Anchor X"),
    L("anchor_y", "Anchor Y"), R("position_x", "Layer X (Widths)", -2, 2),
    R("position_y", "Layer Y (Heights)", -2, 2), R("scale_x", "Scale X %", 0, 400),
    R("scale_y", "Scale Y %", 0, 400), R("rotation_degrees", "Rotation Deg", -360, 360),
    R("warp_twirl_degrees", "Twirl Angle", -720, 720), R("warp_pinch_strength", "Pinch Strength", -0.9f, 3),
    L("framebuffer_width", "FB Width Px"), L("framebuffer_height", "FB Height Px"), L("crop_x", "Crop X Px"),
    L("crop_y", "Crop Y Px"), L("crop_width", "Crop W Px"), L("crop_height", "Crop H Px"),
    R("crop_u", "Crop X %", 0, 100), R("crop_v", "Crop Y %", 0, 100), R("crop_w", "Crop W %", 0, 100),
    R("crop_h", "Crop H %", 0, 100), L("alpha_key_enabled", "Enabled"), L("alpha_key_r", "R"),
    L("alpha_key_g", "G"), L("alpha_key_b", "B"), R("alpha_key_tolerance", "Tolerance", 0, 255),
    R("effect_speed", "Speed", -4, 4), R("effect_move_speed", "Move Speed", -4, 4),
    R("effect_morph_speed", "Morph Speed", -4, 4), R("effect_speed_x", "Speed X", -4, 4),
    R("effect_speed_y", "Speed Y", -4, 4), R("effect_blob_count", "Blob Count", 1, 32),
    R("effect_blob_path_count", "Animation Paths", 2, 3), R("effect_blob_radius", "Blob Radius", 0.03f, 0.35f),
    R("effect_blob_softness", "Edge Softness", 0.01f, 0.5f), R("effect_blob_fusion", "Surface Fusion", 0.02f, 1),
    R("effect_blob_shininess", "Shininess", 0, 4), R("effect_environment_mix", "Environment Mix", 0, 1),
    R("effect_shadow_strength", "Shadow Strength", 0, 1), R("effect_texture_rotation", "Texture Rotation", -2, 2),
    R("effect_direction_x", "Direction X", -1, 1), R("effect_direction_y", "Direction Y", -1, 1),
    R("effect_direction_z", "Direction Z", -1, 1), R("effect_emitter_x", "Emitter X", -2, 2),
    R("effect_emitter_y", "Emitter Y", -2, 2), R("effect_emitter_z", "Emitter Z", 0.2f, 10),
    R("effect_light_x", "Light X", -5, 5), R("effect_light_y", "Light Y", -5, 5),
    R("effect_light_z", "Light Z", -5, 10), R("effect_light_ambient", "Light Ambient", 0, 2),
    R("effect_light_diffuse", "Light Diffuse", 0, 4), R("effect_alpha", "Alpha", 0, 1),
    R("effect_camera_x", "Camera X", -1, 1), R("effect_camera_y", "Camera Y", -1, 1),
    R("effect_camera_depth", "Camera Depth", -1, 1), R("effect_color_r", "Color R", 0, 255),
    R("effect_color_g", "Color G", 0, 255), R("effect_color_b", "Color B", 0, 255),
    R("effect_lifetime", "Lifetime", 0.1f, 20), R("effect_shape_a", "Shape A", 0, 8),
    R("effect_shape_b", "Shape B", 0, 8), R("effect_rotate_speed", "Rotate Speed", -2, 2),
    R("effect_zoom", "Zoom", 0.1f, 4), R("effect_fade", "Fade", 0, 2), R("effect_fog_start", "Fog Start", 0, 8),
    R("effect_fog_end", "Fog End", 0, 12), R("effect_fog_strength", "Fog Strength", 0, 1),
    R("effect_fog_r", "Fog Red", 0, 255), R("effect_fog_g", "Fog Green", 0, 255),
    R("effect_fog_b", "Fog Blue", 0, 255), R("effect_strength", "Distortion Strength", 0, 4),
    R("effect_distortion", "Distortion", 0, 8), R("effect_motion_distortion", "Motion Distortion", 0, 4),
    R("effect_motion_frequency", "Motion Frequency", 0, 24), R("effect_size_start", "Size Start", 0, 4),
    R("effect_size_end", "Size End", 0, 4), R("effect_center_x", "Center X", -1, 1),
    R("effect_center_y", "Center Y", -1, 1), R("effect_scale", "Scale", 0.05f, 8),
    R("effect_intensity", "Intensity", 0, 4), R("effect_frequency", "Frequency", 1, 80),
    R("effect_angular_frequency", "Angular Frequency", 0, 32), R("effect_ring_frequency", "Ring Frequency", 1, 128),
    R("effect_spokes", "Spokes", 0, 64), R("effect_cells", "Cells", 1, 64), R("effect_rows", "Rows", 1, 32),
    R("effect_columns", "Columns", 1, 160), R("effect_radius", "Radius", 0.05f, 64),
    R("effect_diffuse", "Diffuse", 0, 4), R("effect_specular", "Specular", 0, 4),
};

// Returns a pointer into the static table, which stays valid for the whole run, or null when the
// name has no entry.
const label_entry* find_label(std::string_view name) {
    for (const label_entry& e : k_labels)
        if (e.name == name) return &e;
    return nullptr;
}

constexpr std::string_view k_path_prefix = "effect_path_";

// The size test comes first because s.size() - tail.size() is unsigned and would wrap for a short
// name, making substr throw.
bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
// substr cuts the count down to what is there, so a name shorter than head compares unequal
// instead of failing.
bool starts_with(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// Turns underscores into spaces, raises the first letter of each word and lowers the rest:
// "sky_time_of_day" becomes "Sky Time Of Day".
std::string default_label(std::string_view name) {
    std::string out(name);
    bool word_start = true;
    for (char& c : out) {
        if (c == '_') c = ' ';
        if (c == ' ') {
            word_start = true;
            continue;
        }
        // toupper and tolower are undefined for negative values other than EOF, which a plain char
        // above 127 can be, so the byte is made unsigned first.
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(word_start ? std::toupper(u) : std::tolower(u));
        word_start = false;
    }
    return out;
}

template <std::size_t N>
bool among(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Each name here also has an R entry in k_labels, which supplies its slider range. A name added
// here without one would get a 0..1 slider.
constexpr std::array<std::string_view, 24> k_layer_sliders = {
    "position_x", "position_y", "scale_x", "scale_y", "rotation_degrees", "warp_twirl_degrees",
    "warp_pinch_strength", "crop_u", "crop_v", "crop_w", "crop_h", "alpha_key_tolerance",
    "fake_phong_intensity", "bloom_intensity", "blur_level", "fade_level", "fade_r", "fade_g", "fade_b",
    "zoom_blur_level", "twirl_level", "wave_level", "image_displacement_level", "vhs_glitch_level"};
// Their ranges are in inspector_audio_param_range. The other rows of the audio lists, such as
// source_offset or loop, get no slider under kind 10.
constexpr std::array<std::string_view, 5> k_audio_sliders = {"gain", "pan", "eq_low_gain", "eq_mid_gain",
                                                             "eq_high_gain"};
// These are the same seven names that inspector_material_rows can produce, so under kind 15 each
// material row has a slider.
constexpr std::array<std::string_view, 7> k_material_sliders = {
    "env_mix", "bump_mix", "bump_strength", "caustics_mix", "caustics_intensity", "caustics_scale", "caustics_speed"};
// Left out by both inspector_effect_rows and inspector_effect_defaults, which keeps the rows and
// the default values in step.
constexpr std::array<std::string_view, 6> k_effect_colour_keys = {"effect_fog_r",   "effect_fog_g",   "effect_fog_b",
                                                                  "effect_color_r", "effect_color_g", "effect_color_b"};

// Builds rows that all edit floats; callers append their integer rows afterwards, so those come
// later in the list.
property_editor_rows float_rows(std::initializer_list<const char*> names) {
    property_editor_rows rows;
    for (const char* n : names) rows.push_back({n, false});
    return rows;
}

}  // namespace

std::string inspector_param_label(std::string_view name) {
    if (const label_entry* e = find_label(name)) return std::string(e->label);
    // The prefix takes 12 characters, then come one path character and a separator, so more than
    // 14 are needed for a suffix to exist. "effect_path_2_color_r" gives n = '2' and suffix
    // "color_r", hence "Path 2 Red".
    if (name.size() > 14 && starts_with(name, k_path_prefix)) {
        const char n = name[k_path_prefix.size()];
        // The + 2 skips one path character and the separator. With a two-digit path such as
        // "effect_path_10_phase" the suffix is "_phase", which matches nothing, and the label
        // becomes "Effect Path 10 Phase".
        const std::string_view suffix = name.substr(k_path_prefix.size() + 2);
        const std::pair<std::string_view, std::string_view> formats[] = {
            {"amplitude", "Amplitude"}, {"frequency", "Frequency"}, {"phase", "Phase"},
            {"color_r", "Red"},         {"color_g", "Green"},       {"color_b", "Blue"}};
        for (const auto& [key, word] : formats)
            if (suffix == key) return fmt::format("Path {} {}", n, word);
    }
    return default_label(name);
}

// The same name can have a slider under one kind and none under another: "gain" has one under kind
// 10 but not under 15.
bool inspector_param_has_slider(std::int32_t kind, std::string_view name) {
    switch (kind) {
        case 10: return among(name, k_audio_sliders);
        // A name starting with "effect_" gets a slider without being listed, so parameters of a
        // new effect need no entry in k_layer_sliders. Without an R entry or a path rule their
        // range is 0..1.
        case 11: case 12: case 13: return among(name, k_layer_sliders) || (name.size() >= 7 && starts_with(name, "effect_"));
        case 15: return among(name, k_material_sliders);
        default: return false;
    }
}

std::pair<float, float> inspector_param_range(std::string_view name) {
    // An entry made with L supplies a label but no range, so the search carries on below as if the
    // name were not in the table.
    if (const label_entry* e = find_label(name); e != nullptr && e->ranged) return {e->min, e->max};
    // Here the end of the name alone decides and the path character is not looked at, so
    // "effect_path_10_phase" gets the phase range even though its label does not follow the path
    // wording.
    if (name.size() >= 12 && starts_with(name, k_path_prefix)) {
        if (ends_with(name, "_amplitude")) return {0.0f, 1.5f};
        if (ends_with(name, "_frequency")) return {0.05f, 4.0f};
        if (ends_with(name, "_phase")) return {-6.2832f, 6.2832f};
        if (ends_with(name, "_color_r") || ends_with(name, "_color_g") || ends_with(name, "_color_b"))
            return {0.0f, 255.0f};
    }
    return {0.0f, 1.0f};
}

std::pair<float, float> inspector_audio_param_range(std::string_view name) {
    if (name == "gain") return {0.0f, 2.0f};
    if (name == "pan") return {-1.0f, 1.0f};
    if (name == "eq_low_gain" || name == "eq_mid_gain" || name == "eq_high_gain") return {-12.0f, 12.0f};
    return {0.0f, 1.0f};
}

// Kept apart from k_labels, where these names are L entries without a range. Asking
// inspector_param_range for "bump_strength" would give 0..1 instead of 0..8.
std::pair<float, float> inspector_material_param_range(std::string_view name) {
    if (name == "env_mix" || name == "bump_mix" || name == "caustics_mix") return {0.0f, 1.0f};
    if (name == "bump_strength" || name == "caustics_intensity") return {0.0f, 8.0f};
    if (name == "caustics_scale") return {0.001f, 16.0f};
    if (name == "caustics_speed") return {-4.0f, 4.0f};
    return {0.0f, 1.0f};
}

// Picks the range table by kind: 10 for audio, 15 for material, and the general one for the rest.
// The kind matters because a name is known to its own table alone: "pan" is -1..1 for kind 10 but
// 0..1 elsewhere.
std::pair<float, float> inspector_slider_range(std::int32_t kind, std::string_view name) {
    std::pair<float, float> r = kind == 10   ? inspector_audio_param_range(name)
                                : kind == 15 ? inspector_material_param_range(name)
                                             : inspector_param_range(name);
    // Written as a negated comparison so that equal, reversed and NaN bounds are all caught: 5..5
    // would become 5..6. Narrow but ordered ranges pass unchanged, such as the 0.03..0.35 of
    // effect_blob_radius.
    if (!(r.second > r.first)) r.second = r.first + 1.0f;
    return r;
}

// The two non-zero names are the integer rows of the checkerboard and hex grid textures; other
// integer rows start from 0.
std::int32_t inspector_fallback_int(std::string_view name) {
    if (name == "grid_cells") return 8;
    if (name == "hex_size") return 20;
    return 0;
}

// Apart from scale_x and scale_y, the names are float rows of inspector_texture_rows. The lookup
// does not know the target, so a row of the same name on another kind of target gets the same
// number.
float inspector_fallback_float(std::string_view name) {
    static constexpr std::pair<std::string_view, float> k_fallbacks[] = {
        {"base_scale", 0.008f}, {"detail_scale", 0.03f}, {"vein_frequency", 12.0f}, {"tint_strength", 0.1f},
        {"falloff", 8.0f},      {"scale", 6.0f},         {"speed", 0.35f},          {"intensity", 1.0f},
        {"contrast", 2.0f},     {"turbulence", 0.65f},   {"distortion", 0.4f},      {"scale_x", 1.0f},
        {"scale_y", 1.0f}};
    for (const auto& [n, v] : k_fallbacks)
        if (n == name) return v;
    return 0.0f;
}

// The row's integer flag, not the stored type, decides the type of the result. A stored 3 read for
// a float row comes back as 3.0, and a stored 2.6 read for an integer row comes back as 3.
parameter inspector_row_value(const parameter_list& values, const property_editor_param& row) {
    const parameter* p = find_parameter(values, row.name);
    // At most one of these two pointers is set. Both stay null when the parameter is absent or
    // holds text, which leads to the fallback in either branch.
    const std::int32_t* i = p != nullptr ? std::get_if<std::int32_t>(&p->value) : nullptr;
    const float* f = p != nullptr ? std::get_if<float>(&p->value) : nullptr;
    if (row.integer) {
        if (i != nullptr) return {row.name, *i};
        if (f != nullptr) return {row.name, round_half_away_to_int(*f)};
        return {row.name, inspector_fallback_int(row.name)};
    }
    if (f != nullptr) return {row.name, *f};
    if (i != nullptr) return {row.name, static_cast<float>(*i)};
    return {row.name, inspector_fallback_float(row.name)};
}

std::string inspector_value_text(const parameter& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value.value)) return fmt::format("{}", *i);
    // The text is shorter than the stored number: 0.123456 shows as "0.1235" and 123456 as
    // "1.235e+05". Parsing it back can therefore give a slightly different value.
    if (const auto* f = std::get_if<float>(&value.value)) return fmt::format("{:.4g}", *f);
    // Reached once int and float are ruled out; std::get throws if the variant holds something
    // other than a string here.
    return std::get<std::string>(value.value);
}

// The default branch covers 2 as well as unknown numbers. Those do not survive a round trip: 9
// gives "sine", and inspector_modifier_type_number turns that into 2.
std::string inspector_modifier_type_name(std::int32_t type) {
    switch (type) {
        case 0: return "rotate_constant";
        case 1: return "orbit";
        case 3: return "shake";
        case 4: return "pulse";
        default: return "sine";
    }
}

std::int32_t inspector_modifier_type_number(std::string_view name) {
    if (name == "orbit") return 1;
    if (name == "rotate_constant") return 0;
    if (name == "shake") return 3;
    if (name == "pulse") return 4;
    return 2;
}

// Builds the list in display order: timing, then the motion fields of the type, then the effect's
// own timing, then the distortion fields if a distorter is chosen.
property_editor_rows inspector_modifier_rows(std::int32_t type, bool distorter_chosen, bool stopped) {
    // A stopped modifier keeps one row, whatever its type or distorter.
    if (stopped) return float_rows({"start_time"});
    property_editor_rows rows = float_rows({"start_time", "duration"});
    rows.push_back({"repeat_count", true});
    const auto add = [&rows](std::initializer_list<const char*> names) {
        for (const char* n : names) rows.push_back({n, false});
    };
    // Types other than 0 and 1 share the wave rows, so sine, shake, pulse and unknown numbers look
    // alike. This agrees with inspector_modifier_type_name, which reads unknown numbers as "sine".
    if (type == 0) add({"angular_velocity_x", "angular_velocity_y", "angular_velocity_z"});
    else if (type == 1) add({"center_x", "center_y", "center_z", "radius", "angular_speed", "height"});
    else add({"amplitude", "frequency", "phase", "bias"});
    add({"effect_local_start", "effect_duration", "ease_in_duration", "ease_out_duration"});
    if (distorter_chosen) add({"distort_amplitude", "distort_frequency", "distort_phase"});
    return rows;
}

// Produces values for every row inspector_modifier_rows can ask for, whatever the type, plus
// effect_count. A row added there needs an entry here, otherwise inspector_row_value shows its
// fallback.
parameter_list inspector_modifier_values(const modifier& m) {
    const modifier_effect* first = m.effects.empty() ? nullptr : &m.effects.front();
    // Motion fields come from the first effect, or from the modifier itself when it has no
    // effects. Casting one branch to the shared base lets the other convert to it, and both are
    // existing objects, so the reference binds without a copy.
    const modifier_motion& motion = first != nullptr ? static_cast<const modifier_motion&>(*first) : m;
    // An empty effect list counts as one, because the modifier's own motion then stands in for an
    // effect. The upper limit keeps the cast to int32 from overflowing.
    const auto count = static_cast<std::int32_t>(std::min<std::size_t>(std::max<std::size_t>(m.effects.size(), 1),
                                                                       0x7fffffff));
    // Without effects, effect_duration takes the modifier's full duration while the local start
    // and both eases read 0. Effects after the first add to effect_count but their fields are not
    // shown.
    return {
        {"start_time", static_cast<float>(m.start_time)},
        {"duration", static_cast<float>(m.duration)},
        {"repeat_count", m.repeat_count},
        {"effect_count", count},
        {"center_x", motion.center[0]},
        {"center_y", motion.center[1]},
        {"center_z", motion.center[2]},
        {"angular_velocity_x", motion.angular_velocity[0]},
        {"angular_velocity_y", motion.angular_velocity[1]},
        {"angular_velocity_z", motion.angular_velocity[2]},
        {"radius", motion.radius},
        {"angular_speed", motion.angular_speed},
        {"height", motion.height},
        {"amplitude", motion.amplitude},
        {"frequency", motion.frequency},
        {"phase", motion.phase},
        {"bias", motion.bias},
        {"effect_local_start", first != nullptr ? static_cast<float>(first->local_start) : 0.0f},
        {"effect_duration", static_cast<float>(first != nullptr ? first->duration : m.duration)},
        {"ease_in_duration", first != nullptr ? first->ease_in_duration : 0.0f},
        {"ease_out_duration", first != nullptr ? first->ease_out_duration : 0.0f},
        {"distort_amplitude", motion.distort_amplitude},
        {"distort_frequency", motion.distort_frequency},
        {"distort_phase", motion.distort_phase},
    };
}

std::int32_t inspector_distorter_index(std::int32_t distorter) { return distorter >= 1 && distorter <= 3 ? distorter : 0; }
std::int32_t inspector_channel_index(std::int32_t channel) { return channel >= 0 && channel <= 9 ? channel : 1; }

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// other fixed lists below work the same way.
const property_editor_rows& inspector_layer_general_rows() {
    static const property_editor_rows rows = {
        {"framebuffer_width", true}, {"framebuffer_height", true}, {"position_x", false},
        {"crop_u", false},           {"position_y", false},        {"crop_v", false},
        {"scale_x", false},          {"crop_w", false},            {"scale_y", false},
        {"crop_h", false},           {"rotation_degrees", false},  {"warp_twirl_degrees", false},
        {"warp_pinch_strength", false}, {"alpha_key_tolerance", true}};
    return rows;
}

// Each of these names is also in k_layer_sliders, so under kinds 11 to 13 each row has a slider.
// The fade colour channels have sliders there too but are not rows of this list.
const property_editor_rows& inspector_postprocess_rows() {
    static const property_editor_rows rows =
        float_rows({"fake_phong_intensity", "bloom_intensity", "blur_level", "zoom_blur_level", "twirl_level",
                    "wave_level", "image_displacement_level", "vhs_glitch_level", "fade_level"});
    return rows;
}

// On and off settings are integer rows. Of these names just fake_phong_intensity is in the label
// table; the others get their label from default_label, so "fog_r" reads "Fog R".
const property_editor_rows& inspector_scene_settings_rows() {
    static const property_editor_rows rows = {
        {"shading_model", true},          {"fake_phong_intensity", false},   {"active_lighting", true},
        {"shadows", true},                {"shadow_type", true},             {"shadow_map_resolution", true},
        {"fog_enabled", true},            {"fog_start", false},              {"fog_end", false},
        {"fog_r", true},                  {"fog_g", true},                   {"fog_b", true},
        {"sky_enabled", true},            {"sky_style_mode", true},          {"sky_time_of_day", false},
        {"sky_rotation_degrees", false},  {"sky_exposure", false},           {"sky_intensity", false},
        {"sky_haze", false},              {"sky_seed", true},                {"sky_galactic_intensity", false},
        {"sky_cloud_coverage", false},    {"sky_cloud_scale", false},        {"sky_cloud_detail", false},
        {"sky_cloud_variance", false},    {"sky_star_density", false},       {"sky_cloud_dome_enabled", true},
        {"sky_cloud_dome_radius", false}, {"sky_cloud_dome_parallax", false}, {"sky_affects_environment", true},
        {"sky_affects_ambient", true}};
    return rows;
}

const property_editor_rows& inspector_audio_clip_rows() {
    // The lambda runs once, when the static is initialised, and lets the list mix float rows with
    // integer ones while staying const.
    static const property_editor_rows rows = [] {
        property_editor_rows r = float_rows({"clip_start_time", "clip_end_time", "source_offset", "playback_speed",
                                             "gain", "pan", "eq_low_gain", "eq_mid_gain", "eq_high_gain"});
        r.push_back({"loop", true});
        r.push_back({"enabled", true});
        return r;
    }();
    return rows;
}

const property_editor_rows& inspector_audio_key_rows() {
    static const property_editor_rows rows = [] {
        property_editor_rows r =
            float_rows({"source_offset", "gain", "pan", "eq_low_gain", "eq_mid_gain", "eq_high_gain"});
        r.push_back({"active", true});
        return r;
    }();
    return rows;
}

// The four caustics rows follow for each shader, known or not. That makes five rows for
// "env_mapped_reflection", six for "bump" and four for the rest.
property_editor_rows inspector_material_rows(std::string_view shader) {
    property_editor_rows rows;
    // Both shader branches assign the whole list rather than add to it, so they have to run before
    // the caustics rows are appended.
    if (shader == "env_mapped_reflection") rows = float_rows({"env_mix"});
    if (shader == "bump") rows = float_rows({"bump_mix", "bump_strength"});
    for (const char* n : {"caustics_mix", "caustics_intensity", "caustics_scale", "caustics_speed"})
        rows.push_back({n, false});
    return rows;
}

// An unknown template id gives an empty list, so no numeric rows. For the templates listed, a
// missing value shows the number from the fallback functions, which is 0 for seed, preview_time,
// mode and output_mode.
property_editor_rows inspector_texture_rows(std::string_view template_id) {
    if (template_id == "texture.procedural.checkerboard") return {{"grid_cells", true}};
    if (template_id == "texture.procedural.marble_tileable")
        return float_rows({"base_scale", "detail_scale", "vein_frequency", "tint_strength"});
    if (template_id == "texture.procedural.hex_grid") return {{"hex_size", true}};
    if (template_id == "texture.procedural.phong_lut") return float_rows({"falloff"});
    if (template_id == "texture.procedural.caustics") {
        property_editor_rows rows =
            float_rows({"scale", "speed", "intensity", "contrast", "turbulence", "distortion"});
        rows.push_back({"seed", true});
        rows.push_back({"preview_time", false});
        rows.push_back({"mode", true});
        rows.push_back({"output_mode", true});
        return rows;
    }
    return {};
}

// Rows follow the order of the definition's parameters. Kind 1 marks an integer; other kinds are
// edited as floats.
property_editor_rows inspector_effect_rows(const playback::procedural_effect_definition& definition) {
    property_editor_rows rows;
    for (const playback::procedural_effect_parameter& d : definition.parameters)
        if (!among(d.key, k_effect_colour_keys)) rows.push_back({d.key, d.kind == 1});
    return rows;
}

// Uses the same colour filter and the same kind test as inspector_effect_rows, so each row finds a
// default of its own type. Change the two together.
parameter_list inspector_effect_defaults(const playback::procedural_effect_definition& definition) {
    parameter_list values;
    for (const playback::procedural_effect_parameter& d : definition.parameters) {
        if (among(d.key, k_effect_colour_keys)) continue;
        if (d.kind == 1) values.push_back({d.key, round_half_away_to_int(d.default_value)});
        else values.push_back({d.key, d.default_value});
    }
    return values;
}

std::vector<std::string> inspector_blend_mode_labels() {
    std::vector<std::string> labels;
    for (const framebuffer_blend_method* m : framebuffer_blend_methods()) labels.emplace_back(m->label());
    return labels;
}

// The result is a position in the registry, not the mode number itself. It matches
// inspector_blend_mode_labels because both walk the same registry in the same order; reordering
// one alone would select the wrong label.
std::int32_t inspector_blend_mode_index(std::int32_t mode) {
    const auto& methods = framebuffer_blend_methods();
    for (std::size_t i = 0; i < methods.size(); ++i)
        if (methods[i]->mode() == mode) return static_cast<std::int32_t>(i);
    return 0;
}

// Prefers a readable name and falls back to the raw id, so an image layer pointing to a texture
// the project lacks still shows which id it holds.
std::string inspector_layer_source_label(const framebuffer_layer& layer, const project& p) {
    if (layer.source_type == framebuffer_layer_source_type::image) {
        if (layer.source_asset_id.empty()) return "None";
        for (const texture_asset& t : p.resources.textures)
            if (t.id == layer.source_asset_id) return t.name.empty() ? t.id : t.name;
        return layer.source_asset_id;
    }
    if (layer.source_type == framebuffer_layer_source_type::procedural_effect) {
        // An empty effect id is treated as "effect.tunnel", so the label is that effect's name, or
        // the id itself if the registry has no such entry.
        const std::string id = layer.effect_id.empty() ? std::string("effect.tunnel") : layer.effect_id;
        const auto* d = playback::find_procedural_effect(playback::procedural_effect_registry(), id);
        return d != nullptr ? d->name : id;
    }
    return "3D Scene";
}

// Starts from the size stored in the texture's parameters and replaces it with the real image size
// when a file can be decoded. Each call loads the image again, since nothing here keeps the
// result.
std::pair<std::int32_t, std::int32_t> inspector_layer_source_size(const framebuffer_layer& layer, const project& p,
                                                                  const std::filesystem::path& project_file) {
    // Procedural effects stay in because they too can carry a source_asset_id; for one without a
    // matching texture the search below ends in 0 x 0.
    if (layer.source_type != framebuffer_layer_source_type::image &&
        layer.source_type != framebuffer_layer_source_type::procedural_effect)
        return {0, 0};
    const texture_asset* texture = nullptr;
    for (const texture_asset& t : p.resources.textures)
        if (t.id == layer.source_asset_id) {
            texture = &t;
            break;
        }
    if (texture == nullptr) return {0, 0};
    std::pair<std::int32_t, std::int32_t> size = {parameter_int(texture->params, "width", 0),
                                                  parameter_int(texture->params, "height", 0)};
    if (const std::string* path = file_texture_path(*texture)) {
        const std::string resolved = core::resolve_project_resource_path(project_file, *path).string();
        core::pixel_data image = runtime::load_image_rgba(resolved.c_str());
        // The stored size is replaced only when both dimensions are positive, so a file that fails
        // to load leaves the width and height parameters in effect.
        if (image.width > 0 && image.height > 0) size = {image.width, image.height};
        // The pixel buffer belongs to the caller and is released on both outcomes; free accepts
        // null, so a failed load needs no separate path.
        std::free(image.pixels);
    }
    return size;
}

// All three results lie in 0..1, the hue as a fraction of a turn rather than degrees. For (200,
// 100, 100) the value is 0.784, the saturation 0.5 and the hue 0.
inspector_hsv inspector_rgb8_to_hsv(std::int32_t r8, std::int32_t g8, std::int32_t b8) {
    const float r = static_cast<float>(std::clamp(r8, 0, 255)) / 255.0f;
    const float g = static_cast<float>(std::clamp(g8, 0, 255)) / 255.0f;
    const float b = static_cast<float>(std::clamp(b8, 0, 255)) / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float d = max - min;
    inspector_hsv out;
    out.v = max;
    // Black has a maximum of 0, so this test avoids dividing by zero and gives it saturation 0.
    out.s = max <= 0.00001f ? 0.0f : d / max;
    // Greys have no spread between channels, which would make the divisions below fail; they keep
    // the default hue of 0.
    if (d > 0.00001f) {
        float h = 0.0f;
        // The exact comparison is sound because max is a copy of one of the three values. On a tie
        // red is tested first, then green: yellow gives (1 - 0) / 1 = 1, a hue of one sixth.
        if (max == r) h = std::fmod((g - b) / d, 6.0f);
        else if (max == g) h = (b - r) / d + 2.0f;
        else h = (r - g) / d + 4.0f;
        h /= 6.0f;
        // fmod keeps the sign, so reds leaning to blue come out negative. For (255, 0, 128) the
        // hue is -0.502 / 6 = -0.084, which becomes 0.916.
        if (h < 0.0f) h += 1.0f;
        out.h = h;
    }
    return out;
}

}  // namespace velmar::gamedev::engine::gui
