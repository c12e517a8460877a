#pragma once

#include <cstdint>

namespace velmar::gamedev::core {

// Pointer state read by the immediate-mode GUI every frame. Buttons: 0 left,
// 1 right, 2 middle. Main thread only.
struct mouse_state {
    float x = 0.0f;
    float y = 0.0f;
    float dx = 0.0f;  // per frame
    float dy = 0.0f;  // per frame
    bool down[3] = {false, false, false};
    bool pressed[3] = {false, false, false};         // per frame
    bool released[3] = {false, false, false};        // per frame
    bool double_clicked[3] = {false, false, false};  // per frame
    float wheel_x = 0.0f;                            // per frame
    float wheel_y = 0.0f;                            // per frame, wheel delta / 120
    float previous_x = 0.0f;
    float previous_y = 0.0f;
    float double_click_interval = 0.3f;  // seconds between presses
    // How far, each way in pixels, the second press of a double click may land from the first.
    float double_click_distance = 4.0f;
    // Each button's latest press: its own time (seconds on the clock the window loop stamps presses by,
    // not the frame's) and where it landed. A reader that times presses compares these stamps.
    double last_click_time[3] = {-1.0, -1.0, -1.0};
    float last_click_x[3] = {0.0f, 0.0f, 0.0f};
    float last_click_y[3] = {0.0f, 0.0f, 0.0f};
    // Each button's latest release at its own time (-1 where none was timed).
    double last_release_time[3] = {-1.0, -1.0, -1.0};
};

// The process-wide pointer state.
extern mouse_state mouse;

// Press and release of `button` at (x, y) on core::mouse, timed by the steady clock.
void mouse_button_down(std::uint8_t button, float x, float y);
void mouse_button_up(std::uint8_t button, float x, float y);

// The same on any record with an explicit time in seconds. A press is a double click when it follows the
// button's previous press within the interval and the distance.
void mouse_button_down_at(mouse_state& state, std::uint8_t button, float x, float y, double now);
void mouse_button_up_at(mouse_state& state, std::uint8_t button, float x, float y, double now = -1.0);
// A pointer move: dx, dy from the previous position.
void mouse_move_to(mouse_state& state, float x, float y);
// End of frame: clears pressed, released, double_clicked, wheel and dx, dy.
void clear_mouse_frame(mouse_state& state);

}  // namespace velmar::gamedev::core
