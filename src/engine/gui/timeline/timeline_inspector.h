#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui/timeline/timeline_entry.h"

namespace velmar::gamedev::engine::gui {

// The time of the key nearest t (the earlier of equally near keys); none for a row without keys.
std::optional<float> nearest_key_time(const timeline_entry& row, float t);
// Its position in the row's key lists.
std::optional<std::size_t> nearest_key_position(const timeline_entry& row, float t);

// "LIGHT", "CAM", "OBJ", "TEX", "SCN", "AUD", "FB", "POST"; "?" for clips and every other kind.
const char* timeline_kind_badge(std::int32_t kind);

// The strip's first line: the selected row (or none) and the playhead.
std::string timeline_status_text(const timeline_entry* row, float time);
// The strip's second line as {key, value} pairs, shown "key value" joined with " | ".
std::vector<std::pair<std::string, std::string>> timeline_inspector_facts(const timeline_entry* row, float time);
std::string join_inspector_facts(const std::vector<std::pair<std::string, std::string>>& facts);

enum class inspector_action : std::int32_t {
    add = 0,
    edit = 1,
    remove = 2,
    key_back = 3,
    key_forward = 4,
    start_back = 5,
    start_forward = 6,
    end_back = 7,
    end_forward = 8,
};

struct inspector_action_item {
    inspector_action action = inspector_action::add;
    std::string label;
};
// The strip's buttons for a row, in order: "A", "Ed", "Del", "K-", "K+", "S-", "S+", "E-", "E+" as they apply.
std::vector<inspector_action_item> inspector_actions(const timeline_entry* row);

struct inspector_button {
    inspector_action action = inspector_action::add;
    std::string label;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};
// 30 x 16 buttons, 4 apart, ending `margin` pixels inside the strip's right edge, tops at strip_top + 4.
std::vector<inspector_button> layout_inspector_buttons(const std::vector<inspector_action_item>& actions,
                                                       float strip_x, float strip_top, float strip_width, float margin);

// t moved one step back or forward within [0, duration]; the step is at least 0.001.
float step_key_time(float t, float duration, float step, int direction);

struct time_range {
    float start = 0.0f;
    float end = 0.0f;
};
// One step of the start (modes 0, 1) or the end (2, 3) back or forward, keeping at least 0.01 s.
time_range nudge_time_range(float start, float end, float duration, float step, int mode);

}  // namespace velmar::gamedev::engine::gui
