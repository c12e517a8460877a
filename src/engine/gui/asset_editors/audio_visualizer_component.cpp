/*
 * Wraps the visualizer control in a framed panel and passes placement and visibility on to both.
 * build creates the two, and layout then gives them their sizes. The sound data is neither read
 * nor written here.
 */
#include "engine/gui/asset_editors/audio_visualizer_component.h"

#include <algorithm>

#include "engine/gui/asset_editors/gui_audio_visualizer.h"
#include "engine/gui/components/control_placement.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

// The panel is added at the origin and given no size, so the caller has to place it afterwards.
toolkit::gui_panel* add_framed_panel(toolkit::gui_panel& parent) {
    toolkit::gui_panel* panel = parent.add_panel(0.0f, 0.0f);
    panel->movable = false;
    panel->resizable = false;
    panel->set_scrollable(false);
    panel->set_header_visible(false);
    panel->background = {10, 10, 15, 0};
    panel->border_color = {90, 90, 120, 255};
    return panel;
}

void audio_visualizer_component::build(toolkit::gui_panel& host, const editor_component_context&) {
    parent = &host;
    panel = add_framed_panel(host);
    control = add_audio_visualizer(*panel, 0.0f, 0.0f);
}

void audio_visualizer_component::layout(const editor_rect& rect) {
    place_control(parent, panel, rect.x, rect.y, rect.w, rect.h);
    // The control's place is relative to the panel. The floor of 0 keeps a small rectangle from
    // giving a negative size: 200 x 15 gives a control of 180 x 0.
    place_control(panel, control, 10.0f, 10.0f, std::max(rect.w - 20.0f, 0.0f), std::max(rect.h - 20.0f, 0.0f));
}

void audio_visualizer_component::set_visible(bool v) {
    visible = v;
    show_control(panel, v);
    show_control(control, v);
}

void audio_visualizer_component::detach() {
    parent = nullptr;
    panel = nullptr;
    control = nullptr;
}

}  // namespace velmar::gamedev::engine::gui
