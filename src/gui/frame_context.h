#pragma once

#include "core/mouse_state.h"
#include "core/pixel_data.h"
#include "platform/input_events.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::gui {

// What a control gets in update_and_draw and draw_overlay. Owns nothing.
struct frame_context {
    core::pixel_data* surface = nullptr;
    float delta_time = 0.0f;
    // Seconds on the clock the pointer's presses are timed by, as the frame starts: a pause between acts is
    // measured with it (frames stop while the editor waits for input).
    double now = 0.0;
    // When the picture of the frame before was presented, on the same clock (0 where unknown): what that frame
    // drew, a question it raised, has been seen since then.
    double last_shown = 0.0;
    // The frame's input events in the order they came, with their times, or null. The GUI manager runs a frame
    // of several key-downs and presses event by event; a control reads pointer and keyboard, not this.
    const runtime::input_events* events = nullptr;
    // A pass whose picture is never presented (one before a frame's last): controls act on the input as in
    // any pass; drawing that costs much (a mesh's views) may be left out.
    bool unseen = false;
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
