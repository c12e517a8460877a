/*
 * Switches the open window between covering the desktop and a normal window, keeping the normal
 * rectangle in windowed_rect for the way back.
 */
#include "platform/window_mode.h"

#include <SDL.h>

#include <algorithm>

#include "platform/window_loop.h"

namespace velmar::gamedev::runtime {

void toggle_fullscreen() {
    if (main_window == nullptr) return;
    if (fullscreen) {
        // Full screen is left first, so the size and position below apply to the normal window.
        SDL_SetWindowFullscreen(main_window, 0);
        SDL_SetWindowBordered(main_window, SDL_TRUE);
        SDL_SetWindowResizable(main_window, SDL_TRUE);
        // An empty or inverted rectangle still gives a side of 1.
        SDL_SetWindowSize(main_window, std::max(windowed_rect.right - windowed_rect.left, 1),
                          std::max(windowed_rect.bottom - windowed_rect.top, 1));
        SDL_SetWindowPosition(main_window, windowed_rect.left, windowed_rect.top);
        SDL_ShowWindow(main_window);
    } else {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        SDL_GetWindowPosition(main_window, &x, &y);
        SDL_GetWindowSize(main_window, &w, &h);
        // Read before going full screen, or the desktop's size would be stored. With x 80 and w
        // 1280, right is 1360.
        windowed_rect = window_rect{x, y, x + w, y + h};
        // The desktop mode of the display the window is on: no mode change, no border.
        SDL_SetWindowFullscreen(main_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowWindow(main_window);
    }
    fullscreen = !fullscreen;
}

}  // namespace velmar::gamedev::runtime
