// The editor's start-up: fonts, the GUI manager and every control made once, in a fixed order.
#include <memory>

#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "gui/gui_manager.h"
#include "platform/font.h"

namespace velmar::gamedev::engine::gui {

void editor_workspace::start_editor() {
    if (!ui_font) ui_font = std::make_unique<core::font>("Segoe UI", 13.0f);
    if (!secondary_font) secondary_font = std::make_unique<core::font>("Segoe UI", 15.0f);
    // The transport's glyphs come from the bundled symbol face: the system's faces here lack them.
    if (!symbol_font)
        symbol_font = std::make_unique<core::font>(core::font::from_file(core::bundled_symbol_font_path(), 16.0f));
    if (!manager) manager = std::make_unique<toolkit::gui_manager>();

    // A second start-up throws the old controls away: nothing may point at them afterwards. The
    // manager itself stays, so whoever kept a pointer to it keeps a valid one.
    keyframe_editors = {};
    active_keyframe_editor = nullptr;
    keyframe_editing = false;
    owned_keyframe_editors_ = {};
    release_resource_editors();
    timeline = nullptr;
    timeline_context_menu = nullptr;
    main_menu_bar = nullptr;
    status_label = nullptr;
    view_menu = nullptr;
    render_menu = nullptr;
    shading_menu = nullptr;
    stats_panel = nullptr;
    stats_page_menu = nullptr;
    stats_label = nullptr;
    file_picker = nullptr;
    loading_dialog = nullptr;
    messages = nullptr;
    cleanup_dialog = nullptr;
    settings_dialog = nullptr;
    video_dialog = nullptr;
    demo_dialog = nullptr;
    inspector = nullptr;
    scene_manager = nullptr;
    dialog_manager = nullptr;
    manager->overlay_owner = nullptr;
    manager->pending_front.clear();
    manager->controls.clear();

    toolkit::gui_manager& m = *manager;
    const core::font* font = ui_font.get();
    // In this order: main menu, transport controls, timeline panel, project dialogs, audio visualizer
    // panel, keyframe windows, statistics, resource editors.
    setup_main_menu(m, font);
    setup_transport_controls(m, font, symbol_font.get());
    setup_status_line(m, font);
    setup_timeline_panel(m, font);
    setup_project_dialogs(m, font);
    setup_audio_visualizer_panel(m, font);
    setup_keyframe_editors(m, font);
    setup_stats_panel(m, font);
    setup_resource_editors();

    rebuild_timeline_entries();
    refresh_stats_panel();
    refresh_editors();
}

void editor_workspace::project_replaced() {
    // Nothing the modeler holds belongs to the new project, whatever ids it shares with the old one.
    if (mesh_editor != nullptr) mesh_editor->end_editing();
    // A build of the project that was there (against its resources) has nobody left to answer.
    stop_mesh_builds();
    remember_current_scene();
    refresh_scene_manager();
    // Ids repeat between projects ("texture_1"): an open record of the old project must not be edited
    // into the new one.
    if (texture_editor != nullptr) texture_editor->end_editing();
    if (audio_editor != nullptr) audio_editor->end_editing();
    current_texture_index = 0;
    current_audio_index = 0;
    // So do the properties window and the timeline's value edit: what is typed into them after the
    // replacement would land in whatever record of the new project has the same ids.
    property_editor_hide();
    if (timeline != nullptr) timeline->end_numeric_edit();
    // What the status line said (a save) was about the project before.
    show_status("", "");
}

}  // namespace velmar::gamedev::engine::gui
