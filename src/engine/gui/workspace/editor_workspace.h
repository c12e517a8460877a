#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/audio_playlist.h"
#include "engine/app/audio_visual_feedback.h"
#include "engine/app/editor_services.h"
#include "engine/editing/timeline_command.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/export/demo_export_options.h"
#include "engine/gui/dialogs/project_settings_dialog.h"
#include "engine/gui/timeline/timeline_entry.h"
#include "engine/gui/workspace/editor_selection.h"
#include "engine/gui/workspace/picker_folders.h"
#include "engine/gui/workspace/scene_blend_cuts.h"
#include "core/decoded_audio.h"
#include "engine/playback/playback_state.h"
#include "engine/project/property_editor_values.h"
#include "engine/project/resource_usage.h"
#include "engine/project/timeline_command_result.h"
#include "gui/frame_follow_up.h"
#include "platform/audio_player.h"

namespace velmar::gamedev::engine::assets {
class mesh_preview_build_job;
}
namespace velmar::gamedev::engine {
class ZudaDedudoApp;
struct mesh_library;
struct object_asset;
struct project;
struct runtime_resource_changes;
struct scene_record;
struct scene_settings;
}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::core {
class font;
}
namespace velmar::gamedev::gui {
class gui_button;
class gui_context_menu;
class gui_control;
class gui_dropdown;
class gui_input_box;
class gui_label;
class gui_manager;
class gui_menu_bar;
class gui_panel;
class gui_toggle_button;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

namespace toolkit = ::velmar::gamedev::gui;

class gui_timeline;
class gui_audio_visualizer;
class AudioEditor;
class demo_export_dialog;
class file_picker_dialog;
class LoadingProjectDialog;
class message_dialog;
class property_editor_dialog;
class resource_cleanup_dialog;
class scene_manager_dialog;
class video_export_dialog;
class KeyframeEditorBase;
struct keyframe_entry_start;
class MeshEditor;
class ObjectExplorer;
class TextureEditor;

// The command target of a timeline row kind: light, camera, object, texture, scene, audio, layer and
// post-processing rows name their record; clip rows and unset kinds name none.
timeline_target_kind target_kind_for_entry_kind(std::int32_t kind);

// The editor object: what the editor adds to the application to change its project from the timeline. It
// fills the timeline widget with rows and handlers, runs every change as one step of the application's
// edit history, and brings the views up to date after each change, undo and redo. The current scene is
// kept by id, so a re-sorted scene list never makes it name another scene. Installed into the application
// with set_editor_services; the application owns it. UI thread only.
class editor_workspace : public editor_services {
public:
    using entry = timeline_entry;

    explicit editor_workspace(ZudaDedudoApp& app);
    ~editor_workspace() override;

    ZudaDedudoApp& app() { return app_; }
    project& document();

    // The timeline widget, null until the timeline panel exists (tests hand one in).
    gui_timeline* timeline = nullptr;
    // The audio editor, null until the workspace makes it, and the project audio entry it shows.
    AudioEditor* audio_editor = nullptr;
    std::uint64_t current_audio_index = 0;

    // ---- Views (editor_services) ----
    // Gives the widget the project's rows and installs the 18 handlers; nothing without a widget.
    void rebuild_timeline_entries() override;
    void follow_playback_position(float seconds) override;

    // ---- After an edit, undo and redo ----
    // Rows, editors, a visible scene manager, the runtime evaluated at the (clamped) playback position,
    // the stats panel, then the row-rebuild trigger from the history's unsaved state. Asked for by a pass of
    // a frame of several acts, the rows, the editors, the evaluation and the stats follow once, after the
    // frame's passes (or before a later pass that may read them); the windows follow at once.
    void refresh_after_edit();
    // One step back or forward, then the refresh; false when there is none. A modeler edit still pending
    // is settled first: applied as its own step before an undo, dropped with a notice before a redo
    // (applying it would empty the redo list).
    bool undo();
    bool redo();

    // ---- Scenes ----
    // The current scene (its index repaired), or null without scenes.
    scene_record* current_scene();
    std::uint64_t current_scene_index() const;
    void select_scene(std::uint64_t index);
    // By stored id; an unknown id selects the first scene.
    void select_scene_by_id(const std::string& id);
    // Every scene edit goes through here as one step: a blend the edit leaves without the scene it blends
    // with becomes a cut in that step, said on the status line and in the result's message; a blend in
    // `set_by_user` left so refuses the edit instead.
    timeline_command_result execute_scene_command(const timeline_command& command,
                                                  const std::vector<scene_blend>& set_by_user = {});
    void add_scene();
    // The scene manager's apply: a transition it changes counts as set by the user. The result says why
    // an apply was refused.
    timeline_command_result update_scene(std::uint64_t index, const std::string& name, double start_time,
                                         double end_time, std::int32_t transition_in_type,
                                         double transition_in_duration, std::int32_t transition_out_type,
                                         double transition_out_duration, const scene_settings& settings);
    void duplicate_scene(std::uint64_t index);
    void delete_scene(std::uint64_t index);
    void move_scene(std::uint64_t index, std::int32_t offset, bool keep_times);

    // ---- Resources and tracks (each one history step) ----
    std::uint64_t add_texture();
    std::uint64_t add_texture_from_file(const std::filesystem::path& path);
    std::uint64_t add_audio_from_file(const std::filesystem::path& path);
    void add_mesh();
    bool ensure_scene_3d_layer(std::uint64_t scene_index);
    void add_camera(std::uint64_t scene_index);
    void add_light(std::uint64_t scene_index);
    void add_object(std::uint64_t scene_index);
    void add_postprocess_track(std::uint64_t scene_index);
    // Ids made unique first (one step, only when any changed), then the dialog opens on the target.
    void open_property_editor(property_editor_target_ref target);

    // ---- Clips ----
    void add_audio_clip_to_scene(std::uint64_t audio_index, std::uint64_t scene_index, double time,
                                 bool open_properties);
    bool add_timeline_clip(bool material, std::uint64_t scene_index, const std::string& target_id,
                           const std::string& source_id, double time);
    bool set_audio_clip_time_range(const entry& row, float start, float end);
    bool set_timeline_clip_time_range(const entry& row, float start, float end);
    void open_audio_clip_properties(std::uint64_t scene_index, std::uint64_t clip_index);
    bool delete_audio_clip(std::uint64_t scene_index, std::uint64_t clip_index);

    // ---- Keyframes at a time (true when the history took the command) ----
    bool move_keyframe_at(const entry& row, float from, float to);
    bool add_keyframe_at(const entry& row, float t);
    bool add_remove_keyframe_at(const entry& row, float t);
    bool add_procedural_keyframe_at(const entry& row, float t);
    bool delete_keyframe_at(const entry& row, float t);
    bool delete_keyframe_by_index(const entry& row, std::uint64_t i);
    bool bake_row_modifiers(const entry& row, bool remove_modifiers, double step);

    // ---- Keyframe windows: camera 0, light 1, object 2; null until made (tests may hand in their own) ----
    std::array<KeyframeEditorBase*, 3> keyframe_editors{};
    // Makes the three windows on the manager, hidden, and their editors (owned here, replacing earlier
    // ones) with the font, then connects them.
    void setup_keyframe_editors(toolkit::gui_manager& manager, const core::font* font);
    KeyframeEditorBase* active_keyframe_editor = nullptr;
    bool keyframe_editing = false;
    std::int32_t keyframe_editor_kind = 0;
    std::string keyframe_scene_id;
    std::array<std::uint64_t, 3> keyframe_track_index{};
    std::uint64_t keyframe_index = 0;
    // Sets the windows' edit and close callbacks and wires their inputs.
    void connect_keyframe_editors();
    void open_camera_keyframe_editor(const std::string& scene_id, std::uint64_t track_index, std::uint64_t key_index);
    void open_light_keyframe_editor(const std::string& scene_id, std::uint64_t track_index, std::uint64_t key_index);
    void open_object_keyframe_editor(const std::string& scene_id, std::uint64_t track_index, std::uint64_t key_index);
    // The active window's form written into its keyframe as one history step, folded with the same
    // window's earlier steps since it opened; false when nothing was written.
    bool apply_keyframe_editor();
    // The keyframe window, or the property editor, for a row's key at a time: settings, material,
    // post-processing and audio automation keys get the focus key; a procedural key opens its modifier
    // or nothing. The first record of the row in a scene of its id decides.
    virtual void edit_keyframe_at(const entry& row, float time, const std::string& focus_key);
    // The selection record; reset with keyframe editing whenever the runtime is reset.
    editor_selection selection;
    void reset_editing_state() override;

    // ---- Forwarded to the context menus and inspector edits (virtual, so tests can record them) ----
    virtual void show_scene_context_menu(const std::string& scene_key, float x, float y);
    virtual void show_row_context_menu(const entry& row, float time, float x, float y,
                                       std::vector<std::uint64_t> key_positions);
    virtual bool set_inspector_number_at(const entry& row, float time, const std::string& property, float value);
    virtual bool set_inspector_flag_at(const entry& row, float time, const std::string& property, bool value);
    virtual void show_string_inspector_value_menu(const entry& row, float time, const std::string& property, float x,
                                                  float y);

    // ---- Inspector value edits and the timeline's context menus ----
    // The timeline's context menu, null without an editor user interface (the menus then do nothing).
    ::velmar::gamedev::gui::gui_context_menu* timeline_context_menu = nullptr;
    // The inspector setters write one field of the keyframe at the row's key with the field's clamp, as one
    // history step; no keyframe, an unknown property or a non-finite number writes nothing and gives false.
    bool set_inspector_choice_at(const entry& row, float time, const std::string& property, const std::string& value);
    // A row menu's per-key edit: the keyframe window, or the property editor on a procedural key's modifier.
    void edit_timeline_key(const entry& row, std::uint64_t i);

    // ---- The scene manager and property editor dialogs (the project dialogs' when they exist) ----
    virtual bool scene_manager_visible() const;
    virtual void scene_manager_set_project(const project& p, std::uint64_t selected_scene);
    virtual bool has_property_editor() const;
    virtual void property_editor_open(const project& p, const property_editor_target_ref& target);

    // ---- The property editor's apply ----
    virtual void property_editor_hide();
    // The texture editor, null until the workspace makes it, and the texture an apply last sent to it.
    TextureEditor* texture_editor = nullptr;
    std::uint64_t current_texture_index = 0;
    // The inspector's values written into the record it opened, found again by its ids, as one history
    // step (consecutive applies to one record fold into one); then rows, editors, a visible scene
    // manager, a full runtime rebuild where the kind needs one, and for a texture its rebuild queued and
    // the texture shown in the texture editor. A refusal writes nothing and gives its message.
    timeline_command_result apply_property_editor_values(const property_editor_values& values);
    // The build worker's news reaches the texture editor only for the texture it shows.
    void texture_build_status(const std::string& id, const std::string& status) override;
    void texture_build_stored(const std::string& id) override;

    // ---- Runtime scene write-back (editor_workspace_scene_sync.cpp) ----
    // At a demo export's start: the application's write-back of a runtime scene from outside.
    void sync_modeler_scene_to_project() override;
    // ---- end of runtime scene write-back ----

    // ---- Transport, timeline panel and audio visualizer panel ----
    // Made once on the manager (which, or whose panels, own them); null until then.
    toolkit::gui_button* goto_button = nullptr;
    toolkit::gui_toggle_button* play_toggle = nullptr;
    toolkit::gui_toggle_button* pause_toggle = nullptr;
    toolkit::gui_toggle_button* stop_toggle = nullptr;
    toolkit::gui_label* time_label = nullptr;
    toolkit::gui_panel* timeline_panel = nullptr;
    toolkit::gui_panel* goto_panel = nullptr;
    toolkit::gui_input_box* goto_input = nullptr;
    toolkit::gui_panel* audio_vis_panel = nullptr;
    gui_audio_visualizer* audio_visualizer = nullptr;
    // Whether the layout shows the two panels; their close buttons clear them.
    bool timeline_visible = true;
    bool audio_vis_visible = true;
    // "Go To", play, pause, stop and the time display at the top right; the playback ends stopped.
    void setup_transport_controls(toolkit::gui_manager& manager, const core::font* ui_font,
                                  const core::font* symbol_font);
    // The TIMELINE panel with its toolbar and widget, the timeline's context menu and the hidden
    // "Go to (time)" panel.
    void setup_timeline_panel(toolkit::gui_manager& manager, const core::font* ui_font);
    void setup_audio_visualizer_panel(toolkit::gui_manager& manager, const core::font* ui_font);
    // The three toggles act as one radio group after the playback state.
    void on_playback_state(playback_state state) override;
    // The playback position as "HH:MM:SS:mmm".
    void update_time_label() override;
    // The go-to box prefilled with the position, shown in front and focused.
    void open_goto_time_panel();
    // Seeks to the typed time (never below 0), centres the timeline on it and hides the panel; a text
    // that is no finite number only logs and keeps the panel open. True when it moved.
    bool go_to_time(const std::string& text);
    // The toolbar's "Add KF" and "Add Proc KF": a key on the selected row at the playback position.
    void add_keyframe_at_playhead();
    void add_procedural_keyframe_at_playhead();
    // Pixels per second times or divided by 1.2, never below 1.
    void zoom_timeline(bool in);
    // The toolbar's "Scenes": the scene manager as the FILE menu opens it (nothing without the dialog).
    virtual void open_scene_manager() { file_menu_command(4); }
    // ---- end of transport, timeline panel and audio visualizer panel ----

    // ---- Audio feedback (editor_workspace_audio_feedback.cpp) ----
    // Outside the composer the timeline's end starts the next project audio track once; the timeline
    // follows the end time and the playhead; the audio editor shows the playlist's or the preview's
    // status; the visualizers get the waveform and spectrum of the sound that plays.
    void audio_feedback(float end) override;
    audio_playlist playlist;
    // The audio editor opened on a playlist track (not activated, previewing); the visualizer shows no
    // duration or position. The AUDIO VIS panel's visualizer takes the sound's waveform and bands. The
    // composer's preview (audio_preview, end_audio_preview) is the shell state's.
    virtual void open_playlist_track(std::uint64_t index);
    virtual void show_audio_position(float /*duration*/, float /*position*/) {}
    virtual bool shows_audio_visuals() const;
    virtual void show_audio_visuals(const audio_visual_feedback& visuals);
    // ---- end of audio feedback ----
    // ---- Project dialogs: the nine dialogs, their callbacks and the file picker's routing
    //      (editor_workspace_dialogs.cpp) ----
    // Made once by setup_project_dialogs on the manager, which owns them; null until then.
    file_picker_dialog* file_picker = nullptr;
    LoadingProjectDialog* loading_dialog = nullptr;
    message_dialog* messages = nullptr;
    resource_cleanup_dialog* cleanup_dialog = nullptr;
    project_settings_dialog* settings_dialog = nullptr;
    video_export_dialog* video_dialog = nullptr;
    demo_export_dialog* demo_dialog = nullptr;
    property_editor_dialog* inspector = nullptr;
    scene_manager_dialog* scene_manager = nullptr;
    toolkit::gui_manager* dialog_manager = nullptr;
    const core::font* dialog_font = nullptr;
    // What the file picker chooses a path for now (0 a project file); back to 0 once answered.
    std::int32_t file_picker_request = 0;
    bool return_to_project_settings = false;
    project_settings_dialog::values pending_project_settings;
    video_export::options pending_video_options;
    demo_export::options pending_demo_options;  // the last demo export choices (MP3 320 kbps at start)
    // Creates the dialogs in their fixed order on the manager, closed, with the font, and installs
    // their callbacks. Made once: a second call does nothing.
    void setup_project_dialogs(toolkit::gui_manager& manager, const core::font* font);
    // Raises a control now, or after the manager's pass while it runs; sets its front_requested.
    void bring_control_to_front(toolkit::gui_control* control);
    // The picker's answers, by file_picker_request.
    void route_picker_save(const std::filesystem::path& path);
    void route_picker_select(const std::filesystem::path& path);
    void route_picker_export(const std::filesystem::path& path);
    void route_picker_cancel();
    // A picked file the decoders cannot read: shown on screen with their reason and what stayed as it was
    // (unchanged); true when refused.
    bool refuse_undecodable(const std::filesystem::path& path, bool (*decodes)(const char*, std::string*),
                            const std::string& title, const std::string& unchanged);
    // The cleanup dialog's answer: what is still unused of the list goes, as one history step.
    void remove_unused_resources(const std::vector<project_validation::unused_resource>& list);
    // The project settings dialog's answer, as one history step.
    void apply_project_settings(const project_settings_dialog::values& v);
    // The project's settings as the settings dialog shows them.
    project_settings_dialog::values project_settings_values();
    // Opening the picker for a dialog that gives way to it.
    void request_settings_image(std::int32_t request);
    void request_video_output();
    void request_demo_export(const demo_export::options& options);
    void reopen_demo_export_dialog();
    void reopen_video_export_dialog();
    // Operations of the resource editors' wiring (editor_workspace_editor_open.cpp), called by the routing.
    virtual void open_texture_editor(std::uint64_t index);
    virtual void open_audio_editor(std::uint64_t index, bool activate, bool preview);
    virtual void save_mesh_preset(const std::filesystem::path& path, bool group);
    virtual void load_mesh_preset(const std::filesystem::path& path, bool group);
    // Adds the library's meshes as one step under fresh ids, references following, and counts them; the
    // refusal's text (nothing added) when a reference leaves the file or the result would not validate.
    std::string import_mesh_library(mesh_library library, bool group, std::size_t& imported);
    // editor_services: the dialogs the application talks to.
    bool has_dialog(editor_dialog dialog) const override;
    bool gui_dispatching() const override;
    void append_pending_front(editor_dialog dialog) override;
    void move_to_front(editor_dialog dialog) override;
    void bring_to_front(editor_dialog dialog) override;
    void set_loading_title(const std::string& title) override;
    void set_loading_status(const std::string& text) override;
    void set_loading_progress(float value) override;
    void set_loading_visible(bool visible) override;
    void set_loading_cancellable(bool value) override;
    void set_loading_on_cancel(std::function<void()> callback) override;
    void show_message(const std::string& title, const std::string& text) override;
    void show_confirm(const std::string& title, const std::string& text, const std::string& confirm_caption,
                      const std::string& cancel_caption, std::function<void()> on_confirm,
                      std::function<void()> on_cancel) override;
    void show_replace_question(const std::string& title, const std::string& text, std::function<void()> on_replace,
                               std::function<void()> on_cancel) override;
    void open_video_export_dialog(const video_export::options& options,
                                  const std::vector<runtime::video_encoder_capability>& encoders) override;
    void hide_dialog(editor_dialog dialog) override;
    void export_written(const std::filesystem::path& chosen) override;
    // Under an open quit question the question stays, asked again with its sentence true (no export that
    // has ended is said to be cancelled) and the message below it; else the message alone.
    void show_background_message(const std::string& title, const std::string& text) override;
    // ---- Project files: save, load, new and quit, asking first while changes are unsaved
    //      (editor_workspace_project_files.cpp) ----
    // The selected object asset of the editors (clamped by a cleanup).
    std::uint64_t current_object_asset_index = 0;
    // Saves through the lifecycle (validated first); true when written. Afterwards whatever waited for
    // this save runs.
    bool save_project_as(const std::filesystem::path& path);
    // Starts the runtime's loader on the file, when there is one.
    void load_project_from(const std::filesystem::path& path);
    // The FILE commands: each asks "UNSAVED CHANGES" (Save, Discard and ..., Cancel) first where work would
    // be lost.
    void request_new_project();
    void request_load_project();
    void request_save_project();
    // Quit, the close button and a window-close request: the unsaved-changes question, else (an export
    // running) a plain question, else the editor closes at once.
    void request_quit();
    // The quit question where nothing is unsaved (unsaved changes get "UNSAVED CHANGES"): it names a running
    // export that quitting cancels.
    void ask_to_quit();
    // What waits on the unsaved changes, in the question's words: the question names it and its Discard
    // button says what it does, so neither reads as being about a field.
    struct unsaved_question {
        std::string question;
        std::string discard;
        // After a save that could not write: what waits for the save.
        std::string held_back;
    };
    // Runs `proceed` now when nothing is unsaved (or no message dialog can ask), else after Discard, or
    // after Save once the file chosen in the picker was written; Cancel, a cancelled picker or a refused
    // save run nothing.
    void ask_unsaved_changes_then(std::function<void()> proceed, unsaved_question asked);
    // Whether the quit question (either form) is the message dialog's open question.
    bool quit_question_open() const;
    // A save that could not write: the message says what and why; its OK opens the picker again on the
    // chosen folder (or the nearest one that exists) and name, with `waiting` (what waited for the save)
    // waiting for the next save from it. Closing the message otherwise gives the save up.
    void show_save_failed(const std::filesystem::path& path, const std::string& reason,
                          std::function<void()> waiting);
    // Where the project pickers start and what Save proposes (editor_workspace_project_files.cpp).
    std::filesystem::path proposed_save_path() const;
    // The file the project was loaded from or last saved to, which a save goes over unasked; empty for a
    // new project and for one of the program's own files.
    std::filesystem::path own_project_file() const;
    std::filesystem::path proposed_load_folder() const;
    // Where a picker for a file the project uses (audio, image, icon) starts: where the user last chose
    // one, else the user's projects folder.
    std::filesystem::path proposed_use_folder() const;
    // Where the export pickers start: where the user last exported, else the user's projects folder;
    // never the program's own resources, which the next build may replace.
    std::filesystem::path proposed_export_folder() const;
    // Where a preset picker starts: where the user last saved or loaded that kind of preset, else the
    // kind's folder in the user's resources ("presets/textures"), which a save makes; a load before it
    // exists starts in "presets", else the user's projects folder. Never the program's own resources.
    std::filesystem::path proposed_preset_folder(preset_kind kind, bool saving) const;
    // The status line of the top row: successes that leave no other trace ("Saved to ...").
    toolkit::gui_label* status_label = nullptr;
    std::string status_line;
    void setup_status_line(toolkit::gui_manager& manager, const core::font* font);
    // The whole text goes to status_line; the label shows it cut from the front of `detail` to fit.
    void show_status(const std::string& prefix, const std::string& detail);
    // Escape after the GUI pass: nothing when a control consumed it; else hides the cleanup dialog, or
    // closes the message dialog, or asks whether to quit.
    void handle_escape();
    void show_save_refused(const std::vector<project_validation::issue>& issues) override;
    // Escape in the frame: handle_escape, never an immediate quit.
    bool quit_on_escape() override;
    bool window_close_requested() override;
    // ---- end of project dialogs ----

    // ---- Start-up, the editor frame and statistics (editor_workspace_startup.cpp,
    //      editor_workspace_frame.cpp, editor_workspace_stats.cpp) ----
    // The three interface fonts ("Segoe UI" 13 and 15, "Segoe UI Symbol" 16), made by the start-up; they
    // outlive the manager's controls that draw with them.
    std::unique_ptr<core::font> ui_font;
    std::unique_ptr<core::font> secondary_font;
    std::unique_ptr<core::font> symbol_font;
    // Owns every top-level control of the editor; made by the start-up.
    std::unique_ptr<toolkit::gui_manager> manager;
    // The start-up: fonts and manager made, every control made once in a fixed order, then the views
    // filled. Run again, it throws the controls away and builds them anew.
    void start_editor() override;
    void draw_gui(core::pixel_data* surface, float frame_seconds) override;
    bool gui_holds_pointer(const core::mouse_state* pointer) const override;
    bool gui_takes_typing() const override;
    const core::font* interface_font() const override { return ui_font.get(); }
    void project_replaced() override;
    // A failed load keeps the loading dialog up until the user closes it.
    void set_loading_failed(bool failed) override;
    // The STATISTICS panel with its VIEW and STATS menus and the page text; null until made.
    toolkit::gui_panel* stats_panel = nullptr;
    toolkit::gui_dropdown* stats_page_menu = nullptr;
    toolkit::gui_label* stats_label = nullptr;
    // 0 summary, 1 frame performance, 2 parameters.
    std::int32_t stats_page = 0;
    // Whether the panel shows, and whether every refresh is appended to the stats log (at its path).
    bool stats_panel_visible = true;
    bool stats_logging = false;
    std::filesystem::path stats_log_path;
    void setup_stats_panel(toolkit::gui_manager& manager, const core::font* font);
    // The page text from the application's counters; while logging, a time-stamped snapshot of all
    // three pages is appended to the log. Nothing without the panel.
    void refresh_stats_panel() override;
    bool stats_refresh_each_frame() const override { return stats_panel_visible || stats_logging; }
    // The STATS menu: the page shown copied to the log; the counters reset.
    void copy_stats_to_log();
    void reset_stats_counters();
    // ---- end of start-up, frame and statistics ----

    // ---- Main menu bar, workspace menu commands and shell state ----
    // The bar on the manager with the font (both kept for the rebuilds), or rebuilt on the kept ones: the
    // title buttons and the menus of the current workspace mode, checks from the current state.
    void setup_main_menu(toolkit::gui_manager& manager, const core::font* font);
    void setup_main_menu();
    toolkit::gui_manager* menu_manager = nullptr;
    const core::font* menu_font = nullptr;
    toolkit::gui_menu_bar* main_menu_bar = nullptr;
    // The layout workspace's menus; null in the other workspaces.
    toolkit::gui_dropdown* view_menu = nullptr;
    toolkit::gui_dropdown* render_menu = nullptr;
    toolkit::gui_dropdown* shading_menu = nullptr;
    void sync_menu_checks() override;
    // The menus' handlers, by item index; an index the menu does not list does nothing.
    void file_menu_command(int index);
    void mode_menu_command(int index);
    void modeler_view_command(int index);
    void modeler_options_command(const toolkit::gui_dropdown& menu, int index);
    void csg_debug_command(const toolkit::gui_dropdown& menu, int index);
    void layout_view_command(const toolkit::gui_dropdown& menu, int index);
    void render_command(int index);
    void shading_command(int index);
    void tools_command(const toolkit::gui_dropdown& menu, int index);
    // "Validate Project": the report in the message dialog, with up to five choices.
    void show_validation_report();
    // A report choice: the issue's time, scene and timeline row, and its keyframe opened at the time.
    void go_to_issue(const project_validation::issue_location& location);
    // The title buttons: borderless full screen on and off.
    void toggle_fullscreen();
    // "ABOUT" in the message dialog, with the logo when it decodes.
    void show_about_box();
    // The modeler's editor, null until the workspace makes it.
    MeshEditor* mesh_editor = nullptr;
    bool show_layer_bounds = false;

    // Shell state.
    void switch_workspace_mode(std::int32_t mode) override;
    void toggle_layout_windows() override;
    void layout_editor_panels() override;
    // Appends "=== Stats logging enabled ===" or "disabled" to HOME/.quendry/zudadedudo.log (stats_log_path).
    void set_stats_logging(bool on);
    void set_playback_state(playback_state state, bool flag);
    void reset_audio_preview();
    // 0 stop, 1 play, 2 pause; `rewind` restarts from 0.
    void set_audio_preview_state(std::int32_t state, bool rewind);
    bool modeler_visited = false;
    bool materials_visited = false;
    bool composer_visited = false;
    bool object_explorer_visible = true;
    bool layout_windows_hidden = false;
    // 0 floating, 1 docked at the bottom.
    std::int32_t timeline_dock = 1;
    // 0 floating, 2 docked at the right.
    std::int32_t object_explorer_dock = 2;
    // The object explorer's window, and its own layout, once the explorer exists.
    virtual toolkit::gui_panel* object_explorer_window();
    virtual void layout_object_explorer();
    // The editors' openings the workspace switch reopens (editor_workspace_editor_open.cpp).
    virtual void open_mesh_editor(std::uint64_t index, bool activate);
    bool audio_editor_opening = false;
    // The composer's preview outside the timeline.
    runtime::decoded_audio preview_audio;
    std::unique_ptr<runtime::audio_player> preview_player;
    std::string preview_path;
    std::int32_t preview_state = 0;  // 0 stopped, 1 playing, 2 paused
    std::uint64_t preview_track_index = 0;
    bool preview_loaded = false;
    bool preview_completed = false;
    std::string preview_status;
    // The preview as the frame's audio feedback sees it; its end stops it, rewound, as completed.
    audio_preview_view audio_preview() const;
    void end_audio_preview();
    // ---- end of main menu bar and shell state ----

    // ---- Object explorer: the tree window, its construction and its callbacks
    //      (editor_workspace_object_explorer.cpp) ----
    // Made by setup_resource_editors; null until then. Owned here; its window is the manager's.
    ObjectExplorer* object_explorer = nullptr;
    std::shared_ptr<ObjectExplorer> object_explorer_owner;
    // The explorer window on the manager, placed and shown after object_explorer_visible, with its font,
    // the shared context menu, the project and the editors, then every explorer callback installed.
    void setup_object_explorer(toolkit::gui_manager& manager, const core::font* font);
    // Each explorer callback reaching the operation that does the work; its own keyframe and modifier
    // deletions run as one undo step each.
    void install_object_explorer_callbacks();
    // ---- end of object explorer ----

    // ---- Resource editors: construction, open and apply, file and inspector requests
    //      (editor_workspace_resource_editors.cpp, editor_workspace_editor_open.cpp,
    //      editor_workspace_editor_apply.cpp) ----
    // The four editors made on the manager (the explorer through setup_object_explorer), each callback
    // of the texture, mesh and audio editors installed. Run again, it replaces them.
    void setup_resource_editors();
    // The editors the workspace made and owns; texture_editor, mesh_editor and audio_editor point at them.
    std::unique_ptr<TextureEditor> owned_texture_editor;
    std::unique_ptr<MeshEditor> owned_mesh_editor;
    std::unique_ptr<AudioEditor> owned_audio_editor;
    // Drops the owned editors and every pointer to them (before their windows go).
    void release_resource_editors();
    // Opens the file picker for a request of the editors (3 to 13) with its folder, file name and title;
    // nothing without the picker.
    void open_file_request(std::int32_t request, const std::string& file_name = std::string());
    // The inspector on a record: kind, scene, item and sub index, empty focus key.
    void request_inspector(std::int32_t kind, std::uint64_t scene, std::uint64_t item, std::uint64_t sub);
    // The project's lists pushed into every editor that exists.
    void refresh_editors() override;
    // The editors' applies write the record the editor opened, found by id (followed when it moved); a
    // record that is gone is refused with a message and nothing is written. A texture apply is one
    // history step and queues the rebuild; a mesh apply is an update command, refused when the object
    // fails the object checks, and patches the runtime's scene mesh in place.
    void apply_texture_editor_values(const TextureEditor::values& values);
    void apply_mesh_editor_values(const MeshEditor::values& values);
    // The asset's evaluated mesh built now with the runtime's inputs (deferred updates flushed first);
    // false on any failure, the mesh then left as it was.
    virtual bool build_modeler_preview(object_asset& asset);
    // The equalizer gains the audio editor last reported.
    std::array<float, 10> preview_equalizer_gains{};
    // The built pixels of a texture id, shared; null without a runtime, for an empty id or while unbuilt.
    std::shared_ptr<const core::pixel_data> built_texture(const std::string& id);
    // After a runtime rebuild: the texture editor's preview and the modeler's texture choices follow it;
    // a failed rebuild clears the texture editor's preview.
    void runtime_rebuilt(bool ok) override;
    // ---- end of resource editors ----

    // ---- Mesh presets, mesh editor actions and the modeler's background build
    //      (editor_workspace_mesh_presets.cpp, editor_workspace_mesh_actions.cpp,
    //      editor_workspace_mesh_build.cpp) ----
    // The operations the editors' and the explorer's callbacks reach (virtual, so tests can record them).
    // The preset saves check and remember what they save, then ask the picker (requests 12 and 13).
    virtual void request_mesh_save(std::uint64_t object_asset_index);
    virtual void request_mesh_group_save(const std::string& group);
    virtual void new_mesh();
    virtual void delete_object_asset(std::uint64_t index);
    virtual void set_object_group(std::uint64_t index, const std::string& group);
    virtual void rename_mesh_group(const std::string& old_group, const std::string& new_group);
    virtual void copy_as_editable(std::uint64_t index);
    virtual void create_linked_mesh(std::uint64_t index);
    virtual void replace_with_editable(std::uint64_t index);
    virtual void mesh_editor_undo();
    virtual void mesh_editor_redo();
    // The modeler's background preview build: a newer token replaces the pending request.
    virtual void request_preview_build(std::uint64_t token, const object_asset& asset);
    // A derived asset added through the history as a create command, then selected and opened; a refusal
    // logs "[modeler] <failure>: <message>".
    void add_derived_mesh(object_asset asset, const char* failure);
    // The confirmed replacement of the asset the confirmation named (found again by its id).
    void replace_with_editable_now(std::uint64_t index, const std::string& id);
    // After an undo or redo from the modeler: selection kept in range, full sync, the editor on its list.
    void after_mesh_editor_history_step();
    // A modeler edit not applied yet, settled before a history step (`undoing`: applied, else dropped).
    void settle_modeler_edit(bool undoing);
    // The asset and the group path the last save request remembered for the picker's answer.
    std::uint64_t mesh_preset_index = 0;
    std::string mesh_preset_group;
    // The background build: one job at a time and at most one request waiting (a newer one replaces it).
    // A request that supersedes the running build stops it; the poll then starts the waiting request and
    // drops the stopped build's answer unseen. Progress shows in the modeler's status line.
    struct mesh_build_request {
        std::uint64_t token = 0;
        object_asset asset;
        bool pending = false;
    };
    mesh_build_request pending_mesh_build;
    std::unique_ptr<assets::mesh_preview_build_job> mesh_build_job;
    // The request the running job builds, kept to ask for it again when a runtime reset stops the job.
    mesh_build_request running_mesh_build;
    // Starts the waiting request, if any, on a new job; a refused start fails the request at once.
    void start_mesh_build_job();
    // Once per editor frame: progress, or the finished build's answer to the mesh editor.
    void poll_mesh_build_job() override;
    // A mesh build, or the composer's sound preview playing (its position and visualizer move).
    bool works_in_background() const override;
    // A project change and shutdown: the waiting request dropped, a running build stopped and joined.
    void stop_mesh_builds();
    // A runtime reset (the running build reads the runtime's resources, which the rebuild replaces): a
    // running build stopped and joined, its request waiting again unless a newer one waits; the poll
    // starts it when no project load runs.
    void hold_mesh_builds();
    // The build's stage and percentage in the modeler's status line (not the modal loading dialog, which
    // would swallow a slider's release); a failure in the message dialog as "MESH BUILD FAILED".
    void show_mesh_build_progress(const std::string& stage, float progress);
    void show_mesh_build_failure(const std::string& text);
    // A build's answer to the mesh editor, which takes only its newest request's.
    virtual void answer_mesh_build(std::uint64_t token, object_asset asset, bool ok);
    // Starts the job on the asset with copies of the project's resources (tests replace it).
    virtual bool launch_mesh_build(assets::mesh_preview_build_job& job, std::uint64_t token, object_asset asset,
                                   std::string* error);
    // Editor frames polled so far: group moves made in one frame (an "Ungroup Meshes") are one undo step.
    std::uint64_t mesh_poll_frames = 0;
    // ---- end of mesh presets, mesh editor actions and build ----

    // ---- Texture and audio editor actions (editor_workspace_texture_actions.cpp,
    //      editor_workspace_audio_actions.cpp) ----
    virtual void preview_texture(std::uint64_t index);
    virtual void new_texture();
    // A texture, mesh or audio track that other records use is deleted only after the user agreed to
    // clear those uses ("... is used by N items"); the deletion, found again by id, and the clearing are
    // one step.
    virtual void delete_texture(std::uint64_t index);
    virtual void delete_audio_track(std::uint64_t index);
    void delete_texture_by_id(const std::string& id);
    void delete_object_asset_by_id(const std::string& id);
    void delete_audio_track_by_id(const std::string& id);
    // Runs `remove` at once when nothing uses the record, else after the user confirms.
    void ask_before_deleting(std::size_t uses, const char* title, const std::string& label,
                             std::function<void()> remove);
    // -1 up, +1 down.
    virtual void move_audio_track(std::uint64_t index, std::int32_t direction);
    virtual void preview_audio_track(std::uint64_t index);
    virtual void pause_audio_track_preview();
    virtual void stop_audio_track_preview();
    virtual void seek_audio_track_preview(float seconds);
    // The id of the track the loaded preview plays, taken before a step is undone or redone; nothing
    // without a loaded preview.
    std::optional<std::string> previewed_track_id() const;
    // After the step: the preview's index follows the track with that id (its own index first when ids
    // repeat); with no such track left the preview stops and is unloaded.
    void follow_previewed_track(const std::optional<std::string>& id);
    // After an undo or redo that changed textures or meshes: the runtime is rebuilt with every texture the
    // step changed or brought back built again from its record, so each mesh and material that uses one
    // shows it; a texture editor open on a changed one shows its record again.
    void follow_resource_changes(const runtime_resource_changes& changes);
    // ---- end of texture and audio editor actions ----

    // ---- The explorer's scene and layer actions (editor_workspace_explorer_actions.cpp) ----
    virtual void edit_scene_sky(std::uint64_t scene);
    virtual void delete_postprocess_keyframe(std::uint64_t scene, std::uint64_t track, std::uint64_t key);
    virtual void add_camera_orbit_modifier(std::uint64_t scene, std::uint64_t camera_track);
    virtual void place_object(std::uint64_t scene, std::uint64_t object_asset_index);
    virtual void place_object_in_current_scene(std::uint64_t object_asset_index);
    virtual void add_audio_at_playback_time(std::uint64_t audio_index);
    virtual void add_audio_at_scene_start(std::uint64_t scene, std::uint64_t audio_index);
    // kind: 0 camera, 1 light, 2 object.
    virtual void remove_scene_track(std::int32_t kind, std::uint64_t scene, std::uint64_t track);
    virtual void add_texture_layer(std::uint64_t scene, std::int32_t z_order);
    virtual void add_procedural_layer(std::uint64_t scene, std::int32_t z_order);
    virtual void delete_layer(std::uint64_t scene, std::uint64_t layer);
    virtual void duplicate_layer(std::uint64_t scene, std::uint64_t layer);
    virtual void move_layer(std::uint64_t scene, std::uint64_t layer, std::int32_t direction);
    virtual void toggle_layer(std::uint64_t scene, std::uint64_t layer);
    virtual void isolate_layer(std::uint64_t scene, std::uint64_t layer);
    virtual void show_all_layers(std::uint64_t scene);
    // ---- end of the explorer's scene and layer actions ----

private:
    // A panel of the layout workspace: dark, at (x, y) of a 1920 x 1080 frame, titled, shown after `visible`.
    static toolkit::gui_panel* add_layout_panel(toolkit::gui_manager& manager, float x, float y, float w, float h,
                                                float padding, const char* title, bool visible);
    void hide_goto_panel();
    void raise(toolkit::gui_control* control);
    toolkit::gui_manager* panels_manager_ = nullptr;

    // Runs the command through the history on the application's project.
    timeline_command_result execute(const timeline_command& command);
    // The common ending of the scene commands: the scene current by id, then a full runtime rebuild.
    void finish_scene_command(const timeline_command_result& r, const std::string& scene_id);
    // A refused scene command's reason, in a message.
    void show_scene_refusal(const timeline_command_result& r);
    // The current scene found again by its id after the project changed under it.
    void follow_current_scene();
    void remember_current_scene();
    // A visible scene manager takes the project and the current scene.
    void refresh_scene_manager();
    // An open keyframe window shows its keyframe as the project now holds it; after an undo or redo even in
    // the box being typed in. Not while the window's own edit is refreshed.
    void refresh_keyframe_window();
    // A visible property editor shows its record as the project now holds it (not during its own apply).
    void refresh_property_editor();
    // A refused time in the window's Time box put the key back: the step its entry began (at that revision)
    // goes with it.
    void withdraw_put_back_time_entry(const std::string& merge_key, std::uint64_t entry_began_at);
    // The merge key of the open keyframe window's steps.
    std::string keyframe_merge_key() const;
    // A box's entry in the keyframe window was dropped: the project, its history and its unsaved state go back
    // to where the entry found them. When the entry already ended (anything else moved the history since),
    // nothing is written and the window shows what is stored.
    void put_back_keyframe_entry(const toolkit::gui_input_box* box);
    // The box's current entry shows its first text again: what the entry wrote is taken back as on a drop,
    // and the entry goes on from there. False, with nothing changed, when the history refuses.
    // `revision` is the history's revision before the writes this take-back may undo: when it moved, the
    // project's views follow.
    bool take_back_keyframe_entry(const toolkit::gui_input_box& box, std::uint64_t revision);
    void install_timeline_handlers();
    bool move_modifier_key(const entry& row, float from, float to);
    bool delete_modifier_at(const entry& row, float t);

    void open_keyframe_editor(std::int32_t kind, const std::string& scene_id, std::uint64_t track_index,
                              std::uint64_t key_index);
    bool edit_keyframe_in_scene(std::size_t scene_index, const entry& row, float t, const std::string& focus_key);
    std::array<std::unique_ptr<KeyframeEditorBase>, 3> owned_keyframe_editors_;

    ZudaDedudoApp& app_;
    // Each opening of a keyframe window starts a new merge key, so its keystrokes fold into one step.
    std::uint64_t keyframe_window_openings_ = 0;
    // Where the entry of the box being typed in the keyframe window began; null between entries.
    std::unique_ptr<keyframe_entry_start> keyframe_entry_;
    bool keyframe_window_applying_ = false;
    bool property_editor_applying_ = false;
    // Set while the refresh after an undo or redo runs.
    bool history_stepped_ = false;
    // What the edits of a frame of several acts leave to follow them once, after its passes.
    void follow_up_edits();
    void evaluate_after_edit();
    toolkit::frame_follow_up edit_follow_up_{[this] { follow_up_edits(); }};
    // The current scene as the editor last chose or saw it: its stored id and the index it had.
    std::string current_scene_id_;
    std::uint64_t current_scene_seen_ = 0;
    // The record the last property apply wrote (kind, ids, the keyframe time it left) and its merge key.
    std::string property_apply_record_;
    std::string property_apply_merge_key_;
    std::uint64_t property_apply_steps_ = 0;
    // Audio feedback: the visualizers' gains and bands, and the frame's recent samples.
    audio_visual_feedback audio_visuals_;
    std::array<float, audio_visual_feedback::max_samples> recent_samples_{};
    // What waits for the save the unsaved-changes question asked for, and what to tell the user about it.
    std::function<void()> after_project_save_;
    std::string after_project_save_held_back_;
    // The quit question last asked: its form, the messages of exports that ended under it, and the message
    // dialog's count when it showed (it is open while the dialog is open under that count).
    struct quit_question {
        bool unsaved = false;
        std::vector<std::string> ended;
        std::uint64_t shown = 0;
    };
    std::optional<quit_question> quit_question_;
    // Asks the quit question in its form, with the notice of what quitting cancels as it stands now.
    void show_quit_question(bool unsaved, std::vector<std::string> ended);
    void show_unsaved_question(std::function<void()> proceed, const unsaved_question& asked);
    // The folders the pickers remember: last saved to, last loaded from or saved to, last chose a file to
    // use from, last exported to. They start as the editor's settings file left them and are written back
    // there when they change.
    std::filesystem::path last_save_folder_;
    std::filesystem::path last_project_folder_;
    std::filesystem::path last_use_folder_;
    std::filesystem::path last_export_folder_;
    std::array<std::filesystem::path, preset_kind_count> last_preset_folders_;
    void remember_picker_folders();
    // The folder of a file chosen to use, or of an export's output, remembered for the next picker.
    void remember_use_folder(const std::filesystem::path& chosen);
    void remember_export_folder(const std::filesystem::path& output);
    // The folder of a preset saved or loaded through a picker request, remembered for that kind of preset
    // (other requests are left alone).
    void remember_preset_folder(std::int32_t request, const std::filesystem::path& chosen);
    // The project path as a new project (or the start) left it: while the application still has this
    // path, the project has no file of its own. Empty once the project was saved or replaced by a load.
    std::filesystem::path untitled_path_;
    bool untitled_ = true;
};

}  // namespace velmar::gamedev::engine::gui
