// The input box driven by scripted pointer and key frames, with the bundled face for widths.

#include "gui/gui_input_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/gui_panel.h"
#include "gui/keyboard_focus.h"
#include "gui/gui_test_util.h"

namespace {

using namespace gui_test;
namespace key = runtime::key_code;

struct input_fixture : ::testing::Test {
    core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    ui_driver ui{240, 60};
    gui::gui_input_box box;
    std::vector<std::string> changes, commits;

    void SetUp() override {
        box.x = 10, box.y = 10;
        box.set_size(200, 24);
        box.font = &font;
        box.on_change = [this](const std::string& t) { changes.push_back(t); };
        box.on_commit = [this](const std::string& t) { commits.push_back(t); };
    }
    void focus() {
        ui.press(20, 20);
        ui.frame_of(box);
        ui.release(20, 20);
        ui.frame_of(box);
        ASSERT_TRUE(box.focused);
    }
    void type(const std::string& text) {
        ui.type(text);
        ui.frame_of(box);
    }
    void tap(std::uint16_t code, bool shift = false) {
        ui.tap(code, shift);
        ui.frame_of(box);
    }
};

TEST_F(input_fixture, NumericTyping) {
    struct typing_case {
        std::string typed;
        std::string expected;
    };
    for (const typing_case& c : std::vector<typing_case>{
             {"12a.5.3", "12.53"}, {"4-2", "-42"}, {"42--", "42"}, {"x y", ""}, {"-.-5", ".5"}}) {
        box.set_text("");
        box.set_input_mode(1);
        focus();
        type(c.typed);
        EXPECT_EQ(box.text, c.expected) << c.typed;
    }
    // '-' with the whole text selected replaces it.
    box.set_text("42");
    tap(key::home, true);
    EXPECT_EQ(box.selection_anchor, 2u);
    type("-");
    EXPECT_EQ(box.text, "-");
}

TEST_F(input_fixture, ReturnStripsThenCommitsOnce) {
    focus();
    type("  hi  ");
    changes.clear();
    tap(key::return_key);
    EXPECT_EQ(box.text, "hi");
    EXPECT_EQ(changes, std::vector<std::string>{"hi"});
    EXPECT_EQ(commits, std::vector<std::string>{"hi"});
    tap(key::return_key);
    tap(76);
    EXPECT_EQ(commits.size(), 1u);
    EXPECT_TRUE(box.focused) << "a commit keeps the focus";
    // Setters call nothing, and committing an unchanged set text calls nothing either.
    changes.clear();
    box.set_text("set");
    box.commit_text();
    box.set_read_only(false);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(commits.size(), 1u);
}

TEST_F(input_fixture, ShiftSelectionAndDeletes) {
    focus();
    type("abc");
    tap(key::left, true);
    tap(key::left, true);
    EXPECT_EQ(box.selection_anchor, 3u);
    EXPECT_EQ(box.selection_end, 1u);
    type("x");
    EXPECT_EQ(box.text, "ax");
    changes.clear();
    tap(key::end);
    tap(key::forward_delete);
    tap(key::home);
    tap(key::backspace);
    EXPECT_TRUE(changes.empty()) << "nothing to delete at either end";
    tap(key::forward_delete);
    EXPECT_EQ(box.text, "x");
}

// Characters come from text events only: a key without text (a shortcut, a key the layout maps to
// nothing) types nothing, and a letter key with its text event types the text once.
TEST_F(input_fixture, OnlyTextEventsInsertCharacters) {
    focus();
    runtime::key_down(ui.keys, 0, runtime::modifier_bit::control);  // Ctrl+A
    ui.taps.push_back(0);
    ui.tap(29);  // the 0 key
    ui.tap(83);  // keypad 1
    ui.frame_of(box);
    EXPECT_EQ(box.text, "");
    EXPECT_TRUE(changes.empty());
    ui.tap(0);  // the a key
    ui.type("Q");
    ui.frame_of(box);
    EXPECT_EQ(box.text, "Q");
    EXPECT_TRUE(ui.keys.text_input.empty()) << "the focused box takes the typed text";
    ui.tap(0, true);
    ui.frame_of(box);
    EXPECT_EQ(box.text, "Q") << "a shifted key without text inserts nothing";
}

// Every key-down of a frame counts, in the order it came between the typed characters: fast typing and
// auto-repeat at a low frame rate lose nothing.
TEST_F(input_fixture, EveryKeyDownOfAFrameCountsInOrder) {
    focus();
    type("abcdefghijklmn");
    for (int i = 0; i < 10; ++i) ui.tap(key::backspace);
    ui.frame_of(box);
    EXPECT_EQ(box.text, "abcd") << "ten BackSpaces in one frame delete ten characters";

    // Held down: the first press and its auto-repeats, without a release between them.
    for (int i = 0; i < 3; ++i) runtime::key_down(ui.keys, key::left, 0);
    ui.frame_of(box);
    EXPECT_EQ(box.caret, 1u);
    ui.frame_of(box);
    EXPECT_EQ(box.caret, 1u) << "a key held without repeats moves once";
    runtime::key_up(ui.keys, key::left, 0);

    // "x", BackSpace, "yz", Home, "w" typed within one frame.
    box.set_text("");
    ui.type("x");
    ui.tap(key::backspace);
    ui.type("yz");
    ui.tap(key::home);
    ui.type("w");
    ui.frame_of(box);
    EXPECT_EQ(box.text, "wyz");
    EXPECT_EQ(box.caret, 1u);

    // Shift+Left twice then a typed character replaces the two selected characters.
    ui.tap(key::end);
    ui.tap(key::left, true);
    ui.tap(key::left, true);
    ui.type("Q");
    ui.frame_of(box);
    EXPECT_EQ(box.text, "wQ");
}

TEST_F(input_fixture, CaretStepsOverWholeUtf8Characters) {
    focus();
    box.text = "a\xC3\xA9z";  // a, e-acute, z
    tap(key::end);
    tap(key::left);
    EXPECT_EQ(box.caret, 3u);
    tap(key::left);
    EXPECT_EQ(box.caret, 1u);
    tap(key::forward_delete);
    EXPECT_EQ(box.text, "az");
    box.text = "\xC3\xA9\xC3\xA9";
    tap(key::end);
    tap(key::backspace);
    EXPECT_EQ(box.text, "\xC3\xA9");
    for (float px = 0; px < 80; px += 0.5f) {
        const std::size_t i = box.index_at(px);
        EXPECT_TRUE(i == 0 || i == 2) << px;
    }
}

TEST_F(input_fixture, PressFocusesAndPressOutsideCommits) {
    focus();
    type("v");
    ui.press(230, 50);
    ui.frame_of(box);
    EXPECT_FALSE(box.focused);
    EXPECT_EQ(commits, std::vector<std::string>{"v"});
    EXPECT_FALSE(gui::has_keyboard_focus());
    box.set_read_only(true);
    ui.release(230, 50);
    ui.frame_of(box);
    ui.press(20, 20);
    ui.frame_of(box);
    EXPECT_FALSE(box.focused) << "read-only boxes take no focus";
}

TEST_F(input_fixture, KeysTypedInTheFrameOfAPressOutsideStayInTheBox) {
    // A name typed and a button clicked before the next frame: the last characters belong to the name.
    focus();
    type("name.qdy.t");
    ui.type("xt");
    ui.tap(key::left);
    ui.type("_");
    ui.press(230, 50);
    ui.frame_of(box);
    EXPECT_FALSE(box.focused);
    EXPECT_EQ(box.text, "name.qdy.tx_t");
    EXPECT_EQ(commits, std::vector<std::string>{"name.qdy.tx_t"});
    EXPECT_FALSE(gui::has_keyboard_focus());

    // Once the focus is gone, keys of later frames type nothing.
    ui.release(230, 50);
    ui.type("z");
    ui.frame_of(box);
    EXPECT_EQ(box.text, "name.qdy.tx_t");
}

TEST_F(input_fixture, LongTextScrollsByExactlyTheOverflow) {
    focus();
    type(std::string(60, 'm'));
    const float view = box.w - 16;
    std::vector<float> prefix;
    font.prefix_widths(box.text, prefix);
    EXPECT_EQ(box.scroll, prefix[60] - view);
    tap(key::home);
    EXPECT_EQ(box.scroll, 0.0f);
}

// A text set in place of a longer one is shown from where it needs to be, not from the old one's scroll:
// a shorter path after a long one shows whole (or its end), never only its last character.
TEST_F(input_fixture, SetTextScrollsForTheNewTextAlone) {
    const float view = box.w - 16;
    std::vector<float> prefix;
    for (const auto& [before, after] : std::vector<std::pair<std::string, std::string>>{
             {std::string(60, 'm'), std::string(30, 'm')},
             {std::string(60, 'm'), "clip.mp4"},
             {std::string(60, 'm'), std::string(80, 'i')},
             {"short", std::string(50, 'w')}}) {
        SCOPED_TRACE(after);
        box.set_text(before);
        box.set_text(after);
        font.prefix_widths(after, prefix);
        EXPECT_EQ(box.scroll, std::max(prefix.back() - view, 0.0f));
    }
}

TEST_F(input_fixture, DrawnWithoutFontMatchesTheGolden) {
    box.font = nullptr;
    box.x = 2, box.y = 2;
    box.set_size(28, 12);
    ui_driver small(32, 16);
    small.frame_of(box);
    expect_golden(*small.surface, "01_input_box_idle");
    small.clear_surface();
    box.focused = true;
    small.frame_of(box);
    expect_golden(*small.surface, "02_input_box_focused");
    gui::drop_keyboard_focus(&box);
    box.focused = false;
    // Spot pixels from the table: the frame's top-left corner, the body and the shine.
    small.clear_surface();
    box.set_read_only(true);
    small.frame_of(box);
    // The back (18, 20, 30, 230) over nothing, then the read-only body (20, 22, 32, 235) blended over it.
    EXPECT_EQ(small.pixel(10, 8), (std::array<std::uint8_t, 4>{20, 22, 32, 253}));
}

// One keyboard focus: a press in another panel's box takes the focus from the first box and commits it, so
// a keystroke edits one field only.
TEST(KeyboardFocus, OneFocusAcrossPanels) {
    gui::gui_manager manager;
    ui_driver ui(400, 200);
    gui::gui_panel* left = manager.add_panel();
    gui::gui_panel* right = manager.add_panel();
    left->x = 0, left->y = 0, left->set_size(190, 100);
    right->x = 200, right->y = 0, right->set_size(190, 100);
    gui::gui_input_box* a = left->add_input_box(0, 0);
    gui::gui_input_box* b = right->add_input_box(0, 0);
    std::vector<std::string> commits;
    a->on_commit = [&](const std::string& t) { commits.push_back("a:" + t); };
    // a sits at (6, 32) in the left panel, b at (206, 32).
    ui.press(20, 40);
    ui.frame(manager);
    ui.release(20, 40);
    ui.frame(manager);
    ui.type("1");
    ui.frame(manager);
    ASSERT_TRUE(a->focused);
    ui.press(220, 40);
    ui.frame(manager);
    ui.release(220, 40);
    ui.frame(manager);
    EXPECT_FALSE(a->focused);
    EXPECT_TRUE(b->focused);
    EXPECT_EQ(commits, std::vector<std::string>{"a:1"});
    ui.type("2");
    ui.frame(manager);
    EXPECT_EQ(a->text, "1");
    EXPECT_EQ(b->text, "2");
    EXPECT_EQ(gui::focused_input_box(), b);
}

}  // namespace
