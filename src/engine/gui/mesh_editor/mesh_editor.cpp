/*
 * Builds the mesh modeler's window and connects its parts. build_window creates the shell, dialogs
 * and components, and the wire_ methods then route their callbacks into the editor: edits change
 * working_object and ask for a new preview, and selections move selected_node and selected_path
 * together. Handlers check refreshing_panels so that values the editor itself writes into the
 * panels aren't taken for user edits. View and debug choices live in the editor's members, from
 * which the menus, the dropdown and the preview are updated.
 */
#include "engine/gui/mesh_editor/mesh_editor.h"

#include <utility>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/gui/asset_editors/asset_editor_command.h"
#include "engine/gui/asset_editors/fire_callback.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
#include "gui/gui_button.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr float k_inspector_width = 390.0f;

// A null `text` leaves the label's text unset, as for the group dialog's error line, which has
// nothing to say when it is built.
toolkit::gui_label* add_plain_label(toolkit::gui_panel& panel, float x, float y, float w, float h, const char* text) {
    toolkit::gui_label* label = panel.add_label(x, y);
    label->set_size(w, h);
    label->draw_background = false;
    if (text) label->set_text(text);
    return label;
}

toolkit::gui_button* add_text_button(toolkit::gui_panel& panel, float x, float y, float w, float h, const char* text) {
    toolkit::gui_button* button = panel.add_button(x, y);
    button->set_size(w, h);
    button->set_text(text);
    return button;
}

}  // namespace

// The inspector width and the primitive names are set before the null check, so they hold for an
// editor without a window too; such an editor gets no controls.
MeshEditor::MeshEditor(toolkit::gui_manager& m, toolkit::gui_panel* w) : manager(m), window(w) {
    edit_space.inspector_width = k_inspector_width;
    primitive_panel.primitive_ids = {"cube", "torus", "cylinder", "cone", "sphere"};
    if (!window) return;
    build_window();
}

// The order counts: edit_space.bind copies pointers out of the inspector panels, the recipe tree
// and the preview panel, so these must be built before it. The menu gets its font after its build,
// and layout comes last, when there is something to place.
void MeshEditor::build_window() {
    window->set_size(1180.0f, 660.0f);
    window->set_min_size(860.0f, 520.0f);
    window->padding = 10.0f;
    window->background = {8, 8, 12, 248};
    window->border_color = {140, 140, 170, 0};
    window->set_scrollable(false);
    window->set_title("MESH MODELER");
    window->visible = false;
    // Pending edits are dealt with before the window is hidden and before on_close tells the
    // owner.
    window->set_on_close([this] {
        apply_unapplied_edit("closing");
        window->visible = false;
        fire(on_close);
    });

    operator_types.clear();
    // The member operator_types hides the table of the same name, so the qualifier is needed:
    // without it the loop would run over the list just emptied. Ids are copied in table order, so
    // an index means the same type in both.
    for (const mesh_operator_type& type : gui::operator_types) operator_types.emplace_back(type.id);

    // Index 0 is the upper panel and index 1 the lower one, the order in which edit_space.bind
    // reads them.
    for (std::size_t i = 0; i < inspector_panels.size(); ++i) {
        toolkit::gui_panel* panel = window->add_panel(0.0f, i == 0 ? 72.0f : 300.0f);
        panel->set_size(360.0f, i == 0 ? 220.0f : 360.0f);
        panel->set_header_visible(false);
        panel->movable = false;
        panel->padding = 6.0f;
        panel->set_scrollable(false);
        panel->background = {10, 10, 16, 215};
        panel->border_color = {90, 90, 120, 255};
        inspector_panels[i] = panel;
    }

    build_shell();
    build_list_preview();
    object_menu = manager.add_context_menu();
    object_menu->visible = false;
    build_group_dialog();
    build_components();

    edit_space.window = window;
    edit_space.inspector_width = k_inspector_width;
    edit_space.bind(inspector_panels, recipe_tree, preview_panel);
    shell.edit_space = &edit_space;

    wire_shell_list();
    menu.build(*window);
    wire_menu();
    menu.set_font(font);

    window->set_header_visible(false);
    if (window->header) window->header->visible = false;
    layout();
}

// Titles, labels and callbacks are handed over before shell.build. The delete action's label,
// command and callback belong together through index 0.
void MeshEditor::build_shell() {
    shell.navigation.title = "Objects";
    shell.set_browser_action_label("Actions");
    shell.browser_command = create_asset;
    shell.set_editor_action_labels({"Delete"});
    shell.set_editor_action_command(0, delete_asset);
    // The pending edit is handled while the current view still stands; after that the view goes
    // back to 0 and layout arranges the window for it.
    shell.set_on_navigation_action([this] {
        apply_unapplied_edit("the object list");
        view = 0;
        layout();
    });
    shell.set_on_browser_action([this] { show_object_actions_menu(); });
    // object_index is read when the button is clicked, not when the handler is installed, so the
    // object current at that moment is meant.
    shell.set_on_editor_action(0, [this] { fire(on_delete_object, object_index); });
    shell.build(*window, editor_component_context{});
}

// This preview is separate from the one in preview_panel. The handlers in wire_menu write to the
// other one, so this one keeps the textured mode and the lighting set here.
void MeshEditor::build_list_preview() {
    list_preview_panel = window->add_panel(0.0f, 0.0f);
    list_preview_panel->set_header_visible(false);
    list_preview_panel->movable = false;
    list_preview_panel->set_scrollable(false);
    list_preview_panel->padding = 0.0f;
    list_preview_panel->background = {8, 8, 12, 245};
    list_preview_panel->border_color = {90, 90, 120, 255};
    list_preview_title = add_plain_label(*list_preview_panel, 12.0f, 8.0f, 240.0f, 22.0f, "3D Preview");
    list_preview = add_mesh_preview(*list_preview_panel, 10.0f, 34.0f);
    list_preview->render_mode = mesh_preview::mode::textured;
    list_preview->lighting = true;
    list_preview->configure_as_viewer();
    list_preview_panel->visible = false;
}

// Creates the name dialog as a child of the manager, not of the modeler's window. Committing the
// box and pressing Apply both lead to submit_group_name; Cancel, Escape and the close button lead
// to close_group_dialog.
void MeshEditor::build_group_dialog() {
    group_dialog = manager.add_panel();
    // Tall enough for the buttons below the box and the error line, with the header and padding.
    group_dialog->set_size(440.0f, 180.0f);
    group_dialog->set_min_size(440.0f, 180.0f);
    group_dialog->x = 520.0f;
    group_dialog->y = 280.0f;
    group_dialog->set_scrollable(false);
    group_dialog->background = {12, 12, 18, 250};
    group_dialog->border_color = {140, 140, 170, 255};
    group_dialog->set_on_close([this] { close_group_dialog(); });
    group_name_caption = add_plain_label(*group_dialog, 18.0f, 42.0f, 100.0f, 24.0f, "Name");
    group_name_box = group_dialog->add_input_box(112.0f, 40.0f);
    group_name_box->set_size(304.0f, 26.0f);
    group_name_box->set_on_commit([this](const std::string&) { submit_group_name(); });
    group_error_label = add_plain_label(*group_dialog, 18.0f, 74.0f, 398.0f, 20.0f, nullptr);
    group_error_label->set_text_color(1.0f, 0.55f, 0.55f, 1.0f);
    // The buttons are 86 wide with a gap of 8, so Cancel ends at 416, the right edge of the name
    // box.
    group_apply_button = add_text_button(*group_dialog, 236.0f, 105.0f, 86.0f, 28.0f, "Apply");
    group_apply_button->set_on_click([this] { submit_group_name(); });
    group_cancel_button = add_text_button(*group_dialog, 330.0f, 105.0f, 86.0f, 28.0f, "Cancel");
    group_cancel_button->set_on_click([this] { close_group_dialog(); });
    // The box's commit is Apply: Cancel, the close button and Escape must not apply what was typed.
    group_dialog->cancel_drops_entry(*group_name_box, group_cancel_button);
    group_name_box->on_escape = [this] { close_group_dialog(); };
    group_dialog->visible = false;
}

// The wiring follows all the builds because handlers reach across components: a pick in the
// preview, for example, opens the triangle dialog, which needs its panel to appear.
void MeshEditor::build_components() {
    recipe_tree.build(manager, *window);
    identity.build(*window);
    surface_panel.build(*window);
    primitive_panel.build(*window);
    operator_panel.build(*window);
    preview_panel.build(*window);
    debug_triangle_dialog.build(*window);
    csg_tuning.build(*window);
    wire_recipe_panels();
    wire_operator_panel();
    wire_preview_and_tuning();
}

void MeshEditor::wire_recipe_panels() {
    recipe_tree.set_on_node_selected([this](const std::string& id) {
        // The panels still show the old node here, so their values have to be captured before the
        // selection changes; afterwards they would be taken for the new node's.
        capture_panel_values();
        selected_node = id;
        selected_path = parse_node_path(id);
        show_selected_node();
        layout();
    });
    recipe_tree.set_on_node_context_menu(
        [this](const toolkit::gui_tree_view::tree_node& node, float x, float y) { show_recipe_context_menu(node, x, y); });
    identity.set_on_name_changed([this] {
        if (!refreshing_panels) refresh_preview(true);
    });
    surface_panel.set_on_change([this] {
        if (refreshing_panels) return;
        layout();
        refresh_preview(true);
    });
    primitive_panel.set_on_primitive_changed([this](const std::string& name) {
        if (refreshing_panels) return;
        // A read-only object gets a notice and the recipe stays untouched.
        if (!read_only_reason.empty()) {
            notice(read_only_reason);
            return;
        }
        mesh_recipe_source& source = working_object.recipe.source;
        // This call needs the old primitive's name as well as the new one, so it must come before
        // source.primitive is overwritten.
        primitive_panel.switch_primitive(source.params, source.primitive, name);
        working_object.source_kind = object_source_kind::recipe;
        source.primitive = name;
        // The object's own copy of a row the new primitive has is not read: it goes.
        place_parameters_once(working_object);
        primitive_panel.sync_parameter_fields(name, source.params);
        layout();
        refresh_preview(true);
    });
    primitive_panel.set_on_operand_changed([this](const std::string& name) {
        if (refreshing_panels) return;
        // The rows shown belong to the old primitive: they are not written back.
        mesh_recipe_operator* op = find_operator(selected_path);
        // The selected path may not lead to an operator, in which case there is no operand to
        // change.
        if (!op) return;
        set_parameter_string(op->params, "primitive", name);
        show_selected_node();
        refresh_preview(true);
    });
    primitive_panel.set_on_parameters_changed([this] {
        if (!refreshing_panels) refresh_preview(true);
    });
}

void MeshEditor::wire_operator_panel() {
    // The index counts top-level operators, so the path has a single element: index 2 selects the
    // node "mesh/operators/2". As with the tree, the shown values are captured before the
    // selection moves.
    operator_panel.set_on_select_operator([this](std::size_t index) {
        capture_panel_values();
        selected_path = {index};
        selected_node = fmt::format("mesh/operators/{}", index);
        show_selected_node();
    });
    operator_panel.set_on_add_operator([this] { add_operator("translate"); });
    operator_panel.set_on_delete_operator([this] { remove_selected_operator(); });
    // Negative steps move the operator towards the front of its list, positive ones towards the
    // back.
    operator_panel.set_on_move_up([this] { move_selected_operator(-1); });
    operator_panel.set_on_move_down([this] { move_selected_operator(1); });
    operator_panel.set_on_toggle_enabled([this] { toggle_selected_operator(); });
    operator_panel.set_on_toggle_impacted_faces([this] { toggle_impacted_faces(); });
    operator_panel.set_on_type_selected([this](int index) { change_selected_operator_type(index); });
    operator_panel.set_on_keep_side_selected([this](int index) { set_slice_keep_side(index); });
    operator_panel.set_on_normal_direction_selected([this](int index) { set_slice_normal_direction(index); });
    operator_panel.set_on_material_add([this] { edit_material_faces(true); });
    operator_panel.set_on_material_remove([this] { edit_material_faces(false); });
    operator_panel.set_on_clear_selection([this] {
        if (preview_panel.preview) preview_panel.preview->clear_selection();
    });
    // Both callbacks end in the same method; the flag tells a finished edit (true) from a step of
    // a drag (false).
    operator_panel.set_on_parameters_edited([this] { edit_operator_parameters(true); });
    operator_panel.set_on_parameters_dragged([this] { edit_operator_parameters(false); });
}

void MeshEditor::wire_preview_and_tuning() {
    preview_panel.set_on_csg_pick(
        [this](const renderer::csg::debug_triangle& triangle) { debug_triangle_dialog.show(triangle); });
    preview_panel.set_on_transform_commit(
        [this](const mesh_preview::transform_commit& commit) { apply_transform_commit(commit); });
    // A mode chosen in the preview's dropdown is passed on to the View menu. wire_menu covers the
    // opposite direction, from the menu to the preview and its dropdown.
    preview_panel.set_on_display_mode_changed([this](mesh_preview::mode mode) {
        display_mode = mode;
        set_view_choice(mode);
    });
    csg_tuning.set_on_close([this] {
        show_csg_tuning = false;
        toolkit::gui_dropdown* debug = menu.csg_debug_menu;
        // The size is tested before item 6 is touched, and the check mark is cleared just when it
        // is set. show_csg_tuning has been reset above, so the window and the menu agree however
        // the window was closed.
        if (debug && debug->items.size() >= 7 && debug->items[6].kind == 1 && debug->items[6].checked)
            debug->set_item_checked(6, false);
    });
    // The component's set_values fires no callback, so the new tuning is stored, shown and
    // previewed here: a depth of 4 and 1e-5 for the other three.
    csg_tuning.on_reset = [this] {
        working_object.csg_tuning = renderer::csg::tuning_parameters{1e-5f, 1e-5f, 4, 1e-5f};
        csg_tuning.set_values(working_object.csg_tuning);
        refresh_preview(false);
    };
    // The component has already shown the new values when it reports them, so storing them and
    // refreshing is enough.
    csg_tuning.set_on_change([this](const renderer::csg::tuning_parameters& tuning) {
        working_object.csg_tuning = tuning;
        refresh_preview(false);
    });
}

void MeshEditor::wire_shell_list() {
    shell.set_on_list_item_selected([this](const std::string& id) { select_list_item(id); });
    shell.set_on_list_item_activated([this](const std::string& id) { activate_list_item(id); });
    shell.set_on_list_item_context_menu(
        [this](const toolkit::gui_tree_view::tree_node& node, float x, float y) { show_object_context_menu(node, x, y); });
}

void MeshEditor::wire_menu() {
    menu.set_on_view_mode([this](mesh_preview::mode mode) {
        display_mode = mode;
        if (preview_panel.preview) preview_panel.preview->render_mode = mode;
        // The dropdown's entries must stand in the order of the mode values, since the mode's
        // number serves as the index.
        if (preview_panel.view_dropdown) preview_panel.view_dropdown->set_selected_index(static_cast<int>(mode));
    });
    menu.set_on_toggle_lights([this] {
        use_lights = !use_lights;
        if (preview_panel.preview) preview_panel.preview->lighting = use_lights;
    });
    menu.set_on_toggle_shaders([this] { use_shaders = !use_shaders; });
    menu.set_on_csg_debug([this](int entry) { toggle_csg_debug(entry); });
}

// Entries 0 to 5 flip an overlay and entry 6 flips the tuning window. Other numbers change no
// setting, and the preview is then given the same mask again.
void MeshEditor::toggle_csg_debug(int entry) {
    if (entry >= 0 && entry < 6) {
        csg_overlays[static_cast<std::size_t>(entry)] = !csg_overlays[static_cast<std::size_t>(entry)];
    } else if (entry == 6) {
        show_csg_tuning = !show_csg_tuning;
        if (csg_tuning.panel) csg_tuning.panel->visible = show_csg_tuning;
    }
    if (mesh_preview* preview = preview_panel.preview) {
        preview->csg_overlay_filter = overlay_mask();
        preview->csg_overlay = overlay_mask() != 0;
    }
}

// Overlay k becomes bit k: with overlays 0 and 2 on, the mask is 1 + 4 = 5. Zero means no overlay,
// which toggle_csg_debug uses to switch drawing off.
int MeshEditor::overlay_mask() const {
    int mask = 0;
    for (std::size_t k = 0; k < csg_overlays.size(); ++k)
        if (csg_overlays[k]) mask |= 1 << k;
    return mask;
}

void MeshEditor::set_view_choice(mesh_preview::mode mode) {
    toolkit::gui_dropdown* view_menu = menu.view_menu;
    if (!view_menu) return;
    const int chosen = static_cast<int>(mode);
    // The entries act as a radio group: the chosen one is checked and the others are cleared in
    // the same pass.
    for (int i = 0; i < static_cast<int>(view_menu->items.size()); ++i) view_menu->set_item_checked(i, i == chosen);
    view_menu->set_selected_index(chosen);
}

// Writes the editor's members into the menus, for use when the two may have drifted apart. The
// item positions are fixed: lights and shaders are 0 and 1 of the options, overlays are 0 to 5 of
// the debug menu, and the tuning window is 6.
void MeshEditor::sync_menu_checks() {
    set_view_choice(display_mode);
    if (toolkit::gui_dropdown* options = menu.options_menu) {
        options->set_item_checked(0, use_lights);
        options->set_item_checked(1, use_shaders);
    }
    if (toolkit::gui_dropdown* debug = menu.csg_debug_menu) {
        for (int k = 0; k < 6; ++k) debug->set_item_checked(k, csg_overlays[static_cast<std::size_t>(k)]);
        debug->set_item_checked(6, show_csg_tuning);
    }
    if (csg_tuning.panel) csg_tuning.panel->visible = show_csg_tuning;
}

// A sink, when set, replaces the logger, so a message goes to one of the two and not to both.
void MeshEditor::log(int level, const std::string& text) const {
    if (log_sink) {
        log_sink(level, text);
        return;
    }
    core::logger::instance().log(level, text, false);
}

// Does nothing for an editor created without a window; otherwise the window is made visible and
// raised above the manager's others.
void MeshEditor::show_window() {
    if (!window) return;
    window->visible = true;
    manager.bring_to_front(window);
}

}  // namespace velmar::gamedev::engine::gui
