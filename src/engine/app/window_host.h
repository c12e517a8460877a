#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmar::gamedev::runtime {

// How the application describes its window to the program's main.
class window {
public:
    virtual ~window() = default;

    std::string title;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool flag = false;  // false in every window this program describes
};

// What the application offers the window loop: its window and the hooks the loop drives.
// Any hook may be empty. Destroyed hooks last to first, then the window.
struct window_host {
    runtime::window window;
    bool created = false;
    std::function<void()> on_init;
    std::function<void()> on_shutdown;
    std::function<void()> on_frame;
    std::function<void()> on_after_frame;
    // The window manager asks the window to close: false keeps it open. Empty: it closes.
    std::function<bool()> on_close_request;
    // How long the loop may wait for input before the next frame, in seconds (0: draw at once). Empty: 0.
    std::function<double()> idle_wait;
};

}  // namespace velmar::gamedev::runtime
