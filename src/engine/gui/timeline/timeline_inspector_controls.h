#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/gui/timeline/timeline_entry.h"

namespace velmar::gamedev::engine::gui {

enum class inspector_control_kind : std::int32_t {
    none = 0,
    numeric = 1,
    slider = 2,
    toggle = 3,
    choice = 4,
    resource = 5,
    color = 6,
};

// "none", "numeric", "slider", "toggle", "choice", "resource", "color"; "none" for any other value.
const char* inspector_control_kind_name(inspector_control_kind kind);

// The value control of a row, chosen by its channel (a dotted property such as "material.alpha").
struct inspector_control {
    inspector_control_kind kind = inspector_control_kind::none;
    std::string property;
    std::string label;  // after the first ".", else the whole property
    float min = 0.0f;
    float max = 1.0f;
};
inspector_control inspector_control_for_entry(const timeline_entry* row);

// The value or colour slot of the key nearest t; none without keys or past the end of the list.
std::optional<float> nearest_key_value(const timeline_entry& row, float t);
std::optional<key_color> nearest_key_color(const timeline_entry& row, float t);

// A value field of the inspector strip: its rectangle and what it shows.
struct inspector_field {
    inspector_control_kind kind = inspector_control_kind::none;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    std::string property;
    std::string label;
    std::string caption;  // choice and resource fields
    float min = 0.0f, max = 1.0f;
    float value = 0.0f;
    float fraction = 0.0f;  // slider
    float step = 0.0f;      // numeric
    key_color color{0, 0, 0, 0};
};

// Fields for a control within the strip (x, top, width, edge margin 4, control limit L = the first button's
// left edge); none when the control is of another kind or the strip leaves too little room.
std::optional<inspector_field> layout_inspector_slider(const inspector_control& c, float strip_x, float strip_top,
                                                       float strip_width, float margin, float limit,
                                                       std::optional<float> nearest_value);
std::optional<inspector_field> layout_inspector_toggle(const inspector_control& c, float strip_x, float strip_top,
                                                       float strip_width, float margin, float limit);
std::optional<inspector_field> layout_inspector_choice(const inspector_control& c, float strip_x, float strip_top,
                                                       float strip_width, float margin, float limit);
std::optional<inspector_field> layout_inspector_numeric(const inspector_control& c, float strip_x, float strip_top,
                                                        float strip_width, float margin, float limit,
                                                        std::optional<float> nearest_value, float step);
std::optional<inspector_field> layout_inspector_color(const inspector_control& c, float strip_x, float strip_top,
                                                      float strip_width, float margin, float limit,
                                                      std::optional<key_color> nearest_color);

// Bounds included; false for a field without area.
bool point_in_inspector_field(const inspector_field& f, float px, float py);
// The slider's value under the pointer (4 pixels of slack above and below the track).
std::optional<float> hit_inspector_slider(const inspector_field& f, float px, float py);
// Off on the left half, on on the right half.
std::optional<bool> hit_inspector_toggle(const inspector_field& f, float px, float py);
// The value one step down (left half) or up (right half).
std::optional<float> hit_inspector_numeric_step(const inspector_field& f, float px, float py);
struct color_hit {
    int component = 0;  // 0 red, 1 green, 2 blue
    float value = 0.0f;  // 0 to 255
};
std::optional<color_hit> hit_inspector_color(const inspector_field& f, float px, float py);

// A value edit resolved against the row's keys, or the reason it cannot be made.
struct inspector_edit {
    bool ok = false;
    std::int32_t value_kind = 0;  // 0 unset, 1 number, 2 flag
    std::string scene_id;
    std::string item_id;
    std::string clip_id;
    std::string property;
    float key_time = 0.0f;
    float number = 0.0f;
    bool flag = false;
    std::string error;
};
inspector_edit resolve_inspector_edit(const timeline_entry* row, float time, inspector_control_kind expected);
inspector_edit make_numeric_inspector_edit(const timeline_entry* row, float time, float value);
// The whole text read as a finite decimal number, independent of the locale.
inspector_edit parse_numeric_inspector_edit(const timeline_entry* row, float time, const std::string& text);
inspector_edit make_bool_inspector_edit(const timeline_entry* row, float time, bool value);
inspector_edit make_color_inspector_edit(const timeline_entry* row, float time, const std::string& component_property,
                                         float value);

}  // namespace velmar::gamedev::engine::gui
