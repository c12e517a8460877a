#include "engine/editing/framebuffer_layer_values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/project/blend_methods.h"
#include "engine/project/framebuffer_layer.h"

namespace velmar::gamedev::engine {
namespace {

constexpr float float_max = std::numeric_limits<float>::max();
using parameter_value = decltype(parameter::value);

// A finite number from the values list: a float entry, or an integer converted.
std::optional<float> shown_float(const parameter_list& shown, std::string_view name) {
    const parameter* p = find_parameter(shown, name);
    if (p == nullptr) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return static_cast<float>(*i);
    if (const auto* f = std::get_if<float>(&p->value); f != nullptr && std::isfinite(*f)) return *f;
    return std::nullopt;
}

// An integer from the values list: an integer entry, or a finite float truncated.
std::optional<std::int32_t> shown_int(const parameter_list& shown, std::string_view name) {
    const parameter* p = find_parameter(shown, name);
    if (p == nullptr) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return *i;
    if (const auto* f = std::get_if<float>(&p->value); f != nullptr && std::isfinite(*f)) return truncate_to_int(*f);
    return std::nullopt;
}

const std::string* shown_string(const parameter_list& shown, std::string_view name) {
    const parameter* p = find_parameter(shown, name);
    return p != nullptr ? std::get_if<std::string>(&p->value) : nullptr;
}

bool is_numeric_or_absent(const parameter* p) { return p == nullptr || !std::holds_alternative<std::string>(p->value); }

// The inspector shows a float as stored × factor. A shown value equal to that
// (or none at all) keeps the stored bits while they meet the clamp; otherwise
// the shown value is read back and clamped.
float read_back(float stored, std::optional<float> shown, float factor, float fallback, float lo, float hi) {
    const bool stored_ok = std::isfinite(stored) && stored >= lo && stored <= hi;
    if (stored_ok && (!shown || *shown == stored * factor)) return stored;
    if (!shown) return std::isfinite(stored) ? std::clamp(stored, lo, hi) : fallback;
    return std::clamp(*shown / factor, lo, hi);
}

void write_float_param(parameter_list& record, const parameter_list& shown, std::string_view name, float factor,
                       float fallback, float lo, float hi) {
    const float stored = parameter_float(record, name, fallback);
    const float result = read_back(stored, shown_float(shown, name), factor, fallback, lo, hi);
    if (is_numeric_or_absent(find_parameter(record, name)) && result == stored) return;
    set_parameter(record, name, result);
}

// `follows` is the value shown for a record that holds none of its own (0: none).
void write_int_param(parameter_list& record, const parameter_list& shown, std::string_view name, std::int32_t lo,
                     std::int32_t hi, std::int32_t follows = 0) {
    const std::int32_t stored = parameter_int(record, name, 0);
    const std::optional<std::int32_t> value = shown_int(shown, name);
    if (follows > 0 && stored <= 0 && value == follows) return;
    const std::int32_t result = std::clamp(value.value_or(stored), lo, hi);
    if (is_numeric_or_absent(find_parameter(record, name)) && result == stored) return;
    set_parameter(record, name, result);
}

void write_string_param(parameter_list& record, const parameter_list& shown, std::string_view name) {
    const std::string* value = shown_string(shown, name);
    if (value == nullptr) return;
    const parameter* entry = find_parameter(record, name);
    if ((entry == nullptr || std::holds_alternative<std::string>(entry->value)) &&
        *value == parameter_string(record, name, std::string()))
        return;
    set_parameter(record, name, *value);
}

std::string normal_fit(std::string fit) { return fit == "stretch" ? std::string("fill") : fit; }

// Equal values, an integer and a float counting as equal when they are the same number.
bool same_value(const parameter_value& a, const parameter_value& b) {
    if (a == b) return true;
    const auto* ai = std::get_if<std::int32_t>(&a);
    const auto* af = std::get_if<float>(&a);
    const auto* bi = std::get_if<std::int32_t>(&b);
    const auto* bf = std::get_if<float>(&b);
    if (ai != nullptr && bf != nullptr) return static_cast<float>(*ai) == *bf;
    if (af != nullptr && bi != nullptr) return *af == static_cast<float>(*bi);
    return false;
}

}  // namespace

void apply_framebuffer_layer_state_values(framebuffer_layer_state& state, const gui::property_editor_values& values,
                                          layer_default_size shown_default) {
    const parameter_list& shown = values.params;
    parameter_list& record = state.params;

    state.blend_mode = blend_mode_from_index(values.interpolation);
    if ((values.filter != 0) != (state.filter_mode != 0)) state.filter_mode = values.filter != 0 ? 1 : 0;

    // The Alpha field holds the rounded percent the inspector filled in.
    const bool opacity_ok = std::isfinite(state.opacity) && state.opacity >= 0.0f && state.opacity <= 1.0f;
    if (!opacity_ok || values.alpha != std::lround(state.opacity * 100.0f))
        state.opacity = std::clamp(static_cast<float>(values.alpha) / 100.0f, 0.0f, 1.0f);

    if (std::isfinite(values.glow) && values.glow != static_cast<float>(state.z_order))
        state.z_order = round_half_away_to_int(values.glow);

    state.enabled = values.flags[0];
    state.postprocess_enabled = values.flags[1];

    state.position[0] = read_back(state.position[0], shown_float(shown, "position_x"), 1.0f, 0.0f, -float_max, float_max);
    state.position[1] = read_back(state.position[1], shown_float(shown, "position_y"), 1.0f, 0.0f, -float_max, float_max);
    state.scale[0] = read_back(state.scale[0], shown_float(shown, "scale_x"), 100.0f, 1.0f, 0.001f, float_max);
    state.scale[1] = read_back(state.scale[1], shown_float(shown, "scale_y"), 100.0f, 1.0f, 0.001f, float_max);
    state.rotation_degrees =
        read_back(state.rotation_degrees, shown_float(shown, "rotation_degrees"), 1.0f, 0.0f, -float_max, float_max);

    constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
    write_int_param(record, shown, "framebuffer_width", 0, int_max, shown_default.width);
    write_int_param(record, shown, "framebuffer_height", 0, int_max, shown_default.height);

    // A crop in source pixels gives way to the crop in fractions the inspector showed, once that is among the
    // values; without it the pixels stay, as do entries that crop nothing (the renderer reads them from 1 up).
    const char* const pixel_crop[] = {"crop_x", "crop_y", "crop_width", "crop_height"};
    const bool fractions_shown = shown_float(shown, "crop_u") || shown_float(shown, "crop_v") ||
                                 shown_float(shown, "crop_w") || shown_float(shown, "crop_h");
    const bool pixels_in_force = std::any_of(std::begin(pixel_crop), std::end(pixel_crop),
                                             [&](const char* name) { return parameter_int(record, name, 0) >= 1; });
    if (fractions_shown && pixels_in_force)
        for (const char* name : pixel_crop) erase_parameter(record, name);
    write_float_param(record, shown, "crop_u", 100.0f, 0.0f, 0.0f, 1.0f);
    write_float_param(record, shown, "crop_v", 100.0f, 0.0f, 0.0f, 1.0f);
    write_float_param(record, shown, "crop_w", 100.0f, 1.0f, 0.001f, 1.0f);
    write_float_param(record, shown, "crop_h", 100.0f, 1.0f, 0.001f, 1.0f);

    write_int_param(record, shown, "alpha_key_enabled", 0, 1);
    for (const char* name : {"alpha_key_r", "alpha_key_g", "alpha_key_b", "alpha_key_tolerance"})
        write_int_param(record, shown, name, 0, 255);
    write_string_param(record, shown, "alpha_source_texture_id");
    write_float_param(record, shown, "warp_twirl_degrees", 1.0f, 0.0f, -720.0f, 720.0f);
    write_float_param(record, shown, "warp_pinch_strength", 1.0f, 0.0f, -0.9f, 3.0f);
    write_int_param(record, shown, "loop_transform", 0, 1);

    // No fit among the values keeps the record's own.
    if (const std::string* fit = shown_string(shown, "fit")) {
        const parameter* entry = find_parameter(record, "fit");
        const bool same = normal_fit(*fit) == normal_fit(parameter_string(record, "fit", "original"));
        if (!same || (entry != nullptr && !std::holds_alternative<std::string>(entry->value)))
            set_parameter(record, "fit", normal_fit(*fit));
    }

    // The effect reads its texture from the state's own id where it holds one; else the id names the
    // layer's source, which the caller handles.
    for (const parameter& p : shown) {
        if (!p.name.starts_with("effect_")) continue;
        if (p.name == "effect_texture_id" && is_numeric_or_absent(find_parameter(record, p.name))) continue;
        if (const auto* f = std::get_if<float>(&p.value); f != nullptr && !std::isfinite(*f)) continue;
        const parameter* entry = find_parameter(record, p.name);
        if (entry != nullptr && same_value(entry->value, p.value)) continue;
        set_parameter(record, p.name, p.value);
    }
}

void apply_framebuffer_layer_values(framebuffer_layer& layer, const gui::property_editor_values& values,
                                    layer_default_size shown_default) {
    apply_framebuffer_layer_state_values(layer, values, shown_default);
}

}  // namespace velmar::gamedev::engine
