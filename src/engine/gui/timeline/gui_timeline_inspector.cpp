// The inspector strip along the timeline's bottom: status and facts lines, action buttons, the selected row's
// value field and the inline numeric edit.

#include <cmath>

#include <fmt/format.h>

#include "engine/gui/timeline/callback_copy.h"
#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/timeline/timeline_inspector.h"
#include "engine/gui/timeline/timeline_inspector_controls.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/keyboard_focus.h"
#include "gui/snapped_drawing.h"
#include "platform/font.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::engine::gui {

namespace {

using ::velmar::gamedev::gui::fill_rect_snapped;
namespace focus = ::velmar::gamedev::gui;

// Drawing and click handling both place the strip's top at y + h - strip_height, so a change here
// moves the picture and the hit area together.
constexpr float strip_height = 36.0f;
constexpr float edge_margin = 4.0f;

// The value field of a row for the strip at (x, top, width) with the buttons' left limit.
std::optional<inspector_field> value_field(const timeline_entry& row, float now, float x, float top, float width,
                                           float limit) {
    // Painting and clicking both get their field from here, which keeps what is drawn and what can
    // be hit in the same place. The sliders, numbers and colours take their value from the key
    // nearest to now, and any other kind of control yields no field at all.
    const inspector_control c = inspector_control_for_entry(&row);
    switch (c.kind) {
        case inspector_control_kind::slider:
            return layout_inspector_slider(c, x, top, width, edge_margin, limit, nearest_key_value(row, now));
        case inspector_control_kind::toggle: return layout_inspector_toggle(c, x, top, width, edge_margin, limit);
        case inspector_control_kind::choice:
        case inspector_control_kind::resource: return layout_inspector_choice(c, x, top, width, edge_margin, limit);
        case inspector_control_kind::numeric:
            return layout_inspector_numeric(c, x, top, width, edge_margin, limit, nearest_key_value(row, now), 0.1f);
        case inspector_control_kind::color:
            return layout_inspector_color(c, x, top, width, edge_margin, limit, nearest_key_color(row, now));
        default: return std::nullopt;
    }
}

// Gives the x the value field must stay left of. Without buttons that is the strip's right edge
// less the margin, so x = 0 and width = 800 give 796; otherwise it is the left edge of the first
// button, which relies on the layout putting the leftmost button first.
float control_limit(const std::vector<inspector_button>& buttons, float x, float width) {
    return buttons.empty() ? x + width - edge_margin : buttons.front().x;
}

// The one-pixel line along the bottom edge is filled second so that it lies over the body.
void draw_box(core::pixel_data* s, float x, float y, float width, float height) {
    fill_rect_snapped(s, x, y, x + width, y + height, 55, 62, 78, 235);
    fill_rect_snapped(s, x, y + height - 1.0f, x + width, y + height, 95, 110, 135, 220);
}

constexpr float label_rgb[3] = {0.68f, 0.76f, 0.88f};
constexpr float value_rgb[3] = {0.78f, 0.84f, 0.95f};

// The font is used without a test, which holds because draw_inspector_strip returns before any
// call here when there is none. Taking the colour as a reference to three floats makes the
// compiler reject an array of another length.
void text(const core::font* f, core::pixel_data* s, const std::string& t, float x, float y, const float (&rgb)[3]) {
    f->draw_text(s, t, x, y, rgb[0], rgb[1], rgb[2], 1.0f);
}

}  // namespace

// Paints from back to front: background, top line, two text lines, value field, buttons. The
// background appears even without a font, and the status and facts texts are asked for even when
// no row is selected, so both of those helpers receive a null row in that case.
void gui_timeline::draw_inspector_strip(core::pixel_data* surface) {
    if (!surface) return;
    const float bottom = y + h, top = bottom - strip_height;
    fill_rect_snapped(surface, x, top, x + w, bottom, 24, 24, 34, 235);
    fill_rect_snapped(surface, x, top, x + w, top + 1.0f, 90, 90, 120, 220);
    if (!font) return;
    const entry* row = selected_entry();
    font->draw_text(surface, timeline_status_text(row, current_time), x + 8.0f, top + 6.0f, 0.82f, 0.86f, 0.92f, 1.0f);
    const std::string facts = join_inspector_facts(timeline_inspector_facts(row, current_time));
    if (!facts.empty()) font->draw_text(surface, facts, x + 8.0f, top + 20.0f, 0.72f, 0.78f, 0.88f, 1.0f);
    if (!row) return;
    // The same layout call is repeated in draw_value_field and in both click handlers. Its
    // arguments have to stay alike in all four places, or buttons would react away from where they
    // are painted.
    const std::vector<inspector_button> buttons = layout_inspector_buttons(inspector_actions(row), x, top, w, edge_margin);
    // Drawn before the buttons, so a button stays on top should the two ever overlap.
    draw_value_field(surface);
    for (const inspector_button& b : buttons) {
        draw_box(surface, b.x, b.y, b.width, b.height);
        text(font, surface, b.label, b.x + 7.0f, b.y + 3.0f, value_rgb);
    }
}

// Looks up the selection and lays out the buttons again by itself, since the field's right limit
// depends on them. The surface and the font are not tested here; draw_inspector_strip has done
// that before calling.
void gui_timeline::draw_value_field(core::pixel_data* surface) {
    const entry* row = selected_entry();
    if (!row) return;
    const float top = y + h - strip_height;
    const std::vector<inspector_button> buttons = layout_inspector_buttons(inspector_actions(row), x, top, w, edge_margin);
    const std::optional<inspector_field> field = value_field(*row, current_time, x, top, w, control_limit(buttons, x, w));
    if (!field) return;
    const inspector_field& f = *field;
    const float fx = f.x, fy = f.y, fw = f.width, fh = f.height;
    switch (f.kind) {
        case inspector_control_kind::slider:
            text(font, surface, f.label, fx - 48.0f, fy - 5.0f, label_rgb);
            fill_rect_snapped(surface, fx, fy, fx + fw, fy + fh, 50, 58, 74, 230);
            // The filled part covers the track from the left by the value's share: a fraction of
            // 0.25 on a 120 wide track fills 30.
            fill_rect_snapped(surface, fx, fy, fx + f.fraction * fw, fy + fh, 88, 130, 175, 230);
            break;
        case inspector_control_kind::toggle:
            text(font, surface, f.label, fx - 58.0f, fy + 1.0f, label_rgb);
            fill_rect_snapped(surface, fx, fy, fx + fw, fy + fh, 50, 58, 74, 230);
            // A one-pixel divider at half the width parts the "0" side from the "1" side.
            fill_rect_snapped(surface, fx + fw / 2.0f, fy, fx + fw / 2.0f + 1.0f, fy + fh, 105, 118, 140, 220);
            text(font, surface, "0", fx + 9.0f, fy + 1.0f, label_rgb);
            text(font, surface, "1", fx + fw - 17.0f, fy + 1.0f, label_rgb);
            break;
        case inspector_control_kind::choice:
        case inspector_control_kind::resource:
            text(font, surface, f.caption, fx - 58.0f, fy + 1.0f, label_rgb);
            draw_box(surface, fx, fy, fw, fh);
            text(font, surface, "...", fx + 18.0f, fy + 1.0f, value_rgb);
            break;
        case inspector_control_kind::numeric:
            text(font, surface, f.label, fx - 58.0f, fy + 1.0f, label_rgb);
            fill_rect_snapped(surface, fx, fy, fx + fw, fy + fh, 50, 58, 74, 230);
            fill_rect_snapped(surface, fx + fw / 2.0f, fy, fx + fw / 2.0f + 1.0f, fy + fh, 105, 118, 140, 220);
            text(font, surface, "-", fx + 10.0f, fy + 1.0f, value_rgb);
            text(font, surface, fmt::format("{:.2f}", f.value), fx + 34.0f, fy + 1.0f, value_rgb);
            text(font, surface, "+", fx + fw - 17.0f, fy + 1.0f, value_rgb);
            // The typing is shown only over the field it belongs to. Selecting another row hides
            // it without ending the edit here, so row key and property are compared as well as the
            // flag.
            if (numeric_edit_active && numeric_edit_row_key == row_key(*row) && numeric_edit_property == f.property) {
                // The cover starts 26 in from either side, hiding the stored number and the middle
                // divider while the "-" and "+" signs outside it stay visible.
                fill_rect_snapped(surface, fx + 26.0f, fy - 1.0f, fx + fw - 26.0f, fy + fh + 1.0f, 20, 26, 38, 245);
                fill_rect_snapped(surface, fx + 26.0f, fy + fh, fx + fw - 26.0f, fy + fh + 1.0f, 130, 170, 220, 240);
                // The underscore is a caret added for drawing only; numeric_edit_text never
                // contains it, so it cannot reach the parser.
                font->draw_text(surface, numeric_edit_text + "_", fx + 30.0f, fy + 1.0f, 0.9f, 0.94f, 1.0f, 1.0f);
            }
            break;
        case inspector_control_kind::color: {
            text(font, surface, "RGB", fx - 36.0f, fy - 1.0f, label_rgb);
            static constexpr ::velmar::gamedev::gui::rgba fills[3] = {{190, 78, 78, 235}, {80, 170, 96, 235}, {80, 120, 205, 235}};
            for (int i = 0; i < 3; ++i) {
                // Bars are 3 high and start 5 apart, at offsets 0, 5 and 10, which leaves a gap of
                // 2 between them.
                const float yi = fy + static_cast<float>(i) * 5.0f;
                fill_rect_snapped(surface, fx, yi, fx + fw, yi + 3.0f, 50, 58, 74, 230);
                // Components run up to 255, so 51 fills a fifth of the bar's width.
                fill_rect_snapped(surface, fx, yi, fx + (static_cast<float>(f.color[i]) / 255.0f) * fw, yi + 3.0f, fills[i]);
            }
            break;
        }
        default: break;
    }
}

// Only py decides whether the click belongs to the strip. Inside it the result is true even when
// nothing is selected or hit, and false means the click lies above or below the strip. Buttons are
// tried first, then the value field.
bool gui_timeline::handle_inspector_click(float px, float py, bool double_click) {
    const float bottom = y + h, top = bottom - strip_height;
    if (!(py >= top && py <= bottom)) return false;
    const entry* selected = selected_entry();
    if (!selected) return true;
    // Works on a copy because the callbacks fired below may change the entries that the selected
    // pointer refers to.
    const entry row = *selected;
    const std::vector<inspector_button> buttons = layout_inspector_buttons(inspector_actions(&row), x, top, w, edge_margin);
    for (const inspector_button& b : buttons) {
        if (!(px >= b.x && px <= b.x + b.width && py >= b.y && py <= b.y + b.height)) continue;
        // With no key on the row this is empty, and editing, removing and shifting a key then do
        // nothing. Adding does not need it, as it uses the current time.
        const std::optional<float> nearest = nearest_key_time(row, current_time);
        switch (b.action) {
            case inspector_action::add: fire_copy(on_keyframe_add, row, current_time); break;
            case inspector_action::edit:
                if (nearest) fire_copy(on_keyframe_edit, row, *nearest);
                break;
            case inspector_action::remove:
                if (nearest) fire_copy(on_keyframe_delete, row, *nearest);
                break;
            case inspector_action::key_back:
            case inspector_action::key_forward:
                if (nearest) {
                    const float to = step_key_time(*nearest, duration, snap_step,
                                                   b.action == inspector_action::key_back ? -1 : 1);
                    // A step that ends within 0.0001 of where it began sends no move, so listeners
                    // are not told of a change that did not happen.
                    if (std::fabs(to - *nearest) > 0.0001f) fire_copy(on_keyframe_move, row, *nearest, to);
                }
                break;
            default: {
                // Every action without a case of its own lands here and is turned into its
                // distance from start_back, which itself gives 0. The order of the enumerators
                // from start_back on therefore has to match the mode numbers nudge_time_range
                // expects.
                const int mode = static_cast<int>(b.action) - static_cast<int>(inspector_action::start_back);
                const time_range r = nudge_time_range(row.start_time, row.end_time, duration, snap_step, mode);
                // Nothing is sent unless at least one end really moved. This break leaves the
                // switch, and the click still counts as handled.
                if (!(std::fabs(r.start - row.start_time) > 0.0001f || std::fabs(r.end - row.end_time) > 0.0001f)) break;
                // The row's kind picks the receiver of the new range; a kind outside 4 to 7 sends
                // nothing.
                if (row.kind == 5)
                    fire_copy(on_audio_clip_range_change, row, r.start, r.end);
                else if (row.kind == 4)
                    fire_copy(on_scene_range_change, row, r.start, r.end);
                else if (row.kind == 6 || row.kind == 7)
                    fire_copy(on_timeline_clip_range_change, row, r.start, r.end);
                break;
            }
        }
        // The first button containing the point ends the search, even if its action had nothing to
        // do, so one click never reaches a second button or the value field behind it.
        return true;
    }
    click_value_field(px, py, double_click);
    return true;
}

// Rebuilds the field as it was drawn and runs the click through the same stages for each kind: is
// there a receiver, did the point hit, did the edit come out valid, then fire with the copied row.
// A failure at any stage drops the click silently.
void gui_timeline::click_value_field(float px, float py, bool double_click) {
    const entry* selected = selected_entry();
    if (!selected) return;
    const entry row = *selected;
    const float top = y + h - strip_height;
    const std::vector<inspector_button> buttons = layout_inspector_buttons(inspector_actions(&row), x, top, w, edge_margin);
    const std::optional<inspector_field> field = value_field(row, current_time, x, top, w, control_limit(buttons, x, w));
    if (!field) return;
    const inspector_field& f = *field;
    switch (f.kind) {
        case inspector_control_kind::slider: {
            if (!on_numeric_value_edit) return;
            const std::optional<float> v = hit_inspector_slider(f, px, py);
            if (!v) return;
            const inspector_edit e = make_numeric_inspector_edit(&row, current_time, *v);
            // The time sent is the one found by the edit, not the current time, so the receiver
            // gets the key that is to change.
            if (e.ok) fire_copy(on_numeric_value_edit, row, e.key_time, e.property, e.number);
            return;
        }
        case inspector_control_kind::numeric: {
            // This test also covers the double click: without a receiver for the result, no inline
            // edit is opened.
            if (!on_numeric_value_edit) return;
            // The middle is the inner half of the field, ends included: for x = 100 and width = 80
            // it runs from 120 to 160.
            const bool middle = px >= f.x + 0.25f * f.width && px <= f.x + 0.75f * f.width && py >= f.y &&
                                py <= f.y + f.height;
            if (double_click && middle) {
                if (const std::optional<float> key = nearest_key_time(row, current_time))
                    begin_numeric_edit(row, *key, f.property, f.value);
                // A double click in the middle stops here even when the row has no key, so it
                // never also counts as a step. One on the outer quarters goes on to the step test
                // below.
                return;
            }
            const std::optional<float> v = hit_inspector_numeric_step(f, px, py);
            if (!v) return;
            const inspector_edit e = make_numeric_inspector_edit(&row, current_time, *v);
            if (e.ok) fire_copy(on_numeric_value_edit, row, e.key_time, e.property, e.number);
            return;
        }
        case inspector_control_kind::toggle: {
            if (!on_bool_value_edit) return;
            const std::optional<bool> v = hit_inspector_toggle(f, px, py);
            if (!v) return;
            const inspector_edit e = make_bool_inspector_edit(&row, current_time, *v);
            if (e.ok) fire_copy(on_bool_value_edit, row, e.key_time, e.property, e.flag);
            return;
        }
        case inspector_control_kind::color: {
            if (!on_numeric_value_edit) return;
            const std::optional<color_hit> hit = hit_inspector_color(f, px, py);
            if (!hit) return;
            static const char* const suffix[3] = {".r", ".g", ".b"};
            // A colour is edited one component at a time through the numeric callback. A hit on
            // component 1 of a property "tint" is sent as "tint.g".
            const inspector_edit e = make_color_inspector_edit(&row, current_time, f.property + suffix[hit->component], hit->value);
            if (e.ok) fire_copy(on_numeric_value_edit, row, e.key_time, e.property, e.number);
            return;
        }
        case inspector_control_kind::choice:
        case inspector_control_kind::resource: {
            if (!on_string_value_menu || !point_in_inspector_field(f, px, py)) return;
            // The menu needs a key to write to, so a row without keys opens none.
            const std::optional<float> key = nearest_key_time(row, current_time);
            // Screen coordinates, like the scene and row menus.
            if (key) fire_copy(on_string_value_menu, row, *key, f.property, px + origin_x_, py + origin_y_);
            return;
        }
        default: return;
    }
}

// Fixes row, property and key time at the moment of opening, so moving the current time while
// typing does not redirect the result to another key. The text starts with up to four significant
// digits: 0.5 gives "0.5" and 12.3456 gives "12.35".
void gui_timeline::begin_numeric_edit(const entry& row, float key_time, const std::string& property, float value) {
    numeric_edit_active = true;
    numeric_edit_row_key = row_key(row);
    numeric_edit_property = property;
    numeric_edit_key_time = key_time;
    numeric_edit_text = fmt::format("{:.4g}", value);
    // Hold the keyboard focus so no key command anywhere acts on what is typed here.
    focus::take_keyboard_focus(&numeric_focus_);
}

// Ends the edit without sending anything. It empties the text and the property, so
// commit_numeric_edit has to read both before calling it.
void gui_timeline::close_numeric_edit() {
    numeric_edit_active = false;
    numeric_edit_row_key.clear();
    numeric_edit_property.clear();
    numeric_edit_text.clear();
    numeric_edit_key_time = 0.0f;
    focus::drop_keyboard_focus(&numeric_focus_);
}

// Returns true for each frame in which the edit held the keyboard, including the one where it is
// committed or cancelled. False means that no edit was open or that it has just lost the focus.
bool gui_timeline::handle_numeric_edit_keys(const frame_context& ctx) {
    if (!numeric_edit_active) return false;
    // Another box took the keyboard: the edit closes and sends nothing.
    if (focus::focused_input_box() != &numeric_focus_) {
        close_numeric_edit();
        return false;
    }
    // Without keyboard data the edit stays open and keeps its text.
    if (!ctx.keyboard) return true;
    // Key by key in the order they went down: a number and its Return often arrive within one frame.
    for (const runtime::key_press& press : ctx.keyboard->presses) {
        const std::uint16_t code = press.code;
        if (code == 53) {
            if (focus::popup_takes_escape()) continue;  // an open menu closes first; the typing stays
            close_numeric_edit();
            focus::consume_key(53);  // the editor's own Escape rule leaves this one alone
            return true;
        }
        if (code == 36 || code == 76) {
            // Consumed before the commit, because the commit may run a callback, and the same key
            // press should be marked as used by then.
            focus::consume_key(code);
            commit_numeric_edit();
            // Presses that follow in the same frame are not read here, since the edit they would
            // go to is closed.
            return true;
        }
        if (code == 51) {
            // pop_back on an empty string is undefined behaviour, hence the test.
            if (!numeric_edit_text.empty()) numeric_edit_text.pop_back();
        } else if (code == 117) {
            numeric_edit_text.clear();
        } else {
            type_numeric_key(code, numeric_edit_text);
        }
    }
    return true;
}

// Sends the typed number only if the row on which the edit was opened is still the selected one;
// otherwise the text is discarded. The edit ends either way.
void gui_timeline::commit_numeric_edit() {
    const entry* selected = selected_entry();
    if (selected && row_key(*selected) == numeric_edit_row_key && on_numeric_value_edit) {
        const entry row = *selected;
        // Copied because close_numeric_edit clears the member before the comparison below.
        const std::string property = numeric_edit_property;
        const inspector_edit e = parse_numeric_inspector_edit(&row, numeric_edit_key_time, numeric_edit_text);
        // Closing comes after the parse, which needs the text, and before the callback, which then
        // finds no edit open and may start a new one.
        close_numeric_edit();
        // The parse works out the property from the row as it is now. If that is no longer the one
        // the edit was opened on, the number is dropped.
        if (e.ok && e.property == property) fire_copy(on_numeric_value_edit, row, e.key_time, e.property, e.number);
        return;
    }
    close_numeric_edit();
}

// Characters are only added at the end, and keys that fit nowhere are ignored: minus, 1, point, 5,
// point builds "-1.5".
void gui_timeline::type_numeric_key(std::uint16_t code, std::string& text) {
    char digit = ::velmar::gamedev::gui::top_row_digit_for_key(code);
    // Zero here means "not a digit key". The character '0' has a nonzero code, so typing a nought
    // still passes the test below.
    if (digit == 0) digit = ::velmar::gamedev::gui::keypad_digit_for_key(code);
    if (digit != 0) {
        text.push_back(digit);
        return;
    }
    // A minus only first, one point only.
    if ((code == 27 || code == 78) && text.empty()) text.push_back('-');
    if ((code == 47 || code == 65) && text.find('.') == std::string::npos) text.push_back('.');
}

}  // namespace velmar::gamedev::engine::gui
