/*
 * Runs a drop-down list: a box showing the selection, and a popup of rows that can be filtered,
 * scrolled and picked by pointer or keys. A pass of update_and_draw lays the popup out, takes
 * pointer and keys, then draws the box; draw_overlay paints the popup later from the same layout
 * fields. filtered maps rows to items: scroll counts positions in filtered, while hover_index and
 * selected_index are item indices, which keep their meaning when the filter changes. Pointer and
 * key picks both end in activate_item, after which the pass returns at once.
 */
#include "gui/gui_dropdown.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/line_drawing.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/snapped_drawing.h"
#include "gui/state_record.h"

namespace velmar::gamedev::gui {

namespace {

bool key_pressed(const runtime::keyboard_state& kb, int code) {
    auto it = kb.keys.find(static_cast<std::uint16_t>(code));
    return it != kb.keys.end() && it->second.pressed;
}

std::string lower(const std::string& s) {
    std::string out = s;
    // tolower needs an unsigned char value; passing a negative char would be undefined behaviour.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// At least 1, also for a NaN h, since layout_popup and item_at divide by it.
float gui_dropdown::row_height() const { return h >= 1.0f ? h : 1.0f; }

int gui_dropdown::max_scroll() const {
    return std::max(static_cast<int>(filtered.size()) - std::max(visible_rows, 1), 0);
}

// Matches the search text anywhere in a label, ignoring case: with Cut, Copy and Paste, "p" leaves
// filtered as {1, 2}. Scroll and hover are put right here, because the old ones may point past the
// shorter list or at an item no longer shown.
void gui_dropdown::rebuild_filter() {
    const std::string needle = lower(search_text);
    filtered.clear();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (needle.empty() || lower(items[i].label).find(needle) != std::string::npos)
            filtered.push_back(static_cast<int>(i));
    scroll = std::clamp(scroll, 0, max_scroll());
    if (std::find(filtered.begin(), filtered.end(), hover_index) == filtered.end())
        hover_index = filtered.empty() ? -1 : filtered.front();
}

// Needs a valid index. An item with an empty group stands alone: checking it clears no other.
void gui_dropdown::check_radio(int i) {
    items[i].checked = true;
    if (!items[i].group.empty())
        for (std::size_t k = 0; k < items.size(); ++k)
            if (static_cast<int>(k) != i && items[k].kind == 2 && items[k].group == items[i].group)
                items[k].checked = false;
}

void gui_dropdown::set_options(const std::vector<std::string>& options) {
    std::vector<item> list;
    for (const std::string& o : options) list.push_back(item{o, 0, false, {}});
    set_items(std::move(list));
}

void gui_dropdown::set_items(std::vector<item> list) {
    // Closing also clears the search, so the rebuild below lists every new item; until that
    // rebuild, filtered still holds indices into the old list.
    close_popup();
    items = std::move(list);
    rebuild_filter();
    if (items.empty()) {
        selected_index = 0;
        return;
    }
    // An old selection past the end falls on the last item, as 7 becomes 4 in a list of five; the
    // first checked radio item then overrides it.
    selected_index = std::clamp(selected_index, 0, static_cast<int>(items.size()) - 1);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].kind == 2 && items[i].checked) {
            selected_index = static_cast<int>(i);
            check_radio(selected_index);
            break;
        }
}

void gui_dropdown::set_selected_index(int i) {
    if (items.empty()) {
        selected_index = 0;
        return;
    }
    selected_index = std::clamp(i, 0, static_cast<int>(items.size()) - 1);
    if (items[selected_index].kind == 2 && !items[selected_index].checked) check_radio(selected_index);
}

bool gui_dropdown::is_item_checked(int i) const {
    return i >= 0 && i < static_cast<int>(items.size()) && items[i].checked;
}

// Kind 1 takes either value. Kind 2 can only be switched on here, which clears the rest of its
// group and moves the selection. Other kinds are left alone, and on_change is not called.
void gui_dropdown::set_item_checked(int i, bool c) {
    if (i < 0 || i >= static_cast<int>(items.size())) return;
    item& it = items[i];
    if (it.kind == 1) {
        it.checked = c;
    } else if (it.kind == 2 && c && !it.checked) {
        check_radio(i);
        selected_index = i;
    }
}

void gui_dropdown::close_popup() {
    open = false;
    search_text.clear();
    scroll = 0;
    hover_index = -1;
    // Must follow the clearing of the search, so that filtered holds every item again. With items
    // present it also moves hover_index from -1 to the first one.
    rebuild_filter();
}

void gui_dropdown::open_popup() {
    if (open) return;
    open = true;
    search_text.clear();
    rebuild_filter();
    // Starts on the selection, scrolled into view with the visible_rows of the last layout: item 9
    // with 5 rows gives scroll 9 - 5 + 1 = 5.
    hover_index = items.empty() ? -1 : selected_index;
    ensure_visible(hover_index);
}

void gui_dropdown::ensure_visible(int index) {
    auto it = std::find(filtered.begin(), filtered.end(), index);
    if (it == filtered.end()) return;
    const int p = static_cast<int>(it - filtered.begin());
    const int r = std::max(visible_rows, 1);
    if (p < scroll) scroll = p;
    if (p >= scroll + r) scroll = p - r + 1;
}

void gui_dropdown::move_hover(int delta) {
    if (filtered.empty()) {
        hover_index = -1;
        return;
    }
    auto it = std::find(filtered.begin(), filtered.end(), hover_index);
    // A hover that is not in the filter counts as the first row; steps stop at both ends.
    const int current = it == filtered.end() ? 0 : static_cast<int>(it - filtered.begin());
    const int next = std::clamp(current + delta, 0, static_cast<int>(filtered.size()) - 1);
    hover_index = filtered[next];
    ensure_visible(hover_index);
}

float gui_dropdown::popup_height() const {
    // An empty filter still needs one row, for the "No matches" text.
    const int shown = filtered.empty() ? 1 : std::max(visible_rows, 1);
    return static_cast<float>(shown + (has_search_row() ? 1 : 0)) * row_height();
}

float gui_dropdown::popup_top() const {
    // Attached, the popup overlaps the box's edge by one pixel on the side it opens to.
    const float o = attached ? 1.0f : 0.0f;
    return opens_upward ? y - popup_height() + o : y + h - o;
}

float gui_dropdown::list_top() const { return popup_top() + (has_search_row() ? row_height() : 0.0f); }

// Sets the popup's width, row count, direction and x for this pass, in the control's coordinates.
// It must run before the input code, whose hit tests, paging and scroll limits read these fields.
// Without a surface or items it leaves no visible rows.
void gui_dropdown::layout_popup(const core::pixel_data* surface) {
    popup_width = w;
    popup_x = x;
    opens_upward = false;
    visible_rows = 0;
    if (!surface || items.empty()) return;
    const float sw = static_cast<float>(surface->width), sh = static_cast<float>(surface->height);
    const float rh = row_height();
    if (font)
        for (const item& it : items) {
            // Same spacing as draw_popup: 8 before the text and 10 spare after it, and for kinds 1
            // and 2 a check box of h / 2 with a gap of 8.
            float need = font->measure_text(it.label).w + 18.0f;
            if (it.kind == 1 || it.kind == 2) need += h / 2.0f + 8.0f;
            popup_width = std::max(popup_width, need);
        }
    popup_width = std::min(sw, popup_width);
    const bool search = has_search_row();
    // Bounded before the cast, as converting a float beyond int's range to int is undefined.
    const float rows_fit = std::clamp(std::floor(sh / rh), -1.0e6f, 1.0e6f);
    // The smallest of three limits: a surface 200 high fits 6 rows of 30, less one for the search
    // row makes 5, so 20 matches show 5 unless max_visible_rows is lower.
    visible_rows = std::min({max_visible_rows, std::max(static_cast<int>(rows_fit) - (search ? 1 : 0), 1),
                             std::max(static_cast<int>(filtered.size()), 1)});
    const float o = attached ? 1.0f : 0.0f;
    const float below = sh - (y + h - o);
    // popup_height() relies on the visible_rows just set. Upward needs both too little room below
    // and more above: on a surface 600 high, an unattached box at y = 500 with h = 30 has 70
    // below, so a popup 180 high starts at 320.
    opens_upward = popup_height() > below && y + o > below;
    popup_x = std::clamp(x, 0.0f, std::max(sw - popup_width, 0.0f));
    scroll = std::clamp(scroll, 0, std::max(static_cast<int>(filtered.size()) - visible_rows, 0));
}

// Returns an item index, not a row: with rows of 30, scroll 5 and a point 65 below list_top, row 2
// is position 7, and filtered[7] is the answer. The search row lies above list_top and gives -1.
int gui_dropdown::item_at(float px, float py) const {
    if (!open || px < popup_x || px > popup_x + popup_width) return -1;
    const float top = list_top();
    const float rh = row_height();
    const float offset = py - top;
    if (!(offset >= 0.0f) || !(offset <= static_cast<float>(visible_rows) * rh)) return -1;  // NaN too
    const float row = std::floor(offset / rh);
    const long position = scroll + static_cast<long>(row);
    if (position < 0 || position >= static_cast<long>(filtered.size())) return -1;
    return filtered[position];
}

// True means on_change ran and the control may be gone. Picking the selected plain item again is
// silent unless notify_reselect is set; a radio item already checked stays checked but still
// reports.
bool gui_dropdown::activate_item(int i) {
    if (i < 0 || i >= static_cast<int>(items.size())) return false;
    item& it = items[i];
    if (it.kind == 0) {
        if (i == selected_index && !notify_reselect) return false;
        selected_index = i;
    } else if (it.kind == 1) {
        it.checked = !it.checked;
    } else if (!it.checked) {
        check_radio(i);
        selected_index = i;
    }
    if (!on_change) return false;
    // The callback may rebuild or destroy this control (a menu that rebuilds its bar): it runs on a copy
    // and nothing of this control is touched afterwards.
    auto callback = on_change;
    callback(i);
    return true;
}

void gui_dropdown::handle_search_keys(const runtime::keyboard_state& kb) {
    bool changed = false;
    // Key by key in the order they went down: an idle editor draws seldom, so one frame often holds
    // several keys of a word, the same letter twice among them.
    for (const runtime::key_press& press : kb.presses) {
        const int code = press.code;
        char c = letter_for_key(code, false);
        if (c == 0) c = top_row_digit_for_key(code);
        if (c == 0 && code == 49) c = ' ';
        if (c != 0) {
            search_text += c;
            changed = true;
        } else if (code == 51 && !search_text.empty()) {
            search_text.pop_back();
            changed = true;
        }
    }
    // Without a change the hover stays where the arrow keys put it; with one it jumps to the first
    // match, even if the old item still matches.
    if (!changed) return;
    scroll = 0;
    rebuild_filter();
    hover_index = filtered.empty() ? -1 : filtered.front();
}

void gui_dropdown::update_and_draw(const frame_context& ctx) {
    if (!visible) return;
    layout_popup(ctx.surface);
    bool hovered = false;
    if (const core::mouse_state* p = ctx.pointer) {
        hovered = contains(p->x, p->y);
        const bool was_open = open;
        int under = -1;
        bool in_popup = false;
        if (was_open) {
            // Taken before the wheel scrolls, so a release picks the row that lay under the
            // pointer until then. It stays -1 on the pass that opens the popup, so that pass
            // cannot also pick.
            under = item_at(p->x, p->y);
            const float top = popup_top();
            in_popup = p->x >= popup_x && p->x <= popup_x + popup_width && p->y >= top &&
                       p->y <= top + popup_height();
            const float wheel = p->wheel_y;
            if (wheel != 0.0f && !std::isnan(wheel))
                scroll = std::clamp(scroll + (wheel > 0.0f ? -1 : 1), 0,
                                    std::max(static_cast<int>(filtered.size()) - visible_rows, 0));
        }
        if (p->pressed[0]) {
            if (hovered) {
                if (open)
                    close_popup();
                else
                    open_popup();
            } else if (!in_popup) {
                close_popup();
            }
        }
        if (p->released[0]) {
            if (open && under >= 0) {
                // under is an item index, so it survives the filter reset in close_popup(), which
                // has to come first because the callback may destroy this control.
                close_popup();
                activate_item(under);  // the frame ends here: the box is not drawn
                return;
            }
            if (!hovered && !in_popup) close_popup();
        }
    }
    if (open && ctx.keyboard) {
        const runtime::keyboard_state& kb = *ctx.keyboard;
        // Search goes first, so that the moves and the pick below act on the newly filtered rows.
        if (has_search_row()) handle_search_keys(kb);
        if (key_pressed(kb, 126))
            move_hover(-1);
        else if (key_pressed(kb, 125))
            move_hover(1);
        if (key_pressed(kb, 116))
            move_hover(-std::max(visible_rows, 1));
        else if (key_pressed(kb, 121))
            move_hover(std::max(visible_rows, 1));
        if ((key_pressed(kb, 36) || key_pressed(kb, 76)) && hover_index >= 0) {
            // Copied out, since close_popup() resets hover_index.
            const int chosen = hover_index;
            close_popup();
            activate_item(chosen);
            return;
        }
        if (key_pressed(kb, 53)) {
            close_popup();
            consume_key(53);  // taken: the editor's Escape rule must not also ask to quit
        }
    }
    draw_box(ctx.surface, hovered || open);
}

std::string gui_dropdown::caption() const {
    std::string selection;
    if (show_selection && selected_index >= 0 && selected_index < static_cast<int>(items.size()))
        selection = items[selected_index].label;
    if (label.empty()) return selection;
    return selection.empty() ? label : label + ": " + selection;
}

float gui_dropdown::preferred_width() const {
    if (!font) return w;
    std::string text = label;
    if (show_selection && selected_index >= 0 && selected_index < static_cast<int>(items.size()))
        text = label.empty() ? items[selected_index].label : label + ": " + items[selected_index].label;
    const float caption_width = text.empty() ? 0.0f : font->measure_text(text).w;
    return caption_width + font->measure_text("v").w + 26.0f;
}

void gui_dropdown::draw_box(core::pixel_data* s, bool lit) {
    if (!s) return;
    const float right = x + w, bottom = y + h;
    // The arrow's field is as wide as the box is high, at least 24, but never starts left of x: w
    // = 100 and h = 30 put it at x + 70.
    const float ax = std::max(right - std::max(h, 24.0f), x);
    fill_rect_snapped(s, x, y, right, bottom, 18, 20, 30, 230);
    if (lit)
        fill_rect_snapped(s, x + 1, y + 1, right - 1, bottom - 1, 30, 34, 52, 235);
    else
        fill_rect_snapped(s, x + 1, y + 1, right - 1, bottom - 1, 25, 29, 43, 235);
    fill_rect_snapped(s, x + 1, y + 1, right - 1, y + 2, 90, 105, 150, lit ? 170 : 110);
    fill_rect_snapped(s, x + 1, bottom - 2, right - 1, bottom - 1, 4, 6, 12, 180);
    if (lit)
        draw_frame(s, x, y, right, bottom, 76, 88, 130, 210);
    else
        draw_frame(s, x, y, right, bottom, 55, 64, 94, 150);
    fill_rect_snapped(s, ax, y + 1, right - 1, bottom - 1, 20, 23, 36, 190);
    fill_rect_snapped(s, ax, y + 3, ax + 1, bottom - 3, 58, 68, 104, lit ? 160 : 110);
    fill_rect_snapped(s, ax + 2, y + 3, right - 3, y + 4, 82, 96, 150, lit ? 110 : 70);
    const std::string text = caption();
    if (font && !text.empty()) {
        const float th = font->measure_text(text).h;
        font->draw_text(s, text, x + 8.0f, y + (h - th) / 2.0f, 0.88f, 0.92f, 1.0f, 1.0f);
    }
    const int cx = pixel_round(ax + (right - ax) / 2.0f), cy = pixel_round(y + h / 2.0f);
    const std::uint8_t r = lit ? 145 : 105, g = lit ? 165 : 125;
    if (open) {
        core::draw_line(s, cx - 4, cy + 1, cx, cy - 3, r, g, 255, 245);
        core::draw_line(s, cx + 4, cy + 1, cx, cy - 3, r, g, 255, 245);
        core::draw_line(s, cx - 4, cy + 2, cx, cy - 2, r, g, 255, 245);
        core::draw_line(s, cx + 4, cy + 2, cx, cy - 2, r, g, 255, 245);
    } else {
        core::draw_line(s, cx - 4, cy - 1, cx, cy + 3, r, g, 255, 245);
        core::draw_line(s, cx + 4, cy - 1, cx, cy + 3, r, g, 255, 245);
        core::draw_line(s, cx - 4, cy, cx, cy + 4, r, g, 255, 245);
        core::draw_line(s, cx + 4, cy, cx, cy + 4, r, g, 255, 245);
    }
}

void gui_dropdown::draw_overlay(const frame_context& ctx) {
    if (!open || !ctx.surface) return;
    // Looked up again, because scroll may have moved since the pointer was handled.
    const int under = ctx.pointer ? item_at(ctx.pointer->x, ctx.pointer->y) : -1;
    draw_popup(ctx.surface, under, ctx.origin_x, ctx.origin_y);
}

void gui_dropdown::draw_popup(core::pixel_data* s, int under, float origin_x, float origin_y) {
    if (!s || items.empty()) return;
    const float rh = row_height();
    const float W = popup_width, H = popup_height();
    // The origin carries the control's coordinates over to this surface; the clamp then keeps the
    // popup within the surface's width.
    const float X = std::clamp(origin_x + popup_x, 0.0f, std::max(static_cast<float>(s->width) - W, 0.0f));
    const float T = origin_y + popup_top();
    const float TX = X + 8.0f;
    fill_rect_snapped(s, X, T, X + W, T + H, 14, 16, 24, 245);
    draw_frame(s, X, T, X + W, T + H, 74, 86, 126, 220);
    float rows_top = T;
    const auto text_at = [&](const std::string& text, float tx, float row_top, float r, float g, float b) {
        if (!font || text.empty()) return;
        const float th = font->measure_text(text).h;
        font->draw_text(s, text, tx, row_top + (rh - th) / 2.0f, r, g, b, 1.0f);
    };
    if (has_search_row()) {
        fill_rect_snapped(s, X + 1, T + 1, X + W - 1, T + rh, 20, 24, 38, 248);
        fill_rect_snapped(s, X + 7, T + rh - 3, X + W - 7, T + rh - 2, 78, 94, 148, 210);
        text_at(search_text.empty() ? std::string("Search") : "Search: " + search_text, TX, T, 0.78f, 0.84f,
                1.0f);
        rows_top += rh;
    }
    if (filtered.empty()) {
        text_at("No matches", TX, rows_top, 0.65f, 0.68f, 0.76f);
        return;
    }
    const int n = static_cast<int>(filtered.size());
    // Search keys can shorten the list after this pass's layout, so visible_rows may exceed what
    // is left: 8 rows with 3 matches end at 3.
    const int last = std::min(scroll + visible_rows, n);
    for (int pos = scroll; pos < last; ++pos) {
        const int index = filtered[pos];
        const item& it = items[index];
        const float RT = rows_top + static_cast<float>(pos - scroll) * rh;
        if (index == under || index == hover_index) {
            fill_rect_snapped(s, X + 1, RT, X + W - 1, RT + rh, 40, 48, 76, 240);
            fill_rect_snapped(s, X + 1, RT, X + 4, RT + rh, 80, 120, 255, 240);
        } else if (index == selected_index) {
            fill_rect_snapped(s, X + 1, RT, X + W - 1, RT + rh, 24, 29, 46, 210);
        }
        fill_rect_snapped(s, X + 1, RT + rh - 1, X + W - 1, RT + rh, 38, 44, 66, 120);
        float label_x = TX;
        if (it.kind == 1 || it.kind == 2) {
            const float side = h / 2.0f;
            const float top = RT + (rh - side) / 2.0f;
            fill_rect_snapped(s, TX, top, TX + side, top + side, 33, 37, 55, 235);
            if (it.checked) {
                const float inset = side * (it.kind == 1 ? 0.2f : 0.25f);
                if (it.kind == 1)
                    fill_rect_snapped(s, TX + inset, top + inset, TX + side - inset, top + side - inset, 95, 220,
                                      105, 255);
                else
                    fill_rect_snapped(s, TX + inset, top + inset, TX + side - inset, top + side - inset, 100, 135,
                                      255, 255);
            }
            label_x = TX + side + 8.0f;
        }
        text_at(it.label, label_x, RT, 0.88f, 0.92f, 1.0f);
    }
    // The thumb's length is the visible share of the track, at least 12, and the last scroll
    // position brings it to the bottom. For 5 of 20 rows of 30, L = 150 and TH = 37.5, and scroll
    // 5 gives 5 * 112.5 / 15 = 37.5. The condition keeps the divisor above zero.
    if (visible_rows < n) {
        const float ST = origin_y + list_top();
        const float L = static_cast<float>(visible_rows) * rh;
        const float TH = std::max(static_cast<float>(visible_rows) * L / static_cast<float>(n), 12.0f);
        const float offset =
            static_cast<float>(scroll) * std::max(L - TH, 0.0f) / static_cast<float>(n - visible_rows);
        fill_rect_snapped(s, X + W - 4, ST, X + W - 2, ST + L, 24, 29, 44, 230);
        fill_rect_snapped(s, X + W - 4, ST + offset, X + W - 2, ST + offset + TH, 96, 122, 210, 245);
    }
}

// The counts go in ahead of the lists, which keeps the end of a list apart from what follows it.
// Layout results are recorded too, as draw_overlay paints from them.
bool gui_dropdown::record_state(state_record& out) const {
    record_base_state(out);
    out.add(static_cast<std::uint64_t>(items.size()));
    for (const item& it : items) {
        out.add(it.label);
        out.add(it.kind);
        out.add(it.checked);
        out.add(it.group);
    }
    out.add_font(font);
    out.add(selected_index);
    out.add(open);
    out.add(label);
    out.add(show_selection);
    out.add(notify_reselect);
    out.add(attached);
    out.add(opens_upward);
    out.add(popup_x);
    out.add(popup_width);
    out.add(max_visible_rows);
    out.add(visible_rows);
    out.add(scroll);
    out.add(hover_index);
    out.add(search_text);
    out.add(static_cast<std::uint64_t>(filtered.size()));
    out.add_bytes(filtered.data(), filtered.size() * sizeof(int));
    return true;
}

}  // namespace velmar::gamedev::gui
