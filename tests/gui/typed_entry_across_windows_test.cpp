// A typed entry left for another control, as in the editor's windows: the value typed into a slider's box or
// a text box reaches its owner before the control pressed acts, wherever that control lies; Tab leaves a
// slider's box as Return does; Escape drops the entry and is taken there, unless a menu is open: that closes
// first. In a dialog whose OK is its box's commit, Cancel, the close button and Escape apply nothing typed.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/gui_button.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_test_util.h"
#include "gui/keyboard_focus.h"

namespace {

using namespace gui_test;
namespace key = runtime::key_code;

// A manager driven frame by frame: clicks and key taps as the user makes them, and no focus left behind.
struct frames_fixture : ::testing::Test {
    gui::gui_manager manager;
    ui_driver ui{640, 300};

    void TearDown() override { gui::take_keyboard_focus(nullptr); }
    void click(float x, float y) {
        ui.press(x, y);
        ui.frame(manager);
        ui.release(x, y);
        ui.frame(manager);
    }
    void tap(std::uint16_t code) {
        ui.tap(code);
        ui.frame(manager);
    }
};

// Window A holds a scrolled content panel with a slider (0..2, at 0.5) and a name box, and its own Apply
// button outside the content; window B, drawn above it, holds a button that hides A (a mode switch) and a
// box of its own, so it would take a stray Tab.
struct window_fixture : frames_fixture {
    gui::gui_panel* a = nullptr;
    gui::gui_panel* content = nullptr;
    gui::gui_slider* slider = nullptr;
    gui::gui_input_box* name = nullptr;
    gui::gui_button* apply = nullptr;
    gui::gui_panel* b = nullptr;
    gui::gui_button* mode = nullptr;
    gui::gui_input_box* other_box = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        a = manager.add_panel();
        a->x = 10, a->y = 10;
        a->set_size(300, 260);
        content = a->add_panel(8, 34);
        content->set_size(284, 160);
        content->set_header_visible(false);
        content->set_scrollable(true);
        slider = content->add_slider(10, 10);
        slider->set_size(200, 30);
        slider->set_range(0.0f, 2.0f);
        slider->set_value(0.5f);
        slider->on_change = [this](float v) { log.push_back("change " + gui::gui_slider::format_value(v)); };
        slider->on_release = [this](float v) { log.push_back("release " + gui::gui_slider::format_value(v)); };
        name = content->add_input_box(10, 60);
        name->set_size(180, 24);
        name->set_text("Layer");
        name->on_commit = [this](const std::string& t) { log.push_back("name " + t); };
        apply = a->add_button(200, 220);
        apply->set_size(72, 28);
        apply->set_on_click([this] { log.push_back("apply " + gui::gui_slider::format_value(slider->value)); });
        a->set_child_fixed(apply, true);

        b = manager.add_panel();
        b->x = 330, b->y = 10;
        b->set_size(280, 200);
        mode = b->add_button(20, 40);
        mode->set_size(100, 28);
        mode->set_on_click([this] {
            log.push_back("mode " + gui::gui_slider::format_value(slider->value));
            a->visible = false;
        });
        other_box = b->add_input_box(20, 90);
        other_box->set_size(150, 24);
        ui.move(620, 290);
        ui.frame(manager);  // places every child
    }
    // Screen point at the middle of a child of A's content, of A, or of B.
    float content_x(const gui::gui_control& c) const { return a->x + content->x + c.x + c.w / 2; }
    float content_y(const gui::gui_control& c) const { return a->y + content->y + c.y + c.h / 2; }
    void click_apply() { click(a->x + apply->x + 30, a->y + apply->y + 14); }
    void click_mode() { click(b->x + mode->x + 30, b->y + mode->y + 14); }
    // Double click on the slider, then its text replaced by `typed`.
    void type_into_slider(const std::string& typed) {
        const float x = a->x + content->x + slider->x + 40, y = content_y(*slider);
        ui.press(x, y);
        ui.mouse.double_clicked[0] = true;
        ui.frame(manager);
        ui.release(x, y);
        ui.frame(manager);
        ASSERT_TRUE(slider->editing);
        for (int i = 0; i < 4; ++i) tap(key::backspace);
        ui.type(typed);
        ui.frame(manager);
        ASSERT_EQ(slider->value_box.text, typed);
    }
};

TEST_F(window_fixture, ANumberTypedIntoASliderIsAppliedBeforeTheNextControlActs) {
    struct row {
        const char* what;
        std::function<void()> leave;
        std::vector<std::string> expected;
    };
    const std::vector<row> rows = {
        {"Tab", [this] { tap(key::tab); }, {"change 1.50", "release 1.50"}},
        {"Apply, outside the content panel", [this] { click_apply(); }, {"change 1.50", "release 1.50", "apply 1.50"}},
        {"another window's button that hides this one", [this] { click_mode(); },
         {"change 1.50", "release 1.50", "mode 1.50"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        a->visible = true;
        slider->set_value(0.5f);
        log.clear();
        type_into_slider("1.5");
        EXPECT_TRUE(log.empty());
        r.leave();
        EXPECT_FALSE(slider->editing);
        EXPECT_FLOAT_EQ(slider->value, 1.5f);
        EXPECT_EQ(log, r.expected);
        EXPECT_EQ(gui::focused_input_box(), nullptr) << "the Tab that ended the entry moved no other focus";
    }
}

TEST_F(window_fixture, EscapeDropsTheEntryAndATextWithoutANumberShowsTheValueAgain) {
    type_into_slider("1.5");
    tap(key::escape);
    EXPECT_FALSE(slider->editing);
    click_apply();
    EXPECT_EQ(log, std::vector<std::string>{"apply 0.50"});

    log.clear();
    type_into_slider("-");
    tap(key::tab);
    EXPECT_TRUE(slider->editing) << "the entry stays open";
    EXPECT_EQ(slider->value_box.text, "0.50");
    click_apply();
    EXPECT_FALSE(slider->editing);
    EXPECT_EQ(log, std::vector<std::string>{"apply 0.50"});
}

// A text box commits on a press in another window too, before that window's button acts; the keys typed in
// the frame of the press still belong to it. A press on the box itself keeps it open.
TEST_F(window_fixture, ATextBoxCommitsBeforeAButtonOfAnotherWindowActs) {
    const float x = content_x(*name), y = content_y(*name);
    click(x, y);
    ASSERT_TRUE(name->focused);
    tap(key::end);
    ui.type(" B");
    ui.frame(manager);
    click(x + 20, y);
    EXPECT_TRUE(name->focused);
    EXPECT_TRUE(log.empty());
    ui.type("2");
    click_mode();
    EXPECT_FALSE(name->focused);
    EXPECT_EQ(name->text, "Layer B2");
    EXPECT_EQ(log, (std::vector<std::string>{"name Layer B2", "mode 0.50"}));
}

// Escape in an open entry is the entry's: it drops what was typed and is taken, so no rule after the pass (the
// editor's quit question) sees it; an Escape with no entry open is nobody's. Before a press in the same frame,
// Escape still drops.
TEST_F(window_fixture, EscapeInAnEntryDropsWhatWasTypedAndIsTakenThere) {
    type_into_slider("1.5");
    tap(key::escape);
    EXPECT_FALSE(slider->editing);
    EXPECT_TRUE(manager.key_consumed(key::escape)) << "slider entry";
    EXPECT_EQ(gui::focused_input_box(), nullptr);

    const float x = content_x(*name), y = content_y(*name);
    click(x, y);
    tap(key::end);
    ui.type(" B");
    ui.frame(manager);
    ASSERT_EQ(name->text, "Layer B");
    tap(key::escape);
    EXPECT_TRUE(manager.key_consumed(key::escape)) << "text box";
    EXPECT_EQ(name->text, "Layer");
    EXPECT_TRUE(name->focused) << "the first Escape takes back the typing; the box keeps the keyboard";
    tap(key::escape);
    EXPECT_TRUE(manager.key_consumed(key::escape)) << "the second lets it go";
    EXPECT_FALSE(name->focused);
    EXPECT_EQ(gui::focused_input_box(), nullptr);
    click_mode();
    EXPECT_EQ(log, std::vector<std::string>{"mode 0.50"}) << "nothing typed was applied";

    a->visible = true;
    ui.frame(manager);
    log.clear();
    tap(key::escape);
    EXPECT_FALSE(manager.key_consumed(key::escape)) << "no entry open";

    // Escape and a press on Apply within one frame: the entry is dropped before Apply acts.
    type_into_slider("1.5");
    ui.tap(key::escape);
    click_apply();
    click(x, y);
    ui.type("X");
    ui.tap(key::escape);
    click_mode();
    EXPECT_EQ(log, (std::vector<std::string>{"apply 0.50", "mode 0.50"}));
    EXPECT_EQ(name->text, "Layer");
}

// A menu opened over a typed entry (a right-click elsewhere keeps the box's focus): one Escape closes the
// menu alone and the typing stays; the next Escape takes back the typing and one more lets the box go.
TEST_F(window_fixture, AnOpenMenuTakesEscapeBeforeTheEntryUnderIt) {
    gui::gui_context_menu* menu = manager.add_context_menu();
    const auto open_menu = [&] {
        menu->open_at({{"Delete Key", true, [this] { log.push_back("menu"); }}}, 420, 240);
        ui.frame(manager);
        ASSERT_TRUE(menu->visible);
    };
    click(content_x(*name), content_y(*name));
    tap(key::end);
    ui.type(" B");
    ui.frame(manager);
    open_menu();
    tap(key::escape);
    EXPECT_FALSE(menu->visible);
    EXPECT_TRUE(manager.key_consumed(key::escape));
    EXPECT_TRUE(name->focused) << "the typing stays";
    EXPECT_EQ(name->text, "Layer B");
    tap(key::escape);
    EXPECT_EQ(name->text, "Layer");
    EXPECT_TRUE(name->focused);
    tap(key::escape);
    EXPECT_FALSE(name->focused);

    type_into_slider("1.5");
    open_menu();
    tap(key::escape);
    EXPECT_FALSE(menu->visible);
    EXPECT_TRUE(slider->editing) << "the slider's entry stays";
    EXPECT_EQ(slider->value_box.text, "1.5");
    tap(key::escape);
    EXPECT_FALSE(slider->editing);
    EXPECT_TRUE(log.empty()) << "nothing was chosen or applied";
}

// A dialog whose OK is its name box's commit (a rename): Cancel, the close button and Escape close it with
// nothing applied; Apply and Return apply what was typed; any other press commits first, as everywhere.
struct ok_dialog_fixture : frames_fixture {
    gui::gui_panel* dialog = nullptr;
    gui::gui_input_box* box = nullptr;
    gui::gui_button* apply = nullptr;
    gui::gui_button* cancel = nullptr;
    gui::gui_panel* other = nullptr;
    gui::gui_button* elsewhere = nullptr;
    std::vector<std::string> log;

    void submit() {
        log.push_back("applied " + box->text);
        dialog->visible = false;
        gui::release_focus_inside(*dialog);
    }
    void SetUp() override {
        other = manager.add_panel();
        other->x = 360, other->y = 10;
        other->set_size(200, 120);
        elsewhere = other->add_button(20, 40);
        elsewhere->set_size(100, 28);
        elsewhere->set_on_click([this] { log.push_back("elsewhere"); });

        dialog = manager.add_panel();
        dialog->x = 20, dialog->y = 20;
        dialog->set_size(320, 150);
        dialog->set_scrollable(false);
        dialog->set_on_close([this] {
            log.push_back("closed");
            dialog->visible = false;
        });
        box = dialog->add_input_box(10, 10);
        box->set_size(200, 24);
        box->on_commit = [this](const std::string&) { submit(); };
        apply = dialog->add_button(120, 70);
        apply->set_size(80, 28);
        apply->set_on_click([this] { submit(); });
        cancel = dialog->add_button(210, 70);
        cancel->set_size(80, 28);
        cancel->set_on_click([this] {
            log.push_back("cancelled");
            dialog->visible = false;
        });
        dialog->cancel_drops_entry(*box, cancel);
        box->on_escape = [this] {
            log.push_back("escaped");
            dialog->visible = false;
        };
        ui.move(630, 290);
    }
    void click_child(gui::gui_panel& p, const gui::gui_control& c) { click(p.x + c.x + c.w / 2, p.y + c.y + c.h / 2); }
    void click_close() {
        const gui::gui_menu_bar& header = *dialog->header;
        const auto& close = header.entries[static_cast<std::size_t>(dialog->close_entry)];
        click(dialog->x + close.x + close.width / 2, dialog->y + header.y + header.h / 2);
    }
    // The dialog opened on "props" with " Z" typed after it.
    void open_and_type() {
        dialog->visible = true;
        box->set_text("props");
        box->gain_focus();
        ui.frame(manager);
        ui.type(" Z");
        ui.frame(manager);
        ASSERT_EQ(box->text, "props Z");
        log.clear();
    }
};

TEST_F(ok_dialog_fixture, CancelCloseAndEscapeApplyNothingTypedWhileApplyReturnAndOtherPressesDo) {
    struct row {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    const std::vector<row> rows = {
        {"Cancel", [this] { click_child(*dialog, *cancel); }, {"cancelled"}},
        {"close button", [this] { click_close(); }, {"closed"}},
        {"Escape twice",
         [this] {
             tap(key::escape);
             EXPECT_TRUE(manager.key_consumed(key::escape));
             EXPECT_TRUE(dialog->visible && box->focused) << "the first takes back the typing";
             EXPECT_EQ(box->text, "props");
             EXPECT_TRUE(log.empty());
             tap(key::escape);
             EXPECT_TRUE(manager.key_consumed(key::escape));
         },
         {"escaped"}},
        {"Apply", [this] { click_child(*dialog, *apply); }, {"applied props Z"}},
        {"Return", [this] { tap(key::return_key); }, {"applied props Z"}},
        {"a press in another window", [this] { click_child(*other, *elsewhere); }, {"applied props Z", "elsewhere"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        open_and_type();
        r.act();
        EXPECT_FALSE(dialog->visible);
        EXPECT_EQ(log, r.expected);
        EXPECT_EQ(gui::focused_input_box(), nullptr);
        // The hidden box commits nothing later.
        log.clear();
        click_child(*other, *elsewhere);
        EXPECT_EQ(log, std::vector<std::string>{"elsewhere"});
    }
}

}  // namespace
