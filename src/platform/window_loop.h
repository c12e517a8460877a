#pragma once

#include <cstdint>
#include <string>

#include "core/pixel_data.h"

struct SDL_Window;

namespace velmar::gamedev::runtime {

// Hooks of the window loop; any may be null.
struct window_callbacks {
    void (*on_init)() = nullptr;
    void (*on_frame)() = nullptr;
    // The window manager asks the window to close: false keeps the loop running (the application asks
    // the user first). Without it the request ends the loop.
    bool (*on_close_request)() = nullptr;
    // Before each pass after the first: how long the loop may wait for an event before the next frame, in
    // seconds. 0 (or no hook) draws the next frame at once; an event ends the wait early.
    double (*idle_wait)() = nullptr;
};

// Window rectangle used when the full-screen toggle returns to a normal window.
struct window_rect {
    std::int32_t left = 80;
    std::int32_t top = 80;
    std::int32_t right = 1360;
    std::int32_t bottom = 800;
};

// Process-wide window state, main thread only.
extern SDL_Window* main_window;              // null before the loop and after it
extern bool window_running;                 // the application clears it to quit
extern core::pixel_data framebuffer;        // presented after every frame hook
extern const window_callbacks* active_window_callbacks;
extern bool fullscreen;                     // the window covers the desktop
extern bool cursor_visible;                 // arrow cursor shown, else none
extern window_rect windowed_rect;
// When the loop last presented a frame, in steady-clock seconds (0 before the first): what that frame drew
// has been on the screen since.
extern double last_present_seconds;

// Makes the framebuffer width x height: nothing when pixels exist at that size; otherwise the old bytes
// are freed and zero bytes allocated (sides outside 1..16384 or a failed allocation leave the pixels null,
// the size is stored either way).
void resize_framebuffer(int width, int height);

// The title of the window: the one the next loop opens with, and the open window's at once.
void set_window_title(const std::string& title);
const std::string& window_title();

// How wait_for_event waits on a video driver: in the driver's own wait, which blocks in the system (x11,
// wayland), or by looking for events every poll_seconds: 5 ms where a person gives input, 0.1 s on the
// drivers that show nothing (dummy, offscreen).
struct event_wait {
    bool blocks = false;
    double poll_seconds = 0.0;
    // The sleep before the next look with `left` seconds of the wait to go: never past its end.
    double next_sleep(double left) const;
};
event_wait event_wait_for(const char* driver);

// SDL_VIDEODRIVER asks for a video driver that shows nothing ("dummy" or "offscreen", in any case).
bool invisible_video_driver_requested();

// True while the loop's window is on a video driver that shows nothing (SDL's "dummy" or "offscreen"):
// nobody can read what it draws nor press a key in it. False without a window.
bool window_shows_nothing();

// Waits until an event is queued or `seconds` have passed (at most a minute); true when an event is queued.
// The event stays queued.
bool wait_for_event(double seconds);

// The program's main loop: a full-screen-desktop window titled window_title(), its presenter, on_init once,
// then per pass: wait as long as idle_wait allows, drain the events into the keyboard and pointer records and,
// in order with their times, into frame_events (a close request, from the window
// manager or SIGINT, ends the loop before the frame hook), on_frame, present the framebuffer. A failed
// present logs "[runtime] presenting the frame through SDL failed: <reason>" and ends the loop. Returns 0 after an end of either kind, 1 when no window can be made, 2 when no presenter can
// be made (both with SDL's reason logged and on the error stream). A window on SDL's "offscreen" or
// "dummy" driver counts as no window ("no display: ...", suggesting SDL_VIDEODRIVER=dummy, 1) unless
// SDL_VIDEODRIVER asked for that driver: SDL falls back to it when DISPLAY names no server, and a demo
// played where nobody sees it is no success.
int run_window_loop(int width, int height, const window_callbacks* callbacks);

}  // namespace velmar::gamedev::runtime
