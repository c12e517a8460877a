/*
 * Shows one track's texts and its playback clock as labels in a framed panel. The labels exist
 * between build and detach; outside that span the text and font setters skip the null pointers and
 * do nothing. The texts are kept only in the labels, so after a rebuild they have to be set again.
 * The clock line is meant for frequent calls and leaves its label alone while the text stays the
 * same.
 */
#include "engine/gui/asset_editors/audio_track_details_component.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "engine/gui/asset_editors/audio_visualizer_component.h"
#include "engine/gui/components/control_placement.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

// Minutes do not roll over into hours: 3725 seconds reads 62:05.
std::string format_minutes_seconds(float seconds) {
    // Beyond any sound's length, yet far inside a 64-bit count.
    constexpr float longest = 1.0e15f;
    // The finite test and the cap come before the cast below, because converting a float that does
    // not fit the integer type is undefined.
    const float v = std::isfinite(seconds) && seconds > 0.0f ? std::min(seconds, longest) : 0.0f;
    // Adding a half before the cast cuts off the fraction rounds to the nearest second: 59.6
    // becomes 60 and reads 01:00.
    const auto s = static_cast<std::int64_t>(v + 0.5f);
    return fmt::format("{:02d}:{:02d}", s / 60, s % 60);
}

// The labels start at the panel's origin without a place of their own, so layout has to follow
// before they read as separate lines.
void audio_track_details_component::build(toolkit::gui_panel& host, const editor_component_context& context) {
    parent = &host;
    panel = add_framed_panel(host);
    // The loop runs over the addresses of the members, so each new label is stored straight into
    // its field.
    for (toolkit::gui_label** l : {&id_label, &name_label, &path_label, &status_label, &time_label, &trailing_label}) {
        *l = panel->add_label(0.0f, 0.0f);
        (*l)->font = context.font;
        (*l)->draw_background = false;
    }
}

void audio_track_details_component::layout(const editor_rect& rect) {
    place_control(parent, panel, rect.x, rect.y, rect.w, rect.h);
    const float w = rect.w - 32.0f;
    toolkit::gui_label* lines[5] = {id_label, name_label, path_label, status_label, time_label};
    // Rows are 22 high and 26 apart, so the fifth one, the time, starts at 16 + 4 * 26 = 120.
    for (int i = 0; i < 5; ++i) place_control(panel, lines[i], 16.0f, 16.0f + 26.0f * static_cast<float>(i), w, 22.0f);
    place_control(panel, trailing_label, 16.0f, 112.0f, w, 0.0f);
}

void audio_track_details_component::set_visible(bool v) {
    visible = v;
    show_control(panel, v);
    for (toolkit::gui_label* l : {id_label, name_label, path_label, status_label, time_label, trailing_label})
        show_control(l, v);
}

// Only forgets the pointers and removes no control; the setters that test for null do nothing from
// here on.
void audio_track_details_component::detach() {
    parent = nullptr;
    panel = nullptr;
    id_label = name_label = path_label = status_label = time_label = trailing_label = nullptr;
}

void audio_track_details_component::set_font(const core::font* font) {
    for (toolkit::gui_label* l : {id_label, name_label, path_label, status_label, time_label, trailing_label})
        if (l) l->font = font;
}

void audio_track_details_component::set_details(const std::string& id, const std::string& name,
                                                const std::string& path, const std::string& status) {
    if (id_label) id_label->set_text(fmt::format("ID: {}", id.empty() ? "<auto>" : id));
    if (name_label) name_label->set_text(fmt::format("Name: {}", name));
    if (path_label) path_label->set_text(fmt::format("Path: {}", path));
    set_status(status);
}

void audio_track_details_component::set_status(const std::string& status) {
    if (status_label) status_label->set_text(fmt::format("Status: {}", status));
}

void audio_track_details_component::set_playback_time(float position, float duration) {
    duration = duration > 0.0f ? duration : 0.0f;  // also for a duration that is not a number
    // With a known duration the position is held between 0 and that duration. The test for not a
    // number comes first because std::clamp would pass such a value through. Without a duration
    // there is no upper end: position 5 with duration 0 shows 00:05 / 00:00 and 00:00 remaining.
    if (duration > 0.0f) position = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, duration);
    else position = position > 0.0f ? position : 0.0f;
    const float remaining = std::max(duration - position, 0.0f);
    // Called every frame: the text is formatted on the stack and replaced only when it changes.
    if (time_label) {
        char buffer[160];
        const auto end = fmt::format_to_n(buffer, sizeof buffer, "Current: {} / {}   Remaining: {}",
                                          format_minutes_seconds(position), format_minutes_seconds(duration),
                                          format_minutes_seconds(remaining));
        // format_to_n reports the length the whole text would need, even when it wrote less, and
        // adds no terminating zero. The view therefore takes its length from the smaller of that
        // count and the buffer size.
        const std::string_view text(buffer, std::min(end.size, sizeof buffer));
        if (time_label->text() != text) time_label->set_text(std::string(text));
    }
    if (trailing_label && !trailing_label->text().empty()) trailing_label->set_text({});
}

}  // namespace velmar::gamedev::engine::gui
