// The resource editors' construction and the callbacks that connect them with the project: every user
// action of the texture, mesh and audio editors leaves through one of them.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/zudadedudo_app.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/workspace/picker_file_kinds.h"
#include "engine/gui/explorer/object_explorer.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

// What the picker is opened with for each request of the editors.
struct file_request {
    // The key that open_file_request and remember_preset_folder search by; it also goes into
    // file_picker_request while the picker is open. Project loading and saving put 0 there, so no
    // row may use 0.
    std::int32_t request;
    // Besides setting up the picker, save_mode makes open_file_request ask for a preset folder
    // that is created when missing.
    int mode;
    std::optional<preset_kind> preset;  // none: where files the project uses are chosen
    const char* file_name;              // null: the caller's
    const char* title;
    // A function rather than the list itself, so the table can be constexpr and the kinds are
    // fetched when a row is opened.
    const file_kinds& (*kinds)();
};

constexpr int save_mode = file_picker_dialog::save_project;
constexpr int load_mode = file_picker_dialog::load_project;
constexpr int select_mode = file_picker_dialog::select_file;

// Request numbers must be unique, because both lookups stop at the first match. The array size has
// to grow with a new row; a size larger than the number of rows would leave entries with request 0
// and a null kinds function. Requests 3 and 4 open alike and differ in their title and in the
// number left in file_picker_request. Requests 10 to 13 share the mesh preset folder.
constexpr std::array<file_request, 11> file_requests{{
    {3, select_mode, std::nullopt, "", "LOAD TEXTURE", image_file_kinds},
    {4, select_mode, std::nullopt, "", "LOAD TEXTURE ASSET", image_file_kinds},
    {5, load_mode, preset_kind::texture, "", "LOAD TEXTURE PRESET", texture_preset_file_kinds},
    {6, save_mode, preset_kind::texture, "texture_preset.qdy_texture_preset.txt", "SAVE TEXTURE PRESET",
     texture_preset_file_kinds},
    {7, load_mode, preset_kind::color, "", "LOAD COLOR PRESET", color_preset_file_kinds},
    {8, save_mode, preset_kind::color, "color_preset.qdy_color_preset.txt", "SAVE COLOR PRESET",
     color_preset_file_kinds},
    {9, select_mode, std::nullopt, "", "LOAD AUDIO", audio_file_kinds},
    {10, load_mode, preset_kind::mesh, "", "LOAD MESH", mesh_file_kinds},
    {11, load_mode, preset_kind::mesh, "", "LOAD MESH GROUP", mesh_group_file_kinds},
    {12, save_mode, preset_kind::mesh, nullptr, "SAVE MESH", mesh_file_kinds},
    {13, save_mode, preset_kind::mesh, nullptr, "SAVE MESH GROUP", mesh_group_file_kinds},
}};

// The header bar of an editor window takes the interface font.
void set_header_font(toolkit::gui_panel* window, const core::font* font) {
    if (window != nullptr && window->header != nullptr) window->header->set_font(font);
}

// An editor replaced by a new one: its window hides and no longer calls into it.
void retire_window(toolkit::gui_panel* window) {
    // The editor may have been made without a window, so null is accepted here.
    if (window == nullptr) return;
    window->visible = false;
    window->on_close = nullptr;
}

}  // namespace

// The plain pointers are cleared before the editors are destroyed, so a callback that tests one of
// them finds null instead of an object being torn down.
void editor_workspace::release_resource_editors() {
    texture_editor = nullptr;
    mesh_editor = nullptr;
    audio_editor = nullptr;
    owned_texture_editor.reset();
    owned_mesh_editor.reset();
    owned_audio_editor.reset();
}

// Can run again to rebuild the editors. The old windows are retired first, while the owning
// pointers still lead to them; then the old editors are released and new ones made. Without a
// manager nothing changes and the existing editors stay.
void editor_workspace::setup_resource_editors() {
    if (!manager) return;
    toolkit::gui_manager& m = *manager;
    const core::font* font = ui_font.get();
    setup_object_explorer(m, font);

    if (owned_texture_editor) retire_window(owned_texture_editor->window);
    if (owned_mesh_editor) retire_window(owned_mesh_editor->window);
    if (owned_audio_editor) retire_window(owned_audio_editor->window);
    release_resource_editors();
    const project& p = document();

    owned_texture_editor = std::make_unique<TextureEditor>(m, m.add_panel());
    texture_editor = owned_texture_editor.get();
    // The editor exists even when it has no window, and then none of its callbacks are connected.
    // A non-null texture_editor therefore doesn't promise a window, which is why the callbacks
    // test both.
    if (TextureEditor& t = *texture_editor; t.window != nullptr) {
        // The close button leaves the materials workspace without rebuilding the menus.
        t.window->set_on_close([this] {
            app_.set_workspace(workspace_mode::layout);
            // Looked up again through the workspace rather than captured, since the editor this
            // callback was made for can be replaced by a later setup.
            if (texture_editor != nullptr && texture_editor->window != nullptr) texture_editor->window->visible = false;
        });
        set_header_font(t.window, font);
        t.set_font(font);
        t.set_textures(p.resources.textures);
        t.on_apply = [this](const TextureEditor::values& v) { apply_texture_editor_values(v); };
        t.on_browse = [this] { open_file_request(3); };
        t.on_save_preset = [this] { open_file_request(6); };
        t.on_load_preset = [this] { open_file_request(5); };
        t.on_save_color_preset = [this] { open_file_request(8); };
        t.on_load_color_preset = [this] { open_file_request(7); };
        t.on_close = [this] { app_.set_workspace(workspace_mode::layout); };
        // Selecting a texture in the list previews it, while activating it opens it in the editor.
        t.on_texture_selected = [this](std::size_t i) { preview_texture(i); };
        t.on_texture_activated = [this](std::size_t i) { open_texture_editor(i); };
        t.on_new_texture = [this] { new_texture(); };
        t.on_load_texture = [this] { open_file_request(4); };
        t.on_delete_texture = [this](std::size_t i) { delete_texture(i); };
    }

    owned_mesh_editor = std::make_unique<MeshEditor>(m, m.add_panel());
    mesh_editor = owned_mesh_editor.get();
    if (MeshEditor& e = *mesh_editor; e.window != nullptr) {
        e.window->x = 20.0f;
        e.window->y = 40.0f;
        // In the modeler the close button goes back to the layout; elsewhere it only hides the window. A
        // committed edit not applied yet is applied first, as the editor's own close does.
        e.window->set_on_close([this] {
            if (mesh_editor == nullptr) return;
            // Has to come before the switch or the hiding below, while the edit is still open in
            // the editor.
            mesh_editor->apply_unapplied_edit("closing");
            if (app_.workspace() == workspace_mode::modeler) {
                switch_workspace_mode(0);
            } else if (mesh_editor->window != nullptr) {
                mesh_editor->window->visible = false;
            }
        });
        set_header_font(e.window, font);
        e.set_font(font);
        // Looks the texture up by id each time it is called, so both previews can find a texture
        // that was built after this setup.
        const mesh_preview::texture_resolver_fn resolver = [this](const std::string& id) { return built_texture(id); };
        if (e.preview_panel.preview != nullptr) e.preview_panel.preview->set_texture_resolver(resolver);
        if (e.list_preview != nullptr) e.list_preview->set_texture_resolver(resolver);
        e.set_on_apply([this](const MeshEditor::values& v) { apply_mesh_editor_values(v); });
        e.set_on_close([this] {
            if (app_.workspace() == workspace_mode::modeler) switch_workspace_mode(0);
        });
        e.set_build_preview_mesh([this](object_asset& asset) { return build_modeler_preview(asset); });
        if (const playback::runtime_context* ctx = app_.runtime()) e.set_templates(&ctx->templates);
        e.set_request_preview_build(
            [this](std::uint64_t token, const object_asset& asset) { request_preview_build(token, asset); });
        e.set_on_open_object([this](std::size_t i) { open_mesh_editor(i, false); });
        e.set_on_new_mesh([this] { new_mesh(); });
        e.set_on_delete_object([this](std::size_t i) { delete_object_asset(i); });
        e.set_on_set_object_group([this](std::size_t i, const std::string& g) { set_object_group(i, g); });
        e.set_on_rename_group(
            [this](const std::string& from, const std::string& to) { rename_mesh_group(from, to); });
        e.set_on_save_mesh([this](std::size_t i) { request_mesh_save(i); });
        e.set_on_save_group([this](const std::string& g) { request_mesh_group_save(g); });
        e.set_on_load_mesh([this] { open_file_request(10); });
        e.set_on_load_mesh_group([this] { open_file_request(11); });
        e.set_on_copy_as_editable_source([this](std::size_t i) { copy_as_editable(i); });
        e.set_on_create_linked_mesh([this](std::size_t i) { create_linked_mesh(i); });
        e.set_on_replace_with_editable_mesh([this](std::size_t i) { replace_with_editable(i); });
        e.set_on_undo([this] { mesh_editor_undo(); });
        e.set_on_redo([this] { mesh_editor_redo(); });
        // A notice is dropped when there is no message dialog to show it in.
        e.set_on_notice([this](const std::string& text) {
            if (!has_dialog(editor_dialog::message)) return;
            show_message("MESH EDIT", text);
            bring_to_front(editor_dialog::message);
        });
    }
    // The explorer was made first: it learns the modeler now.
    if (object_explorer != nullptr) object_explorer->mesh_editor = mesh_editor;

    owned_audio_editor = std::make_unique<AudioEditor>(m, m.add_panel());
    audio_editor = owned_audio_editor.get();
    if (AudioEditor& a = *audio_editor; a.window != nullptr) {
        a.window->visible = false;
        a.set_font(font);
        a.set_secondary_font(secondary_font.get());
        a.set_tracks(p.resources.audio_tracks);
        a.on_track_selected = [this](std::size_t i) {
            // The index comes from the editor's list, so it is checked against the project's
            // tracks as they are now before it becomes the current one.
            if (audio_editor == nullptr || i >= document().resources.audio_tracks.size()) return;
            current_audio_index = i;
            open_audio_editor(i, false, true);
        };
        a.on_load_track = [this] { open_file_request(9); };
        a.on_delete_track = [this](std::size_t i) { delete_audio_track(i); };
        // The second argument is the step in the list: -1 moves the track towards the front, 1
        // towards the end.
        a.on_move_track_up = [this](std::size_t i) { move_audio_track(i, -1); };
        a.on_move_track_down = [this](std::size_t i) { move_audio_track(i, 1); };
        a.on_preview_track = [this](std::size_t i) { preview_audio_track(i); };
        a.on_pause = [this] { pause_audio_track_preview(); };
        a.on_stop = [this] { stop_audio_track_preview(); };
        a.on_seek = [this](float seconds) { seek_audio_track_preview(seconds); };
        a.on_equalizer_changed = [this](const std::array<float, 10>& gains) { preview_equalizer_gains = gains; };
    }
}

// Finds the row for the request and opens the picker from it; an unknown number such as 14 opens
// nothing and leaves file_picker_request as it was. The file_name argument counts for requests 12
// and 13 alone, whose rows have a null name; the other rows use their own, even when it is empty.
void editor_workspace::open_file_request(std::int32_t request, const std::string& file_name) {
    if (file_picker == nullptr) return;
    for (const file_request& r : file_requests) {
        if (r.request != request) continue;
        const std::filesystem::path folder =
            r.preset ? proposed_preset_folder(*r.preset, r.mode == save_mode) : proposed_use_folder();
        file_picker_request = request;
        file_picker->open(r.mode, folder.string(), r.file_name != nullptr ? std::string(r.file_name) : file_name,
                          r.title, r.kinds());
        bring_control_to_front(file_picker);
        return;
    }
}

// Keeps the folder of a chosen preset file for the next picker of the same preset kind: after
// request 8 the color folder is updated, which request 7 then starts from. Requests 3, 4 and 9
// have no preset and fall through without storing anything.
void editor_workspace::remember_preset_folder(std::int32_t request, const std::filesystem::path& chosen) {
    for (const file_request& r : file_requests) {
        if (r.request != request || !r.preset) continue;
        // The preset kind's numeric value is the index, so its values must stay within the array
        // and keep their order; remember_picker_folders stores the entries by position.
        last_preset_folders_[static_cast<std::size_t>(*r.preset)] = chosen.parent_path();
        remember_picker_folders();
        return;
    }
}

// Describes the record by position alone, without ids. If the target is still unbound when its
// values are applied, apply_property_editor_values ties it to the record found at that position.
void editor_workspace::request_inspector(std::int32_t kind, std::uint64_t scene, std::uint64_t item,
                                         std::uint64_t sub) {
    property_editor_target_ref target;
    target.kind = kind;
    target.scene_index = scene;
    target.item_index = item;
    target.sub_index = sub;
    open_property_editor(target);
}

}  // namespace velmar::gamedev::engine::gui
