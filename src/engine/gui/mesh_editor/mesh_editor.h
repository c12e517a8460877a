#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/asset_editors/asset_editor_shell.h"
#include "engine/gui/components/toolkit.h"
#include "engine/gui/mesh_editor/mesh_asset_edit_space.h"
#include "engine/gui/mesh_editor/mesh_csg_tuning_component.h"
#include "engine/gui/mesh_editor/mesh_debug_triangle_dialog_component.h"
#include "engine/gui/mesh_editor/mesh_identity_component.h"
#include "engine/gui/mesh_editor/mesh_menu_component.h"
#include "engine/gui/mesh_editor/mesh_opening_record.h"
#include "engine/gui/mesh_editor/mesh_operator_component.h"
#include "engine/gui/mesh_editor/mesh_preview.h"
#include "engine/gui/mesh_editor/mesh_preview_component.h"
#include "engine/gui/mesh_editor/mesh_primitive_component.h"
#include "engine/gui/mesh_editor/mesh_recipe_tree_component.h"
#include "engine/gui/mesh_editor/mesh_surface_component.h"
#include "engine/project/object_asset.h"

namespace velmar::gamedev::core {
class font;
}

namespace velmar::gamedev::gui {
class gui_button;
class gui_context_menu;
class gui_input_box;
class gui_label;
class gui_manager;
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// The mesh modeler: lists the project's mesh objects and edits one at a time in a working copy (recipe
// tree, operator, primitive and surface panels, interactive preview). It never changes the project: a
// committed edit leaves through on_apply once its preview build succeeded, every other action through its
// callback, and the application answers with set_objects, open_object, show_list and
// apply_async_preview_result. The edited object is followed by its id, so a list changed elsewhere never
// turns an apply onto another object. Leaving the object settles a committed edit: applied when its newest
// build succeeded (built first when that build has not answered), dropped with a notice when it failed.
class MeshEditor {
public:
    // What an apply hands the application; `object` carries the edited object's id.
    struct values {
        std::size_t object_index = 0;
        object_asset object;
    };

    MeshEditor(toolkit::gui_manager& manager, toolkit::gui_panel* window);
    MeshEditor(const MeshEditor&) = delete;
    MeshEditor& operator=(const MeshEditor&) = delete;

    // --- The application's entry points ---------------------------------------------------------------

    void set_font(const core::font* value);
    // The project's object list; the edited object is found again by its id (editing ends, nothing
    // applied, when it is gone). Rebuilds the list tree; fires nothing.
    void set_objects(const std::vector<object_asset>& list);
    // Opens the object for editing; an unapplied edit of the object left is applied first. Never applies
    // the opened object itself.
    void open_object(std::size_t index, const object_asset& object);
    // The list view; an unapplied edit is applied first.
    void show_list();
    void layout();
    // A background build's answer to request `token`: only the newest request's result changes the editor.
    void apply_async_preview_result(std::uint64_t token, object_asset object, bool ok);
    // Settles a committed edit that was not applied yet (logged with the reason): handed to on_apply when
    // its newest build succeeded, built at once through build_preview_mesh when that build has not
    // answered, dropped with a notice when a build failed or cannot run. False when nothing was applied.
    // Leaving an object (another one, the list, closing) runs it.
    bool apply_unapplied_edit(std::string_view reason);
    // Drops a committed edit that was not applied yet, with a notice naming the reason; false when none.
    bool drop_unapplied_edit(std::string_view reason);
    // True while a committed edit has not reached on_apply.
    bool has_unapplied_edit() const { return unapplied_edit; }
    // Ends editing without an apply (the project was replaced): the working copy, a pending edit and any
    // build still running for it are forgotten, and the list shows.
    void end_editing();

    // --- Setters of the application callbacks ----------------------------------------------------------

    void set_on_apply(std::function<void(const values&)> callback) { on_apply = std::move(callback); }
    void set_on_close(std::function<void()> callback) { on_close = std::move(callback); }
    void set_build_preview_mesh(std::function<bool(object_asset&)> callback) { build_preview_mesh = std::move(callback); }
    void set_request_preview_build(std::function<void(std::uint64_t, object_asset)> callback) {
        request_preview_build = std::move(callback);
    }
    void set_on_open_object(std::function<void(std::size_t)> callback) { on_open_object = std::move(callback); }
    void set_on_new_mesh(std::function<void()> callback) { on_new_mesh = std::move(callback); }
    void set_on_delete_object(std::function<void(std::size_t)> callback) { on_delete_object = std::move(callback); }
    void set_on_save_mesh(std::function<void(std::size_t)> callback) { on_save_mesh = std::move(callback); }
    void set_on_load_mesh(std::function<void()> callback) { on_load_mesh = std::move(callback); }
    void set_on_load_mesh_group(std::function<void()> callback) { on_load_mesh_group = std::move(callback); }
    void set_on_save_group(std::function<void(const std::string&)> callback) { on_save_group = std::move(callback); }
    void set_on_set_object_group(std::function<void(std::size_t, const std::string&)> callback) {
        on_set_object_group = std::move(callback);
    }
    void set_on_rename_group(std::function<void(const std::string&, const std::string&)> callback) {
        on_rename_group = std::move(callback);
    }
    void set_on_copy_as_editable_source(std::function<void(std::size_t)> callback) {
        on_copy_as_editable_source = std::move(callback);
    }
    void set_on_create_linked_mesh(std::function<void(std::size_t)> callback) {
        on_create_linked_mesh = std::move(callback);
    }
    void set_on_replace_with_editable_mesh(std::function<void(std::size_t)> callback) {
        on_replace_with_editable_mesh = std::move(callback);
    }
    void set_on_undo(std::function<void()> callback) { on_undo = std::move(callback); }
    // A text the user must see: an edit dropped or refused.
    void set_on_notice(std::function<void(const std::string&)> callback) { on_notice = std::move(callback); }
    void set_on_redo(std::function<void()> callback) { on_redo = std::move(callback); }
    // The templates the builder resolves a primitive's missing parameters from; the primitive rows show
    // those values for what a mesh does not store.
    void set_templates(const assets::TemplateRegistry* registry) { primitive_panel.templates = registry; }

    // --- Editing the working copy and its preview ------------------------------------------------------

    // Rebuilds the preview from the panels; `commit` marks a user edit that is applied once built.
    void refresh_preview(bool commit);
    values make_values();
    void show_list_preview();
    void refresh_surface_panel();
    static std::vector<std::size_t> parse_node_path(std::string_view id);
    mesh_recipe_operator* find_operator(const std::vector<std::size_t>& path);
    // The mask of the six CSG overlays (bit k = overlay k).
    int overlay_mask() const;

    // --- Recipe operations and the selected node -------------------------------------------------------

    // Adds the type's missing defaults; a boolean's legacy operand placement becomes operand operators
    // with ids unique in the working recipe.
    void ensure_operator_defaults(mesh_recipe_operator& op);
    void add_operator(const std::string& type);
    void apply_transform_commit(const mesh_preview::transform_commit& commit);
    // Appends an operand operator, or under a "mesh_edit" an edit action on the editing preview's
    // selection, to the operator the path leads to; nothing when it is gone.
    void add_operand_operator(const std::vector<std::size_t>& parent_path, const std::string& type);
    // The recipe tree menu's removal of the node with the id; its neighbour or its emptied list is selected.
    void delete_recipe_node(const std::string& id);
    // Writes the panels' pending values into the working object. False, with a notice, when the primitive
    // rows hold a typed value the builder cannot take: those rows write nothing and keep their text.
    bool capture_panel_values();
    // Refreshes the panels, the recipe tree and the layout for the selected node.
    void show_selected_node();
    void toggle_impacted_faces();
    void refresh_impacted_faces();
    static bool is_transform_edit_action(const mesh_recipe_operator& op);
    bool is_source_node();
    bool is_operator_node();
    bool is_operand_source_node();
    bool is_operand_operator_node();

    // --- Handlers of the operator panel ----------------------------------------------------------------

    void remove_selected_operator();
    // step -1 up, +1 down.
    void move_selected_operator(int step);
    void toggle_selected_operator();
    void change_selected_operator_type(int index);
    void set_slice_keep_side(int index);
    void set_slice_normal_direction(int index);
    // The editing preview's selected faces into (add) or out of the material selector's triangle list.
    void edit_material_faces(bool add);
    // The operator panel's rows into the selected operator; a slider drag previews without applying.
    void edit_operator_parameters(bool commit);

    // --- Members -----------------------------------------------------------------------------------------

    toolkit::gui_manager& manager;
    toolkit::gui_panel* window = nullptr;
    const core::font* font = nullptr;
    mesh_preview::mode display_mode = mesh_preview::mode::textured;
    bool use_lights = true;
    bool use_shaders = true;
    // Cut lines, cut fragments, kept primary, kept operand, open edges, classification.
    std::array<bool, 6> csg_overlays{};
    bool show_csg_tuning = false;
    std::size_t object_index = 0;
    object_asset working_object;
    std::vector<object_asset> objects;
    std::vector<std::string> operator_types;
    std::vector<std::size_t> selected_path;
    std::string selected_node{"mesh/source"};

    // The application callbacks.
    std::function<void(const values&)> on_apply;
    std::function<void()> on_close;
    std::function<bool(object_asset&)> build_preview_mesh;
    std::function<void(std::uint64_t, object_asset)> request_preview_build;
    std::function<void(std::size_t)> on_open_object;
    std::function<void()> on_new_mesh;
    std::function<void(std::size_t)> on_delete_object;
    std::function<void(std::size_t)> on_save_mesh;
    std::function<void()> on_load_mesh;
    std::function<void()> on_load_mesh_group;
    std::function<void(const std::string&)> on_save_group;
    std::function<void(std::size_t, const std::string&)> on_set_object_group;
    std::function<void(const std::string&, const std::string&)> on_rename_group;
    std::function<void(std::size_t)> on_copy_as_editable_source;
    std::function<void(std::size_t)> on_create_linked_mesh;
    std::function<void(std::size_t)> on_replace_with_editable_mesh;
    std::function<void()> on_undo;
    std::function<void()> on_redo;
    std::function<void(const std::string&)> on_notice;

    // The object list's menus, the list preview and the group name dialog.
    toolkit::gui_context_menu* object_menu = nullptr;
    toolkit::gui_panel* list_preview_panel = nullptr;
    toolkit::gui_label* list_preview_title = nullptr;
    mesh_preview* list_preview = nullptr;
    toolkit::gui_panel* group_dialog = nullptr;
    toolkit::gui_label* group_name_caption = nullptr;
    toolkit::gui_input_box* group_name_box = nullptr;
    toolkit::gui_label* group_error_label = nullptr;
    toolkit::gui_button* group_apply_button = nullptr;
    toolkit::gui_button* group_cancel_button = nullptr;
    std::function<void(const std::string&)> on_group_name_accepted;

    // Editing state.
    int view = 1;
    bool opening = false;
    bool refreshing_panels = false;
    std::uint64_t preview_revision = 0;
    bool commit_pending = false;
    std::string impacted_faces_operator_id;
    // A committing refresh sets it; only handing the object to on_apply clears it.
    bool unapplied_edit = false;
    // The id of the object open for editing (working_object's id when it has one); "" with none open.
    std::string edited_object_id;
    // An object is open: view 1 reached through open_object and not dropped since.
    bool object_open = false;
    // What the newest asynchronous request was made from, to tell whether a result still matches it.
    object_asset requested_object;
    // The newest build of the working copy: none yet, waiting for its answer, or its answer.
    enum class build_state { none, running, succeeded, failed };
    build_state newest_build = build_state::none;
    // The open object cannot be shown as a recipe (a file, a template without a primitive): it is shown as
    // stored and every edit is refused with this text.
    std::string read_only_reason;

    // The panels.
    asset_editor_shell shell;
    mesh_asset_edit_space edit_space;
    mesh_csg_tuning_component csg_tuning;
    mesh_debug_triangle_dialog_component debug_triangle_dialog;
    mesh_identity_component identity;
    std::array<toolkit::gui_panel*, 2> inspector_panels{};
    mesh_menu_component menu;
    mesh_operator_component operator_panel;
    mesh_preview_component preview_panel;
    mesh_primitive_component primitive_panel;
    mesh_recipe_tree_component recipe_tree;
    mesh_surface_component surface_panel;

    // Where the editor's "[modeler]" lines go (level as core::log_level, text); the process log unless set.
    std::function<void(int, const std::string&)> log_sink;

private:
    // Construction, by part.
    void build_window();
    void build_shell();
    void build_list_preview();
    void build_group_dialog();
    void build_components();
    void wire_recipe_panels();
    void wire_operator_panel();
    void wire_preview_and_tuning();
    void wire_shell_list();
    void wire_menu();

    void log(int level, const std::string& text) const;
    void show_window();
    void show_result(bool ok);
    // Sends the working copy to the background builder with the commit flag.
    void request_build(bool commit);
    void auto_apply(const char* what);
    // Logs the text and hands it to on_notice and the status line.
    void notice(const std::string& text);
    // Forgets the open object without applying (it is gone from the list).
    void drop_working_object();
    // The record into the working copy and every panel, its node selected where it still is; builds it.
    void load_working_copy(const mesh_opening_record& record);
    // Sets the check marks of the three menus from the flags.
    void sync_menu_checks();
    void set_view_choice(mesh_preview::mode mode);
    void toggle_csg_debug(int entry);

    // The object list (its tree, selection, opening and menus).
    void select_list_item(const std::string& id);
    void activate_list_item(const std::string& id);
    void show_object_actions_menu();
    void show_object_context_menu(const toolkit::gui_tree_view::tree_node& node, float x, float y);
    void show_recipe_context_menu(const toolkit::gui_tree_view::tree_node& node, float x, float y);
    void open_object_menu(std::vector<toolkit::gui_context_menu::item> items, float x, float y);
    void open_group_dialog(const std::string& title, const std::string& text,
                           std::function<void(const std::string&)> action);
    void submit_group_name();
    // Hidden, its box letting the keys go without committing.
    void close_group_dialog();

    // The object list's entry menus. Each action finds its object again by the id captured when the
    // menu opened (a group by its path); one that has left the list meanwhile is logged and left alone.
    std::vector<toolkit::gui_context_menu::item> object_entry_menu(std::size_t index);
    std::vector<toolkit::gui_context_menu::item> group_entry_menu(const std::string& path);
    std::optional<std::size_t> find_menu_object(const std::string& id, std::size_t index, std::string_view action);
    bool group_still_listed(const std::string& path, std::string_view action);
};

}  // namespace velmar::gamedev::engine::gui
