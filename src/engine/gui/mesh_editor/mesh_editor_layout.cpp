// The window's two views at any size: the object list with its preview, or the recipe tree, the inspector
// rows of the selected node and the preview panel.
#include <algorithm>

#include "engine/gui/components/control_placement.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_inspector_layout.h"
#include "gui/gui_button.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {

// Places and shows the window's controls for the view that is active. Sizes flow downwards: the
// inner window size gives the tree area, that gives the lower area, and the inspector panels start
// from the lower area through a request struct filled from the selected node. Controls of the
// inactive view are hidden rather than removed, so the same call serves a change of size, view or
// selection. Without a window nothing is touched.
void MeshEditor::layout() {
    if (!window) return;
    const bool editing = view != 0;
    const float header = window->header_visible ? window->header_height : 0.0f;
    const float W = std::max(window->w - 2.0f * window->padding, 0.0f);
    // Clamped to zero, so a window smaller than its padding and header cannot hand negative sizes
    // to the sums below.
    const float H = std::max(window->h - 2.0f * window->padding - header, 0.0f);

    if (editing) {
        const int rows = count_recipe_rows(working_object.recipe.operators);
        edit_space.tree_top = 104.0f;
        // The tree grows by 22 per row but stops at 38 percent of the height, and neither bound
        // falls below 240. With 10 rows it wants 13 * 22 + 48 = 334; at H = 1000 the cap is 380
        // and it gets 334, at H = 700 the cap is 266 and it gets 266.
        edit_space.tree_height = std::min(std::max(static_cast<float>(rows + 3) * 22.0f + 48.0f, 240.0f),
                                          std::max(0.38f * H, 240.0f));
    } else {
        edit_space.tree_top = 44.0f;
        edit_space.tree_height = std::max(H - 56.0f, 220.0f);
    }
    edit_space.lower_top = edit_space.tree_top + edit_space.tree_height + 12.0f;
    // With H = 700 and a tree of 266 from 104, the lower area starts at 382 and is 306 high. In a
    // low window the floor of 200 wins and the area runs past the bottom edge.
    edit_space.lower_height = std::max(H - edit_space.lower_top - 12.0f, 200.0f);

    shell.navigation.show_browser = !editing;
    shell.navigation.show_actions = editing;
    shell.list_enabled = !editing;
    shell.show_edit_space = editing;
    shell.reserve_list_column = true;
    shell.apply_layout(W, H);

    // The panel starts at 418 and 44, so these subtractions leave 10 free on the right and 12
    // below until the minimum sizes take over.
    const float preview_w = std::max(W - 428.0f, 240.0f), preview_h = std::max(H - 56.0f, 220.0f);
    place_control(window, list_preview_panel, 418.0f, 44.0f, preview_w, preview_h);
    show_control(list_preview_panel, !editing);
    place_control(list_preview_panel, list_preview, 10.0f, 34.0f, std::max(preview_w - 20.0f, 1.0f),
                  std::max(preview_h - 44.0f, 1.0f));
    show_control(list_preview, !editing);

    if (!shell.navigation.action_buttons.empty() && shell.navigation.action_buttons[0])
        shell.navigation.action_buttons[0]->enabled = !objects.empty();

    identity.layout(*window, 44.0f, 390.0f);
    show_control(identity.id_caption, editing);
    show_control(identity.id_label, editing);
    show_control(identity.name_caption, editing);
    show_control(identity.name_box, editing);
    show_control(inspector_panels[0], editing);
    show_control(inspector_panels[1], editing);
    show_control(recipe_tree.tree, editing);

    // Hidden in both views, whatever the selection.
    show_control(operator_panel.title_label, false);
    for (toolkit::gui_button* button : operator_panel.operator_buttons) show_control(button, false);
    show_control(operator_panel.add_button, false);

    mesh_inspector_layout request;
    request.window = window;
    request.surface_controls = surface_controls_of(surface_panel);
    request.primitive_controls = primitive_controls_of(primitive_panel);
    request.primitive_row_count = primitive_panel.parameter_specs.size();
    request.operator_controls = operator_controls_of(operator_panel);
    request.top = edit_space.lower_top + 18.0f;
    request.editing = editing;
    const bool source = is_source_node();
    const bool operand_source = is_operand_source_node();
    request.show_surface = source || operand_source;
    request.show_primitive = source && working_object.source_kind != object_source_kind::snapshot &&
                             working_object.source_kind != object_source_kind::linked_object;
    request.show_operand = operand_source;
    request.show_operator = is_operator_node() || is_operand_operator_node();
    // The three operator details keep the request's defaults unless an operator is selected and
    // found.
    if (request.show_operator) {
        if (const mesh_recipe_operator* op = find_operator(selected_path)) {
            request.single_column = is_single_column_operator(op->type);
            request.material_selector = op->type == "material_selector";
            request.transform_action = is_transform_edit_action(*op);
        }
    }
    layout_mesh_editor_panels(request);

    edit_space.set_visible(editing);

    if (toolkit::gui_panel* dialog = debug_triangle_dialog.panel; dialog && debug_triangle_dialog.parent) {
        place_control(debug_triangle_dialog.parent, dialog, std::max((W - 520.0f) / 2.0f, 40.0f),
                      std::max((H - 360.0f) / 2.0f, 30.0f), 520.0f, 360.0f);
        place_control(dialog, debug_triangle_dialog.text_panel, 0.0f, 0.0f, 496.0f, 286.0f);
        if (toolkit::gui_label* text = debug_triangle_dialog.text_label) text->set_size(472.0f, text->h);
    }
    // Keeps 20 free at the right edge: W = 1200 gives x = 860. The floor of 428 keeps the panel
    // clear of the left column in a narrow window.
    place_control(window, csg_tuning.panel, std::max(W - 340.0f, 428.0f), 72.0f, 320.0f, k_csg_tuning_height);
    show_control(csg_tuning.panel, show_csg_tuning);
}

}  // namespace velmar::gamedev::engine::gui
