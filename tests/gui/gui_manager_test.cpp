// The manager's pointer routing, drawing order, overlay and deferred moves, with scripted controls.

#include "gui/gui_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_test_util.h"

namespace {

using namespace gui_test;

// Records what it got each frame and runs a scripted action in its update.
struct probe : gui::gui_control {
    std::string name;
    std::vector<std::string>* log = nullptr;
    bool got_pointer = false;
    bool got_keys = false;
    float pointer_x = -1;
    bool capture = false;
    bool overlay = false;
    bool modal = false;
    bool blocks = true;
    int layer_value = 0;
    std::function<void()> during_update;
    std::vector<float> overlay_origins;

    bool captures_input() const override { return capture; }
    bool has_overlay() const override { return overlay; }
    bool is_modal() const override { return modal; }
    bool blocks_pointer() const override { return blocks; }
    int layer() const override { return layer_value; }
    void update_and_draw(const gui::frame_context& ctx) override {
        if (!visible) return;
        got_pointer = ctx.pointer != nullptr;
        got_keys = ctx.keyboard != nullptr;
        pointer_x = ctx.pointer ? ctx.pointer->x : -1;
        if (log) log->push_back(name);
        if (during_update) during_update();
    }
    void draw_overlay(const gui::frame_context& ctx) override {
        overlay_origins.push_back(ctx.origin_x);
        if (log) log->push_back(name + ":overlay");
    }
};

struct manager_fixture : ::testing::Test {
    gui::gui_manager manager;
    ui_driver ui{200, 100};
    std::vector<std::string> log;

    probe* add(const std::string& name, float x, float y, float w, float h) {
        probe* p = manager.add<probe>();
        p->name = name;
        p->log = &log;
        p->x = x, p->y = y;
        p->set_size(w, h);
        return p;
    }
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (const auto& c : manager.controls) names.push_back(static_cast<probe*>(c.get())->name);
        return names;
    }
};

TEST_F(manager_fixture, HotControlRules) {
    probe* a = add("a", 0, 0, 100, 100);
    probe* b = add("b", 50, 0, 100, 100);
    probe* c = add("c", 150, 0, 50, 100);
    // Overlap of equal layers: the later one.
    ui.move(60, 10);
    ui.frame(manager);
    EXPECT_TRUE(!a->got_pointer && b->got_pointer && !c->got_pointer);
    // A higher layer earlier in the list wins.
    a->layer_value = 5;
    ui.move(60, 10);
    ui.frame(manager);
    EXPECT_TRUE(a->got_pointer && !b->got_pointer);
    // Capture wins everywhere, even outside itself, unless invisible.
    c->capture = true;
    ui.frame(manager);
    EXPECT_TRUE(!a->got_pointer && !b->got_pointer && c->got_pointer);
    c->visible = false;
    ui.frame(manager);
    EXPECT_TRUE(a->got_pointer);
    c->visible = true;
    c->capture = false;
    // Over nothing: everyone gets the pointer (clicks outside are noticed).
    a->layer_value = 0;
    a->w = b->w = c->w = 1;
    ui.move(199, 99);
    ui.frame(manager);
    EXPECT_TRUE(a->got_pointer && b->got_pointer && c->got_pointer);
}

TEST_F(manager_fixture, OverlayOwnerAloneGetsThePointerAndDrawsLastWithCallersOrigin) {
    probe* a = add("a", 0, 0, 100, 100);
    probe* b = add("b", 0, 0, 100, 100);
    a->during_update = [&] { a->overlay = true; };  // opens its popup during the pass
    ui.move(10, 10);
    ui.frame(manager);
    EXPECT_EQ(manager.overlay_owner, a);
    EXPECT_FALSE(b->got_pointer) << "a popup opened mid-pass takes the pointer from the controls after it";
    EXPECT_EQ(log.back(), "a:overlay");
    log.clear();
    ui.frame(manager);
    EXPECT_TRUE(a->got_pointer && !b->got_pointer);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a:overlay"}));
    gui::frame_context ctx = ui.context();
    ctx.origin_x = 33;
    manager.update_and_draw(ctx);
    EXPECT_EQ(a->overlay_origins.back(), 33.0f);
    // The owner closes mid-pass (a click on an item): the rest of that pass gets no pointer, so the click
    // reaches nothing under the popup; the next pass routes as usual.
    a->during_update = [&] { a->overlay = false; };
    ui.frame(manager);
    EXPECT_EQ(manager.overlay_owner, nullptr);
    EXPECT_FALSE(b->got_pointer);
    a->during_update = nullptr;
    ui.frame(manager);
    EXPECT_TRUE(b->got_pointer);
}

// Modal windows stacked (a message raised over an open dialog): the topmost takes the pointer and the
// keys from the one under it and from everything else, and gives them back when it closes. A window that
// opens during a pass takes nothing until the next, so the key that opened it does not also answer it.
TEST_F(manager_fixture, TheTopmostModalWindowTakesThePointerAndTheKeys) {
    probe* below = add("below", 0, 0, 200, 100);
    probe* dialog = add("dialog", 0, 0, 200, 100);
    probe* message = add("message", 50, 20, 100, 60);
    const auto open = [](probe* p) { p->modal = p->overlay = p->capture = true; };
    const auto close = [](probe* p) { p->modal = p->overlay = p->capture = false; };
    open(dialog);
    ui.move(10, 10);  // over the dialog, outside the message
    ui.frame(manager);
    EXPECT_TRUE(dialog->got_pointer && dialog->got_keys);
    EXPECT_FALSE(below->got_pointer || below->got_keys);
    // The message opens over the dialog that owned the pointer: the one on top wins, not the older one.
    open(message);
    for (int frame = 0; frame < 2; ++frame) {
        ui.frame(manager);
        SCOPED_TRACE(frame);
        EXPECT_EQ(manager.overlay_owner, message);
        EXPECT_TRUE(message->got_pointer && message->got_keys);
        EXPECT_FALSE(dialog->got_pointer || dialog->got_keys);
        EXPECT_FALSE(below->got_pointer || below->got_keys);
    }

    // Closed during a pass: the dialog takes both again from the next one.
    message->during_update = [&] { close(message); };
    ui.frame(manager);
    message->during_update = nullptr;
    ui.frame(manager);
    EXPECT_EQ(manager.overlay_owner, dialog);
    EXPECT_TRUE(dialog->got_pointer && dialog->got_keys);
    EXPECT_FALSE(below->got_keys);

    // Opened during a pass by a control under it: no keys in that pass, then the keys alone.
    close(dialog);
    ui.frame(manager);
    EXPECT_TRUE(below->got_keys && dialog->got_keys && message->got_keys) << "no modal window: keys for all";
    below->during_update = [&] {
        open(message);
        below->during_update = nullptr;
    };
    ui.frame(manager);
    EXPECT_FALSE(message->got_keys);
    ui.frame(manager);
    EXPECT_TRUE(message->got_keys && !below->got_keys && !dialog->got_keys);
}

// A modal window that a key opened (Return committing a box whose refusal shows a message) gets no keys while
// the typing goes on: a burst's next keys, Return included, are taken and answer nothing, also after a
// single frame without a key (one may fall between two fast keys). After two such frames it takes the keys. A
// window opened with no key moving gets them at once.
TEST_F(manager_fixture, AModalWindowAKeyOpenedWaitsUntilTheKeyboardRests) {
    namespace key = runtime::key_code;
    probe* below = add("below", 0, 0, 200, 100);
    probe* message = add("message", 50, 20, 100, 60);
    const auto opens_message = [&] {
        message->modal = message->overlay = message->capture = true;
        below->during_update = nullptr;
    };
    below->during_update = opens_message;
    ui.tap(key::return_key);
    ui.frame(manager);
    ASSERT_TRUE(message->modal);
    EXPECT_FALSE(message->got_keys);
    for (const std::uint16_t code : {key::backspace, key::return_key}) {
        ui.tap(code);
        ui.frame(manager);
        EXPECT_FALSE(message->got_keys || below->got_keys) << code;
        EXPECT_TRUE(manager.key_consumed(code)) << "taken, so no rule after the pass acts on " << code;
    }
    ui.type("4");
    ui.frame(manager);
    EXPECT_FALSE(message->got_keys) << "typed text goes on with the burst";
    ui.frame(manager);
    ui.tap(key::escape);
    ui.frame(manager);
    EXPECT_FALSE(message->got_keys) << "one frame between two keys";
    EXPECT_TRUE(manager.key_consumed(key::escape));
    ui.frame(manager);
    ui.frame(manager);  // the keyboard has rested
    EXPECT_TRUE(message->got_keys);
    ui.tap(key::return_key);
    ui.frame(manager);
    EXPECT_TRUE(message->got_keys);
    EXPECT_FALSE(manager.key_consumed(key::return_key));

    // Opened by a press with no key moving: the next frame's key is the window's.
    message->modal = message->overlay = message->capture = false;
    below->during_update = opens_message;
    ui.frame(manager);
    ui.tap(key::return_key);
    ui.frame(manager);
    EXPECT_TRUE(message->got_keys);
}

// Real controls: a top-level dropdown's popup over part of a later button. A click on an item (press and
// release in one frame, as a quick click arrives) picks the item and presses nothing under it; a click
// beside the open list only closes it.
TEST_F(manager_fixture, AClickAnOpenListTakesReachesNoControlUnderIt) {
    auto* list = manager.add<gui::gui_dropdown>();
    list->x = 10, list->y = 10;
    list->set_size(80, 20);  // rows below the box: "one" 30..50, "two" 50..70, "three" 70..90
    list->set_options({"one", "two", "three"});
    auto* button = manager.add<gui::gui_button>();
    button->x = 10, button->y = 40;
    button->set_size(150, 20);  // x 10..160: under the popup up to 90, beside it after
    int clicks = 0;
    button->set_on_click([&] { ++clicks; });
    const auto quick_click = [&](float x, float y) {
        ui.move(x, y);
        ui.press(x, y);
        ui.release(x, y);
        ui.frame(manager);
    };
    quick_click(50, 20);
    ASSERT_TRUE(list->open);
    quick_click(50, 55);  // "two", over the button
    EXPECT_EQ(list->selected_index, 1);
    EXPECT_FALSE(list->open);
    EXPECT_EQ(clicks, 0);
    quick_click(50, 20);
    ASSERT_TRUE(list->open);
    quick_click(120, 50);  // the button beside the list
    EXPECT_FALSE(list->open);
    EXPECT_EQ(clicks, 0);
    quick_click(120, 50);  // closed now: the button takes its clicks again
    EXPECT_EQ(clicks, 1);
}

TEST_F(manager_fixture, FrontRequestsAreAppliedAfterThePass) {
    add("a", 0, 0, 100, 100);
    probe* b = add("b", 0, 0, 100, 100);
    probe* c = add("c", 0, 0, 100, 100);
    probe* a = static_cast<probe*>(manager.controls[0].get());
    a->during_update = [&] { a->front_requested = true; };
    b->during_update = [&] {
        b->front_requested = true;
        EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "c"})) << "nothing moves during the pass";
    };
    ui.frame(manager);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "c", "b"})) << "only the last request of the pass";
    EXPECT_FALSE(a->front_requested || b->front_requested);
    a->during_update = nullptr;
    b->during_update = nullptr;
    // bring_to_front and move_to_front during the pass are all applied, in order.
    c->during_update = [&] {
        manager.bring_to_front(a);
        manager.move_to_front(c);
    };
    ui.frame(manager);
    EXPECT_EQ(order(), (std::vector<std::string>{"b", "a", "c"}));
    c->during_update = nullptr;
    // Outside a pass: at once. Null, foreign and last controls change nothing.
    manager.move_to_front(b);
    probe foreign;
    manager.move_to_front(&foreign);
    manager.move_to_front(nullptr);
    manager.move_to_front(b);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_TRUE(manager.pending_front.empty());
}

TEST_F(manager_fixture, ControlsAddedDuringThePassRunFromTheNextFrame) {
    probe* a = add("a", 0, 0, 10, 10);
    a->during_update = [&] {
        for (int i = 0; i < 50; ++i) add("n" + std::to_string(i), 0, 0, 10, 10);  // grows the list
        a->during_update = nullptr;
    };
    ui.frame(manager);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    log.clear();
    ui.frame(manager);
    EXPECT_EQ(log.size(), 51u);
}

TEST_F(manager_fixture, FillWidthAndBlockingQuery) {
    probe* a = add("a", 30, 0, 10, 10);
    a->fill_width = true;
    probe* label = add("label", 0, 50, 50, 20);
    label->blocks = false;
    ui.frame(manager);
    EXPECT_EQ(a->w, 170.0f);
    a->x = 500;
    ui.frame(manager);
    EXPECT_EQ(a->w, 0.0f);
    a->x = 30;
    ui.frame(manager);
    EXPECT_TRUE(manager.blocks_pointer_at(35, 5));
    EXPECT_FALSE(manager.blocks_pointer_at(10, 60)) << "labels let the pointer through";
    a->visible = false;
    EXPECT_FALSE(manager.blocks_pointer_at(35, 5));
}

}  // namespace

namespace {

TEST_F(manager_fixture, ConsumedKeysLastUntilTheNextPassStarts) {
    probe* a = add("a", 0, 0, 10, 10);
    probe* b = add("b", 20, 0, 10, 10);
    a->during_update = [] { gui::consume_key(runtime::key_code::escape); };
    b->during_update = [] {
        gui::consume_key(runtime::key_code::escape);  // twice: recorded once
        gui::consume_key(runtime::key_code::return_key);
    };
    // Outside a pass nothing is recorded.
    gui::consume_key(runtime::key_code::backspace);
    EXPECT_TRUE(manager.consumed_keys.empty());

    ui.frame(manager);
    EXPECT_TRUE(manager.key_consumed(runtime::key_code::escape));
    EXPECT_TRUE(manager.key_consumed(runtime::key_code::return_key));
    EXPECT_EQ(manager.consumed_keys.size(), 2u);
    EXPECT_FALSE(manager.key_consumed(runtime::key_code::backspace));

    a->during_update = nullptr;
    b->during_update = nullptr;
    ui.frame(manager);
    EXPECT_TRUE(manager.consumed_keys.empty());
}

TEST_F(manager_fixture, ConsumedKeysGoToTheManagerWhosePassRuns) {
    gui::gui_manager inner;
    probe* nested = inner.add<probe>();
    nested->during_update = [] { gui::consume_key(runtime::key_code::return_key); };
    probe* outer = add("outer", 0, 0, 10, 10);
    outer->during_update = [&] {
        inner.update_and_draw(ui.context());
        gui::consume_key(runtime::key_code::escape);
    };
    ui.frame(manager);
    EXPECT_EQ(inner.consumed_keys, std::vector<std::uint16_t>{runtime::key_code::return_key});
    EXPECT_EQ(manager.consumed_keys, std::vector<std::uint16_t>{runtime::key_code::escape});
}

}  // namespace
