// The operator panel's edits of the selected operator and its list. Each first writes the panels' pending
// values into the working copy, then edits, refreshes the panels and rebuilds the preview with apply.
#include "engine/gui/mesh_editor/legacy_operand_transforms.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_recipe_edits.h"

namespace velmar::gamedev::engine::gui {

// The list edit works on a copy of the selection, and the copy is moved back only on success. A
// refusal therefore leaves selected_path and selected_node as they were and starts no rebuild.
void MeshEditor::remove_selected_operator() {
    // Taken before the removal, while selected_path still leads to the operator the panels show;
    // afterwards the same path may lead to a different one.
    capture_panel_values();
    recipe_selection selection{selected_path, selected_node};
    if (!gui::remove_selected_operator(working_object.recipe.operators, selection)) return;
    selected_path = std::move(selection.path);
    selected_node = std::move(selection.node);
    show_selected_node();
    refresh_preview(true);
}

void MeshEditor::move_selected_operator(int step) {
    capture_panel_values();
    recipe_selection selection{selected_path, selected_node};
    // The move rewrites the path and node in the selection so that both follow the operator to its
    // new place.
    if (!gui::move_selected_operator(working_object.recipe.operators, selection, step)) return;
    selected_path = std::move(selection.path);
    selected_node = std::move(selection.node);
    show_selected_node();
    refresh_preview(true);
}

void MeshEditor::toggle_selected_operator() {
    capture_panel_values();
    if (!toggle_operator_enabled(working_object.recipe.operators, selected_path)) return;
    show_selected_node();
    refresh_preview(true);
}

void MeshEditor::change_selected_operator_type(int index) {
    capture_panel_values();
    if (!change_operator_type(working_object.recipe.operators, selected_path, index)) return;
    show_selected_node();
    refresh_preview(true);
}

// The panels are not refilled here; an accepted choice only triggers the rebuild.
void MeshEditor::set_slice_keep_side(int index) {
    capture_panel_values();
    if (gui::set_slice_keep_side(working_object.recipe.operators, selected_path, index)) refresh_preview(true);
}

void MeshEditor::set_slice_normal_direction(int index) {
    capture_panel_values();
    if (gui::set_slice_normal_direction(working_object.recipe.operators, selected_path, index)) refresh_preview(true);
}

void MeshEditor::edit_material_faces(bool add) {
    mesh_recipe_operator* selector = material_selector_at(working_object.recipe.operators, selected_path);
    if (!selector) return;
    if (add) {
        // Defaults go in before the panel's fields, so what the user entered ends up on top of
        // them. Taking faces away skips both steps.
        ensure_operator_defaults(*selector);
        operator_panel.apply_to_operator(*selector);
    }
    gui::edit_material_faces(*selector, preview_panel.selected_face_indices(), add);
    refresh_preview(true);
}

void MeshEditor::edit_operator_parameters(bool commit) {
    if (mesh_recipe_operator* op = find_operator(selected_path)) {
        // Older operand transforms are converted before the panel writes its values into the
        // boolean.
        if (is_boolean_operator(op->type)) migrate_legacy_operand_transforms(*op, working_object.recipe.operators);
        operator_panel.apply_to_operator(*op);
    }
    // With commit false the preview is rebuilt, but the edit is not marked as waiting to be
    // applied.
    refresh_preview(commit);
}

}  // namespace velmar::gamedev::engine::gui
