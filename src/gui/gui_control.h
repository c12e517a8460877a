#pragma once

#include "gui/frame_context.h"

namespace velmar::gamedev::gui {

class state_record;

// Base of every control: one update_and_draw per frame does input, state, callbacks and drawing; popups
// draw later in draw_overlay. Coordinates are those of the container.
class gui_control {
public:
    gui_control() = default;
    virtual ~gui_control() = default;
    gui_control(const gui_control&) = delete;
    gui_control& operator=(const gui_control&) = delete;

    // All four bounds inclusive.
    virtual bool contains(float px, float py) const { return x <= px && px <= x + w && y <= py && py <= y + h; }
    virtual int layer() const { return base_layer; }
    // True: this control wants the pointer alone this frame.
    virtual bool captures_input() const { return false; }
    virtual void update_and_draw(const frame_context& ctx) = 0;
    // True: the pointer over this visible control does not reach what lies behind it.
    virtual bool blocks_pointer() const { return true; }
    // True: siblings drawn before this control lose the pointer where it lies over them. A control that
    // draws nothing and only watches the pointer (a wheel catcher over rows) says false.
    virtual bool hides_siblings_beneath() const { return blocks_pointer(); }
    // True while a popup is open whose draw_overlay must run after every other control.
    virtual bool has_overlay() const { return false; }
    // True while this control is an open modal window: the topmost one takes the keys from every other
    // control (its pointer comes from being the topmost overlay).
    virtual bool is_modal() const { return false; }
    virtual void draw_overlay(const frame_context&) {}
    // Writes everything this control's picture, and its update under unchanged input, depend on and
    // returns true: its panel may then keep the drawn picture while the record stays the same. False
    // (the default) redraws the panel every frame: a control whose picture follows time or data that
    // it does not hold keeps the default.
    virtual bool record_state(state_record&) const { return false; }

    void set_size(float width, float height) {
        w = width;
        h = height;
    }
    void set_visible(bool v) { visible = v; }

    float x = 0.0f;
    float y = 0.0f;
    float w = 100.0f;
    float h = 30.0f;
    bool visible = true;
    bool enabled = true;
    // The container stretches w to the right edge of its area every frame.
    bool fill_width = false;
    // Asks the manager to raise this control after the current pass.
    bool front_requested = false;
    int base_layer = 0;

protected:
    // The fields above, for record_state.
    void record_base_state(state_record& out) const;
};

}  // namespace velmar::gamedev::gui
