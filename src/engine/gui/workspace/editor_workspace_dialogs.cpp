// The editor's nine dialogs: made once, their answers turned into the application's actions, and the
// file picker's answer routed to whoever asked for a path.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "core/file_name_extension.h"
#include "core/logger.h"
#include "core/user_paths.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/editing/edit_history.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/dialogs/demo_export_dialog.h"
#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/workspace/picker_file_kinds.h"
#include "engine/gui/dialogs/loading_project_dialog.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/resource_cleanup_dialog.h"
#include "engine/gui/dialogs/scene_manager_dialog.h"
#include "engine/gui/dialogs/video_export_dialog.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/app_paths.h"
#include "engine/project/project.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "platform/audio_decoding.h"
#include "platform/image_decoding.h"
#include "platform/video_encoder_probe.h"

namespace velmar::gamedev::engine::gui {

namespace fs = std::filesystem;

namespace {

namespace picker_request {
// Says who asked the picker for a path. Zero is the resting value, which the answers treat as a
// project file. The order matters: route_picker_cancel handles texture_file to save_mesh_group, 3
// to 13, as one range, so a new request must be placed with that test in mind.
enum : std::int32_t {
    project_file = 0,
    app_icon = 1,
    splash_image = 2,
    texture_file = 3,
    texture_asset = 4,
    load_texture_preset = 5,
    save_texture_preset = 6,
    load_color_preset = 7,
    save_color_preset = 8,
    audio_file = 9,
    load_mesh = 10,
    load_mesh_group = 11,
    save_mesh = 12,
    save_mesh_group = 13,
    demo_export_folder = 14,
    video_output = 15,
};
}

// The text after the last slash or backslash.
std::string last_component(const std::string& path) {
    // Both separators are searched, whatever the platform: "out/clip.mp4" and "out\clip.mp4" both
    // give "clip.mp4". A path ending in a separator gives an empty string.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The text before the last slash or backslash; empty when there is none.
std::string parent_folder(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return {};
    // A separator in first place is kept, so "/clip.mp4" gives "/" and not an empty string, which
    // would mean that there is no folder.
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

// A dialog appended to the manager with the UI font, closed (the message dialog's close also leaves its modes).
template <typename Dialog>
Dialog* add_closed(toolkit::gui_manager& manager, const core::font* font) {
    // The manager creates the dialog and the workspace keeps the plain pointer returned here.
    // Closing comes last, so each dialog starts hidden until something opens it.
    Dialog* dialog = manager.add<Dialog>();
    dialog->set_font(font);
    dialog->close();
    return dialog;
}

// The requests whose file the project goes on to use (not presets, which are read once).
bool chooses_file_to_use(std::int32_t request) {
    // Decides whether route_picker_select remembers the file's folder as the next proposal. Meshes
    // and presets go through remember_preset_folder instead, and a project file counts as neither.
    // A new request falls to false unless it is listed.
    switch (request) {
        case picker_request::app_icon:
        case picker_request::splash_image:
        case picker_request::texture_file:
        case picker_request::texture_asset:
        case picker_request::audio_file:
            return true;
        default:
            return false;
    }
}

// Icons may be macOS icon files, which are copied as they are.
bool is_icns(const fs::path& path) {
    std::string extension = path.extension().string();
    // Lowercased so that "Logo.ICNS" matches too. The parameter is an unsigned char because
    // std::tolower is undefined for negative values, which a plain char can hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".icns";
}

// Reads the request and puts the resting value back in one go: 15 is returned and 0 stays behind.
// A later answer then can't be routed by a request that has already been served.
std::int32_t take_request(std::int32_t& request) {
    const std::int32_t value = request;
    request = picker_request::project_file;
    return value;
}

}  // namespace

// Accepts null and does nothing before setup_project_dialogs has stored the manager, so callers
// can pass a dialog pointer without testing it.
void editor_workspace::bring_control_to_front(toolkit::gui_control* control) {
    if (control == nullptr || dialog_manager == nullptr) return;
    dialog_manager->bring_to_front(control);
}

void editor_workspace::setup_project_dialogs(toolkit::gui_manager& manager, const core::font* font) {
    // The picker is the first dialog made, so its pointer tells that setup has already run. A
    // second call would otherwise add every dialog again.
    if (file_picker != nullptr) return;
    // Only the address is kept, as with the font below, so both must outlive their use by the
    // workspace.
    dialog_manager = &manager;
    dialog_font = font;
    file_picker = add_closed<file_picker_dialog>(manager, font);
    loading_dialog = add_closed<LoadingProjectDialog>(manager, font);
    messages = add_closed<message_dialog>(manager, font);
    cleanup_dialog = add_closed<resource_cleanup_dialog>(manager, font);
    settings_dialog = add_closed<project_settings_dialog>(manager, font);
    video_dialog = add_closed<video_export_dialog>(manager, font);
    demo_dialog = add_closed<demo_export_dialog>(manager, font);
    inspector = add_closed<property_editor_dialog>(manager, font);
    scene_manager = add_closed<scene_manager_dialog>(manager, font);

    // The callbacks below hold this plain pointer, so the workspace must live as long as the
    // dialogs can call back.
    editor_workspace* const w = this;
    cleanup_dialog->set_on_remove(
        [w](const std::vector<project_validation::unused_resource>& list) { w->remove_unused_resources(list); });
    video_dialog->set_on_export([w](const video_export::options& o) { w->app().start_video_export(o); });
    video_dialog->set_on_browse([w] { w->request_video_output(); });
    demo_dialog->set_on_export([w](const demo_export::options& o) { w->request_demo_export(o); });
    // The inspector gets the address of the application's path and not a copy, so a project saved
    // under another name is seen there without a further call.
    inspector->project_file = &app_.project_path();
    // A refusal goes back to the inspector with its message, so the reason appears beside the
    // values that caused it.
    inspector->on_apply = [w](const property_editor_values& v) {
        const timeline_command_result r = w->apply_property_editor_values(v);
        if (!r.ok && w->inspector != nullptr) w->inspector->refuse(r.message);
    };
    inspector->on_browse = [w] {
        if (w->file_picker == nullptr || w->inspector == nullptr) return;
        w->file_picker_request = picker_request::texture_file;
        w->file_picker->open(file_picker_dialog::select_file, w->proposed_use_folder().string(), "", "LOAD TEXTURE",
                             image_file_kinds());
        w->bring_control_to_front(w->file_picker);
    };
    settings_dialog->set_on_apply([w](const project_settings_dialog::values& v) { w->apply_project_settings(v); });
    settings_dialog->set_on_browse_icon([w] { w->request_settings_image(picker_request::app_icon); });
    settings_dialog->set_on_browse_splash([w] { w->request_settings_image(picker_request::splash_image); });

    // The scene callbacks follow one pattern: change the scenes through the workspace, then
    // refresh the scene manager so that its list and selection match the document again.
    scene_manager->set_on_select_scene([w](std::size_t i) {
        w->select_scene(i);
        w->refresh_scene_manager();
    });
    scene_manager->set_on_apply([w](const scene_manager_dialog::values& v) {
        const timeline_command_result r =
            w->update_scene(v.scene_index, v.name, v.start_time, v.end_time, v.transition_in_type,
                            v.transition_in_duration, v.transition_out_type, v.transition_out_duration, v.settings);
        // A refused apply keeps what the user typed, to be mended there.
        if (!r.ok && !r.message.empty()) return w->scene_manager->refuse(r.message);
        // A refusal without a message gets here as well, since the early return needs a text to
        // show.
        w->refresh_scene_manager();
    });
    scene_manager->set_on_add_scene([w] {
        w->add_scene();
        w->refresh_scene_manager();
    });
    scene_manager->set_on_duplicate_scene([w](std::size_t i) {
        w->duplicate_scene(i);
        w->refresh_scene_manager();
    });
    scene_manager->set_on_delete_scene([w](std::size_t i) {
        w->delete_scene(i);
        w->refresh_scene_manager();
    });
    scene_manager->set_on_move_scene([w](std::size_t i, int offset) {
        // The last argument is the only difference between the two move callbacks: false here,
        // true for the one that keeps times.
        w->move_scene(i, offset, false);
        w->refresh_scene_manager();
    });
    scene_manager->set_on_move_scene_keep_times([w](std::size_t i, int offset) {
        w->move_scene(i, offset, true);
        w->refresh_scene_manager();
    });

    // The picker reports only a path, or a cancel. Each route function finds out from
    // file_picker_request who asked, so that field must be set before the picker opens.
    file_picker->set_on_save([w](const fs::path& p) { w->route_picker_save(p); });
    file_picker->set_on_select([w](const fs::path& p) { w->route_picker_select(p); });
    file_picker->set_on_export([w](const fs::path& p) { w->route_picker_export(p); });
    file_picker->set_on_cancel([w] { w->route_picker_cancel(); });
}

// ---- The scene manager and the inspector ----

bool editor_workspace::scene_manager_visible() const { return scene_manager != nullptr && scene_manager->is_open(); }

void editor_workspace::scene_manager_set_project(const project& p, std::uint64_t selected_scene) {
    if (scene_manager != nullptr) scene_manager->set_project(p, selected_scene);
}

bool editor_workspace::has_property_editor() const { return inspector != nullptr; }

// Opened first and raised afterwards, so the inspector lies above whatever was in front.
void editor_workspace::property_editor_open(const project& p, const property_editor_target_ref& target) {
    if (inspector == nullptr) return;
    inspector->open(p, target);
    bring_control_to_front(inspector);
}

void editor_workspace::property_editor_hide() {
    if (inspector != nullptr) inspector->close();
}

// ---- Cleanup and project settings ----

void editor_workspace::remove_unused_resources(const std::vector<project_validation::unused_resource>& list) {
    // Filled inside the edit and read after it, for the message at the end.
    project_validation::resource_removal_counts removed;
    // Removes only what a fresh scan still finds unused, so a list made before later edits removes nothing
    // that has come into use since.
    app_.history().execute_edit(document(), timeline_change_kind::scene_structure, {}, [&](project& p) {
        removed = project_validation::remove_unused_resources(p, list);
        // When the fresh scan removes nothing the edit still succeeds but reports no change, so it
        // isn't passed off as an alteration of the project.
        const bool any = removed.models + removed.textures + removed.audio > 0;
        return timeline_command_result{true, any, timeline_change_kind::none, {}};
    });
    const project& p = document();
    // Pulls an index back into a list that may have shrunk: index 4 with three entries left
    // becomes 2. An empty list gives 0 by its own case, because size - 1 would wrap round to a
    // huge number.
    const auto clamp_to = [](std::uint64_t& index, std::size_t size) {
        index = size == 0 ? 0 : std::min<std::uint64_t>(index, size - 1);
    };
    clamp_to(current_texture_index, p.resources.textures.size());
    clamp_to(current_object_asset_index, p.resources.object_assets.size());
    clamp_to(current_audio_index, p.resources.audio_tracks.size());
    // The refresh comes after the clamping, so the editors don't read a texture, mesh or audio
    // index past the end.
    rebuild_timeline_entries();
    refresh_editors();
    app_.sync_runtime(true);
    // The unsaved mark is taken from the history instead of being set to true, so a cleanup that
    // removed nothing doesn't mark the project by itself.
    app_.set_pending_edit(app_.history().has_unsaved_changes());
    if (messages == nullptr) return;
    // The message is shown even when this is zero, so the user learns that the cleanup ran.
    const std::uint64_t total = removed.models + removed.textures + removed.audio;
    messages->show_message("RESOURCE CLEANUP COMPLETE",
                           fmt::format("Removed {} resources: {} models, {} textures, {} audio.", total,
                                       removed.models, removed.textures, removed.audio));
    bring_control_to_front(messages);
}

// The counterpart of apply_project_settings: a setting shown in the dialog needs a line in both.
// Some names differ between the two sides, such as shadow_map_quality here and shadow_map_scale in
// the project.
project_settings_dialog::values editor_workspace::project_settings_values() {
    const project& p = document();
    const project_settings& s = p.settings;
    project_settings_dialog::values v;
    v.project_name = p.name;
    v.app_icon_path = s.app_icon_path;
    v.splash_image_path = s.splash_image_path;
    v.render_width = s.default_render_width;
    v.render_height = s.default_render_height;
    v.graphics_backend = s.graphics_backend;
    v.graphics_backend_windows = s.graphics_backend_windows;
    v.graphics_backend_macos = s.graphics_backend_macos;
    v.graphics_backend_fallback = s.graphics_backend_fallback;
    v.default_shading = s.default_shading_model;
    v.shadow_map_quality = s.shadow_map_scale;
    v.show_mouse_cursor = s.show_mouse_cursor;
    return v;
}

void editor_workspace::apply_project_settings(const project_settings_dialog::values& v) {
    // The values are captured by reference, so nothing is copied for the edit. Every field is
    // assigned whether it differs or not.
    const timeline_command_result r =
        app_.history().execute_edit(document(), timeline_change_kind::value, {}, [&v](project& p) {
            project_settings& s = p.settings;
            p.name = v.project_name;
            s.app_icon_path = v.app_icon_path;
            s.splash_image_path = v.splash_image_path;
            // The aspect follows a new size only: an unchanged size keeps the stored aspect's bits.
            if (s.default_render_width != v.render_width || s.default_render_height != v.render_height) {
                s.default_render_width = v.render_width;
                s.default_render_height = v.render_height;
                // Both sides are cast before the division. In integers 1920 / 1080 would give 1,
                // where the stored ratio should be about 1.778.
                s.default_output_aspect_ratio = static_cast<float>(v.render_width) / static_cast<float>(v.render_height);
            }
            s.graphics_backend = v.graphics_backend;
            s.graphics_backend_windows = v.graphics_backend_windows;
            s.graphics_backend_macos = v.graphics_backend_macos;
            s.graphics_backend_fallback = v.graphics_backend_fallback;
            s.default_shading_model = v.default_shading;
            s.shadow_map_scale = v.shadow_map_quality;
            s.show_mouse_cursor = v.show_mouse_cursor;
            // An apply that changes no stored bit adds no step: the history tells.
            return timeline_command_result{true, true, timeline_change_kind::none, {}};
        });
    // Runs after any apply that changed something, not just one that touched a backend field. An
    // apply without a change leaves the graphics alone.
    if (r.changed) app_.apply_graphics_backend();
    app_.set_pending_edit(app_.history().has_unsaved_changes());
}

// ---- Requests that hand a dialog's place to the picker ----

void editor_workspace::request_settings_image(std::int32_t request) {
    if (file_picker == nullptr || settings_dialog == nullptr) return;
    file_picker_request = request;
    return_to_project_settings = true;
    // Read before the dialog closes, so that edits not yet applied survive the visit to the
    // picker.
    pending_project_settings = settings_dialog->read_values();
    settings_dialog->close();
    // The file the field names, where the project finds it; else where the user last chose a file to use.
    const std::string& value = request == picker_request::app_icon ? pending_project_settings.app_icon_path
                                                                   : pending_project_settings.splash_image_path;
    // Starts as the fallback and is replaced below only when the field names a file that exists.
    fs::path folder = proposed_use_folder();
    std::string name;
    if (!value.empty()) {
        // The field may hold a path relative to the project, so it is resolved against the
        // project's path before the disk is asked.
        const fs::path file = core::resolve_project_resource_path(app_.project_path(), value);
        // With an error code the file test returns false instead of throwing, so an unreachable
        // path simply keeps the fallback folder.
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) {
            folder = file.parent_path();
            name = file.filename().string();
        }
    }
    file_picker->open(file_picker_dialog::select_file, folder.string(), name,
                      request == picker_request::app_icon ? "LOAD ICON" : "LOAD SPLASH",
                      request == picker_request::app_icon ? icon_file_kinds() : image_file_kinds());
    bring_control_to_front(file_picker);
}

void editor_workspace::request_video_output() {
    if (file_picker == nullptr || video_dialog == nullptr) return;
    // Kept while the picker is open: route_picker_export puts the chosen path into these options,
    // and a cancel reopens the dialog with them unchanged.
    pending_video_options = video_dialog->read_options();
    video_dialog->close();
    file_picker_request = picker_request::video_output;
    const std::string output = pending_video_options.output_path.string();
    // The folder typed in the dialog while it exists outside the program's own resources.
    fs::path folder = parent_folder(output);
    std::error_code ec;
    // A bare name such as "clip.mp4" has no folder and falls to the proposal, as does a folder
    // that is gone or can't be examined. The emptiness test comes first, so the disk isn't asked
    // about an empty path.
    if (folder.empty() || !fs::is_directory(folder, ec) || core::inside_program_resources(folder))
        folder = proposed_export_folder();
    // The typed file name is offered again, together with the extension that belongs to the
    // container in the pending options.
    file_picker->open(file_picker_dialog::choose_output, folder.string(), last_component(output), "SELECT VIDEO OUTPUT",
                      video_file_kinds(), video_export::container_extension(pending_video_options));
    bring_control_to_front(file_picker);
}

void editor_workspace::request_demo_export(const demo_export::options& options) {
    if (file_picker == nullptr || demo_dialog == nullptr) return;
    // Stored before the dialog closes. The picker's answer starts the export with these options,
    // and a cancel reopens the dialog with them.
    pending_demo_options = options;
    demo_dialog->close();
    file_picker_request = picker_request::demo_export_folder;
    const std::string& name = document().name;
    // The project's name is proposed for the export, with "Demo" standing in when the project has
    // none.
    file_picker->open(file_picker_dialog::export_demo, proposed_export_folder().string(), name.empty() ? "Demo" : name,
                      "EXPORT DEMO", demo_export_file_kinds());
    bring_control_to_front(file_picker);
}

void editor_workspace::reopen_demo_export_dialog() {
    if (demo_dialog == nullptr) return;
    demo_dialog->open(pending_demo_options);
    bring_control_to_front(demo_dialog);
}

// Serves both the chosen path and the cancel. The encoders are queried anew at each reopening,
// since only the options are kept in between.
void editor_workspace::reopen_video_export_dialog() {
    if (video_dialog == nullptr) return;
    video_dialog->open(pending_video_options, runtime::query_video_encoders());
    bring_control_to_front(video_dialog);
}

// ---- The picker's answers ----

void editor_workspace::route_picker_save(const fs::path& path) {
    // Taken before any handler runs, so the early returns below can't leave the request behind for
    // the next answer.
    const std::int32_t request = take_request(file_picker_request);
    remember_preset_folder(request, path);
    switch (request) {
        case picker_request::save_mesh:
        case picker_request::save_mesh_group:
            save_mesh_preset(path, request == picker_request::save_mesh_group);
            return;
        case picker_request::save_texture_preset:
        case picker_request::save_color_preset: {
            // The presets are written by the texture editor itself, so without one there is
            // nothing to save.
            if (texture_editor == nullptr) return;
            std::string error;
            const bool saved = request == picker_request::save_texture_preset
                                   ? texture_editor->save_preset(path, &error)
                                   : texture_editor->save_color_preset(path, &error);
            // The editor is raised first and the failure message after it. In the other order the
            // editor would cover the message.
            bring_control_to_front(texture_editor->window);
            // A failed save is shown where the user looks, as a failed mesh save is.
            if (!saved && messages != nullptr) {
                messages->show_message("PRESET SAVE FAILED", error);
                bring_control_to_front(messages);
            }
            return;
        }
        // The resting value lands here, so a save without a special request is a save of the
        // project.
        default:
            save_project_as(path);
            return;
    }
}

// Returns true when the file was refused, so callers stop on true. The decoder comes in as a plain
// function pointer, which lets images and audio share the same log line and message. The last
// argument tells the user what stayed as it was.
bool editor_workspace::refuse_undecodable(const fs::path& path, bool (*decodes)(const char*, std::string*),
                                          const std::string& title, const std::string& unchanged) {
    std::string reason;
    // The temporary string behind c_str() lives until the end of this call, so the decoder may
    // read the pointer only while it runs.
    if (decodes(path.string().c_str(), &reason)) return false;
    core::logger::instance().log(core::log_level::warning,
                                 fmt::format("{}: '{}' could not be decoded: {}", title, path.string(), reason), false);
    show_message(title, fmt::format("{}\n\ncould not be decoded: {}. {}", path.string(), reason, unchanged));
    // The messages pointer may still be null here, which bring_control_to_front tolerates.
    bring_control_to_front(messages);
    return true;
}

void editor_workspace::route_picker_select(const fs::path& path) {
    // Unlike the other routes this one copies the request without clearing it. Each special branch
    // resets the field itself before it does its work, so a new branch has to do that too.
    const std::int32_t request = file_picker_request;
    // Remembered before the file is checked, so even after a refusal the picker next opens in the
    // folder the user was browsing.
    if (chooses_file_to_use(request)) remember_use_folder(path);
    remember_preset_folder(request, path);
    switch (request) {
        case picker_request::app_icon:
        case picker_request::splash_image: {
            const bool icon = request == picker_request::app_icon;
            // Refers to the pending values and not to the project. The choice reaches the project
            // only when the user applies the reopened dialog.
            std::string& target =
                icon ? pending_project_settings.app_icon_path : pending_project_settings.splash_image_path;
            file_picker_request = picker_request::project_file;
            // The runner shows the splash and the icon is an image too, but for an .icns, which no decoder here reads.
            const char* unchanged = icon ? "The app icon was not changed." : "The splash image was not changed.";
            // For an .icns chosen as the icon the first half is false, so the decoder isn't run
            // and no message appears. The same file chosen as the splash is tested like any image.
            const bool refused = !(icon && is_icns(path)) &&
                                 refuse_undecodable(path, runtime::image_file_decodes, "IMAGE NOT LOADED", unchanged);
            // After a refusal the previous path stays, and the dialog reopens with the value it
            // had.
            if (!refused) target = path.string();
            if (return_to_project_settings && settings_dialog != nullptr) {
                settings_dialog->open(pending_project_settings);
                bring_control_to_front(settings_dialog);
            }
            return_to_project_settings = false;
            // Reopening the settings has just put them above the refusal's message, so the message
            // is raised once more.
            if (refused) bring_control_to_front(messages);
            return;
        }
        case picker_request::texture_file:
            file_picker_request = picker_request::project_file;
            if (texture_editor == nullptr) return;
            if (refuse_undecodable(path, runtime::image_file_decodes, "TEXTURE NOT LOADED",
                                   "The texture's file was not changed."))
                return;
            if (toolkit::gui_input_box* box = texture_editor->source.path_field) {
                // The shown text and committed_text are set alike, so the box doesn't hold a
                // difference that looks like typing still to be confirmed.
                box->set_text(path.string());
                box->committed_text = path.string();
            }
            // Comes after the path is in the field, so that the preview is made with the new file.
            texture_editor->refresh_preview(true);
            bring_control_to_front(texture_editor->window);
            return;
        case picker_request::texture_asset: {
            file_picker_request = picker_request::project_file;
            // A file that does not decode would be a magenta texture: refused, with the decoder's reason.
            if (refuse_undecodable(path, runtime::image_file_decodes, "TEXTURE NOT LOADED", "No texture was added."))
                return;
            const std::uint64_t index = add_texture_from_file(path);
            current_texture_index = index;
            // The editor gets the new list before it is opened on the index, which its old list
            // did not contain yet.
            if (texture_editor != nullptr) texture_editor->set_textures(document().resources.textures);
            // The index stays 0 if the edit added nothing, so it is checked against the list: with
            // no textures at all the editor isn't opened.
            if (index < document().resources.textures.size()) open_texture_editor(index);
            refresh_editors();
            return;
        }
        case picker_request::load_texture_preset:
        case picker_request::load_color_preset: {
            file_picker_request = picker_request::project_file;
            if (texture_editor == nullptr) return;
            std::string error;
            const bool loaded = request == picker_request::load_texture_preset
                                    ? texture_editor->load_preset(path, &error)
                                    : texture_editor->load_color_preset(path, &error);
            bring_control_to_front(texture_editor->window);
            // A refusal is shown where the user looks, as a failed save is; a refused apply has said why.
            if (!loaded && messages != nullptr) {
                // An empty error means the reason is already on the message dialog, so its text is
                // left alone and the dialog is only raised.
                if (!error.empty()) messages->show_message("PRESET LOAD FAILED", error);
                bring_control_to_front(messages);
            }
            return;
        }
        case picker_request::audio_file: {
            file_picker_request = picker_request::project_file;
            // A file that does not decode would be a silent track: refused, with the decoder's reason.
            if (refuse_undecodable(path, runtime::audio_file_decodes, "AUDIO NOT LOADED", "No track was added."))
                return;
            const std::uint64_t index = add_audio_from_file(path);
            current_audio_index = index;
            refresh_editors();
            if (audio_editor != nullptr) {
                // Fetched after the track was added, so the editor is given the list that includes
                // it.
                const auto& tracks = document().resources.audio_tracks;
                audio_editor->set_tracks(tracks);
                // When the index isn't in the list there is no track to open, so the editor goes
                // back to its first position and is only laid out again.
                if (index < tracks.size()) {
                    open_audio_editor(index, false, true);
                } else {
                    audio_editor->selected_index = 0;
                    audio_editor->layout();
                }
                // The audio window is raised only in the composer. In other workspaces the track
                // is added without bringing that window forward.
                if (app_.workspace() == workspace_mode::composer) bring_control_to_front(audio_editor->window);
            }
            return;
        }
        case picker_request::load_mesh:
        case picker_request::load_mesh_group:
            file_picker_request = picker_request::project_file;
            load_mesh_preset(path, request == picker_request::load_mesh_group);
            return;
        default:
            // The resting value ends here: a path picked without a special request is opened as a
            // project.
            load_project_from(path);
            return;
    }
}

void editor_workspace::route_picker_export(const fs::path& path) {
    const std::int32_t request = take_request(file_picker_request);
    // Only the demo and video requests use the picker for export, so one test tells them apart. A
    // demo starts at once with the chosen path, while a video returns to its dialog, where the
    // user starts it.
    if (request != picker_request::video_output) {
        app_.start_demo_export(path, pending_demo_options);
        return;
    }
    // The container comes from the options stored when the dialog closed, so the extension fits
    // the format the user had picked there.
    pending_video_options.output_path =
        core::with_existing_extension(path, video_export::container_extension(pending_video_options));
    reopen_video_export_dialog();
}

// Puts the user back where the picker was called from: the export and settings dialogs reopen with
// their pending values, and the asset editors are raised again.
void editor_workspace::route_picker_cancel() {
    const std::int32_t request = take_request(file_picker_request);
    switch (request) {
        case picker_request::demo_export_folder:
            reopen_demo_export_dialog();
            return;
        case picker_request::video_output:
            reopen_video_export_dialog();
            return;
        case picker_request::app_icon:
        case picker_request::splash_image:
            if (return_to_project_settings && settings_dialog != nullptr) {
                // The pending values were read before the picker opened and nothing was chosen
                // since, so the user finds the fields as they were left.
                settings_dialog->open(pending_project_settings);
                bring_control_to_front(settings_dialog);
            }
            return_to_project_settings = false;
            return;
        case picker_request::project_file:
            // A save asked for by the unsaved-changes question did not happen: what waited for it stays undone.
            after_project_save_ = nullptr;
            return;
        default:
            // Accepts the requests numbered 3 to 13, those for textures, colours, audio and
            // meshes. The other known requests have cases above, so this stops only a value
            // outside the enum.
            if (request < picker_request::texture_file || request > picker_request::save_mesh_group) return;
            // In the composer the audio window is preferred if it exists. Otherwise the texture
            // editor is raised, when there is one.
            if (app_.workspace() == workspace_mode::composer && audio_editor != nullptr && audio_editor->window) {
                bring_control_to_front(audio_editor->window);
            } else if (texture_editor != nullptr) {
                bring_control_to_front(texture_editor->window);
            }
            return;
    }
}

// ---- editor_services: the dialogs the application talks to ----

namespace {

// The single place that maps the application's dialog names to controls. The result is null until
// setup_project_dialogs has made the dialog, and the functions below rely on that to do nothing.
toolkit::gui_control* dialog_control(const editor_workspace& w, editor_dialog dialog) {
    switch (dialog) {
        case editor_dialog::loading:
            return w.loading_dialog;
        case editor_dialog::message:
            return w.messages;
        case editor_dialog::video_export:
            return w.video_dialog;
        case editor_dialog::demo_export:
            return w.demo_dialog;
    }
    // Reached for a value outside the enum. The switch has no default, so a compiler can warn when
    // a new dialog lacks its case.
    return nullptr;
}

}  // namespace

bool editor_workspace::has_dialog(editor_dialog dialog) const { return dialog_control(*this, dialog) != nullptr; }

// Lets the application ask whether the manager is busy handing out events, and so choose between
// queueing a dialog and moving it at once.
bool editor_workspace::gui_dispatching() const { return dialog_manager != nullptr && dialog_manager->dispatching; }

// Only queues the control in pending_front and leaves the manager's present order alone, unlike
// move_to_front below, which acts directly.
void editor_workspace::append_pending_front(editor_dialog dialog) {
    if (toolkit::gui_control* c = dialog_control(*this, dialog); c != nullptr && dialog_manager != nullptr)
        dialog_manager->pending_front.push_back(c);
}

void editor_workspace::move_to_front(editor_dialog dialog) {
    if (toolkit::gui_control* c = dialog_control(*this, dialog); c != nullptr && dialog_manager != nullptr)
        dialog_manager->move_to_front(c);
}

void editor_workspace::bring_to_front(editor_dialog dialog) { bring_control_to_front(dialog_control(*this, dialog)); }

// This and the other loading setters do nothing before the dialogs exist, so the application can
// report progress without testing for them first.
void editor_workspace::set_loading_title(const std::string& title) {
    if (loading_dialog != nullptr) loading_dialog->panel.set_title(title);
}

void editor_workspace::set_loading_status(const std::string& text) {
    if (loading_dialog != nullptr) loading_dialog->set_status(text);
}

void editor_workspace::set_loading_progress(float value) {
    if (loading_dialog != nullptr) loading_dialog->set_progress(value);
}

void editor_workspace::set_loading_visible(bool visible) {
    if (loading_dialog == nullptr) return;
    if (visible)
        loading_dialog->open();
    else
        loading_dialog->close();
}

void editor_workspace::set_loading_cancellable(bool value) {
    if (loading_dialog != nullptr) loading_dialog->set_cancellable(value);
}

// The callback is moved into the dialog. Without a dialog it is dropped and never called.
void editor_workspace::set_loading_on_cancel(std::function<void()> callback) {
    if (loading_dialog != nullptr) loading_dialog->set_on_cancel(std::move(callback));
}

// Shows the text but doesn't raise the dialog. Callers that need it on top raise it themselves
// afterwards, as refuse_undecodable does.
void editor_workspace::show_message(const std::string& title, const std::string& text) {
    if (messages != nullptr) messages->show_message(title, text);
}

// Without a message dialog neither callback runs, so a caller must not count on getting an answer
// before setup.
void editor_workspace::show_confirm(const std::string& title, const std::string& text,
                                    const std::string& confirm_caption, const std::string& cancel_caption,
                                    std::function<void()> on_confirm, std::function<void()> on_cancel) {
    if (messages != nullptr)
        messages->show_confirm(title, text, confirm_caption, cancel_caption, std::move(on_confirm),
                               std::move(on_cancel));
}

void editor_workspace::show_replace_question(const std::string& title, const std::string& text,
                                             std::function<void()> on_replace, std::function<void()> on_cancel) {
    if (messages != nullptr) messages->show_replace_question(title, text, std::move(on_replace), std::move(on_cancel));
}

// The caller supplies the encoders, whereas reopen_video_export_dialog queries them itself.
// Raising the dialog is a separate call.
void editor_workspace::open_video_export_dialog(const video_export::options& options,
                                                const std::vector<runtime::video_encoder_capability>& encoders) {
    if (video_dialog != nullptr) video_dialog->open(options, encoders);
}

// The folder is remembered when the application reports a written export, not when the picker
// returns a path, so an export that was only chosen doesn't change the next proposal.
void editor_workspace::export_written(const fs::path& chosen) { remember_export_folder(chosen); }

// Acts on the two export dialogs only and ignores the other values. The loading dialog is hidden
// through set_loading_visible.
void editor_workspace::hide_dialog(editor_dialog dialog) {
    if (dialog == editor_dialog::video_export && video_dialog != nullptr) video_dialog->close();
    if (dialog == editor_dialog::demo_export && demo_dialog != nullptr) demo_dialog->close();
}

}  // namespace velmar::gamedev::engine::gui
