/*
 * Sets up a titled-off block with one preview control and three zoom buttons, and routes the
 * button clicks to that control. build makes everything at zero position, so layout has to follow
 * before the block has its real places and sizes. The panel owns the controls and this component
 * keeps plain pointers, which detach clears; later calls then find null and do nothing. The click
 * handlers hold `this`, so the component must live as long as the buttons can be clicked.
 */
#include "engine/gui/asset_editors/texture_preview_component.h"

#include <algorithm>

#include "engine/gui/asset_editors/texture_info_component.h"
#include "engine/gui/asset_editors/texture_preview_control.h"
#include "engine/gui/components/control_placement.h"
#include "gui/gui_button.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

void texture_preview_component::build(toolkit::gui_panel& host, const editor_component_context& context) {
    parent = &host;
    font = context.font;
    panel = add_texture_block_panel(host);
    control = add_texture_preview(*panel, 0.0f, 0.0f);
    const auto add = [&](const char* text, void (texture_preview_component::*action)()) {
        toolkit::gui_button* b = panel->add_button(0.0f, 0.0f);
        b->set_text(text);
        b->font = font;
        // `this` and `action` are captured by value because the click comes long after build's
        // locals are gone.
        b->set_on_click([this, action] { (this->*action)(); });
        return b;
    };
    zoom_in_button = add("+", &texture_preview_component::zoom_in);
    zoom_out_button = add("-", &texture_preview_component::zoom_out);
    zoom_reset_button = add("Zoom Reset", &texture_preview_component::zoom_reset);
}

void texture_preview_component::layout(const editor_rect& rect) {
    place_control(parent, panel, rect.x, rect.y, rect.w, rect.h);
    // The buttons are placed from the right edge: at width 400 they start at 222, 258 and 294, and
    // the last ends at 390.
    const float a = rect.w - 106.0f;
    const float b = rect.w - 142.0f;
    place_control(panel, zoom_in_button, b - 36.0f, 5.0f, 30.0f, 24.0f);
    place_control(panel, zoom_out_button, b, 5.0f, 30.0f, 24.0f);
    place_control(panel, zoom_reset_button, a, 5.0f, 96.0f, 24.0f);
    // Starts below the buttons, which end at 29; a tiny block still gives the control one pixel
    // each way.
    place_control(panel, control, 10.0f, 34.0f, std::max(1.0f, rect.w - 20.0f), std::max(1.0f, rect.h - 44.0f));
}

void texture_preview_component::set_visible(bool v) {
    show_control(panel, v);
    show_control(control, v);
    for (toolkit::gui_button* b : {zoom_in_button, zoom_out_button, zoom_reset_button}) show_control(b, v);
}

void texture_preview_component::detach() {
    parent = nullptr;
    panel = nullptr;
    control = nullptr;
    zoom_in_button = zoom_out_button = zoom_reset_button = nullptr;
}

void texture_preview_component::set_font(const core::font* f) {
    font = f;
    for (toolkit::gui_button* b : {zoom_in_button, zoom_out_button, zoom_reset_button})
        if (b) b->font = f;
}

void texture_preview_component::zoom_in() {
    if (control) control->step_zoom(true);
}

void texture_preview_component::zoom_out() {
    if (control) control->step_zoom(false);
}

void texture_preview_component::zoom_reset() {
    if (control) control->reset_views();
}

}  // namespace velmar::gamedev::engine::gui
