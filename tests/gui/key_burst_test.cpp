// Keys act one at a time in the order pressed, each on whatever holds the keyboard after the key before it
// acted, with the modifiers held at its press: the same keys typed one a frame or all within one frame (a fast
// typist on a slow frame) leave the same texts, focus and commits. A key whose action opens a modal window
// hands the rest of its burst to that window, and none of it reaches a box.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/frame_follow_up.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "gui/gui_test_util.h"
#include "gui/keyboard_focus.h"

namespace {

using namespace gui_test;
namespace key = runtime::key_code;

// A message window that takes the keys alone while it shows.
struct refusal : gui::gui_control {
    std::vector<std::uint16_t> keys_seen;
    refusal() { visible = false; }
    bool is_modal() const override { return true; }
    void update_and_draw(const gui::frame_context& ctx) override {
        if (!visible || !ctx.keyboard) return;
        for (const runtime::key_press& press : ctx.keyboard->presses) keys_seen.push_back(press.code);
    }
};

// One key as the platform layer records it: its key-down, then the text it typed.
struct stroke {
    std::uint16_t code = 0;
    std::string text;
    int modifiers = 0;
};

std::vector<stroke> strokes(const std::string& script) {
    static const char* const digits = "0123456789";
    static const std::uint16_t digit_codes[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
    std::vector<stroke> out;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c == ' ') continue;
        if (c == 'T') out.push_back({key::tab, "", 0});
        else if (c == 'S') out.push_back({key::tab, "", runtime::modifier_bit::shift});
        else if (c == 'R') out.push_back({key::return_key, "", 0});
        else if (c == 'E') out.push_back({key::escape, "", 0});
        else if (c == 'B') out.push_back({key::backspace, "", 0});
        else if (c == '.') out.push_back({47, ".", 0});
        else out.push_back({digit_codes[std::string(digits).find(c)], std::string(1, c), 0});
    }
    return out;
}

// A window with three number boxes X, Y, Z in Tab order, committing into a log; X refuses values above 4096
// (its commit opens the refusal and puts the old text back, as the editor's windows do).
struct burst_fixture : ::testing::Test {
    gui::gui_manager manager;
    ui_driver ui{400, 300};
    gui::gui_panel* window = nullptr;
    gui::gui_input_box* boxes[3] = {};
    refusal* message = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        window = manager.add_panel();
        window->x = 10, window->y = 10;
        window->set_size(300, 200);
        const char* const names[] = {"X", "Y", "Z"};
        const char* const values[] = {"7", "256", "3"};
        for (int i = 0; i < 3; ++i) {
            gui::gui_input_box* box = window->add_input_box(10, 10 + 34.0f * i);
            box->set_size(120, 24);
            box->set_input_mode(1);
            box->tab_index = i;
            box->set_text(values[i]);
            const std::string name = names[i];
            box->on_commit = [this, box, name](const std::string& text) {
                log.push_back(name + "=" + text);
                if (name == "X" && std::stod(text) > 4096.0) {
                    message->visible = true;
                    log.push_back("refused " + text);
                }
            };
            boxes[i] = box;
        }
        message = manager.add<refusal>();
        ui.frame(manager);
        boxes[0]->gain_focus();
    }
    void TearDown() override { gui::take_keyboard_focus(nullptr); }
    // Texts stored, X focused, nothing logged, no refusal showing, and the keyboard rested.
    void reset(const char* x, const char* y, const char* z) {
        boxes[0]->set_text(x);
        boxes[1]->set_text(y);
        boxes[2]->set_text(z);
        boxes[0]->gain_focus();
        message->visible = false;
        message->keys_seen.clear();
        rest();
        log.clear();
    }

    void press(const stroke& s) {
        ui.key(s.code, s.modifiers);
        ui.taps.push_back(s.code);
        if (!s.text.empty()) ui.type(s.text);
    }
    // A click on box i: the pointer moved onto it, pressed and released.
    void click_box(int i, bool one_event_a_frame) {
        const float x = window->x + boxes[i]->x + 10.0f, y = window->y + boxes[i]->y + boxes[i]->h / 2.0f;
        for (int step = 0; step < 3; ++step) {
            if (step == 0) ui.move(x, y);
            if (step == 1) ui.press(x, y);
            if (step == 2) ui.release(x, y);
            if (one_event_a_frame) ui.frame(manager);
        }
    }
    void one_a_frame(const std::string& script) {
        for (const stroke& s : strokes(script)) {
            press(s);
            ui.frame(manager);
        }
    }
    void one_frame(const std::string& script) {
        for (const stroke& s : strokes(script)) press(s);
        ui.frame(manager);
    }
    void rest() {
        ui.frame(manager);
        ui.frame(manager);
    }

    struct outcome {
        std::vector<std::string> texts;
        int focused = -1;
        std::vector<std::string> log;
        bool refused = false;
        bool operator==(const outcome&) const = default;
    };
    outcome now() const {
        outcome o;
        for (int i = 0; i < 3; ++i) {
            o.texts.push_back(boxes[i]->text);
            if (boxes[i]->focused) o.focused = i;
        }
        o.log = log;
        o.refused = message->visible;
        return o;
    }
};

void PrintTo(const burst_fixture::outcome& o, std::ostream* os) {
    *os << "texts";
    for (const std::string& t : o.texts) *os << " '" << t << "'";
    *os << ", focus " << o.focused << ", log";
    for (const std::string& l : o.log) *os << " [" << l << "]";
    *os << (o.refused ? ", refused" : "");
}

struct burst_case {
    const char* script;
    std::vector<std::string> texts;
    int focused;
};

// Each key reads the focus the key before it left: a Tab has moved it before the next digit is typed.
TEST_F(burst_fixture, KeysOfOneFrameActAsTypedOneAFrame) {
    const std::vector<burst_case> cases = {
        {"1 T 2 T 3", {"1", "2", "3"}, 2},
        {"9 T 9 T 9 E", {"9", "9", ""}, 2},
        {"T T T 5", {"5", "", ""}, 0},
        {"1 S 2 S", {"1", "", "2"}, 1},
        {"4 R 1 T B 8 E B", {"41", "", ""}, 1},
    };
    for (const burst_case& c : cases) {
        SCOPED_TRACE(c.script);
        reset("", "", "");
        one_a_frame(c.script);
        const outcome slow = now();
        EXPECT_EQ(slow.texts, c.texts);
        EXPECT_EQ(slow.focused, c.focused);

        reset("", "", "");
        one_frame(c.script);
        EXPECT_EQ(now(), slow);
    }
}

// Shift+Tab goes back even when Shift comes up within the frame of the Tab, held from an earlier frame or
// pressed in this one.
TEST_F(burst_fixture, ShiftTabReleasedWithinItsFrameMovesBack) {
    for (const bool shift_in_same_frame : {true, false}) {
        SCOPED_TRACE(shift_in_same_frame ? "Shift pressed in the frame" : "Shift held from before");
        boxes[1]->gain_focus();
        if (!shift_in_same_frame) {
            runtime::key_down(ui.keys, key::shift, runtime::modifier_bit::shift);
            ui.frame(manager);
        } else {
            runtime::key_down(ui.keys, key::shift, runtime::modifier_bit::shift);
        }
        runtime::key_down(ui.keys, key::tab, runtime::modifier_bit::shift);
        runtime::key_up(ui.keys, key::shift, 0);
        runtime::key_up(ui.keys, key::tab, 0);
        ui.frame(manager);
        EXPECT_TRUE(boxes[0]->focused);
        EXPECT_FALSE(boxes[2]->focused);
    }
}

// A Tab whose commit is refused opens the refusal; the keys typed on in that burst (meant for the next box)
// are its, dropped until the keyboard rests: the next box writes nothing, at any pace.
TEST_F(burst_fixture, KeysAfterATabRefusalNeverReachTheNextBox) {
    const char* const script = "2 0 0 0 0 T B B B 6 4 R";
    reset("", "256", "3");
    one_a_frame(script);
    const outcome slow = now();
    EXPECT_EQ(slow.texts, (std::vector<std::string>{"20000", "256", "3"}));
    EXPECT_EQ(slow.focused, 1);
    EXPECT_TRUE(slow.refused);
    EXPECT_EQ(slow.log, (std::vector<std::string>{"X=20000", "refused 20000"}));
    EXPECT_TRUE(message->keys_seen.empty());

    reset("", "256", "3");
    one_frame(script);
    EXPECT_EQ(now(), slow);
    EXPECT_TRUE(message->keys_seen.empty());
    rest();
    one_a_frame("R");
    EXPECT_EQ(message->keys_seen, std::vector<std::uint16_t>{key::return_key}) << "the answer once it rested";
    EXPECT_EQ(boxes[1]->text, "256");
}

// Keys typed after a refused Return go to the refusal, not into the box beneath it: the box shows what the
// refusal names.
TEST_F(burst_fixture, KeysAfterARefusedReturnStayOutOfTheBoxBeneath) {
    for (const char* script : {"7 0 0 0 R 4 8", "5 0 0 0 R 4 8 R"}) {
        SCOPED_TRACE(script);
        reset("", "", "");
        one_frame(script);
        const std::string typed = std::string(1, script[0]) + "000";
        EXPECT_EQ(boxes[0]->text, typed);
        EXPECT_EQ(log, (std::vector<std::string>{"X=" + typed, "refused " + typed}));
        EXPECT_TRUE(message->visible);
        EXPECT_TRUE(message->keys_seen.empty());
    }
}

// Escape takes back the typing and the box keeps the keyboard, as after Return: a Backspace next edits the
// box (no shortcut runs while a box has the keyboard). With nothing to take back, Escape lets it go.
TEST_F(burst_fixture, EscapeTakesBackTheTypingAndKeepsTheKeyboard) {
    for (const bool burst : {false, true}) {
        SCOPED_TRACE(burst ? "one frame" : "one a frame");
        reset("", "8.1", "");
        if (burst)
            one_frame("T 9 E B");
        else
            one_a_frame("T 9 E B");
        EXPECT_TRUE(boxes[1]->focused);
        EXPECT_TRUE(gui::has_keyboard_focus());
        EXPECT_EQ(boxes[1]->text, "8.");
        one_a_frame("E");
        EXPECT_TRUE(manager.key_consumed(key::escape));
        EXPECT_EQ(boxes[1]->text, "8.1") << "a second Escape takes back the Backspace";
        EXPECT_TRUE(boxes[1]->focused);
        one_a_frame("E");
        EXPECT_TRUE(manager.key_consumed(key::escape));
        EXPECT_FALSE(gui::has_keyboard_focus()) << "with nothing to take back it lets go";
        EXPECT_TRUE(log.empty()) << "nothing was committed";
    }
}

// A click among the keys of one frame keeps its place: the keys before it go to the box focused before, the
// box it leaves commits, and the keys after it go to the box it focused, as when each event has a frame.
TEST_F(burst_fixture, AClickAmongTheKeysOfOneFrameKeepsItsPlace) {
    for (const bool one_frame : {false, true}) {
        SCOPED_TRACE(one_frame ? "one frame" : "one event a frame");
        reset("", "", "");
        for (const stroke& s : strokes("5")) {
            press(s);
            if (!one_frame) ui.frame(manager);
        }
        click_box(2, !one_frame);
        for (const stroke& s : strokes("6 T")) {
            press(s);
            if (!one_frame) ui.frame(manager);
        }
        if (one_frame) ui.frame(manager);
        const outcome o = now();
        EXPECT_EQ(o.texts, (std::vector<std::string>{"5", "", "6"}));
        EXPECT_EQ(o.focused, 0) << "the Tab after the 6 wraps from Z";
        EXPECT_EQ(o.log, (std::vector<std::string>{"X=5", "Z=6"}));
    }
}

// Counts the presses (edges, not auto-repeats) of A that reach it, as a shortcut acting on them would.
struct shortcut_counter : gui::gui_control {
    int presses = 0;
    int passes = 0;
    int seen_passes = 0;
    void update_and_draw(const gui::frame_context& ctx) override {
        ++passes;
        if (!ctx.unseen) ++seen_passes;
        if (ctx.keyboard && runtime::is_key_pressed(*ctx.keyboard, key::a)) ++presses;
    }
};

// A held key acts once, however its auto-repeats fall into frames: a repeat is marked and is no press.
TEST(key_burst, AHeldKeyPressesOnceAtAnyFrameRate) {
    for (const int repeats_a_frame : {1, 3, 10}) {
        SCOPED_TRACE(repeats_a_frame);
        gui::gui_manager manager;
        shortcut_counter* counter = manager.add<shortcut_counter>();
        ui_driver ui;
        ui.key(key::a);
        for (int i = 0; i < 30; ++i) {
            if (i > 0) ui.key(key::a, 0, true);
            if ((i + 1) % repeats_a_frame == 0) ui.frame(manager);
        }
        ui.let_go(key::a);
        ui.frame(manager);
        EXPECT_EQ(counter->presses, 1);
    }
}

// Of the passes of a frame only the last is seen: the ones before it are marked unseen (a costly control draws
// nothing in them) and draw nowhere the frame is shown. So are they for a control inside a panel, however deep.
TEST(key_burst, OnlyTheLastPassOfAFrameIsSeen) {
    for (const int depth : {0, 1, 2}) {
        SCOPED_TRACE(depth);
        gui::gui_manager manager;
        shortcut_counter* counter = nullptr;
        if (depth == 0) {
            counter = manager.add<shortcut_counter>();
        } else {
            gui::gui_panel* panel = manager.add_panel();
            panel->set_size(300, 200);
            if (depth == 2) {
                panel = panel->add_panel(10, 10);
                panel->set_size(200, 100);
            }
            counter = panel->add<shortcut_counter>(10, 10);
            counter->set_size(50, 20);
        }
        ui_driver ui;
        for (int i = 0; i < 39; ++i) {
            ui.key(static_cast<std::uint16_t>(18 + i % 4));
            ui.let_go(static_cast<std::uint16_t>(18 + i % 4));
        }
        ui.frame(manager);
        EXPECT_EQ(counter->passes, 39);
        EXPECT_EQ(counter->seen_passes, 1);
    }
}

// A pass nobody sees leaves the drawing out: a panel draws nothing of its own and puts nothing where the frame
// is shown; the next pass that is seen draws it whole, byte for byte as a panel that saw no unseen pass.
TEST(key_burst, APanelDrawsNothingInAPassNobodySees) {
    const auto make = [](gui::gui_panel& panel) {
        panel.x = 20, panel.y = 16;
        panel.set_size(220, 150);
        panel.set_title("WINDOW");
        gui::gui_input_box* box = panel.add_input_box(10, 40);
        box->set_size(120, 24);
        box->set_text("1234");
    };
    gui::gui_panel drawn_once, unseen_first;
    make(drawn_once);
    make(unseen_first);
    expect_drawn_only_when_seen(unseen_first, drawn_once, 320, 240);
}

// Work a pass asks to follow its act: within a frame of several acts it is marked and runs once, after the
// passes, or before a later pass that may read it (a click; any key while no box holds the keyboard), never before
// a key typed into the focused box; in a frame of one act, and outside a pass, nothing is marked and the caller
// does it at once.
struct follow_up_asker : gui::gui_control {
    gui::frame_follow_up* work = nullptr;
    std::vector<std::string>* log = nullptr;
    void update_and_draw(const gui::frame_context& ctx) override {
        if (ctx.pointer && ctx.pointer->pressed[0]) log->push_back(work->marked() ? "click on a stale state" : "click");
        if (ctx.keyboard && !ctx.keyboard->presses.empty()) log->push_back(work->mark() ? "marked" : "at once");
    }
};

TEST(key_burst, AFollowUpRunsOnceAfterThePassesOrBeforeAPassThatMayReadIt) {
    struct follow_up_case {
        const char* name;
        bool focused;
        const char* acts;  // digits are keys, c a click beside the box
        std::vector<std::string> log;
    };
    const std::vector<follow_up_case> cases{
        {"keys into the focused box", true, "123", {"marked", "marked", "marked", "run"}},
        {"a click among them", true, "12c3", {"marked", "marked", "run", "click", "marked", "run"}},
        {"one key", true, "1", {"at once"}},
        {"keys with no box focused", false, "123", {"marked", "run", "marked", "run", "marked", "run"}},
    };
    for (const follow_up_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        gui::frame_follow_up work([&log] { log.push_back("run"); });
        EXPECT_FALSE(work.mark()) << "outside a pass";
        gui::gui_manager manager;
        // Before the window: it sees the keys before the box takes them.
        follow_up_asker* asker = manager.add<follow_up_asker>();
        asker->work = &work;
        asker->log = &log;
        gui::gui_panel* window = manager.add_panel();
        window->set_size(200, 100);
        gui::gui_input_box* box = window->add_input_box(10, 40);
        box->set_size(120, 24);
        ui_driver ui;
        ui.frame(manager);
        if (c.focused) box->gain_focus();
        for (const char* a = c.acts; *a != '\0'; ++a) {
            if (*a == 'c') {
                ui.press(260, 200);
                ui.release(260, 200);
            } else {
                ui.key(static_cast<std::uint16_t>(18 + (*a - '1')));
                ui.type(std::string(1, *a));
            }
        }
        ui.frame(manager);
        EXPECT_EQ(log, c.log);
        EXPECT_FALSE(work.marked());
        gui::take_keyboard_focus(nullptr);
    }
}

}  // namespace
