#pragma once

#include "core/mouse_state.h"
#include "core/pixel_data.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::gui {

// What a control gets in update_and_draw and draw_overlay. Owns nothing.
struct frame_context {
    core::pixel_data* surface = nullptr;
    float delta_time = 0.0f;
    // Seconds on the clock the pointer's presses are timed by, as the frame starts: a pause between acts is
    // measured with it (frames stop while the editor waits for input).
    double now = 0.0;
    // Null when this control gets no pointer this frame; positions in the control's own coordinates.
    const core::mouse_state* pointer = nullptr;
    // Null when this control gets no keys this frame (a modal window has them). Text-taking controls
    // remove what they consume from its typed text.
    runtime::keyboard_state* keyboard = nullptr;
    // update_and_draw: framebuffer position of the surface's top-left corner. draw_overlay: the offset
    // from the control's coordinates to the surface's.
    float origin_x = 0.0f;
    float origin_y = 0.0f;
};

}  // namespace velmar::gamedev::gui
