/*
 * Builds a framed panel with three stacked labels and keeps plain pointers to them; the texts
 * themselves are not set here. build has to run first, since it creates the panel and labels that
 * layout, set_visible and set_font work on. detach forgets the pointers without deleting anything,
 * after which build can fill them again for another host.
 */
#include "engine/gui/asset_editors/texture_info_component.h"

#include <algorithm>

#include "engine/gui/asset_editors/audio_visualizer_component.h"
#include "engine/gui/components/control_placement.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

toolkit::gui_panel* add_texture_block_panel(toolkit::gui_panel& parent) {
    toolkit::gui_panel* panel = add_framed_panel(parent);
    panel->padding = 0.0f;
    panel->background = {8, 8, 12, 0};
    return panel;
}

void texture_info_component::build(toolkit::gui_panel& host, const editor_component_context& context) {
    parent = &host;
    panel = add_texture_block_panel(host);
    for (toolkit::gui_label** l : {&title_label, &status_label, &details_label}) {
        *l = panel->add_label(0.0f, 0.0f);
        (*l)->font = context.font;
        (*l)->draw_background = false;
        (*l)->fill_width = true;
    }
}

void texture_info_component::layout(const editor_rect& rect) {
    place_control(parent, panel, rect.x, rect.y, rect.w, rect.h);
    // Ten pixels of margin on each side: a rect 390 wide gives labels of 370. For rects of 220 or
    // narrower the labels stay 200 wide.
    const float w = std::max(200.0f, rect.w - 20.0f);
    place_control(panel, title_label, 10.0f, 10.0f, w, 20.0f);
    // Two lines: the seam summary and the build status under it.
    place_control(panel, status_label, 10.0f, 32.0f, w, 34.0f);
    place_control(panel, details_label, 10.0f, 68.0f, w, 72.0f);
}

void texture_info_component::set_visible(bool v) {
    show_control(panel, v);
    for (toolkit::gui_label* l : {title_label, status_label, details_label}) show_control(l, v);
}

void texture_info_component::detach() {
    parent = nullptr;
    panel = nullptr;
    title_label = status_label = details_label = nullptr;
}

void texture_info_component::set_font(const core::font* font) {
    for (toolkit::gui_label* l : {title_label, status_label, details_label})
        if (l) l->font = font;
}

}  // namespace velmar::gamedev::engine::gui
