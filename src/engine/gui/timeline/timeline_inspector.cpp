/*
 * Produces the texts and buttons of the strip that describes the selected row, and does the
 * arithmetic for stepping a key or a range end. Both text lines look up the key nearest the
 * playhead and add optional parts only when the row has them. Buttons come in two stages:
 * inspector_actions picks those that apply to the row, then layout_inspector_buttons places them
 * from the right edge. The stepping functions take and return plain times, leaving the row
 * untouched.
 */
#include "engine/gui/timeline/timeline_inspector.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/gui/timeline/timeline_inspector_controls.h"

namespace velmar::gamedev::engine::gui {

namespace {

std::size_t count_set(const std::vector<bool>& flags) {
    return static_cast<std::size_t>(std::count(flags.begin(), flags.end(), true));
}

}  // namespace

std::optional<std::size_t> nearest_key_position(const timeline_entry& row, float t) {
    std::optional<std::size_t> best;
    float best_distance = 0.0f;
    for (std::size_t k = 0; k < row.key_times.size(); ++k) {
        const float d = std::fabs(row.key_times[k] - t);
        // A NaN distance never replaces a candidate; the first key is one whatever its distance.
        if (!best || d < best_distance) {
            best = k;
            best_distance = d;
        }
    }
    return best;
}

std::optional<float> nearest_key_time(const timeline_entry& row, float t) {
    const std::optional<std::size_t> k = nearest_key_position(row, t);
    if (!k) return std::nullopt;
    return row.key_times[*k];
}

const char* timeline_kind_badge(std::int32_t kind) {
    // Clips show "?" here although timeline_kind_tag has tags for them, so the two functions are
    // not interchangeable.
    if (kind == 6 || kind == 7) return "?";
    return timeline_kind_tag(kind);
}

std::string timeline_status_text(const timeline_entry* row, float time) {
    if (!row)
        return fmt::format(
            "No timeline row selected | time {:.3f}s | shortcuts: A keyframe, P procedural, R remove, Enter edit, "
            "Del delete",
            time);
    const std::optional<float> nearest = nearest_key_time(*row, time);
    const std::string near_text = nearest ? fmt::format("{:.3f}s", *nearest) : std::string("none");
    // The range and channel parts bring their own leading separator, so a missing part leaves no
    // stray " | " in the line.
    const std::string range = row->has_range ? fmt::format(" | range {:.3f}-{:.3f}s", row->start_time, row->end_time) : "";
    std::string channel;
    if (row->is_channel) {
        channel = " | child row";
        if (!row->clip_id.empty()) channel += " | clip " + row->clip_id;
        if (!row->channel.empty()) channel += " | channel " + row->channel;
    }
    return fmt::format("Selected: {} / {} [{}] | scene {} | keys {} (proc {}, remove {}) | nearest {}{}{}",
                       row->category, row->label, timeline_kind_badge(row->kind), row->scene_name,
                       row->key_times.size(), count_set(row->key_procedural), count_set(row->key_remove), near_text,
                       range, channel);
}

std::vector<std::pair<std::string, std::string>> timeline_inspector_facts(const timeline_entry* row, float time) {
    std::vector<std::pair<std::string, std::string>> facts;
    if (!row) {
        facts.emplace_back("time", fmt::format("{:.3f}s", time));
        return facts;
    }
    facts.emplace_back("scene", row->scene_name.empty() ? std::string("-") : row->scene_name);
    facts.emplace_back("type", timeline_kind_badge(row->kind));
    facts.emplace_back("keys", fmt::format("{}", row->key_times.size()));
    // A row without keys gets no "nearest" fact at all, whereas the status line prints "none" for
    // it.
    if (const std::optional<float> nearest = nearest_key_time(*row, time))
        facts.emplace_back("nearest", fmt::format("{:.3f}s", *nearest));
    if (row->has_range) facts.emplace_back("range", fmt::format("{:.3f}-{:.3f}s", row->start_time, row->end_time));
    if (!row->clip_id.empty()) facts.emplace_back("clip", row->clip_id);
    if (!row->channel.empty()) facts.emplace_back("channel", row->channel);
    const inspector_control c = inspector_control_for_entry(row);
    // Only a slider shows its limits; other controls give just their name, and kind none adds no
    // fact.
    if (c.kind == inspector_control_kind::slider)
        facts.emplace_back("control", fmt::format("{} {:.3f}-{:.3f}", inspector_control_kind_name(c.kind), c.min, c.max));
    else if (c.kind != inspector_control_kind::none)
        facts.emplace_back("control", inspector_control_kind_name(c.kind));
    return facts;
}

std::string join_inspector_facts(const std::vector<std::pair<std::string, std::string>>& facts) {
    std::string out;
    for (const auto& [key, value] : facts) {
        // The separator goes before each pair but the first: {"type", "CAM"} and {"keys", "3"}
        // become "type CAM | keys 3".
        if (!out.empty()) out += " | ";
        out += key + " " + value;
    }
    return out;
}

std::vector<inspector_action_item> inspector_actions(const timeline_entry* row) {
    std::vector<inspector_action_item> out;
    if (!row) return out;
    const int k = row->kind;
    // The same condition as can_add in key_actions_at; change both together, or the "A" button and
    // the keyboard command will disagree.
    if (k == 0 || k == 1 || k == 2 || k == 4 || k == 8 || k == 9 || (k == 5 && row->is_channel))
        out.push_back({inspector_action::add, "A"});
    if (!row->key_times.empty()) {
        out.push_back({inspector_action::edit, "Ed"});
        out.push_back({inspector_action::remove, "Del"});
        out.push_back({inspector_action::key_back, "K-"});
        out.push_back({inspector_action::key_forward, "K+"});
    }
    // Animation and material clips get no range buttons even when they have a range; only scenes
    // and audio clips do.
    if (!row->is_channel && row->has_range && (k == 4 || k == 5)) {
        out.push_back({inspector_action::start_back, "S-"});
        out.push_back({inspector_action::start_forward, "S+"});
        out.push_back({inspector_action::end_back, "E-"});
        out.push_back({inspector_action::end_forward, "E+"});
    }
    return out;
}

std::vector<inspector_button> layout_inspector_buttons(const std::vector<inspector_action_item>& actions,
                                                       float strip_x, float strip_top, float strip_width, float margin) {
    std::vector<inspector_button> out;
    if (actions.empty() || !(strip_width > 0.0f)) return out;
    const float n = static_cast<float>(actions.size());
    // The total width is subtracted from the right edge to find the first button. Three buttons
    // take 3 * 30 + 2 * 4 = 98 pixels, so with strip_x 0, width 400 and margin 8 they start at 294
    // and end at 392. Nothing shrinks on a narrow strip: the first buttons then fall left of
    // strip_x.
    float left = strip_x + strip_width - margin - (30.0f * n + 4.0f * (n - 1.0f));
    for (const inspector_action_item& a : actions) {
        out.push_back({a.action, a.label, left, strip_top + 4.0f, 30.0f, 16.0f});
        // One button width plus the gap, matching the 30 and 4 in the sum above.
        left += 34.0f;
    }
    return out;
}

float step_key_time(float t, float duration, float step, int direction) {
    const float d = std::max(duration, 0.0f);
    const float s = std::max(step, 0.001f);
    // Any direction that is not negative steps forward, zero included.
    const float n = direction < 0 ? t - s : t + s;
    if (n > d) return d;
    if (n < 0.0f) return 0.0f;
    return n;
}

time_range nudge_time_range(float start, float end, float duration, float step, int mode) {
    const float M = std::max(duration, 0.01f);
    const float st = std::max(step, 0.001f);
    // The incoming range is brought into bounds before the step: the start into [0, M], then an
    // end past M back to M, and any other end to at least 0.01 after the start.
    const float s = start < 0.0f ? 0.0f : (start > M ? M : start);
    const float e = end > M ? M : std::max(end, s + 0.01f);
    switch (mode) {
        // The start stops 0.01 short of the end instead of pushing it along. For a range of 1.0 to
        // 1.05 and a step of 0.1, mode 1 wants 1.1 but gives 1.04. The outer max then keeps the
        // start from going below zero.
        case 0: return {std::max(std::min(s - st, e - 0.01f), 0.0f), e};
        case 1: return {std::max(std::min(s + st, e - 0.01f), 0.0f), e};
        // Moving the end back stops 0.01 after the start: the same range and step want 0.95 and
        // give 1.01.
        case 2: return {s, std::max(e - st, s + 0.01f)};
        // Mode 3 and every value not listed above move the end forward, with M as the last limit
        // applied.
        default: return {s, std::min(std::max(e + st, s + 0.01f), M)};
    }
}

}  // namespace velmar::gamedev::engine::gui
