#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/input_events.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"
#include "platform/pointer_scaling.h"
#include "platform/sdl_input.h"

// Last: the X headers define short names (None, KeyPress).
#include <SDL_syswm.h>

namespace velmar::gamedev::runtime {
namespace {

SDL_Event key_event(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event button_event(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event wheel_event(float precise_y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = precise_y;
    e.wheel.y = static_cast<Sint32>(precise_y);
    e.wheel.preciseX = 3.0f;
    e.wheel.direction = direction;
    return e;
}

class InputTranslation : public ::testing::Test {
protected:
    keyboard_state kb;
    core::mouse_state mouse;
    input_targets targets() {
        input_targets t;
        t.keyboard = &kb;
        t.mouse = &mouse;
        t.client_width = 1280;
        t.client_height = 720;
        t.framebuffer_width = 1920;
        t.framebuffer_height = 1080;
        t.now = now;
        return t;
    }
    input_result send(const SDL_Event& e) { return translate_input_event(e, targets()); }
    double now = 100.0;
};

TEST_F(InputTranslation, HeldKeyPressesOnceAndReleasesOnce) {
    send(key_event(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT));
    key_state a = kb.keys.at(key_code::a);
    EXPECT_TRUE(a.down && a.pressed && !a.released);
    EXPECT_TRUE(a.shift);
    EXPECT_FALSE(a.control || a.alt || a.command);
    clear_keyboard_frame(kb);
    // Auto-repeat keeps it down without a second press edge.
    send(key_event(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT | KMOD_LCTRL, true));
    a = kb.keys.at(key_code::a);
    EXPECT_TRUE(a.down);
    EXPECT_FALSE(a.pressed);
    EXPECT_TRUE(a.control);
    EXPECT_TRUE(is_key_down(kb, key_code::a));
    send(key_event(SDL_KEYUP, SDLK_a));
    a = kb.keys.at(key_code::a);
    EXPECT_TRUE(a.released && !a.down && !a.pressed);
    EXPECT_FALSE(a.shift);
    clear_keyboard_frame(kb);
    EXPECT_FALSE(kb.keys.at(key_code::a).released);
    EXPECT_FALSE(is_key_down(kb, key_code::a));
    EXPECT_FALSE(is_key_down(kb, key_code::escape));  // never seen
}

// A slow frame drains a whole tap in one poll: the frame after it must still see the press.
TEST_F(InputTranslation, TapWithinOnePollKeepsItsPressUntilTheFrameClear) {
    send(key_event(SDL_KEYDOWN, SDLK_ESCAPE));
    send(key_event(SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE, true));
    send(key_event(SDL_KEYUP, SDLK_ESCAPE));
    key_state esc = kb.keys.at(key_code::escape);
    EXPECT_TRUE(esc.pressed) << "the tap is lost";
    EXPECT_TRUE(is_key_pressed(kb, key_code::escape));
    EXPECT_TRUE(esc.released);
    EXPECT_FALSE(esc.down);
    clear_keyboard_frame(kb);
    esc = kb.keys.at(key_code::escape);
    EXPECT_FALSE(esc.pressed || esc.released || esc.down);

    send(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 4, 4));
    send(button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 4, 4));
    send(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 4, 4));  // its release was lost
    EXPECT_TRUE(mouse.pressed[0] && mouse.released[0] && mouse.down[0]);
}

// Every key-down, repeats included, is listed in order with the typed text before it, so a field can
// replay a frame's typing exactly; the frame clear empties the list.
TEST_F(InputTranslation, EveryKeyDownIsListedWithTheTextBeforeIt) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    send(key_event(SDL_KEYDOWN, SDLK_a));
    std::strcpy(text.text.text, "a");
    send(text);
    send(key_event(SDL_KEYDOWN, SDLK_BACKSPACE));
    send(key_event(SDL_KEYDOWN, SDLK_BACKSPACE, KMOD_LCTRL, true));
    send(key_event(SDL_KEYUP, SDLK_BACKSPACE));
    ASSERT_EQ(kb.presses.size(), 3u);
    EXPECT_EQ(kb.presses[0].code, key_code::a);
    EXPECT_EQ(kb.presses[0].text_before, 0u);
    EXPECT_EQ(kb.presses[1].code, key_code::backspace);
    EXPECT_EQ(kb.presses[1].text_before, 1u);
    EXPECT_EQ(kb.presses[2].code, key_code::backspace);
    EXPECT_EQ(kb.presses[2].modifiers, modifier_bit::control);
    clear_keyboard_frame(kb);
    EXPECT_TRUE(kb.presses.empty());
    // A frame that is never cleared keeps a bounded list.
    for (std::size_t i = 0; i < max_key_presses_per_frame + 10; ++i)
        send(key_event(SDL_KEYDOWN, SDLK_BACKSPACE, KMOD_NONE, true));
    EXPECT_EQ(kb.presses.size(), max_key_presses_per_frame);
}

TEST_F(InputTranslation, ReleaseOfAnUnseenKeyCreatesItWithoutAReleaseEdge) {
    send(key_event(SDL_KEYUP, SDLK_ESCAPE, KMOD_RALT | KMOD_RGUI));
    ASSERT_EQ(kb.keys.count(key_code::escape), 1u);
    const key_state esc = kb.keys.at(key_code::escape);
    EXPECT_FALSE(esc.released || esc.down || esc.pressed);
    EXPECT_TRUE(esc.alt && esc.command);
    // A key SDL knows but Windows does not leaves the map alone.
    send(key_event(SDL_KEYDOWN, SDLK_AUDIOPLAY));
    EXPECT_EQ(kb.keys.size(), 1u);
}

TEST_F(InputTranslation, TypedTextKeepsPrintableAsciiOnly) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "a\xC3\xA9~ \t\b");  // a, e-acute, tilde, space, tab, backspace
    send(e);
    std::strcpy(e.text.text, "Z");
    send(e);
    EXPECT_EQ(kb.text_input, "a~ Z");
    clear_keyboard_frame(kb);
    EXPECT_EQ(kb.text_input, "");
}

TEST(PointerScaling, WindowCoordinatesBecomeFramebufferPixels) {
    struct scale_case {
        int px, py, cw, ch, fw, fh;
        int x, y;
    };
    const scale_case cases[] = {
        {639, 359, 1280, 720, 1920, 1080, 958, 538},   // 958.5, 538.5 truncate
        {0, 0, 1280, 720, 1920, 1080, 0, 0},
        {1279, 719, 1280, 720, 640, 360, 639, 359},
        {-10, -1, 1280, 720, 1920, 1080, -15, -1},     // captured drag left of the window: not clamped
        {1500, 800, 1280, 720, 1920, 1080, 2250, 1200},
        {5, 7, 0, 0, 100, 100, 500, 700},              // an empty client area counts as 1 x 1
        {70000, -70000, 1, 1, 1, 1, 32767, -32768},    // the signed 16-bit range of window messages
    };
    for (const scale_case c : cases) {
        const framebuffer_point p = client_to_framebuffer(c.px, c.py, c.cw, c.ch, c.fw, c.fh);
        EXPECT_EQ(p.x, c.x) << c.px << "," << c.py;
        EXPECT_EQ(p.y, c.y) << c.px << "," << c.py;
    }
}

TEST_F(InputTranslation, PointerMovesAndButtonsInFramebufferPixels) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 639;
    move.motion.y = 359;
    EXPECT_EQ(send(move), input_result::none);
    EXPECT_EQ(mouse.x, 958.0f);
    EXPECT_EQ(mouse.y, 538.0f);
    EXPECT_EQ(mouse.dx, 958.0f);

    // SDL's buttons 1 left, 3 right, 2 middle are the records' 0, 1, 2.
    EXPECT_EQ(send(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 640, 360)), input_result::button_down);
    EXPECT_TRUE(mouse.down[1] && mouse.pressed[1]);
    EXPECT_EQ(mouse.x, 960.0f);
    EXPECT_EQ(mouse.dx, 2.0f);
    EXPECT_EQ(send(button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, -2, 0)), input_result::button_up);
    EXPECT_TRUE(mouse.released[1] && !mouse.down[1]);
    EXPECT_EQ(mouse.x, -3.0f);
    send(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 0, 0));
    EXPECT_TRUE(mouse.down[2]);
    // Extra buttons are not recorded.
    EXPECT_EQ(send(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 0, 0)), input_result::none);
}

TEST_F(InputTranslation, DoubleClickNeedsTheSecondPressWithinTheInterval) {
    for (const auto& [gap, expected] : {std::pair{0.25, true}, std::pair{0.35, false}}) {
        mouse = core::mouse_state{};
        now = 10.0;
        send(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1));
        send(button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1));
        EXPECT_FALSE(mouse.double_clicked[0]);
        now = 10.0 + gap;
        send(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1));
        EXPECT_EQ(mouse.double_clicked[0], expected) << gap;
    }
}

TEST_F(InputTranslation, WheelGivesFractionalNotchesAsAValuePerEvent) {
    send(wheel_event(1.0f));
    EXPECT_EQ(mouse.wheel_y, 1.0f);
    EXPECT_EQ(mouse.wheel_x, 0.0f);  // horizontal wheels are not handled
    send(wheel_event(-1.0f));
    EXPECT_EQ(mouse.wheel_y, -1.0f);  // replaced, not summed
    send(wheel_event(0.5f));          // a high-resolution wheel's half notch
    EXPECT_EQ(mouse.wheel_y, 0.5f);
    send(wheel_event(2.0f, SDL_MOUSEWHEEL_FLIPPED));  // natural scrolling reports the opposite sign
    EXPECT_EQ(mouse.wheel_y, -2.0f);
}

// The frame's events are recorded in the order they came, each at its own time (its SDL stamp put on the frame's
// clock), an auto-repeat marked, with the pointer as the first event found it: the frame can be run again
// event by event.
TEST_F(InputTranslation, EventsAreRecordedInOrderWithTheirTimes) {
    input_events record;
    core::mouse_move_to(mouse, 8.0f, 9.0f);
    input_targets t = targets();
    t.events = &record;
    t.ticks = 5000;  // SDL's clock as the poll read `now`
    const auto stamped = [](SDL_Event e, Uint32 stamp) {
        e.common.timestamp = stamp;
        return e;
    };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "5");
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 100;
    motion.motion.y = 60;
    translate_input_event(stamped(key_event(SDL_KEYDOWN, SDLK_5), 4000), t);
    translate_input_event(stamped(text, 4000), t);
    translate_input_event(stamped(motion, 4100), t);
    translate_input_event(stamped(button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 60), 4200), t);
    translate_input_event(stamped(button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 60), 4300), t);
    translate_input_event(stamped(key_event(SDL_KEYDOWN, SDLK_5, KMOD_NONE, true), 4400), t);
    translate_input_event(stamped(key_event(SDL_KEYUP, SDLK_5), 4990), t);
    using kind = input_event::kind;
    ASSERT_EQ(record.events.size(), 7u);
    const kind kinds[] = {kind::key_down, kind::text,       kind::pointer_move, kind::button_down,
                          kind::button_up, kind::key_down, kind::key_up};
    const double times[] = {99.0, 99.0, 99.1, 99.2, 99.3, 99.4, 99.99};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(record.events[i].type, kinds[i]) << i;
        EXPECT_NEAR(record.events[i].time, times[i], 1e-9) << i;
    }
    EXPECT_FALSE(record.events[0].repeat);
    EXPECT_TRUE(record.events[5].repeat) << "the auto-repeat is marked";
    EXPECT_EQ(record.text, "5");
    EXPECT_EQ(record.events[3].x, 150.0f);  // framebuffer pixels, as the pointer record has them
    EXPECT_EQ(record.events[3].y, 90.0f);
    EXPECT_EQ(record.pointer_before.x, 8.0f);
    EXPECT_EQ(record.pointer_before.y, 9.0f);
    EXPECT_FALSE(record.pointer_before.down[0]);
    // The keyboard record marks the repeat too, and times the presses; it is no second press.
    ASSERT_EQ(kb.presses.size(), 2u);
    EXPECT_FALSE(kb.presses[0].repeat);
    EXPECT_TRUE(kb.presses[1].repeat);
    EXPECT_NEAR(kb.presses[1].time, 99.4, 1e-9);
    EXPECT_EQ(mouse.last_click_time[0], record.events[3].time) << "the press is timed by its own stamp";
    // A held key and a button are timed to their own last events: the repeat and the releases.
    const key_state& five = kb.keys.at(record.events[0].code);
    EXPECT_NEAR(five.down_time, 99.4, 1e-9);
    EXPECT_NEAR(five.up_time, 99.99, 1e-9);
    EXPECT_NEAR(mouse.last_release_time[0], 99.3, 1e-9);
    // Run again from the frame's start, the records keep the same times.
    keyboard_state again;
    keys_before(record, kb, again);
    again.keys.at(record.events[0].code).up_time = 0.0;
    core::mouse_state pointer = record.pointer_before;
    for (const input_event& e : record.events) apply_input_event(record, e, again, pointer);
    EXPECT_NEAR(again.keys.at(record.events[0].code).up_time, 99.99, 1e-9);
    EXPECT_NEAR(pointer.last_release_time[0], 99.3, 1e-9);
    EXPECT_TRUE(describes(record, kb, mouse));
    EXPECT_EQ(acting_events(record), 4u);
    // Without SDL's clock every event is timed at the poll; a stamp from SDL's clock before it wrapped is a
    // little while ago.
    t.ticks = 0;
    EXPECT_EQ(event_time(t, 4000), 100.0);
    t.ticks = 100;
    EXPECT_NEAR(event_time(t, 0xFFFFFFFFu - 99u), 99.8, 1e-9);
    clear_input_events(record);
    EXPECT_TRUE(record.events.empty());
    EXPECT_TRUE(record.text.empty());
}

// A drag's moves are marked held and act: one move to the last place between the press and the release, however
// many came, as moves without a button are one. A move after the frame's last act runs one more pass, so the act
// is read where it happened.
TEST_F(InputTranslation, ADragsMovesActBetweenItsPressAndRelease) {
    input_events record;
    core::mouse_state pointer;
    const auto event = [&](input_event::kind type, float x) {
        input_event e;
        e.type = type;
        e.x = x;
        record_input_event(record, pointer, e);
        if (type == input_event::kind::pointer_move) core::mouse_move_to(pointer, x, 0.0f);
        if (type == input_event::kind::button_down) core::mouse_button_down_at(pointer, 0, x, 0.0f, 1.0);
        if (type == input_event::kind::button_up) core::mouse_button_up_at(pointer, 0, x, 0.0f, 1.0);
    };
    using kind = input_event::kind;
    event(kind::pointer_move, 1.0f);
    event(kind::pointer_move, 2.0f);
    event(kind::button_down, 2.0f);
    event(kind::pointer_move, 3.0f);
    event(kind::pointer_move, 4.0f);
    event(kind::pointer_move, 5.0f);
    event(kind::button_up, 5.0f);
    std::vector<std::string> kept;
    for (const input_event& e : record.events)
        kept.push_back(std::to_string(static_cast<int>(e.type)) + (e.held ? "h" : "") + std::to_string(static_cast<int>(e.x)));
    EXPECT_EQ(kept, (std::vector<std::string>{"32", "42", "3h5", "55"}));
    EXPECT_EQ(acting_events(record), 3u);
    EXPECT_EQ(event_passes(record), 3u);
    event(kind::pointer_move, 9.0f);
    EXPECT_EQ(acting_events(record), 3u);
    EXPECT_EQ(event_passes(record), 4u) << "the move after the release runs a pass of its own";
    clear_input_events(record);
    EXPECT_EQ(event_passes(record), 0u);
}

// A frame's events run again from where the frame began give the records the frame ended with.
TEST_F(InputTranslation, EventsRunAgainFromTheFrameStartGiveTheFrameRecords) {
    input_events record;
    input_targets t = targets();
    t.events = &record;
    send(key_event(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT));  // held from an earlier frame
    clear_keyboard_frame(kb);
    translate_input_event(key_event(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT), t);
    translate_input_event(key_event(SDL_KEYUP, SDLK_LSHIFT), t);
    translate_input_event(key_event(SDL_KEYUP, SDLK_TAB), t);
    translate_input_event(key_event(SDL_KEYDOWN, SDLK_a), t);
    keyboard_state again;
    keys_before(record, kb, again);
    EXPECT_TRUE(is_key_down(again, key_code::shift)) << "Shift was down as the frame began";
    EXPECT_FALSE(is_key_down(again, key_code::tab));
    EXPECT_FALSE(is_key_down(again, key_code::a));
    core::mouse_state pointer = record.pointer_before;
    for (const input_event& e : record.events) apply_input_event(record, e, again, pointer);
    for (const std::uint16_t code : {key_code::shift, key_code::tab, key_code::a}) {
        const key_state& a = again.keys.at(code);
        const key_state& b = kb.keys.at(code);
        EXPECT_EQ(a.down, b.down) << code;
        EXPECT_EQ(a.pressed, b.pressed) << code;
        EXPECT_EQ(a.released, b.released) << code;
    }
    EXPECT_EQ(again.presses.size(), kb.presses.size());
}

// On X11 a key pressed during a slow frame is timed when it went down: the server's stamp, which the window
// manager's event before it carries, not the moment the next frame read it.
TEST_F(InputTranslation, AnXServerStampTimesTheEventsMadeOfIt) {
    SDL_SysWMmsg msg{};
    msg.subsystem = SDL_SYSWM_X11;
    msg.msg.x11.event.xkey.type = KeyPress;
    const double at = 5000.25;  // steady-clock seconds as the poll reads the event
    msg.msg.x11.event.xkey.time = static_cast<Time>(static_cast<std::uint64_t>(at * 1000.0) - 1500);
    SDL_Event wm{};
    wm.type = SDL_SYSWMEVENT;
    wm.syswm.msg = &msg;
    const double pressed = x11_input_time(wm, at);
    EXPECT_NEAR(pressed, at - 1.5, 0.002);
    input_events record;
    now = at;
    input_targets t = targets();
    t.events = &record;
    t.server_time = pressed;
    translate_input_event(key_event(SDL_KEYDOWN, SDLK_RETURN), t);
    ASSERT_EQ(record.events.size(), 1u);
    EXPECT_EQ(record.events[0].time, pressed);
    // Not an input event, or a server on another clock (remote X): no time.
    msg.msg.x11.event.xkey.type = Expose;
    EXPECT_EQ(x11_input_time(wm, at), 0.0);
    msg.msg.x11.event.xkey.type = KeyPress;
    msg.msg.x11.event.xkey.time = 12345;
    EXPECT_EQ(x11_input_time(wm, at), 0.0);
    EXPECT_EQ(x11_input_time(key_event(SDL_KEYDOWN, SDLK_RETURN), at), 0.0);
}

TEST_F(InputTranslation, QuitAndWindowCloseAreCloseRequests) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(send(quit), input_result::close_requested);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_EQ(send(close), input_result::window_close_requested);
    close.window.event = SDL_WINDOWEVENT_RESIZED;
    EXPECT_EQ(send(close), input_result::none);
}

}  // namespace
}  // namespace velmar::gamedev::runtime
