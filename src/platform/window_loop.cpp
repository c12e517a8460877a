/*
 * Runs the application's window on SDL: it starts video, opens a full-screen window with its
 * presenter, and repeats wait, input, frame hook and present until something ends the loop. The
 * hooks draw into the shared framebuffer, which the loop then presents; input goes into the shared
 * keyboard, mouse and event records. The same globals let the application act on the loop, such as
 * clearing window_running to quit or changing cursor_visible. Each way out of the loop function
 * gives back what was acquired up to that point, so the globals return to their state without a
 * window.
 */
#include "platform/window_loop.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/logger.h"
#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "platform/input_events.h"
#include "platform/keyboard_state.h"
#include "platform/presenter.h"
#include "platform/sdl_input.h"

namespace velmar::gamedev::runtime {

SDL_Window* main_window = nullptr;
bool window_running = false;
core::pixel_data framebuffer;
// Set only while run_window_loop runs, so that pump_events can reach the close hook.
const window_callbacks* active_window_callbacks = nullptr;
bool fullscreen = true;
bool cursor_visible = true;
window_rect windowed_rect;
double last_present_seconds = 0.0;

namespace {

// Created on first use and never deleted, so the title can be read during static initialisation
// and destruction too.
std::string& stored_title() {
    static std::string* title = new std::string("Tindrel");
    return *title;
}

// SDL_VIDEODRIVER names the driver (SDL compares names without regard to case).
bool driver_was_asked_for(const char* driver) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked != nullptr && SDL_strcasecmp(asked, driver) == 0;
}

// The current video driver when it shows nothing, else null.
const char* invisible_driver() {
    // SDL gives null here until its video subsystem has started.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return nullptr;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return nullptr;
    return driver;
}

// A driver that shows nothing, chosen by SDL itself: the name, else null.
const char* unasked_invisible_driver() {
    const char* driver = invisible_driver();
    return driver != nullptr && !driver_was_asked_for(driver) ? driver : nullptr;
}

// Tells a variable that is not set (unset) from one that is set but empty ('').
std::string environment_text(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string("unset") : fmt::format("'{}'", value);
}

void log_error(const std::string& message) { core::logger::instance().log(core::log_level::error, message, true); }

// Why no window could be shown: logged, and on the error stream where whoever started the program
// looks for it.
void report_start_failure(const std::string& message) {
    log_error(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
}

std::string sdl_reason() {
    const char* reason = SDL_GetError();
    return reason != nullptr && reason[0] != '\0' ? reason : "unknown SDL error";
}

// The record is cleared before the memory is freed, so the global never points at freed pixels.
// They come from calloc, hence free.
void free_framebuffer() {
    std::uint8_t* old = framebuffer.pixels;
    framebuffer = core::pixel_data{};
    std::free(old);
}

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Drains every waiting event into the input records. False when a close request ends the loop.
bool pump_events() {
    input_targets targets;
    targets.keyboard = &keyboard;
    targets.mouse = &core::mouse;
    targets.events = &frame_events;
    SDL_GetWindowSize(main_window, &targets.client_width, &targets.client_height);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // The presenter is told first, and the event still goes through the translation below.
        if (event.type == SDL_RENDER_DEVICE_RESET) note_presenter_device_lost();
        // An X event comes first as the window manager's: its server time times the input events SDL makes of it.
        if (event.type == SDL_SYSWMEVENT) {
            targets.server_time = x11_input_time(event, steady_seconds());
            // The system event itself is not translated; it only leaves its time in targets for
            // the events that follow.
            continue;
        }
        // Refreshed for every event, so that one late in a long drain gets its own time and the
        // framebuffer size of that moment.
        targets.framebuffer_width = framebuffer.width;
        targets.framebuffer_height = framebuffer.height;
        targets.now = steady_seconds();
        targets.ticks = SDL_GetTicks();
        switch (translate_input_event(event, targets)) {
            // This kind of request ends the loop without asking the application.
            case input_result::close_requested: return false;
            case input_result::window_close_requested:
                // When the hook declines, the break leaves only the switch, and the remaining
                // events are still drained. Without a hook the request is granted.
                if (active_window_callbacks != nullptr && active_window_callbacks->on_close_request != nullptr &&
                    !active_window_callbacks->on_close_request())
                    break;
                return false;
            // Held buttons keep the pointer, so drags outside the window still report positions.
            case input_result::button_down: SDL_CaptureMouse(SDL_TRUE); break;
            case input_result::button_up: SDL_CaptureMouse(SDL_FALSE); break;
            case input_result::none: break;
        }
    }
    return true;
}

}  // namespace

// A null or unknown driver name falls through to the 5 ms polling at the end.
event_wait event_wait_for(const char* driver) {
    const auto is = [driver](const char* name) { return driver != nullptr && std::strcmp(driver, name) == 0; };
    if (is("x11") || is("wayland")) return {true, 0.0};
    // Nobody types into a window nobody sees: only events the program posts and signals arrive, and a
    // tenth of a second is soon enough for those.
    if (is("dummy") || is("offscreen")) return {false, 0.1};
    return {false, 0.005};
}

// With poll_seconds 0.1 and 0.03 s left this gives 0.03; a negative rest gives 0.
double event_wait::next_sleep(double left) const { return std::max(std::min(left, poll_seconds), 0.0); }

bool wait_for_event(double seconds) {
    const double limit = std::clamp(seconds, 0.0, 60.0);
    // Without the video subsystem there is no driver to ask, so the wait is a plain sleep for the
    // whole time.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(limit));
        return false;
    }
    const event_wait how = event_wait_for(SDL_GetCurrentVideoDriver());
    // The null event pointer leaves the event in the queue for pump_events. Fractions of a
    // millisecond are dropped: 0.0165 s waits 16 ms.
    if (how.blocks) return SDL_WaitEventTimeout(nullptr, static_cast<int>(limit * 1000.0)) == 1;
    // The end is fixed once, so sleeps that run long do not add up.
    const double end = steady_seconds() + limit;
    for (;;) {
        // SDL_PeepEvents looks only at the queue, so new events must be gathered into it first.
        SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
        // Tested after the look at the queue, so even a wait of 0 notices an event that is already
        // there.
        const double left = end - steady_seconds();
        if (left <= 0.0) return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(how.next_sleep(left)));
    }
}

bool invisible_video_driver_requested() { return driver_was_asked_for("dummy") || driver_was_asked_for("offscreen"); }

bool window_shows_nothing() { return main_window != nullptr && invisible_driver() != nullptr; }

void set_window_title(const std::string& title) {
    stored_title() = title;
    if (main_window != nullptr) SDL_SetWindowTitle(main_window, title.c_str());
}

const std::string& window_title() { return stored_title(); }

void resize_framebuffer(int width, int height) {
    // Pixels of the right size keep their contents. A size whose allocation failed does not match
    // here, since its pixels are null, and is tried again.
    if (framebuffer.pixels != nullptr && framebuffer.width == width && framebuffer.height == height) return;
    free_framebuffer();
    // Four zeroed bytes per pixel: 1280 x 720 takes 3,686,400 bytes.
    if (width >= 1 && height >= 1 && width <= core::max_image_side && height <= core::max_image_side)
        framebuffer.pixels = static_cast<std::uint8_t*>(
            std::calloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 4));
    framebuffer.width = width;
    framebuffer.height = height;
}

int run_window_loop(int width, int height, const window_callbacks* callbacks) {
    active_window_callbacks = callbacks;
    // Done before on_init runs, so that hook already finds a framebuffer to draw into.
    resize_framebuffer(width, height);
    // Closing the window is a request the application may decline, not a quit event of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        report_start_failure(fmt::format("[runtime] SDL video could not start: {}", sdl_reason()));
        free_framebuffer();
        active_window_callbacks = nullptr;
        return 1;
    }
    // Only after SDL has started is it known which driver it picked.
    if (const char* invisible = unasked_invisible_driver()) {
        report_start_failure(fmt::format("no display: SDL found no usable display (DISPLAY {}, WAYLAND_DISPLAY {}) "
                                         "and fell back to its '{}' video driver, which shows nothing; set "
                                         "SDL_VIDEODRIVER=dummy to play without a window",
                                         environment_text("DISPLAY"), environment_text("WAYLAND_DISPLAY"), invisible));
        free_framebuffer();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        active_window_callbacks = nullptr;
        return 1;
    }
    SDL_DisplayMode desktop{};
    // Used when the desktop mode cannot be read: the size of the normal window, 1280 x 720 with
    // the default rectangle.
    int screen_w = windowed_rect.right - windowed_rect.left;
    int screen_h = windowed_rect.bottom - windowed_rect.top;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        screen_w = desktop.w;
        screen_h = desktop.h;
    }
    main_window = SDL_CreateWindow(stored_title().c_str(), 0, 0, screen_w, screen_h,
                                   SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (main_window == nullptr) {
        report_start_failure(fmt::format("[runtime] window creation failed: {}", sdl_reason()));
        free_framebuffer();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        active_window_callbacks = nullptr;
        return 1;
    }
    if (!create_presenter(main_window)) {
        // The message reads presenter.error, so it is made before the presenter is released.
        report_start_failure(fmt::format("[runtime] presenter creation failed: {}", presenter.error));
        release_presenter();
        SDL_DestroyWindow(main_window);
        main_window = nullptr;
        free_framebuffer();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        active_window_callbacks = nullptr;
        return 2;
    }
    window_running = true;
    fullscreen = true;
    // The state last given to SDL, so that SDL_ShowCursor is called again only after
    // cursor_visible changes.
    bool cursor_shown = cursor_visible;
    SDL_ShowCursor(cursor_shown ? SDL_ENABLE : SDL_DISABLE);
    SDL_StartTextInput();
    // The X server's own times of keys and buttons: a key pressed during a slow frame is timed when it went
    // down, not when the next frame read it.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && std::strcmp(driver, "x11") == 0)
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (callbacks != nullptr && callbacks->on_init != nullptr) callbacks->on_init();

    // The first pass skips the idle wait, so the first frame appears without delay.
    bool first_pass = true;
    while (window_running) {
        if (!first_pass && callbacks != nullptr && callbacks->idle_wait != nullptr) {
            const double wait = callbacks->idle_wait();
            if (wait > 0.0) wait_for_event(wait);
        }
        first_pass = false;
        if (!pump_events()) {
            window_running = false;
            break;
        }
        // A hook called during the wait or the event drain may have cleared the flag; then no
        // further frame is drawn. Cleared inside on_frame, it lets that frame still be presented
        // before the loop ends.
        if (!window_running) break;
        if (cursor_visible != cursor_shown) {
            cursor_shown = cursor_visible;
            SDL_ShowCursor(cursor_shown ? SDL_ENABLE : SDL_DISABLE);
        }
        if (callbacks != nullptr && callbacks->on_frame != nullptr) callbacks->on_frame();
        // Success continues with the next pass; everything after this block handles a frame that
        // could not be shown.
        if (main_window != nullptr && framebuffer.pixels != nullptr &&
            present_framebuffer(framebuffer.pixels, framebuffer.width, framebuffer.height)) {
            last_present_seconds = steady_seconds();
            std::this_thread::yield();  // no frame limiter: give up the rest of the time slice only
            continue;
        }
        // No present was tried without pixels, so the reason is set here; an older presenter error
        // would mislead the log.
        if (framebuffer.pixels == nullptr) presenter.error = "no framebuffer pixels";
        log_error(fmt::format("[runtime] presenting the frame through SDL failed: {}",
                              presenter.error.empty() ? std::string("no reason given") : presenter.error));
        window_running = false;
    }

    free_framebuffer();
    // The order matters: the presenter goes before the window it was created for, and the window
    // before the video subsystem.
    release_presenter();
    SDL_StopTextInput();
    // A button may still be held when the loop ends, so the capture taken on its press is given up
    // here.
    SDL_CaptureMouse(SDL_FALSE);
    SDL_DestroyWindow(main_window);
    main_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    active_window_callbacks = nullptr;
    return 0;
}

}  // namespace velmar::gamedev::runtime
