#include <fmt/format.h>

#include "engine/editing/edit_history.h"

#include "engine/app/zudadedudo_app.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

void editor_workspace::connect_keyframe_editors() {
    for (KeyframeEditorBase* editor : keyframe_editors) {
        if (!editor) continue;
        editor->on_edit = [this] { apply_keyframe_editor(); };
        editor->on_close = [this] {
            keyframe_editing = false;
            active_keyframe_editor = nullptr;
        };
        editor->wire_inputs();
    }
}

void editor_workspace::open_keyframe_editor(std::int32_t kind, const std::string& scene_id,
                                            std::uint64_t track_index, std::uint64_t key_index) {
    KeyframeEditorBase* editor = keyframe_editors[static_cast<std::size_t>(kind)];
    if (!editor) return;
    keyframe_editing = true;
    keyframe_scene_id = scene_id;
    keyframe_editor_kind = kind;
    keyframe_track_index[static_cast<std::size_t>(kind)] = track_index;
    keyframe_index = key_index;
    for (KeyframeEditorBase* other : keyframe_editors)
        if (other && other != editor && other->panel()) other->panel()->set_visible(false);
    active_keyframe_editor = editor;
    ++keyframe_window_openings_;
    editor->load(app_.project(), scene_id, track_index, key_index);
    editor->bring_to_front();
}

void editor_workspace::open_camera_keyframe_editor(const std::string& scene_id, std::uint64_t track_index,
                                                   std::uint64_t key_index) {
    open_keyframe_editor(0, scene_id, track_index, key_index);
}

void editor_workspace::open_light_keyframe_editor(const std::string& scene_id, std::uint64_t track_index,
                                                  std::uint64_t key_index) {
    open_keyframe_editor(1, scene_id, track_index, key_index);
}

void editor_workspace::open_object_keyframe_editor(const std::string& scene_id, std::uint64_t track_index,
                                                   std::uint64_t key_index) {
    open_keyframe_editor(2, scene_id, track_index, key_index);
}

bool editor_workspace::apply_keyframe_editor() {
    KeyframeEditorBase* editor = active_keyframe_editor;
    if (!editor) return false;
    const std::string merge_key = fmt::format("keyframe window {}", keyframe_window_openings_);
    const timeline_command_result r =
        app_.history().execute_edit(app_.project(), timeline_change_kind::transform, merge_key, [editor](project& p) {
            timeline_command_result out;
            out.ok = editor->apply(p);
            out.changed = out.ok && editor->last_apply_changed();
            if (!out.ok) out.message = editor->last_error();
            return out;
        });
    if (editor->panel() && !editor->panel()->visible) {
        // The keyframe is gone: the window closed itself.
        keyframe_editing = false;
        active_keyframe_editor = nullptr;
    }
    if (!r.ok || !r.changed) return false;
    keyframe_index = editor->keyframe_index();
    refresh_after_edit();
    return true;
}

}  // namespace velmar::gamedev::engine::gui
