#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/playback/playback_state.h"
#include "engine/project/validation_issue.h"
#include "platform/video_encoder_capability.h"
#include "platform/video_export_options.h"

namespace velmar::gamedev::core {
class font;
struct mouse_state;
struct pixel_data;
}  // namespace velmar::gamedev::core

namespace velmar::gamedev::engine {

// The editor's dialogs the application talks to.
enum class editor_dialog {
    loading,       // the shared progress dialog (project loading and exports)
    message,       // the modal message / confirmation dialog
    video_export,  // the video export settings dialog
    demo_export,   // the demo export settings dialog
};

// What the application asks of the editor's GUI: the GUI manager's raising, the dialogs and the
// modeler scene. This base is the editor without a GUI: no dialog exists, so every step that
// uses one is skipped, and there is no modeler scene to synchronise. The editor workspace
// installs its own implementation (ZudaDedudoApp::set_editor_services). Main thread only.
class editor_services {
public:
    virtual ~editor_services() = default;

    // Whether the dialog exists. The calls below are only made for dialogs that exist.
    virtual bool has_dialog(editor_dialog) const { return false; }

    // The GUI manager: true while its update pass runs; its pending-front list; moving a control
    // to the top now; raising it (now or after the pass) with its front_requested set.
    virtual bool gui_dispatching() const { return false; }
    virtual void append_pending_front(editor_dialog) {}
    virtual void move_to_front(editor_dialog) {}
    virtual void bring_to_front(editor_dialog) {}

    // The loading dialog. The title goes through its panel; the progress is clamped to 0..1.
    virtual void set_loading_title(const std::string&) {}
    virtual void set_loading_status(const std::string&) {}
    virtual void set_loading_progress(float) {}
    virtual void set_loading_visible(bool) {}
    virtual void set_loading_cancellable(bool) {}
    // Replaces what the dialog's close or cancel action calls; an empty function removes it.
    virtual void set_loading_on_cancel(std::function<void()>) {}

    // The message dialog: a message with "OK", or a confirmation with two captions and actions.
    virtual void show_message(const std::string& /*title*/, const std::string& /*text*/) {}
    virtual void show_confirm(const std::string& /*title*/, const std::string& /*text*/,
                              const std::string& /*confirm_caption*/, const std::string& /*cancel_caption*/,
                              std::function<void()> /*on_confirm*/, std::function<void()> /*on_cancel*/) {}
    // A message from work that went on by itself (an export that ended, a sound the preview could not load):
    // shown as a message, but a quit question open over the editor stays to be answered, showing it too.
    virtual void show_background_message(const std::string& title, const std::string& text) { show_message(title, text); }
    // A question before a file on disk is replaced ("Replace", "Cancel"): no key or click begun before it
    // showed answers it, and Escape or its close button is Cancel.
    virtual void show_replace_question(const std::string& /*title*/, const std::string& /*text*/,
                                       std::function<void()> /*on_replace*/, std::function<void()> /*on_cancel*/) {}

    // The export dialogs: opening the video one on options, hiding either (video_export or demo_export).
    virtual void open_video_export_dialog(const video_export::options&,
                                          const std::vector<runtime::video_encoder_capability>&) {}
    virtual void hide_dialog(editor_dialog) {}
    // An export was written to what the user chose (the movie file, the demo's path): only a folder an
    // export succeeded into is proposed to the next one.
    virtual void export_written(const std::filesystem::path& /*chosen*/) {}

    // Writes the modeler scene into the project when the modeler's scene is enabled.
    virtual void sync_modeler_scene_to_project() {}

    // The editor's views of the project, asked for by the deferred updates: the timeline rows
    // with their handlers, the resource editors' lists and the statistics pages.
    virtual void rebuild_timeline_entries() {}
    virtual void refresh_editors() {}
    virtual void refresh_stats_panel() {}
    // After a runtime rebuild: the timeline's current time follows the playback position.
    virtual void follow_playback_position(float /*seconds*/) {}

    // The texture-build worker's news, by texture id, for the texture editor: a status ("Queued",
    // "Error"), and a build stored in the runtime's resource manager under the id.
    virtual void texture_build_status(const std::string& /*id*/, const std::string& /*status*/) {}
    virtual void texture_build_stored(const std::string& /*id*/) {}

    // A full runtime rebuild ended: on success the resource editors take the rebuilt textures, on failure
    // the texture editor's preview is cleared.
    virtual void runtime_rebuilt(bool /*ok*/) {}

    // The runtime was reset to empty: the editor drops its selection and ends keyframe editing.
    virtual void reset_editing_state() {}

    // The transport: every playback state change (the play, pause and stop buttons follow it), and once
    // per editor frame the time display.
    virtual void on_playback_state(playback_state) {}
    virtual void update_time_label() {}

    // Each editor frame after the runtime has advanced, with the frame's playback end time: the
    // playlist of audio tracks, the timeline's length and playhead, the audio status and visualizers.
    virtual void audio_feedback(float /*end*/) {}
    // ---- Saving and quitting (the editor's project dialogs) ----
    // A save refused for validation errors: the editor shows the report; nothing was written.
    virtual void show_save_refused(const std::vector<project_validation::issue>& /*issues*/) {}
    // The window asks to close: true closes it now. The editor asks first while changes are unsaved.
    virtual bool window_close_requested() { return true; }
    // Escape was pressed in an editor frame: true quits now. The editor applies its own rule instead.
    virtual bool quit_on_escape() { return true; }
    // ---- Start-up and the editor frame ----
    // The editor's start-up: every control made once, the views filled (the application then starts a
    // new project).
    virtual void start_editor() {}
    // Before the GUI pass: F1 hides or shows the layout windows; the editor windows are laid out.
    virtual void toggle_layout_windows() {}
    virtual void layout_editor_panels() {}
    // The GUI pass over the window framebuffer, with the frame's time in seconds.
    virtual void draw_gui(core::pixel_data* /*surface*/, float /*frame_seconds*/) {}
    // An open popup, or a control that blocks the pointer under it, keeps Space from the transport.
    virtual bool gui_holds_pointer(const core::mouse_state* /*pointer*/) const { return false; }
    // A text box with the keyboard focus (or a slider's open entry) takes the keys typed: Space types there
    // and does not play.
    virtual bool gui_takes_typing() const { return false; }
    // Whether the statistics are refreshed every frame (the panel shows or stats are logged).
    virtual bool stats_refresh_each_frame() const { return false; }
    // The 13-point interface font (the layer overlay's captions); null without one.
    virtual const core::font* interface_font() const { return nullptr; }
    // The loading dialog's failed flag: a failed load keeps the dialog up for the user to close.
    virtual void set_loading_failed(bool) {}
    // A new or loaded project replaced the old one: editors end their editing without an apply, and a
    // visible scene manager shows the current scene.
    virtual void project_replaced() {}
    // ---- end of start-up and the editor frame ----

    // ---- The modeler's background mesh build ----
    // Once per editor frame: the running build's progress, or its answer handed to the modeler.
    virtual void poll_mesh_build_job() {}
    // Whether the editor has work that goes on without input (a background build, a sound preview
    // playing): the frames go on, and the loop sleeps only once it ends.
    virtual bool works_in_background() const { return false; }
    // ---- end of the modeler's background mesh build ----

    // ---- Workspace shell ----
    // The check marks of the layout menus from the project and the runtime.
    virtual void sync_menu_checks() {}
    // A MODE choice carried out after the GUI pass: menus, editors and windows follow the new mode.
    virtual void switch_workspace_mode(std::int32_t /*mode*/) {}
    // ---- end of workspace shell ----
};

}  // namespace velmar::gamedev::engine
