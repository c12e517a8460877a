/*
 * Builds the workspace's panel for the audio visualizer, starts it with the visibility stored in
 * audio_vis_visible, and keeps the control's pointer so that other methods can feed it samples.
 */
#include <algorithm>

#include "engine/gui/asset_editors/gui_audio_visualizer.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

void editor_workspace::setup_audio_visualizer_panel(toolkit::gui_manager& manager, const core::font* ui_font) {
    audio_vis_panel = add_layout_panel(manager, 20.0f, 1080.0f - 180.0f - 280.0f, 420.0f, 180.0f, 6.0f, "AUDIO VIS",
                                       audio_vis_visible);
    toolkit::gui_panel& panel = *audio_vis_panel;
    panel.resizable = true;
    panel.set_min_size(420.0f, 180.0f);
    panel.set_on_close([this] {
        // The flag changes with the panel so that the stored visibility matches what is shown.
        audio_vis_visible = false;
        audio_vis_panel->set_visible(false);
    });
    panel.header->set_font(ui_font);
    // The application feeds it every frame.
    audio_visualizer = add_audio_visualizer(panel, 0.0f, 0.0f);
    // Padding counts on both sides, and the result never falls below 0.
    audio_visualizer->set_size(std::max(panel.w - 2.0f * panel.padding, 0.0f),
                               std::max(panel.h - 2.0f * panel.padding - panel.content_top, 0.0f));
    audio_visualizer->fill_width = true;
}

}  // namespace velmar::gamedev::engine::gui
