#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/gui_control.h"
#include "platform/font.h"

namespace velmar::gamedev::gui {

// One-line text or number field with caret, selection, horizontal scrolling, a per-edit change callback and
// a commit callback. Positions are byte indices, always on UTF-8 character starts.
class gui_input_box : public gui_control {
public:
    gui_input_box() = default;
    ~gui_input_box() override;

    void update_and_draw(const frame_context& ctx) override;
    bool record_state(state_record& out) const override;

    // No callback; the caret moves to the end.
    void set_text(const std::string& value);
    void set_read_only(bool r);
    void set_input_mode(int mode) { input_mode = mode; }
    void set_on_commit(std::function<void(const std::string&)> callback) { on_commit = std::move(callback); }
    // Strips blanks in free-text mode, then calls on_commit when the text differs from the committed one.
    void commit_text();
    void update_scroll();

    // Focus from outside (Tab): gaining keeps the caret (limited) with the selection collapsed onto it.
    void gain_focus();
    // Loses the focus (committing when it had it), ends selecting, collapses the selection, scroll 0.
    void lose_focus();
    // A press elsewhere, before any control sees it: the frame's keys typed before it still belong to the
    // box when it had the keys, then it loses the focus (committing).
    void leave_for_press(runtime::keyboard_state* keys);
    // Tab pressed while the box has the keys: what the frame typed before that Tab is the box's and leaves the
    // frame, so the box the Tab moves to takes only what came after it.
    void take_keys_before_tab(runtime::keyboard_state& keys);
    // Whether a screen point lies on the box as last drawn.
    bool shown_at(float screen_x, float screen_y) const;
    // Drops what was typed since the last commit: the committed text shows again and the focus goes,
    // committing nothing.
    void drop_entry();
    // The same, keeping the focus (a first Escape): the committed text shows again with the caret at its end.
    void take_back_typing();

    // Index nearest to a pointer x in the box's coordinates.
    std::size_t index_at(float px);

    std::string text;
    std::string placeholder;
    int input_mode = 0;  // 0 free text, 1 numeric
    const core::font* font = nullptr;
    bool focused = false;
    bool read_only = false;
    std::size_t caret = 0;
    std::size_t selection_anchor = 0;
    std::size_t selection_end = 0;
    bool selecting = false;
    bool hovered = false;
    std::function<void(const std::string&)> on_change;
    std::function<void(const std::string&)> on_commit;
    // Runs once a press elsewhere has taken the focus away before the pass (leave_focus_for_press), when
    // the box is done: an owner's work that must not run inside the box's own calls.
    std::function<void()> on_left_by_press;
    // Runs when an entry is dropped or its typing taken back (Escape, or a press that means no), in place of
    // on_change: an owner that wrote every edit as typed puts back what the entry wrote, rather than taking the
    // text shown again as one more edit. Without it on_change runs when the text went back.
    std::function<void()> on_drop;
    // Runs after an Escape with no typing to take back let the keyboard go (the key is taken, so no rule after
    // the pass acts on it): a dialog that closes on Escape closes here.
    std::function<void()> on_escape;
    // Whether a press at this screen point means no to what is typed (a dialog's Cancel or close button,
    // where the box's commit is the dialog's OK): such a press drops the entry instead of committing it.
    std::function<bool(float, float)> cancelled_by_press_at;
    std::string committed_text;
    // Every commit counts, the text changed or not: an owner's record of one entry ends with it.
    std::uint64_t commit_count = 0;
    float scroll = 0.0f;
    // Place in the panel's Tab order; negative comes after all others.
    int tab_index = -1;
    // Tab links kept for owners; the toolkit never reads them.
    gui_input_box* next_tab = nullptr;
    gui_input_box* previous_tab = nullptr;

private:
    void insert_char(char c);
    // One key-down event: the editing keys (deletes, caret moves, Return); other keys do nothing.
    void apply_key(std::uint16_t code, bool shift);
    // The frame's typed text and editing keys, in the order they arrived; they leave the frame.
    void take_typed_keys(const frame_context& ctx);
    // Typed text and key-downs, each key after the characters typed before it.
    void run_keys(const std::string& typed, const runtime::key_press* presses, std::size_t count);
    void delete_selection();
    void collapse_selection();
    std::size_t limited(std::size_t i) const;
    float width_before(std::size_t bytes);
    void changed();
    void draw_field(core::pixel_data* surface);

    // Prefix widths of the text, recomputed in one pass when the text or the font changes.
    const std::vector<float>& prefixes();
    // Screen place of the last drawing, and whether that update had the keys.
    float screen_x_ = 0.0f, screen_y_ = 0.0f;
    bool drawn_ = false;
    bool had_keys_ = false;
    // Escape dropped the entry during this update; on_escape runs once the box is done.
    bool escaped_ = false;
    void run_escape_hook();

    std::vector<float> prefix_;
    std::string prefix_text_;
    const core::font* prefix_font_ = nullptr;
    bool prefix_valid_ = false;
};

// Character of a key for text entry (the key table), or 0. Letters only when `letters`; upper case with shift.
char letter_for_key(int code, bool shift);
char top_row_digit_for_key(int code);
char keypad_digit_for_key(int code);

}  // namespace velmar::gamedev::gui
