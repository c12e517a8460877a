#include "platform/cursor.h"

#include <SDL2/SDL.h>

#include "platform/window_loop.h"

namespace velmar::gamedev::runtime {

namespace {

std::string last_image;

bool video_open() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

void set_cursor_image(const std::string& image_path) {
    if (image_path != last_image) last_image = image_path;
    if (!video_open()) return;
    // SDL's default cursor is the system arrow, owned by SDL for as long as video stays open; a driver
    // without cursors has none.
    SDL_Cursor* arrow = SDL_GetDefaultCursor();
    if (arrow != nullptr && SDL_GetCursor() != arrow) SDL_SetCursor(arrow);
}

void show_cursor(bool shown) {
    cursor_visible = shown;
    if (video_open()) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

const std::string& cursor_image() { return last_image; }

}  // namespace velmar::gamedev::runtime
