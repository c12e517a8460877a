/*
 * Draws a horizontal or vertical slider and turns pointer drags and typed numbers into a value.
 * Each frame update_and_draw takes one path: hidden, typed entry, no pointer, opening the entry,
 * or dragging. Hit testing, dragging and drawing share geometry(), so the handle appears where the
 * pointer maths expects it. Drags and typed entries note a pending change or release, and
 * run_pending_callbacks delivers these at the end of the frame, because a callback may destroy the
 * slider. Setting the value or range from code notes neither.
 */
#include "gui/gui_slider.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "gui/gui_manager.h"
#include "gui/snapped_drawing.h"
#include "gui/state_record.h"
#include "platform/key_codes.h"

namespace velmar::gamedev::gui {

namespace {

// min then max, so a reversed range never reaches std::clamp's precondition; NaN stays NaN.
float clamp_between(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// 0..1, NaN as 0.
float unit(float t) { return std::isnan(t) ? 0.0f : clamp_between(t, 0.0f, 1.0f); }

bool key_pressed(const runtime::keyboard_state* kb, std::uint16_t code) {
    return kb && runtime::is_key_pressed(*kb, code);
}

}  // namespace

gui_slider::gui_slider() {
    value_box.set_input_mode(1);
    value_box.visible = false;
    // Both callbacks hold this slider's address, so the slider must stay in place while the box
    // can call them. The committed string is ignored because end_value_entry reads the box's text
    // itself.
    value_box.set_on_commit([this](const std::string&) { end_value_entry(true); });
    // Committed before the pass by a press elsewhere: the pressed control must see the callbacks' work.
    value_box.on_left_by_press = [this] { run_pending_callbacks(); };
}

std::string gui_slider::format_value(float v) {
    const double d = v;
    if (std::fabs(d) >= 100.0 || std::fabs(d - std::nearbyint(d)) < 0.005) return fmt::format("{:.0f}", d);
    return fmt::format("{:.2f}", d);
}

gui_slider::layout gui_slider::geometry() const {
    layout g;
    const float right = x + w, bottom = y + h;
    g.track_left = x + 10.0f;
    // Leaves 34% of the width, at most 72, for the number. With w = 200 the track ends at x + 132,
    // and the number starts at x + 140 and is 56 wide. A narrow slider still keeps a track 12
    // long.
    g.track_right = std::max(right - std::min(0.34f * std::max(w, 1.0f), 72.0f), g.track_left + 12.0f);
    g.centre_y = y + 0.52f * h;
    g.value_x = std::min(g.track_right + 8.0f, right - 48.0f);
    g.value_w = std::max(right - g.value_x - 4.0f, 42.0f);
    // A vertical slider has its number above the track and its label below, so 22 and 20 units are
    // kept clear at the ends.
    g.track_top = y + 22.0f;
    g.track_bottom = std::max(bottom - 20.0f, g.track_top + 12.0f);
    g.centre_x = x + w / 2.0f;
    return g;
}

// Accepts the whole track, not just the handle, so a press anywhere along it starts a drag. The
// contains test comes first, so the margins below never reach outside the control.
bool gui_slider::hit_handle_area(float px, float py) const {
    if (!contains(px, py)) return false;
    const layout g = geometry();
    if (orientation == 1)
        return std::fabs(px - g.centre_x) <= std::max(0.45f * w, 12.0f) && py >= g.track_top - 8.0f &&
               py <= g.track_bottom + 8.0f;
    // The number is left out, so pressing it does not make the value jump to the track's right
    // end.
    const bool in_value_area =
        px >= g.value_x && px <= g.value_x + g.value_w && py >= y + 4.0f && py <= y + h - 4.0f;
    return !in_value_area && px >= x + 2.0f && px <= g.track_right + 8.0f &&
           std::fabs(py - g.centre_y) <= std::max(h / 2.0f, 12.0f);
}

void gui_slider::set_range(float a, float b) {
    min_value = a;
    // Keeps the range from being empty or reversed: set_range(5, 2) becomes 5 to 6.
    max_value = b <= a ? a + 1.0f : b;
    clamp_to_range = true;
    set_value(value);
}

void gui_slider::set_value(float v) {
    // Values from set_value and typed entries are limited once set_range has been called; drags
    // are limited regardless.
    if (clamp_to_range) v = clamp_between(v, min_value, max_value);
    value = v;
    if (editing) layout_value_box();
}

void gui_slider::layout_value_box() {
    const layout g = geometry();
    value_box.x = g.value_x;
    value_box.y = y + 4.0f;
    value_box.w = g.value_w;
    value_box.h = std::max(h - 8.0f, 16.0f);
    value_box.visible = editing;
}

void gui_slider::open_value_entry() {
    dragging = false;
    editing = true;
    layout_value_box();
    // Kept so that end_value_entry can tell an untouched entry from an edited one.
    opened_text_ = format_value(value);
    value_box.set_text(opened_text_);
    value_box.gain_focus();
}

void gui_slider::end_value_entry(bool apply) {
    if (!editing) return;
    // Untouched text must not be applied, as it is rounded: a value of 2.004 opens as "2" and
    // would otherwise become 2.
    if (apply && value_box.text != opened_text_) {
        float typed = 0.0f;
        // Text with no leading number puts the current value back and returns with the entry still
        // open and nothing pending.
        if (core::read_leading_float(value_box.text, typed) == core::typed_number_status::none) {
            value_box.set_text(format_value(value));
            return;
        }
        const float old = value;
        value = clamp_to_range ? clamp_between(typed, min_value, max_value) : typed;
        const float moved = std::fabs(value - old);
        // Reports a change only above a hundred-thousandth of the range, 0.001 for 0 to 100. A NaN
        // on either side makes that comparison false, so going to or from NaN is tested
        // separately.
        if (moved > 1e-5f * (max_value - min_value) || (std::isnan(old) != std::isnan(value))) {
            change_pending_ = true;
            change_value_ = value;
        }
        // Edited text counts as a release even when it gives the same value, so on_release can run
        // without on_change.
        release_pending_ = true;
        release_value_ = value;
    }
    // Cleared before lose_focus, because a commit from there calls back into this method and must
    // stop at the first check.
    editing = false;
    value_box.visible = false;
    // Its commit finds the entry closed and applies nothing.
    value_box.lose_focus();
}

void gui_slider::follow_pointer(float px, float py) {
    const layout g = geometry();
    float t = 0.0f;
    if (orientation == 1)
        t = 1.0f - (clamp_between(py, g.track_top, g.track_bottom) - g.track_top) /
                       std::max(g.track_bottom - g.track_top, 1e-5f);
    else
        t = (clamp_between(px, g.track_left, g.track_right) - g.track_left) /
            std::max(g.track_right - g.track_left, 1e-5f);
    const float candidate = min_value + t * (max_value - min_value);
    // A NaN value (from a project) is replaced by the first drag.
    const bool moved = std::isnan(value) ? !std::isnan(candidate)
                                         : std::fabs(candidate - value) > 1e-4f * (max_value - min_value);
    // Movement within a ten-thousandth of the range is ignored, so holding the pointer still does
    // not report a change every frame.
    if (!moved) return;
    value = clamp_between(candidate, min_value, max_value);
    change_pending_ = true;
    change_value_ = value;
}

void gui_slider::update_and_draw(const frame_context& ctx) {
    if (!visible) {
        dragging = false;
        // Hiding drops the typed entry: with editing already false, a commit caused by lose_focus
        // applies nothing. Callbacks already pending still run.
        editing = false;
        value_box.visible = false;
        value_box.lose_focus();
        run_pending_callbacks();
        return;
    }
    const core::mouse_state* p = ctx.pointer;
    const bool hovered = p && contains(p->x, p->y);

    if (editing) {
        // Drawn first so the box lies on top. A number committed in this frame therefore shows on
        // the slider from the next one.
        draw_slider(ctx.surface, true);
        layout_value_box();
        if (key_pressed(ctx.keyboard, runtime::key_code::escape) && !popup_takes_escape()) {
            // Taken: it drops the entry and must not also reach the editor's quit question.
            consume_key(runtime::key_code::escape);
            end_value_entry(false);
        } else {
            value_box.update_and_draw(ctx);
            const bool tab = key_pressed(ctx.keyboard, runtime::key_code::tab);
            if (key_pressed(ctx.keyboard, runtime::key_code::return_key) ||
                key_pressed(ctx.keyboard, runtime::key_code::keypad_enter) || tab) {
                // Tab leaves the field as Return does; the focus then rests, as after Return.
                if (tab && editing) consume_key(runtime::key_code::tab);
                end_value_entry(true);
            } else if (!value_box.focused) {
                editing = false;
                value_box.visible = false;
            }
        }
    } else if (!p) {
        dragging = false;
        draw_slider(ctx.surface, false);
    } else if (orientation == 0 && hovered && p->double_clicked[0]) {
        // The box runs from the next frame: this press must not move its caret off the end.
        open_value_entry();
        draw_slider(ctx.surface, true);
    } else {
        // The drag starts and follows the pointer in the same frame, so the handle jumps to the
        // press at once.
        if (p->pressed[0] && hit_handle_area(p->x, p->y)) dragging = true;
        if (!p->down[0]) {
            // Reports the value from the last held frame, since follow_pointer is skipped once the
            // button is up. A drag that ends without a release event, or for lack of a pointer,
            // reports no release.
            if (dragging && p->released[0]) {
                release_pending_ = true;
                release_value_ = value;
            }
            dragging = false;
        }
        if (dragging) follow_pointer(p->x, p->y);
        draw_slider(ctx.surface, hovered || dragging);
    }
    run_pending_callbacks();
}

void gui_slider::run_pending_callbacks() {
    if (!change_pending_ && !release_pending_) return;
    // Last, on copies: a callback may replace them or destroy this slider.
    const bool change = change_pending_, release = release_pending_;
    const float changed_to = change_value_, released_at = release_value_;
    // Cleared before the calls, so a callback that leads back here does not deliver the same
    // events twice. The change goes out before the release.
    change_pending_ = release_pending_ = false;
    const std::function<void(float)> change_callback = change ? on_change : nullptr;
    const std::function<void(float)> release_callback = release ? on_release : nullptr;
    if (change_callback) change_callback(changed_to);
    if (release_callback) release_callback(released_at);
}

void gui_slider::draw_slider(core::pixel_data* s, bool lit) const {
    // Without a surface nothing is drawn, but the caller has still handled the input.
    if (!s) return;
    const float right = x + w, bottom = y + h;
    const layout g = geometry();
    fill_rect_snapped(s, x, y, right, bottom, {18, 20, 30, 120});
    fill_rect_snapped(s, x, y, right, y + 1.0f, {74, 86, 126, lit ? std::uint8_t{220} : std::uint8_t{120}});
    fill_rect_snapped(s, x, bottom - 1.0f, right, bottom, {4, 6, 12, 160});

    if (orientation == 1) {
        const float range = std::max(max_value - min_value, 1e-5f);
        const float tt = g.track_top, tb = g.track_bottom, cx = g.centre_x;
        // The bar fills from zero, not from the bottom. For -10 to 10 on a track from 22 to 80,
        // zero lies at 51 and a value of 5 at 36.5, so that stretch is filled. If zero is outside
        // the range, the nearer end stands in.
        const float zero = tb - (tb - tt) * unit((0.0f - min_value) / range);
        const float level = tb - (tb - tt) * unit((value - min_value) / range);
        fill_rect_snapped(s, cx - 4.0f, tt, cx + 4.0f, tb, {33, 37, 55, 235});
        fill_rect_snapped(s, cx - 3.0f, std::min(level, zero), cx + 3.0f, std::max(level, zero), {58, 92, 235, 240});
        fill_rect_snapped(s, cx - 4.0f, tt, cx - 3.0f, tb, {90, 102, 142, 140});
        const float hw = std::max(0.62f * w, 16.0f) / 2.0f, hh = lit ? 9.0f : 8.0f;
        fill_rect_snapped(s, cx - hw, level - hh, cx + hw, level + hh, {38, 45, 70, 255});
        fill_rect_snapped(s, cx - hw + 2.0f, level - hh + 2.0f, cx + hw - 2.0f, level + hh - 2.0f,
                          {120, 145, 255, 255});
        if (!font) return;
        if (!label.empty()) {
            const float tw = font->measure_text(label).w;
            font->draw_text(s, label, x + std::max((w - tw) / 2.0f, 1.0f), bottom - 15.0f, 0.72f, 0.78f, 0.95f, 1.0f);
        }
        const std::string text = format_value(value);
        const float tw = font->measure_text(text).w;
        font->draw_text(s, text, x + std::max((w - tw) / 2.0f, 1.0f), y + 4.0f, 0.78f, 0.82f, 1.0f, 1.0f);
        return;
    }

    const float tl = g.track_left, tr = g.track_right, cy = g.centre_y;
    // Here the bar fills from the left end, wherever zero lies. The divisor has a floor, so an
    // empty range does not divide by zero.
    const float t = unit((value - min_value) / std::max(max_value - min_value, 1e-5f));
    const float fx = tl + (tr - tl) * t;
    fill_rect_snapped(s, tl, cy - 4.0f, tr, cy + 4.0f, {33, 37, 55, 235});
    fill_rect_snapped(s, tl, cy - 3.0f, fx, cy + 3.0f, {58, 92, 235, 240});
    fill_rect_snapped(s, tl, cy - 4.0f, tr, cy - 3.0f, {90, 102, 142, 140});
    const float hw = lit ? 8.0f : 7.0f, hh = std::max(0.56f * h, 14.0f) / 2.0f;
    fill_rect_snapped(s, fx - hw, cy - hh, fx + hw, cy + hh, {38, 45, 70, 255});
    fill_rect_snapped(s, fx - hw + 2.0f, cy - hh + 2.0f, fx + hw - 2.0f, cy + hh - 2.0f, {120, 145, 255, 255});
    if (lit) {
        fill_rect_snapped(s, fx - hw - 2.0f, cy - hh - 2.0f, fx + hw + 2.0f, cy - hh, {140, 160, 255, 170});
        fill_rect_snapped(s, fx - hw - 2.0f, cy + hh, fx + hw + 2.0f, cy + hh + 2.0f, {30, 36, 70, 180});
    }
    fill_rect_snapped(s, g.value_x, y + 4.0f, g.value_x + g.value_w, bottom - 4.0f, {25, 29, 44, 230});
    fill_rect_snapped(s, g.value_x, y + 4.0f, g.value_x + g.value_w, y + 5.0f, {90, 105, 150, 130});
    if (!font) return;
    if (!label.empty()) font->draw_text(s, label, x + 2.0f, y + 2.0f, 0.85f, 0.88f, 1.0f, 1.0f);
    const std::string text = format_value(value);
    const core::text_size size = font->measure_text(text);
    // Centres the number, but starts it at least 4 units in, so text that is too wide runs over on
    // the right.
    font->draw_text(s, text, g.value_x + std::max((g.value_w - size.w) / 2.0f, 4.0f), y + (h - size.h) / 2.0f, 0.86f,
                    0.90f, 1.0f, 1.0f);
}

// The panel keeps its buffer while the records match, so a new field that affects the picture must
// be added here too. The result is the box's, so the slider can be recorded only if the box can.
bool gui_slider::record_state(state_record& out) const {
    record_base_state(out);
    out.add_font(font);
    out.add(label);
    out.add(orientation);
    out.add(min_value);
    out.add(max_value);
    out.add(value);
    out.add(clamp_to_range);
    out.add(dragging);
    out.add(editing);
    out.add(change_pending_);
    out.add(release_pending_);
    return value_box.record_state(out);
}

}  // namespace velmar::gamedev::gui
