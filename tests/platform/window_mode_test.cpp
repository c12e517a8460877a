/*
 * Runs toggle_fullscreen against an SDL window and checks what it does to the window and to the
 * globals main_window, fullscreen and windowed_rect. dummy_window makes the window, puts those
 * globals in the full-screen state and resets them when it goes out of scope. The test without a
 * window counts on that reset, since it needs main_window to be null.
 */
#include "platform/window_mode.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "platform/window_loop.h"

// The title buttons' window calls on SDL's dummy video driver.
namespace velmar::gamedev::runtime {
namespace {

struct dummy_window {
    dummy_window() {
        // The last argument, 0, keeps a driver already named in the environment. The variable has
        // to be set before SDL_InitSubSystem, which reads it.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!ok) return;
        main_window = SDL_CreateWindow("t", 0, 0, 640, 480, SDL_WINDOW_FULLSCREEN_DESKTOP);
        ok = main_window != nullptr;
        fullscreen = true;
        windowed_rect = window_rect{};
    }
    ~dummy_window() {
        if (main_window != nullptr) SDL_DestroyWindow(main_window);
        main_window = nullptr;
        fullscreen = true;
        windowed_rect = window_rect{};
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok = false;
};

// The desktop flag has two bits, one shared with plain SDL_WINDOW_FULLSCREEN, so the whole mask is
// compared; a nonzero test would accept plain full screen too.
bool covers_display(SDL_Window* w) { return (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP; }

TEST(WindowMode, FirstToggleLeavesForTheRememberedRectangleSecondCoversTheDisplayAgain) {
    dummy_window window;
    ASSERT_TRUE(window.ok) << SDL_GetError();
    ASSERT_TRUE(covers_display(main_window));

    toggle_fullscreen();
    EXPECT_FALSE(fullscreen);
    EXPECT_FALSE(covers_display(main_window));
    EXPECT_EQ(SDL_GetWindowFlags(main_window) & SDL_WINDOW_BORDERLESS, 0u) << "a normal window has its border";
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(main_window, &x, &y);
    SDL_GetWindowSize(main_window, &w, &h);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 80);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);

    // The user moves the window; going full screen remembers where it was left.
    SDL_SetWindowPosition(main_window, 100, 50);
    SDL_SetWindowSize(main_window, 800, 600);
    toggle_fullscreen();
    EXPECT_TRUE(fullscreen);
    EXPECT_TRUE(covers_display(main_window));
    EXPECT_EQ(windowed_rect.left, 100);
    EXPECT_EQ(windowed_rect.top, 50);
    // The rectangle keeps edges, not sizes: 100 + 800 = 900 here and 50 + 600 = 650 below.
    EXPECT_EQ(windowed_rect.right, 900);
    EXPECT_EQ(windowed_rect.bottom, 650);

    toggle_fullscreen();
    SDL_GetWindowPosition(main_window, &x, &y);
    SDL_GetWindowSize(main_window, &w, &h);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
}

TEST(WindowMode, WithoutAWindowNothingChanges) {
    ASSERT_EQ(main_window, nullptr);
    fullscreen = true;
    toggle_fullscreen();
    EXPECT_TRUE(fullscreen);
    EXPECT_EQ(windowed_rect.right, 1360);
}

}  // namespace
}  // namespace velmar::gamedev::runtime
