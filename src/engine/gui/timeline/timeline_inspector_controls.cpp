/*
 * Turns a timeline row into an editable value: picks a control from the row's channel, lays out
 * its field in the inspector strip, maps a pointer position back to a value, and builds the edit
 * to apply. The functions are free and keep no state between calls. Layout and hit tests meet in
 * inspector_field, so a pointer has to be tested against the field as it was laid out. The edit
 * builders do not use that field; they derive the control from the row again and bind the edit to
 * the nearest key. Refusals are an empty optional, or an edit with ok false and a reason.
 */
#include "engine/gui/timeline/timeline_inspector_controls.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "engine/gui/timeline/timeline_inspector.h"

namespace velmar::gamedev::engine::gui {

namespace {

// A channel matched by its full name, with the control and range that inspector_control takes
// over.
struct control_line {
    const char* channel;
    inspector_control_kind kind;
    // Limits slider layout, slider hits and numeric edits. Color code uses its own 0 to 255, and
    // toggle edits carry a flag, so the range does not limit those.
    float min, max;
};

// Searched before numeric_prefixes, because "audio.gain" also starts with "audio." and would
// otherwise become a plain numeric field. A slider line needs min below max, or
// layout_inspector_slider returns no field.
constexpr control_line control_table[] = {
    {"audio.gain", inspector_control_kind::slider, 0, 2},
    {"audio.pan", inspector_control_kind::slider, -1, 1},
    {"audio.eq_low_gain", inspector_control_kind::slider, -12, 12},
    {"audio.eq_mid_gain", inspector_control_kind::slider, -12, 12},
    {"audio.eq_high_gain", inspector_control_kind::slider, -12, 12},
    {"material.env_mix", inspector_control_kind::slider, 0, 1},
    {"material.bump_mix", inspector_control_kind::slider, 0, 1},
    {"material.bump_strength", inspector_control_kind::slider, 0, 8},
    {"material.glow_strength", inspector_control_kind::slider, 0, 8},
    {"material.alpha", inspector_control_kind::slider, 0, 1},
    {"scene.fake_phong_intensity", inspector_control_kind::slider, 0, 5},
    {"post.fake_phong_intensity", inspector_control_kind::slider, 0, 5},
    {"post.bloom_intensity", inspector_control_kind::slider, 0, 5},
    {"post.blur_level", inspector_control_kind::slider, 0, 8},
    {"post.zoom_blur_level", inspector_control_kind::slider, 0, 1},
    {"post.image_displacement_level", inspector_control_kind::slider, 0, 1},
    {"post.vhs_glitch_level", inspector_control_kind::slider, 0, 1},
    {"post.fade_level", inspector_control_kind::slider, 0, 1},
    {"post.twirl_level", inspector_control_kind::slider, -1, 1},
    {"post.wave_level", inspector_control_kind::slider, -1, 1},
    {"scene.fog_color", inspector_control_kind::color, 0, 255},
    {"post.fade_color", inspector_control_kind::color, 0, 255},
    {"light.color", inspector_control_kind::color, 0, 255},
    {"material.unlit", inspector_control_kind::toggle, 0, 1},
    {"material.double_sided", inspector_control_kind::toggle, 0, 1},
    {"material.per_pixel_shading", inspector_control_kind::toggle, 0, 1},
    {"audio.active", inspector_control_kind::toggle, 0, 1},
    {"scene.active_lighting", inspector_control_kind::toggle, 0, 1},
    {"scene.shadows", inspector_control_kind::toggle, 0, 1},
    {"scene.fog_enabled", inspector_control_kind::toggle, 0, 1},
    {"material.shader_id", inspector_control_kind::choice, 0, 1},
    {"scene.shading_model", inspector_control_kind::choice, 0, 1},
    {"scene.shadow_type", inspector_control_kind::choice, 0, 1},
    {"material.env_texture_id", inspector_control_kind::resource, 0, 1},
    {"material.bump_texture_id", inspector_control_kind::resource, 0, 1},
};

// Fallback for channels absent from the table. "material." is not in this list, so a material
// channel needs its own table line to get a control at all.
constexpr const char* numeric_prefixes[] = {"audio.", "scene.", "post.", "transform.", "camera.", "light.", "texture."};

// ok and value_kind keep their defaults, false and 0, so callers test ok before using the other
// members.
inspector_edit failed(std::string message) {
    inspector_edit e;
    e.error = std::move(message);
    return e;
}

// The whole text is one decimal number: an optional leading minus, digits with at most one point (at least
// one digit), an optional exponent. No blanks, no plus, no hex, inf or nan.
bool whole_decimal(const std::string& text) {
    std::size_t i = 0, digits = 0;
    // The bounds test comes first: asking past the end answers false, which also ends the loops
    // below.
    const auto is_digit = [&text](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    if (i < text.size() && text[i] == '-') ++i;
    for (; is_digit(i); ++i) ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; is_digit(i); ++i) ++digits;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "", "-"
    // and "." fail.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        // An exponent mark must be followed by a digit after its optional sign: "2e" and "2e+" are
        // refused.
        if (!is_digit(i)) return false;
        while (is_digit(i)) ++i;
    }
    // Unread text refuses the whole: "1.2.3" stops at its second point, "12 " at the blank.
    return i == text.size();
}

// A numeric edit also fits a slider, since both carry a number; other kinds must match exactly.
// The reverse does not hold: expecting a slider refuses a plain numeric control.
bool accepts(inspector_control_kind control, inspector_control_kind expected) {
    if (expected == inspector_control_kind::numeric)
        return control == inspector_control_kind::numeric || control == inspector_control_kind::slider;
    return control == expected;
}

// R: the right end of a field, left of the buttons and inside the strip.
float field_right(float strip_x, float strip_width, float margin, float limit) {
    return std::min(limit - 8.0f, strip_x + strip_width - margin);
}

// Copies what all fields share. Value, fraction, step, color and caption keep their defaults until
// the layout function fills in those its kind needs.
inspector_field field_of(const inspector_control& c, float x, float y, float width, float height) {
    inspector_field f;
    f.kind = c.kind;
    f.x = x;
    f.y = y;
    f.width = width;
    f.height = height;
    f.property = c.property;
    f.label = c.label;
    f.min = c.min;
    f.max = c.max;
    return f;
}

}  // namespace

const char* inspector_control_kind_name(inspector_control_kind kind) {
    switch (kind) {
        case inspector_control_kind::numeric: return "numeric";
        case inspector_control_kind::slider: return "slider";
        case inspector_control_kind::toggle: return "toggle";
        case inspector_control_kind::choice: return "choice";
        case inspector_control_kind::resource: return "resource";
        case inspector_control_kind::color: return "color";
        default: return "none";
    }
}

// Tries an exact table match, then a prefix match. A null row, an empty channel or a channel
// matching neither yields kind none with an empty property, which the layout functions and
// resolve_inspector_edit refuse.
inspector_control inspector_control_for_entry(const timeline_entry* row) {
    inspector_control c;
    if (!row || row->channel.empty()) return c;
    const std::string& ch = row->channel;
    bool found = false;
    for (const control_line& line : control_table)
        if (ch == line.channel) {
            c.kind = line.kind;
            c.min = line.min;
            c.max = line.max;
            found = true;
            break;
        }
    if (!found)
        for (const char* prefix : numeric_prefixes)
            if (ch.rfind(prefix, 0) == 0) {
                // min and max stay at their 0 to 1 defaults here; for a numeric control they are
                // not limits.
                c.kind = inspector_control_kind::numeric;
                found = true;
                break;
            }
    if (!found) return c;
    c.property = ch;
    const std::size_t dot = ch.find('.');
    // Cuts at the first point, so "transform.position.x" gives "position.x". A channel ending in
    // its first point, such as "audio.", keeps its whole text rather than an empty label.
    c.label = dot == std::string::npos || dot + 1 == ch.size() ? ch : ch.substr(dot + 1);
    return c;
}

std::optional<float> nearest_key_value(const timeline_entry& row, float t) {
    const std::optional<std::size_t> k = nearest_key_position(row, t);
    // The position comes from the row's keys, and the value list may be shorter, so the index is
    // checked before use.
    if (!k || *k >= row.key_values.size()) return std::nullopt;
    return row.key_values[*k];
}

std::optional<key_color> nearest_key_color(const timeline_entry& row, float t) {
    const std::optional<std::size_t> k = nearest_key_position(row, t);
    if (!k || *k >= row.key_colors.size()) return std::nullopt;
    return row.key_colors[*k];
}

// The slider is right-aligned and 64 to 160 pixels wide, leaving the first 224 pixels of the strip
// free. With x 0, width 600, margin 4 and limit 500, the right end is min(492, 596) = 492 and the
// track runs from 332 to 492. With limit 290 only 58 pixels remain, so there is no field.
std::optional<inspector_field> layout_inspector_slider(const inspector_control& c, float x, float top, float width,
                                                       float margin, float limit, std::optional<float> nearest_value) {
    if (c.kind != inspector_control_kind::slider || !(c.min < c.max) || !(width > 0.0f)) return std::nullopt;
    const float r = field_right(x, width, margin, limit);
    const float sw = std::min(r - (x + 224.0f), 160.0f);
    // Written as a negated comparison so that a NaN width is refused too.
    if (!(sw >= 64.0f)) return std::nullopt;
    inspector_field f = field_of(c, r - sw, top + 25.0f, sw, 6.0f);
    float v = nearest_value ? *nearest_value : c.min;
    v = v < c.min ? c.min : (v > c.max ? c.max : v);
    // NaN fails both comparisons above and survives the clamp, so it is replaced here; infinities
    // have already become min or max.
    if (std::isnan(v)) v = c.min;
    f.value = v;
    // The check that min is below max keeps this division from having a zero divisor. In a range
    // of -1 to 1, a value of 0.5 gives 0.75.
    f.fraction = (v - c.min) / (c.max - c.min);
    return f;
}

std::optional<inspector_field> layout_inspector_toggle(const inspector_control& c, float x, float top, float width,
                                                       float margin, float limit) {
    if (c.kind != inspector_control_kind::toggle || !(width > 0.0f)) return std::nullopt;
    const float r = field_right(x, width, margin, limit);
    // The 54 pixel box must start at or right of x + 224. With x 0 and the limit deciding the
    // right end, 286 is the smallest limit that fits: 286 - 8 - 54 = 224.
    if (!(r - 54.0f >= x + 224.0f)) return std::nullopt;
    return field_of(c, r - 54.0f, top + 22.0f, 54.0f, 12.0f);
}

// Serves choice and resource controls alike, with the same width and room test as the toggle.
std::optional<inspector_field> layout_inspector_choice(const inspector_control& c, float x, float top, float width,
                                                       float margin, float limit) {
    const bool choice = c.kind == inspector_control_kind::choice;
    if ((!choice && c.kind != inspector_control_kind::resource) || !(width > 0.0f)) return std::nullopt;
    const float r = field_right(x, width, margin, limit);
    if (!(r - 54.0f >= x + 224.0f)) return std::nullopt;
    inspector_field f = field_of(c, r - 54.0f, top + 21.0f, 54.0f, 14.0f);
    f.caption = choice ? "shader" : c.label;
    return f;
}

// Placed from the limit alone, ending 4 pixels left of it, so neither field_right nor the margin
// takes part. It may start at x + 94, further left than the other fields.
std::optional<inspector_field> layout_inspector_numeric(const inspector_control& c, float x, float top, float width,
                                                        float, float limit, std::optional<float> nearest_value,
                                                        float step) {
    if (c.kind != inspector_control_kind::numeric || !(width > 0.0f)) return std::nullopt;
    // Unlike the slider, which falls back to min, a numeric field has no range to fall back on, so
    // a missing or non-finite value means no field.
    if (!nearest_value || !std::isfinite(*nearest_value)) return std::nullopt;
    if (!(limit - 116.0f >= x + 94.0f)) return std::nullopt;
    inspector_field f = field_of(c, limit - 116.0f, top + 22.0f, 112.0f, 16.0f);
    f.value = *nearest_value;
    f.step = step;
    return f;
}

std::optional<inspector_field> layout_inspector_color(const inspector_control& c, float x, float top, float width,
                                                      float margin, float limit, std::optional<key_color> nearest_color) {
    if (c.kind != inspector_control_kind::color || !(width > 0.0f) || !nearest_color) return std::nullopt;
    const float r = field_right(x, width, margin, limit);
    if (!(r - 128.0f >= x + 224.0f)) return std::nullopt;
    // Height 13: three component bars of 3 pixels with two gaps of 2. hit_inspector_color repeats
    // these sizes, so change both together.
    inspector_field f = field_of(c, r - 128.0f, top + 21.0f, 128.0f, 3.0f * 3.0f + 2.0f * 2.0f);
    f.color = *nearest_color;
    return f;
}

bool point_in_inspector_field(const inspector_field& f, float px, float py) {
    return f.width > 0.0f && f.height > 0.0f && px >= f.x && px <= f.x + f.width && py >= f.y && py <= f.y + f.height;
}

std::optional<float> hit_inspector_slider(const inspector_field& f, float px, float py) {
    if (!(f.min < f.max) || !(f.width > 0.0f)) return std::nullopt;
    if (!(px >= f.x && px <= f.x + f.width && py >= f.y - 4.0f && py <= f.y + f.height + 4.0f)) return std::nullopt;
    // Position along the track as 0 to 1, clamped against rounding at the ends. On a track from
    // 332 to 492 with range -1 to 1, px 412 gives 0.5 and thus the value 0.
    const float u = std::clamp((px - f.x) / f.width, 0.0f, 1.0f);
    return f.min + (f.max - f.min) * u;
}

std::optional<bool> hit_inspector_toggle(const inspector_field& f, float px, float py) {
    if (!point_in_inspector_field(f, px, py)) return std::nullopt;
    // Returns the state of the half that was hit, not a flip of the current one; the exact middle
    // counts as on.
    return px >= f.x + f.width / 2.0f;
}

std::optional<float> hit_inspector_numeric_step(const inspector_field& f, float px, float py) {
    if (!point_in_inspector_field(f, px, py)) return std::nullopt;
    return px < f.x + f.width / 2.0f ? f.value - 0.1f : f.value + 0.1f;
}

std::optional<color_hit> hit_inspector_color(const inspector_field& f, float px, float py) {
    if (!(f.width > 0.0f) || !(px >= f.x && px <= f.x + f.width)) return std::nullopt;
    // Each bar is hit from 2 pixels above to 2 below, so neighbouring zones overlap and the upper
    // bar wins. Relative to f.y, red covers -2 to 5 and green 3 to 10, so an offset of 4 is red.
    for (int i = 0; i < 3; ++i) {
        const float yi = f.y + static_cast<float>(i) * (3.0f + 2.0f);
        if (py >= yi - 2.0f && py <= yi + 3.0f + 2.0f)
            return color_hit{i, std::clamp((px - f.x) / f.width, 0.0f, 1.0f) * 255.0f};
    }
    return std::nullopt;
}

// Shared first step of the edit builders: checks row, control, value type and key in that order,
// so the first problem met gives the message. On success value_kind is still 0; the caller sets it
// along with the value.
inspector_edit resolve_inspector_edit(const timeline_entry* row, float time, inspector_control_kind expected) {
    if (!row) return failed("No selected timeline row");
    const inspector_control c = inspector_control_for_entry(row);
    if (c.kind == inspector_control_kind::none) return failed("Selected timeline row has no editable inspector control");
    if (!accepts(c.kind, expected))
        return failed(fmt::format("Inspector control '{}' does not accept this value type", c.property));
    const std::optional<float> key = nearest_key_time(*row, time);
    if (!key) return failed("Selected timeline row has no keyframe to edit");
    inspector_edit e;
    e.ok = true;
    e.scene_id = row->scene_id;
    e.item_id = row->item_id;
    e.clip_id = row->clip_id;
    e.property = c.property;
    // The edit targets the existing key's own time, not the time asked for.
    e.key_time = *key;
    return e;
}

inspector_edit make_numeric_inspector_edit(const timeline_entry* row, float time, float value) {
    inspector_edit e = resolve_inspector_edit(row, time, inspector_control_kind::numeric);
    if (!e.ok) return e;
    const inspector_control c = inspector_control_for_entry(row);
    e.value_kind = 1;
    // Sliders clamp, so 3 on "audio.gain" becomes 2. Numeric controls must not, as their 0 to 1
    // range is just the default.
    e.number = c.kind == inspector_control_kind::slider ? std::clamp(value, c.min, c.max) : value;
    return e;
}

inspector_edit parse_numeric_inspector_edit(const timeline_entry* row, float time, const std::string& text) {
    float value = 0.0f;
    // The form is checked before conversion, so the accepted syntax does not depend on the parser.
    // A text such as "1e999" passes the form check and is left to parse_finite_float. Bad text is
    // reported before the row is looked at.
    if (!whole_decimal(text) || !core::parse_finite_float(text, value))
        return failed("Inspector numeric text is not a finite number");
    return make_numeric_inspector_edit(row, time, value);
}

inspector_edit make_bool_inspector_edit(const timeline_entry* row, float time, bool value) {
    inspector_edit e = resolve_inspector_edit(row, time, inspector_control_kind::toggle);
    if (!e.ok) return e;
    e.value_kind = 2;
    e.flag = value;
    return e;
}

// Edits one component of a color row as a number, for a property made of the row's channel, a
// point and a component name.
inspector_edit make_color_inspector_edit(const timeline_entry* row, float time, const std::string& component_property,
                                         float value) {
    if (!row) return failed("No selected timeline row");
    const inspector_control c = inspector_control_for_entry(row);
    const std::string prefix = c.property + ".";
    // The prefix includes the point, so for "light.color" neither "light.color" itself nor
    // "light.colors" is accepted.
    if (c.kind != inspector_control_kind::color || component_property.rfind(prefix, 0) != 0)
        return failed(fmt::format("Inspector control '{}' does not accept color component values", c.property));
    inspector_edit e = resolve_inspector_edit(row, time, inspector_control_kind::color);
    if (!e.ok) return e;
    e.value_kind = 1;
    // Replaces the row's own property, which resolve_inspector_edit filled in, so this has to
    // follow that call.
    e.property = component_property;
    e.number = std::clamp(value, 0.0f, 255.0f);
    return e;
}

}  // namespace velmar::gamedev::engine::gui
