/*
 * Arranges the texture editor: a name row and controls panel in a column at the left edge, and the
 * info block above the preview in the area the caller gives.
 */
#include "engine/gui/asset_editors/texture_asset_edit_space.h"

#include <algorithm>

#include "engine/gui/components/control_placement.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

void texture_asset_edit_space::set_visible(bool v) {
    visible = v;
    // The column can be switched off by itself through controls_shown, while info and preview
    // follow v alone.
    const bool column = v && controls_shown;
    show_control(controls_panel, column);
    show_control(name_label, column);
    show_control(name_field, column);
    info.set_visible(v);
    preview.set_visible(v);
}

// The arguments place only info and preview; the column takes its place from the controls_
// members.
void texture_asset_edit_space::layout(float x, float y, float w, float h) {
    place_control(parent, controls_panel, 0.0f, controls_top, controls_width, controls_height);
    place_control(parent, name_label, 0.0f, controls_top - 32.0f, 60.0f, 18.0f);
    if (name_label) name_label->set_text("Name");
    place_control(parent, name_field, 64.0f, controls_top - 36.0f, std::max(controls_width - 64.0f, 120.0f), 24.0f);
    const float block_w = std::max(w - 10.0f, 240.0f);
    info.layout({x, y, block_w, 146.0f});
    // The preview starts 12 below the 146 high info block. With h = 600 it is 432 high and ends 10
    // above the bottom; below h = 388 the minimum of 220 applies.
    preview.layout({x, y + 158.0f, block_w, std::max(h - 168.0f, 220.0f)});
}

}  // namespace velmar::gamedev::engine::gui
