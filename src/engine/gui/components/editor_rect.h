#pragma once

namespace velmar::gamedev::engine::gui {

// A rectangle in the parent panel's local coordinates; y grows downwards.
struct editor_rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

}  // namespace velmar::gamedev::engine::gui
