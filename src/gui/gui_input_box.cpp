/*
 * Runs a single-line text box: focus, mouse and key input, selection, commit and revert, and
 * drawing. A frame goes through update_and_draw in a fixed order: the pointer first, since a press
 * can move the focus, then the typed keys, then the drawing, and last the escape hook. Caret and
 * selection are byte offsets into UTF-8 text, and limited() pulls them back to a character start
 * before they are used to cut the text. Typing changes text and reports through on_change, while
 * committed_text holds the value that Escape returns to. The key tables at the top serve lookups
 * by key code; the box itself types from text events.
 */
#include "gui/gui_input_box.h"

#include <algorithm>
#include <cmath>

#include "gui/gui_manager.h"
#include "gui/keyboard_focus.h"
#include "gui/snapped_drawing.h"
#include "gui/state_record.h"
#include "gui/utf8_steps.h"
#include "core/rect_drawing.h"
#include "platform/key_codes.h"

namespace velmar::gamedev::gui {

namespace {

// The codes follow no character order (top row 5 is 23 and 6 is 22, keypad 7 is 89 and 8 is 91),
// so the lookups search the tables instead of computing an offset.
struct key_char {
    int code;
    char c;
};
constexpr key_char letter_keys[] = {{0, 'a'},  {11, 'b'}, {8, 'c'},  {2, 'd'},  {14, 'e'}, {3, 'f'},  {5, 'g'},
                                    {4, 'h'},  {34, 'i'}, {38, 'j'}, {40, 'k'}, {37, 'l'}, {46, 'm'}, {45, 'n'},
                                    {31, 'o'}, {35, 'p'}, {12, 'q'}, {15, 'r'}, {1, 's'},  {17, 't'}, {32, 'u'},
                                    {9, 'v'},  {13, 'w'}, {7, 'x'},  {16, 'y'}, {6, 'z'}};
constexpr key_char top_row_keys[] = {{29, '0'}, {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'},
                                     {23, '5'}, {22, '6'}, {26, '7'}, {28, '8'}, {25, '9'}};
constexpr key_char keypad_keys[] = {{82, '0'}, {83, '1'}, {84, '2'}, {85, '3'}, {86, '4'},
                                    {87, '5'}, {88, '6'}, {89, '7'}, {91, '8'}, {92, '9'}};

// A fixed ASCII set, independent of the locale. Bytes of a multi-byte UTF-8 character never match,
// so trimming cannot cut one apart.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Both edges go through the same pixel_trunc, so two strips given the same coordinate meet at the
// same pixel.
void fill_truncated(core::pixel_data* s, float x0, float y0, float x1, float y1, std::uint8_t r, std::uint8_t g,
                    std::uint8_t b, std::uint8_t a) {
    core::fill_rect(s, pixel_trunc(x0), pixel_trunc(y0), pixel_trunc(x1), pixel_trunc(y1), r, g, b, a);
}

}  // namespace

// Returns 0 for a code not in the table. Test the result and not the code, since code 0 is the
// letter a. Shift maps within ASCII: 'c' - 'a' + 'A' gives 'C'.
char letter_for_key(int code, bool shift) {
    for (const key_char& k : letter_keys)
        if (k.code == code) return shift ? static_cast<char>(k.c - 'a' + 'A') : k.c;
    return 0;
}
char top_row_digit_for_key(int code) {
    for (const key_char& k : top_row_keys)
        if (k.code == code) return k.c;
    return 0;
}
char keypad_digit_for_key(int code) {
    for (const key_char& k : keypad_keys)
        if (k.code == code) return k.c;
    return 0;
}

// Gives up the keyboard so that no pointer to a dead box stays behind. Nothing is committed and no
// callback runs.
gui_input_box::~gui_input_box() { drop_keyboard_focus(this); }

// Clamps to the text length, then steps back to the start of a character. With a two-byte
// character at bytes 1 and 2, offset 2 becomes 1. Callers rely on this because text can shrink
// while older offsets are still held.
std::size_t gui_input_box::limited(std::size_t i) const {
    i = std::min(i, text.size());
    while (i > 0 && !is_char_start(text, i)) --i;
    return i;
}

// Entry i is the width of the first i bytes, so an offset equal to text.size() is a valid index.
// The cache is rebuilt when the text or the font pointer differs from the last call; code that
// assigns text directly needs no invalidation. The returned reference shows new values after a
// rebuild, so fetch it again after an edit.
const std::vector<float>& gui_input_box::prefixes() {
    if (!prefix_valid_ || prefix_font_ != font || prefix_text_ != text) {
        // Without a font the widths are all zero but the size still fits the text, so width_before
        // can index without a check.
        if (font)
            font->prefix_widths(text, prefix_);
        else
            prefix_.assign(text.size() + 1, 0.0f);
        prefix_text_ = text;
        prefix_font_ = font;
        prefix_valid_ = true;
    }
    return prefix_;
}

float gui_input_box::width_before(std::size_t bytes) { return prefixes()[std::min(bytes, text.size())]; }

// Runs a copy, so the callback may replace on_change while it executes. Callers go on using the
// box afterwards, so the callback must not destroy it.
void gui_input_box::changed() {
    if (on_change) {
        auto callback = on_change;
        callback(text);
    }
}

void gui_input_box::collapse_selection() {
    caret = limited(caret);
    selection_anchor = selection_end = caret;
}

// Sets the committed value too, so Escape returns to this text. It does not call on_change or
// on_commit.
void gui_input_box::set_text(const std::string& value) {
    text = value;
    committed_text = value;
    caret = text.size();
    // Scrolled for this text alone: an offset kept from a longer one would show only its last characters.
    scroll = 0.0f;
    update_scroll();
}

void gui_input_box::set_read_only(bool r) {
    read_only = r;
    // Typing not yet committed is committed here, and the callbacks already see read_only as true.
    if (r) lose_focus();
}

// Focus given by code keeps the caret where it was, whereas a press places it under the pointer.
void gui_input_box::gain_focus() {
    take_keyboard_focus(this);
    focused = true;
    collapse_selection();
    update_scroll();
}

void gui_input_box::lose_focus() {
    // focused is cleared before the commit, so a callback that calls lose_focus again does not
    // commit a second time. A box without the focus commits nothing here.
    const bool had = focused;
    focused = false;
    drop_keyboard_focus(this);
    if (had) commit_text();
    selecting = false;
    collapse_selection();
    scroll = 0.0f;
}

// Reverts and gives up the keyboard. on_drop, when set, runs even if nothing was reverted and
// takes the place of on_change; otherwise on_change runs only when the text differed.
void gui_input_box::drop_entry() {
    const bool reverted = text != committed_text;
    text = committed_text;
    caret = text.size();
    focused = false;  // so losing the focus commits nothing
    lose_focus();
    if (on_drop) {
        const std::function<void()> callback = on_drop;
        callback();
    } else if (reverted) {
        changed();
    }
}

// Reverts as drop_entry does but leaves the focus alone, so the user can keep typing.
void gui_input_box::take_back_typing() {
    text = committed_text;
    caret = text.size();
    collapse_selection();
    update_scroll();
    if (on_drop) {
        const std::function<void()> callback = on_drop;
        callback();
    } else {
        changed();
    }
}

void gui_input_box::commit_text() {
    // Counts every call, including those that find nothing new to commit.
    ++commit_count;
    // Only mode 0 is trimmed: "  ab " becomes "ab", and a text of blanks becomes empty. on_change
    // reports the trimmed text before on_commit can run.
    if (input_mode == 0) {
        std::size_t begin = 0, end = text.size();
        while (begin < end && is_blank(text[begin])) ++begin;
        while (end > begin && is_blank(text[end - 1])) --end;
        if (begin != 0 || end != text.size()) {
            text = text.substr(begin, end - begin);
            collapse_selection();
            update_scroll();
            changed();
        }
    }
    // Compared after the trim and its on_change. If that callback calls set_text, both strings are
    // equal here and on_commit stays silent.
    if (text != committed_text) {
        committed_text = text;
        if (on_commit) {
            auto callback = on_commit;
            callback(text);
        }
    }
}

// Moves the scroll just far enough to bring the caret into view. With w = 100 the view is 84 wide,
// 8 being kept free on each side: a caret at 120 gives scroll 36, and moving it back to 30 then
// gives scroll 30.
void gui_input_box::update_scroll() {
    if (!font) {
        scroll = 0.0f;
        return;
    }
    const float cw = width_before(caret);
    const float view = std::max(w - 16.0f, 0.0f);
    if (cw - scroll > view) scroll = cw - view;
    if (cw < scroll) scroll = cw;
    if (scroll < 0.0f || std::isnan(scroll)) scroll = 0.0f;
}

// Finds the character boundary nearest to px, which is in the same space as x. With boundaries at
// 0, 10 and 20, a target of 14 picks the one at 10; a tie keeps the earlier one. Points left of
// the text count as its scrolled start or before, never below 0. Without a font the end of the
// text is returned.
std::size_t gui_input_box::index_at(float px) {
    if (!font) return text.size();
    const float target = std::max(px - x - 8.0f + scroll, 0.0f);
    const std::vector<float>& prefix = prefixes();
    std::size_t best = 0;
    float best_distance = std::fabs(prefix[0] - target);
    for (std::size_t i = next_char_start(text, 0); i <= text.size(); i = next_char_start(text, i)) {
        const float d = std::fabs(prefix[i] - target);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
        // Ends the walk once the end of the text has been tried, without relying on
        // next_char_start to step past it.
        if (i == text.size()) break;
    }
    return best;
}

void gui_input_box::delete_selection() {
    // The anchor lies after the end when the selection was dragged leftwards, hence the min and
    // max below.
    const std::size_t a = limited(selection_anchor), b = limited(selection_end);
    if (a == b) return;
    const std::size_t low = std::min(a, b), high = std::max(a, b);
    text.erase(low, high - low);
    caret = selection_anchor = selection_end = low;
    update_scroll();
    changed();
}

// Takes one byte and replaces the selection if there is one. Mode 1 accepts digits, one point and
// a minus sign.
void gui_input_box::insert_char(char c) {
    const bool numeric = input_mode == 1;
    if (numeric && !((c >= '0' && c <= '9') || c == '.' || c == '-')) return;
    if (numeric && c == '.' && text.find('.') != std::string::npos) return;
    const std::size_t a = limited(selection_anchor), b = limited(selection_end);
    if (numeric && c == '-') {
        // With no selection a minus toggles the sign wherever the caret stands: "12" with the
        // caret at 2 becomes "-12" with it at 3, and a second minus restores both.
        if (a == b) {
            if (!text.empty() && text[0] == '-') {
                text.erase(0, 1);
                caret = caret > 0 ? caret - 1 : 0;
            } else {
                text.insert(text.begin(), '-');
                caret = caret + 1;
            }
            collapse_selection();
            update_scroll();
            changed();
            return;
        }
        // With a selection the minus replaces it, which is allowed only when the selection starts
        // the text.
        if (std::min(a, b) != 0) return;
    }
    caret = limited(caret);
    if (a != b) delete_selection();
    // Tested again because delete_selection ran on_change, which may have moved the caret.
    if (numeric && c == '-' && caret != 0) return;
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(caret), c);
    caret += 1;
    // Bytes of a multi-byte character arrive one by one; the caret lands on a whole character at its end.
    selection_anchor = selection_end = caret;
    update_scroll();
    changed();
}

// Arrow, Home and End keys move selection_end with the caret; without shift the anchor follows,
// which clears the selection, and with shift it stays.
void gui_input_box::apply_key(std::uint16_t code, bool shift) {
    switch (code) {
        case runtime::key_code::backspace:
            if (limited(selection_anchor) != limited(selection_end)) {
                delete_selection();
            } else if (caret > 0) {
                caret = limited(caret);
                const std::size_t start = previous_char_start(text, caret);
                text.erase(start, caret - start);
                caret = selection_anchor = selection_end = start;
                update_scroll();
                changed();
            }
            break;
        case runtime::key_code::forward_delete:
            if (limited(selection_anchor) != limited(selection_end)) {
                delete_selection();
            } else if (caret < text.size()) {
                caret = limited(caret);
                // The caret stays put, since the characters after it move up to it.
                text.erase(caret, next_char_start(text, caret) - caret);
                update_scroll();
                changed();
            }
            break;
        case runtime::key_code::left:
        case runtime::key_code::right:
            caret = code == runtime::key_code::left ? previous_char_start(text, limited(caret))
                                                    : next_char_start(text, limited(caret));
            if (!shift) selection_anchor = caret;
            selection_end = caret;
            update_scroll();
            break;
        case runtime::key_code::return_key:
        case runtime::key_code::keypad_enter: commit_text(); break;
        case runtime::key_code::escape:
            // An open menu or list is closed by it first; the typing stays.
            if (popup_takes_escape()) break;
            // Taken here: an Escape meant for the typing must not also reach the editor's quit question.
            consume_key(runtime::key_code::escape);
            // The first takes back the typing and the box keeps the keyboard, as after Return: a key typed
            // next still edits the box. One with nothing to take back lets the keyboard go.
            if (text != committed_text) {
                take_back_typing();
                break;
            }
            drop_entry();
            // Only noted here. The hook may destroy the box, and run_keys still uses it after this
            // returns.
            escaped_ = true;
            break;
        case runtime::key_code::home:
        case runtime::key_code::end:
            caret = selection_end = code == runtime::key_code::home ? 0 : text.size();
            if (!shift) selection_anchor = caret;
            update_scroll();
            break;
        default: break;
    }
}

void gui_input_box::take_typed_keys(const frame_context& ctx) {
    // A box that cannot take the keys leaves them in the frame for others.
    if (!focused || read_only || !ctx.keyboard) return;
    runtime::keyboard_state& kb = *ctx.keyboard;
    // Typed text and editing keys in the order they arrived: every key-down of the frame counts, repeats
    // included. Characters come only from text events, so a shortcut such as Ctrl+A types nothing.
    std::string typed;
    // Emptied before the keys run, so a callback finds none of this text still waiting in the
    // frame.
    typed.swap(kb.text_input);
    run_keys(typed, kb.presses.data(), kb.presses.size());
    // Taken as the text is: a box that gets the focus later in the frame must not run them again.
    kb.presses.clear();
}

// text_before tells how many bytes of typed arrived before a press, which restores the order
// between the two. With "abc" and a Left press whose text_before is 2, a and b go in, the caret
// steps back, and c lands between them: "acb".
void gui_input_box::run_keys(const std::string& typed, const runtime::key_press* presses, std::size_t count) {
    std::size_t inserted = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const runtime::key_press& press = presses[i];
        for (const std::size_t upto = std::min(press.text_before, typed.size()); inserted < upto; ++inserted)
            insert_char(typed[inserted]);
        apply_key(press.code, (press.modifiers & runtime::modifier_bit::shift) != 0);
        // Once a key has given up the focus, the remaining presses and text of this batch are
        // dropped.
        if (!focused) break;
    }
    for (; focused && inserted < typed.size(); ++inserted) insert_char(typed[inserted]);
}

// Lets the box finish what was typed before the first Tab, leaving the Tab and what follows in the
// frame. Without a Tab nothing is taken.
void gui_input_box::take_keys_before_tab(runtime::keyboard_state& kb) {
    if (!focused || read_only) return;
    std::size_t tab = 0;
    while (tab < kb.presses.size() && kb.presses[tab].code != runtime::key_code::tab) ++tab;
    if (tab == kb.presses.size()) return;
    // Out of the frame before the box acts on them: its callbacks may look at the frame's keys.
    const std::size_t text_end = std::min(kb.presses[tab].text_before, kb.text_input.size());
    const std::string typed = kb.text_input.substr(0, text_end);
    const auto tab_at = kb.presses.begin() + static_cast<std::ptrdiff_t>(tab);
    const std::vector<runtime::key_press> before(kb.presses.begin(), tab_at);
    kb.text_input.erase(0, text_end);
    kb.presses.erase(kb.presses.begin(), tab_at);
    // Offsets are rebased to the shortened text: with 3 bytes removed, the Tab's 3 becomes 0 and a
    // later press's 4 becomes 1.
    for (runtime::key_press& press : kb.presses)
        press.text_before = press.text_before > text_end ? press.text_before - text_end : 0;
    run_keys(typed, before.data(), before.size());
}

// Keys are taken only if the last update was given a keyboard. If one of them was an Escape that
// dropped the focus, lose_focus commits nothing more and the hook runs last.
void gui_input_box::leave_for_press(runtime::keyboard_state* keys) {
    if (focused && keys && had_keys_) {
        frame_context ctx;
        ctx.keyboard = keys;
        take_typed_keys(ctx);
    }
    lose_focus();
    run_escape_hook();
}

void gui_input_box::run_escape_hook() {
    if (!escaped_) return;
    // Cleared first, so one Escape runs the hook once even if the hook leads back here.
    escaped_ = false;
    // A copy, last: the owner may hide or destroy the box.
    const std::function<void()> hook = on_escape;
    if (hook) hook();
}

// Takes a screen point and uses the position stored by the last update. With x = 10 and an origin
// of 100, screen point 115 becomes 15 in the control's space.
bool gui_input_box::shown_at(float px, float py) const {
    return drawn_ && visible && contains(px - screen_x_ + x, py - screen_y_ + y);
}

void gui_input_box::update_and_draw(const frame_context& ctx) {
    // Stored before the early return, so shown_at turns false for a box updated while hidden.
    drawn_ = visible;
    if (!visible) return;
    screen_x_ = ctx.origin_x + x;
    screen_y_ = ctx.origin_y + y;
    had_keys_ = ctx.keyboard != nullptr;
    const core::mouse_state* p = ctx.pointer;
    if (p) hovered = contains(p->x, p->y);
    if (p && p->pressed[0]) {
        // A press on a read-only box counts as one outside it.
        const bool inside = contains(p->x, p->y) && !read_only;
        if (inside) {
            take_keyboard_focus(this);
            focused = true;
            selecting = true;
            caret = index_at(p->x);
            update_scroll();
        } else {
            selecting = false;
            if (focused) {
                // Keys typed before the press that takes the focus away still belong to this box: a name
                // typed and Load clicked within one frame keeps its last characters.
                take_typed_keys(ctx);
            }
            // Tested again because an Escape among the keys just taken may have dropped the focus
            // already.
            if (focused) {
                focused = false;
                drop_keyboard_focus(this);
                commit_text();
            }
            caret = limited(caret);
        }
        selection_anchor = selection_end = caret;
    }
    // A drag moves only the selection's end. Held beyond an edge, it picks a character out of view
    // and update_scroll follows, so the text scrolls on frame by frame.
    if (selecting && p) {
        if (p->down[0]) {
            caret = selection_end = index_at(p->x);
            update_scroll();
        } else {
            selecting = false;
        }
    }
    take_typed_keys(ctx);
    draw_field(ctx.surface);
    run_escape_hook();
}

void gui_input_box::draw_field(core::pixel_data* s) {
    // Without a surface only the drawing is skipped; the input above has already been handled.
    if (!s) return;
    const float right = x + w, bottom = y + h;
    const bool active = !read_only && (focused || hovered);
    fill_truncated(s, x, y, right, bottom, 18, 20, 30, 230);
    if (read_only)
        fill_truncated(s, x + 1, y + 1, right - 1, bottom - 1, 20, 22, 32, 235);
    else if (active)
        fill_truncated(s, x + 1, y + 1, right - 1, bottom - 1, 28, 32, 50, 235);
    else
        fill_truncated(s, x + 1, y + 1, right - 1, bottom - 1, 24, 28, 42, 235);
    fill_truncated(s, x + 1, y + 1, right - 1, y + 2, 90, 105, 150, read_only ? 70 : (active ? 170 : 110));
    fill_truncated(s, x + 1, bottom - 2, right - 1, bottom - 1, 4, 6, 12, 180);
    // The focus colour takes precedence over the read-only one. The frame is painted after the
    // fills, which reach under it.
    std::uint8_t fr = 62, fg = 72, fb = 104, fa = 150;
    if (focused)
        fr = 110, fg = 135, fb = 245, fa = 235;
    else if (read_only)
        fr = 48, fg = 54, fb = 76, fa = 130;
    fill_truncated(s, x, y, right, y + 1, fr, fg, fb, fa);
    fill_truncated(s, x, bottom - 1, right, bottom, fr, fg, fb, fa);
    fill_truncated(s, x, y, x + 1, bottom, fr, fg, fb, fa);
    fill_truncated(s, right - 1, y, right, bottom, fr, fg, fb, fa);
    if (!font) return;

    const float left = x + 8.0f, text_right = right - 8.0f;
    if (text.empty()) {
        if (!placeholder.empty()) {
            const float th = font->measure_text(placeholder).h;
            font->draw_text(s, placeholder, left, y + (h - th) / 2.0f, 0.58f, 0.62f, 0.72f, 1.0f);
        }
    } else {
        const float th = font->measure_text(text).h;
        const float ty = y + (h - th) / 2.0f;
        const std::vector<float>& prefix = prefixes();
        const std::size_t a = limited(selection_anchor), b = limited(selection_end);
        if (focused && a != b) {
            // Clipped to the text area: with left 8, right limit 92 and scroll 50, a selection
            // from 30 to 200 is drawn from 8 to 92.
            const float x0 = std::max(left, left + prefix[std::min(a, b)] - scroll);
            const float x1 = std::min(text_right, left + prefix[std::max(a, b)] - scroll);
            if (x1 > x0) fill_truncated(s, x0, ty - 1, x1, ty + th + 1, 58, 92, 235, 190);
        }
        // The run of characters in view: from the first whose right edge is in view up to the first whose
        // left edge lies beyond the area.
        std::size_t begin = 0;
        // With characters 10 wide, scroll 15 and w = 26, "abcde" draws "bc": a ends before the
        // view, and d starts at 15, beyond the 10 in view.
        while (begin < text.size() && prefix[next_char_start(text, begin)] - scroll < 0.0f)
            begin = next_char_start(text, begin);
        std::size_t end = begin;
        while (end < text.size() && !(prefix[end] - scroll > w - 16.0f)) end = next_char_start(text, end);
        if (end > begin) {
            if (read_only)
                font->draw_text(s, text.substr(begin, end - begin), left, ty, 0.66f, 0.70f, 0.84f, 1.0f);
            else
                font->draw_text(s, text.substr(begin, end - begin), left, ty, 0.88f, 0.92f, 1.0f, 1.0f);
        }
    }
    if (focused) {
        // An empty box sizes the caret by its placeholder, and the height never falls below 10, so
        // it still shows when both are empty.
        const float th = font->measure_text(text.empty() ? placeholder : text).h;
        const float ty = y + (h - th) / 2.0f;
        const float cx = std::min(text_right, std::max(left, left + width_before(limited(caret)) - scroll));
        fill_truncated(s, cx, ty, cx + 1, ty + std::max(th, 10.0f), 140, 160, 255, 255);
    }
}

// Covers what draw_field reads from the box, plus the drag flag, input mode, committed text and
// tab index. Callbacks, the width cache and the pending escape are left out.
bool gui_input_box::record_state(state_record& out) const {
    record_base_state(out);
    out.add(text);
    out.add(placeholder);
    out.add(input_mode);
    out.add_font(font);
    out.add(focused);
    out.add(read_only);
    out.add(static_cast<std::uint64_t>(caret));
    out.add(static_cast<std::uint64_t>(selection_anchor));
    out.add(static_cast<std::uint64_t>(selection_end));
    out.add(selecting);
    out.add(hovered);
    out.add(committed_text);
    out.add(scroll);
    out.add(tab_index);
    return true;
}

}  // namespace velmar::gamedev::gui
