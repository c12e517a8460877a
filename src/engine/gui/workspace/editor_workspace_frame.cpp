// The editor's part of every frame: the GUI pass and what it tells the application about the pointer
// and the keys.
#include <chrono>

#include "core/mouse_state.h"
#include "engine/gui/dialogs/loading_project_dialog.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "gui/frame_context.h"
#include "gui/gui_manager.h"
#include "gui/keyboard_focus.h"
#include "platform/input_events.h"
#include "platform/keyboard_state.h"
#include "platform/window_loop.h"

namespace velmar::gamedev::engine::gui {

void editor_workspace::draw_gui(core::pixel_data* surface, float frame_seconds) {
    if (!manager) return;
    toolkit::frame_context ctx;
    ctx.surface = surface;
    ctx.delta_time = frame_seconds;
    // The clock the window loop times the pointer's presses by.
    ctx.now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    ctx.last_shown = runtime::last_present_seconds;
    ctx.pointer = &core::mouse;
    ctx.keyboard = &runtime::keyboard;
    // The frame's events in order: several acts in one frame run one by one, as they came.
    ctx.events = &runtime::frame_events;
    manager->update_and_draw(ctx);
}

bool editor_workspace::works_in_background() const {
    const bool previewing = preview_state == 1 && preview_player != nullptr && preview_player->playing;
    return mesh_build_job != nullptr || pending_mesh_build.pending || previewing;
}

bool editor_workspace::gui_holds_pointer(const core::mouse_state* pointer) const {
    if (!manager) return false;
    if (manager->overlay_owner != nullptr) return true;
    return pointer != nullptr && manager->blocks_pointer_at(pointer->x, pointer->y);
}

bool editor_workspace::gui_takes_typing() const { return toolkit::has_keyboard_focus(); }

void editor_workspace::set_loading_failed(bool failed) {
    if (loading_dialog != nullptr) loading_dialog->failed = failed;
}

}  // namespace velmar::gamedev::engine::gui
