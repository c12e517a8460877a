#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/key_codes.h"
#include "platform/keyboard_state.h"
#include "platform/pointer_scaling.h"
#include "platform/sdl_input.h"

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
