// Opening an object into the working copy, following it through list changes by its id, and the list view.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_object_list_tree.h"
#include "engine/gui/mesh_editor/mesh_opening_record.h"
#include "engine/gui/mesh_editor/mesh_recipe_edits.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr int k_warning = static_cast<int>(core::log_level::warning);

}  // namespace

void MeshEditor::open_object(std::size_t index, const object_asset& object) {
    if (!window) return;
    // A committed edit of the object being left reaches the project first. Reopening that same object
    // then opens what was just applied, not the older copy the caller fetched before the apply.
    const object_asset* opened = &object;
    values handed_over;
    if (unapplied_edit && object_open && on_apply) {
        const bool same = !edited_object_id.empty() && edited_object_id == object.id;
        if (same) handed_over = make_values();
        // A dropped edit is not reopened: the caller's copy is what the project holds.
        if (apply_unapplied_edit("another object") && same) opened = &handed_over.object;
    }

    object_index = index;
    view = 1;
    const mesh_opening_record record = make_opening_record(index, *opened, std::string(k_source_node_id), {});
    load_working_copy(record);
    shell.select_item(record.list_item_id);
    sync_menu_checks();
    layout();
    show_window();
}

void MeshEditor::load_working_copy(const mesh_opening_record& record) {
    working_object = record.object;
    object_open = true;
    edited_object_id = working_object.id;
    unapplied_edit = false;
    commit_pending = false;
    newest_build = build_state::none;
    read_only_reason = record.read_only_reason;
    impacted_faces_operator_id.clear();
    if (mesh_preview* preview = preview_panel.preview) {
        preview->highlight_mode = mesh_preview::element_kind::none;
        preview->highlight_ids.clear();
        preview->highlight_triangles.clear();
        preview->clear_selection();
    }
    preview_panel.show_unbuilt();

    refreshing_panels = true;
    if (identity.id_label) identity.id_label->set_text(working_object.id.empty() ? "<auto>" : working_object.id);
    if (identity.name_box) identity.name_box->set_text(record.name);
    selected_path = record.node_path;
    selected_node = record.node_id;
    // A node the record no longer has (an operator undone away) leaves the source selected.
    if (selected_node != k_source_node_id && !find_operator(selected_path)) {
        selected_node = std::string(k_source_node_id);
        selected_path.clear();
    }
    if (primitive_panel.primitive_dropdown)
        primitive_panel.primitive_dropdown->set_selected_index(primitive_panel.primitive_index(record.source_label));
    primitive_panel.sync_parameter_fields(record.source_label, working_object.recipe.source.params);
    refresh_surface_panel();
    recipe_tree.set_recipe(working_object, selected_node);
    show_selected_node();
    csg_tuning.set_values(working_object.csg_tuning);

    opening = true;
    refreshing_panels = false;
    refresh_preview(false);
    opening = false;
    if (!read_only_reason.empty() && preview_panel.status_label) preview_panel.status_label->set_text(read_only_reason);
}

void MeshEditor::show_list() {
    apply_unapplied_edit("the object list");
    view = 0;
    if (window) {
        window->set_header_visible(false);
        if (window->header) window->header->visible = false;
        show_window();
    }
    layout();
}

void MeshEditor::set_objects(const std::vector<object_asset>& list) {
    if (&list != &objects) objects = list;
    if (object_open) {
        const auto same_id = [&](const object_asset& o) { return o.id == edited_object_id; };
        const auto found = edited_object_id.empty() ? objects.end()
                                                    : std::find_if(objects.begin(), objects.end(), same_id);
        if (found != objects.end()) {
            object_index = static_cast<std::size_t>(found - objects.begin());
            // Changed elsewhere (an undo, another editor) while nothing of the user's waits: the working
            // copy follows the record, so the next commit is made on what the project holds.
            if (!unapplied_edit) {
                const mesh_opening_record fresh = make_opening_record(object_index, *found, selected_node, selected_path);
                if (!same_object_definition(fresh.object, working_object)) load_working_copy(fresh);
            }
        } else if (!edited_object_id.empty() || object_index >= objects.size()) {
            // Whatever sits at the old index now is another object: editing it on would overwrite that one.
            log(k_warning, fmt::format("[modeler] object {} is gone from the list; editing ended",
                                       edited_object_id.empty() ? fmt::format("#{}", object_index) : edited_object_id));
            drop_working_object();
            view = 0;
            if (window && window->visible) show_list();
            else layout();
        }
    }
    if (shell.list.tree) shell.list.tree->set_nodes(make_object_list_tree(objects));
    if (object_index < objects.size()) shell.select_item(fmt::format("object/{}", object_index));
    show_list_preview();
}

void MeshEditor::end_editing() {
    if (object_open) log(k_warning, fmt::format("[modeler] editing of {} ended without an apply", edited_object_id));
    drop_working_object();
    view = 0;
    if (window && window->visible) show_list();
    else layout();
}

void MeshEditor::drop_working_object() {
    working_object = object_asset{};
    requested_object = object_asset{};
    object_open = false;
    edited_object_id.clear();
    unapplied_edit = false;
    commit_pending = false;
    newest_build = build_state::none;
    read_only_reason.clear();
    // A build still running for the dropped object answers a token that is no longer the newest.
    preview_revision += 1;
}

void MeshEditor::show_list_preview() {
    if (!list_preview) return;
    if (object_index < objects.size()) {
        const object_asset& shown = objects[object_index];
        list_preview->set_mesh(&shown.evaluated_mesh.get());
        if (list_preview_title) list_preview_title->set_text(shown.name.empty() ? "3D Preview" : shown.name);
    } else {
        list_preview->set_mesh(nullptr);
        if (list_preview_title) list_preview_title->set_text("3D Preview");
    }
}

void MeshEditor::refresh_surface_panel() {
    if (is_operand_source_node()) {
        if (mesh_recipe_operator* op = find_operator(selected_path)) surface_panel.show_parameters(op->params);
    } else if (is_source_node()) {
        surface_panel.show_parameters(working_object.params);
    }
}

std::vector<std::size_t> MeshEditor::parse_node_path(std::string_view id) { return gui::parse_node_path(id); }

mesh_recipe_operator* MeshEditor::find_operator(const std::vector<std::size_t>& path) {
    return gui::find_operator(working_object.recipe.operators, path);
}

}  // namespace velmar::gamedev::engine::gui
