#include "core/mouse_state.h"

#include <chrono>
#include <cmath>

namespace velmar::gamedev::core {

mouse_state mouse;

void mouse_move_to(mouse_state& s, float x, float y) {
    s.dx = x - s.previous_x;
    s.dy = y - s.previous_y;
    s.previous_x = x;
    s.previous_y = y;
    s.x = x;
    s.y = y;
}

void mouse_button_down_at(mouse_state& s, std::uint8_t button, float x, float y, double now) {
    mouse_move_to(s, x, y);
    if (button > 2) return;
    const bool was_down = s.down[button];
    // Edges last until the frame clear, whatever else arrives in the same poll.
    s.pressed[button] = s.pressed[button] || !was_down;
    // Presses, not releases, are timed; a lost release blocks the double click, and so does a second press
    // somewhere else (a click on the next row is no double click).
    const bool same_place = std::fabs(x - s.last_click_x[button]) <= s.double_click_distance &&
                            std::fabs(y - s.last_click_y[button]) <= s.double_click_distance;
    s.double_clicked[button] = s.double_clicked[button] ||
                               (!was_down && same_place && s.last_click_time[button] > 0.0 &&
                                now - s.last_click_time[button] <= static_cast<double>(s.double_click_interval));
    s.last_click_time[button] = now;
    s.last_click_x[button] = x;
    s.last_click_y[button] = y;
    s.down[button] = true;
}

void mouse_button_up_at(mouse_state& s, std::uint8_t button, float x, float y, double now) {
    mouse_move_to(s, x, y);
    if (button > 2) return;
    s.released[button] = s.released[button] || s.down[button];
    s.down[button] = false;
    s.last_release_time[button] = now;
}

void mouse_button_down(std::uint8_t button, float x, float y) {
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    mouse_button_down_at(mouse, button, x, y, now);
}

void mouse_button_up(std::uint8_t button, float x, float y) {
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    mouse_button_up_at(mouse, button, x, y, now);
}

void clear_mouse_frame(mouse_state& s) {
    for (int i = 0; i < 3; ++i) {
        s.pressed[i] = false;
        s.released[i] = false;
        s.double_clicked[i] = false;
    }
    s.wheel_x = 0.0f;
    s.wheel_y = 0.0f;
    s.dx = 0.0f;
    s.dy = 0.0f;
}

}  // namespace velmar::gamedev::core
