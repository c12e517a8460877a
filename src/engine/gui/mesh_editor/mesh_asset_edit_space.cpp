/*
 * Shows, hides and places the modeler's controls, which other components create and which are
 * reached here through plain pointers. bind copies those pointers and has to run before
 * set_visible or layout can reach the controls. The rectangles of the left column come from the
 * fields the editor sets, while the toolbar and preview follow from the area passed to layout.
 */
#include "engine/gui/mesh_editor/mesh_asset_edit_space.h"

#include <algorithm>
#include <initializer_list>

#include "engine/gui/components/control_placement.h"
#include "engine/gui/mesh_editor/mesh_preview.h"
#include "engine/gui/mesh_editor/mesh_preview_component.h"
#include "engine/gui/mesh_editor/mesh_recipe_tree_component.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {

void mesh_asset_edit_space::bind(const std::array<toolkit::gui_panel*, 2>& panels,
                                 mesh_recipe_tree_component& recipe_tree, mesh_preview_component& p) {
    upper_panel = panels[0];
    lower_panel = panels[1];
    recipe_tree_view = recipe_tree.tree;
    preview_panel = &p;
    preview = p.preview;
    // Takes over the toolbar part of the component in one assignment. It is a snapshot: a control
    // pointer that changes in `p` later is not seen here until bind runs again.
    static_cast<mesh_preview_toolbar&>(*this) = p;
}

void mesh_asset_edit_space::set_visible(bool v) {
    show_control(upper_panel, v);
    show_control(recipe_tree_view, v);
    show_control(lower_panel, v);
    // Without a bound preview panel the toolbar and the preview are left as they are; the left
    // column has been handled by then.
    if (!preview_panel) return;
    preview_panel->shown = v;
    for (toolkit::gui_control* c : std::initializer_list<toolkit::gui_control*>{
             status_label, hint_label, view_dropdown, select_dropdown, scope_dropdown, deselect_button, pan_button,
             orbit_button, zoom_button, reset_view_button, grid_button, move_button, rotate_button, scale_button,
             xyz_button})
        show_control(c, v);
    // Showing the space again must not bring up value boxes that the preview panel currently keeps
    // hidden, so both conditions have to hold.
    const bool fields = v && preview_panel->transform_fields_shown;
    for (toolkit::gui_input_box* box : value_boxes) show_control(box, fields);
    show_control(apply_button, fields);
    show_control(cancel_button, fields);
    show_control(preview, v);
}

void mesh_asset_edit_space::layout(float x, float, float w, float h) {
    // The top row is laid out from its right end: `g` is the offset of the 112 wide deselect
    // button. For w = 800, b is 790 and g is 678, so the status label is 160 wide, the dropdowns
    // start at 168, 344 and 520, and the button ends at 790. The floors keep offsets from going
    // left of `x` when the area is narrow.
    const float b = std::max(w - 10.0f, 200.0f);
    const float g = b - 112.0f;
    place_control(window, upper_panel, 0.0f, tree_top, inspector_width, tree_height);
    place_control(window, recipe_tree_view, 10.0f, tree_top + 10.0f, inspector_width - 20.0f,
                  std::max(tree_height - 20.0f, 140.0f));
    place_control(window, lower_panel, 0.0f, lower_top, inspector_width, lower_height);

    place_control(window, status_label, x, 8.0f, std::max(g - 518.0f, 80.0f), 20.0f);
    place_control(window, view_dropdown, x + std::max(g - 510.0f, 0.0f), 6.0f, 168.0f, 24.0f);
    place_control(window, select_dropdown, x + std::max(g - 334.0f, 0.0f), 6.0f, 168.0f, 24.0f);
    place_control(window, scope_dropdown, x + std::max(g - 158.0f, 0.0f), 6.0f, 150.0f, 24.0f);
    place_control(window, deselect_button, x + std::max(g, 0.0f), 6.0f, 112.0f, 24.0f);

    // The tool row: each control that exists moves the next one right; a missing one takes no room.
    float cursor = x;
    // `step` is the width plus a gap of 6, so the cursor lands where the next control starts.
    const auto next = [&](toolkit::gui_control* c, float width, float step) {
        if (!c) return;
        place_control(window, c, cursor, 34.0f, width, 24.0f);
        cursor += step;
    };
    next(pan_button, 72.0f, 78.0f);
    next(orbit_button, 72.0f, 78.0f);
    next(zoom_button, 72.0f, 78.0f);
    next(reset_view_button, 104.0f, 110.0f);
    next(grid_button, 72.0f, 78.0f);
    cursor += 10.0f;
    for (toolkit::gui_button* button : {move_button, rotate_button, scale_button, xyz_button}) next(button, 78.0f, 84.0f);
    cursor += 4.0f;
    for (toolkit::gui_input_box* box : value_boxes) next(box, 52.0f, 58.0f);
    cursor += 4.0f;
    next(apply_button, 64.0f, 70.0f);
    next(cancel_button, 68.0f, 74.0f);

    place_control(window, hint_label, x, 58.0f, b, 8.0f);
    place_control(window, preview, x, 66.0f, std::max(b, 240.0f), std::max(h - 80.0f, 200.0f));
}

}  // namespace velmar::gamedev::engine::gui
