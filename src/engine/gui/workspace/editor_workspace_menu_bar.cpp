/*
 * Builds the editor's menu bar and carries out its MODE and FILE commands. The bar is created
 * once, then cleared and refilled on every setup for the workspace in use, so a setup can be
 * repeated at will. Dropdown handlers receive only an item's position, which makes the order of
 * the labels a contract with the command methods that switch on it. The VIEW, RENDER and SHADING
 * menus of the Layout workspace are also kept as members, so sync_menu_checks can correct their
 * marks without a rebuild.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/render_backend_settings.h"
#include "core/resource_directory.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/dialogs/demo_export_dialog.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/project_settings_dialog.h"
#include "engine/gui/dialogs/scene_manager_dialog.h"
#include "engine/gui/dialogs/video_export_dialog.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/gui/workspace/render_menu_table.h"
#include "engine/playback/runtime_context.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "platform/video_encoder_probe.h"
#include "platform/window_mode.h"

namespace velmar::gamedev::engine::gui {

namespace {

// "Export Video" always starts from these, never from the options used last.
video_export::options fresh_video_export_options(const project& p, const std::filesystem::path& folder) {
    video_export::options o;
    // A project without a name still gets a usable file name: an empty name gives Demo.mp4 in the
    // folder.
    o.output_path = folder / ((p.name.empty() ? std::string("Demo") : p.name) + ".mp4");
    // Both sides are raised to at least 16, so a project with a zero or negative size still opens
    // the dialog with a positive one: 0 becomes 16, while 1920 stays 1920.
    o.width = std::max(p.settings.default_render_width, 16);
    o.height = std::max(p.settings.default_render_height, 16);
    o.fps = 30;
    o.container = 0;
    o.codec = 0;
    o.encoder = 0;
    o.quality = 2;
    o.include_audio = true;
    o.sample_rate = 48000;
    o.channels = 2;
    return o;
}

using menu_item = toolkit::gui_dropdown::item;

// The second field is the item's kind: 0 for a plain action, 1 for an independent check, 2 for a
// radio item. Only kind 2 carries a group name, and check_radio_group relies on both to find its
// items.
menu_item check_item(const char* label, bool checked) { return menu_item{label, 1, checked, {}}; }
menu_item radio_item(std::string label, const char* group, bool checked) {
    return menu_item{std::move(label), 2, checked, group};
}
menu_item action_item(const char* label) { return menu_item{label, 0, false, {}}; }

// Checks exactly the item at `chosen` among the radio items of `group` (none when it names none of them).
void check_radio_group(toolkit::gui_dropdown& menu, const std::string& group, int chosen) {
    // `chosen` counts from the top of the whole menu, not from the start of the group. A value of
    // -1 equals no position, so it clears the group, and items of other groups keep their marks.
    for (std::size_t k = 0; k < menu.items.size(); ++k) {
        menu_item& item = menu.items[k];
        if (item.kind == 2 && item.group == group) item.checked = static_cast<int>(k) == chosen;
    }
}

std::vector<menu_item> mode_items(std::int32_t mode) {
    // Any value other than 1, 2 or 3 counts as Layout, so exactly one item is checked even for an
    // unknown mode such as 7. The menu order differs from the numbers: Modeler comes second but is
    // mode 2, Materials third but mode 1.
    const bool layout = mode != 1 && mode != 2 && mode != 3;
    return {radio_item("Layout", "workspace_mode", layout), radio_item("Modeler", "workspace_mode", mode == 2),
            radio_item("Materials", "workspace_mode", mode == 1), radio_item("Composer", "workspace_mode", mode == 3)};
}

}  // namespace

void editor_workspace::setup_main_menu(toolkit::gui_manager& manager, const core::font* font) {
    // Kept as members so that the overload without arguments can rebuild the bar later.
    menu_manager = &manager;
    menu_font = font;
    setup_main_menu();
}

void editor_workspace::setup_main_menu() {
    if (!main_menu_bar) {
        // Without a manager there is nothing to create the bar, so the call does nothing until the
        // other overload has supplied one.
        if (!menu_manager) return;
        main_menu_bar = menu_manager->add_menu_bar();
    }
    toolkit::gui_menu_bar& bar = *main_menu_bar;
    bar.clear();
    // Cleared before the early returns below: in workspaces without these menus they stay null,
    // and sync_menu_checks takes null as "not present".
    view_menu = nullptr;
    render_menu = nullptr;
    shading_menu = nullptr;

    bar.x = 0.0f;
    bar.y = 0.0f;
    bar.set_size(1920.0f, 24.0f);
    bar.set_font(menu_font);
    bar.menu_width = 120.0f;
    bar.outer_padding = 0.0f;
    bar.spacing = 0.0f;
    bar.background = {60, 60, 70, 200};
    bar.border_color = {90, 90, 120, 255};
    bar.draw_border = false;
    bar.auto_width = false;

    bar.add_button("\u26F6", [this] { toggle_fullscreen(); }, 24.0f, true, {1.0f, 1.0f, 1.0f}, {90, 110, 85},
                   {70, 70, 110});
    bar.add_button("\u2715", [this] { request_quit(); }, 24.0f, true, {1.0f, 1.0f, 1.0f}, {90, 110, 85}, {70, 70, 110});

    bar.add_menu("FILE",
                 {"New Project", "Load Project", "Save Project", "Project Settings", "Scene Manager", "Export Demo",
                  "Export Video", "About", "Quit"},
                 [this](int i) { file_menu_command(i); });
    const std::int32_t mode = static_cast<std::int32_t>(app().workspace());
    // The menu is added empty and filled afterwards because its items carry a kind, a mark and a
    // group, while FILE gets by with bare labels.
    toolkit::gui_dropdown* mode_menu = bar.add_menu("MODE", {}, nullptr);
    mode_menu->set_items(mode_items(mode));
    mode_menu->set_on_change([this](int i) { mode_menu_command(i); });

    // Materials and Composer have FILE and MODE alone.
    if (mode == 1 || mode == 3) return;
    if (mode == 2) {
        const MeshEditor* m = mesh_editor;
        // Without a mesh editor the menu shows defaults: Textured, lights and shaders on, and no
        // CSG overlay or tuning checked.
        const int shown = m ? static_cast<int>(m->display_mode) : 2;
        toolkit::gui_dropdown* view = bar.add_menu("VIEW", {}, nullptr);
        view->set_items({radio_item("Wireframe", "modeler_view", shown == 0),
                         radio_item("Solid", "modeler_view", shown == 1),
                         radio_item("Textured", "modeler_view", shown == 2)});
        view->set_on_change([this](int i) { modeler_view_command(i); });
        toolkit::gui_dropdown* options = bar.add_menu("OPTIONS", {}, nullptr);
        options->set_items({check_item("Use Lights", m ? m->use_lights : true),
                            check_item("Use Shaders", m ? m->use_shaders : true)});
        // The handler also takes the dropdown, since the command reads the item's new check state
        // back from it. The pointer is captured by value, because the local variable is gone when
        // the handler runs.
        options->set_on_change([this, options](int i) { modeler_options_command(*options, i); });
        toolkit::gui_dropdown* debug = bar.add_menu("CSG DEBUG", {}, nullptr);
        static constexpr const char* overlay_labels[6] = {"Cut Lines",    "Cut Fragments", "Kept Primary",
                                                          "Kept Operand", "Open Edges",    "Classification"};
        std::vector<menu_item> debug_items;
        // Label k stands for csg_overlays[k], and csg_debug_command uses the same positions 0 to
        // 5. Tuning follows at position 6, so a new overlay has to change the labels, the loop
        // bound and that method together.
        for (std::size_t k = 0; k < 6; ++k) debug_items.push_back(check_item(overlay_labels[k], m && m->csg_overlays[k]));
        debug_items.push_back(check_item("Tuning", m && m->show_csg_tuning));
        debug->set_items(std::move(debug_items));
        debug->set_on_change([this, debug](int i) { csg_debug_command(*debug, i); });
        return;
    }

    // Layout: the back-end settings shown are the normalised ones, and the project keeps those.
    project& p = document();
    // Done before render_menu_items reads the settings below, so the marks are worked out from
    // values already normalised.
    p.settings.render_backend = renderer::normalize_render_backend_settings(p.settings.render_backend);
    const playback::runtime_context* rt = app().runtime();

    view_menu = bar.add_menu("VIEW", {}, nullptr);
    // Position 0 is fog and 1 is shadows, as sync_menu_checks and layout_view_command assume. With
    // no runtime both start unchecked.
    view_menu->set_items({check_item("Fog Enabled", rt && rt->scene.fog_enabled),
                          check_item("Shadows Enabled", rt && rt->scene.shadows)});
    // The handler captures this local copy, so it keeps the dropdown it belongs to even after the
    // member is set to null by a later setup.
    toolkit::gui_dropdown* view = view_menu;
    view_menu->set_on_change([this, view](int i) { layout_view_command(*view, i); });

    render_menu = bar.add_menu("RENDER", {}, nullptr);
    // The positions of these items must agree with the index ranges in render_command, for example
    // 0 to 5 for the resolutions.
    render_menu->set_items(render_menu_items(p.settings, app().resolution_menu_index()));
    render_menu->set_on_change([this](int i) { render_command(i); });

    shading_menu = bar.add_menu("SHADING", {}, nullptr);
    // This is a menu position from 0 to 3, not the stored shading model, which shading_command
    // numbers from 1 to 4.
    const int shading = app().shading_model_menu_index();
    shading_menu->set_items({radio_item("Lambert", "shading", shading == 0), radio_item("Gouraud", "shading", shading == 1),
                             radio_item("Phong (V)", "shading", shading == 2),
                             radio_item("Phong (P)", "shading", shading == 3)});
    shading_menu->set_on_change([this](int i) { shading_command(i); });

    toolkit::gui_dropdown* tools = bar.add_menu("TOOLS", {}, nullptr);
    // The order matches the cases of tools_command. The two check items, at 0 and 7, have their
    // state read back from the menu; the actions between them carry no mark.
    tools->set_items({check_item("Log Stats To File", stats_logging), action_item("Toggle Stats Panel"),
                      action_item("Toggle Object Explorer"), action_item("Toggle Timeline"),
                      action_item("Toggle Audio Vis"), action_item("Hide/Show Windows (F1)"),
                      action_item("Validate Project"), check_item("Framebuffer Layer Bounds", show_layer_bounds)});
    tools->set_on_change([this, tools](int i) { tools_command(*tools, i); });
}

// Brings the marks in line with the current state after it changed elsewhere than in the menu.
// Menus absent from this workspace are null and skipped.
void editor_workspace::sync_menu_checks() {
    const playback::runtime_context* rt = app().runtime();
    // With no runtime there is no state to read, so the fog and shadow marks stay as they are.
    if (view_menu && rt) {
        view_menu->set_item_checked(0, rt->scene.fog_enabled);
        view_menu->set_item_checked(1, rt->scene.shadows);
    }
    if (render_menu) {
        const project_settings& s = document().settings;
        // checked_index must be a position in the whole menu, as check_radio_group compares it
        // that way: a tile size of 32 is the second of its group but sits at position 11.
        for (const render_menu_group& group : render_menu_groups(s, app().resolution_menu_index()))
            check_radio_group(*render_menu, group.name, group.checked_index);
    }
    if (shading_menu) {
        const int chosen = app().shading_model_menu_index();
        check_radio_group(*shading_menu, "shading", chosen);
        shading_menu->set_selected_index(chosen);
    }
}

void editor_workspace::mode_menu_command(int index) {
    // The menu's order is Layout, Modeler, Materials, Composer; the switch waits for the end of the GUI pass.
    static constexpr workspace_mode modes[4] = {workspace_mode::layout, workspace_mode::modeler,
                                                workspace_mode::materials, workspace_mode::composer};
    // Position 1 asks for the Modeler, while an index outside 0 to 3 falls back to Layout instead
    // of reading past the array.
    app().request_workspace_switch(index >= 0 && index < 4 ? modes[index] : workspace_mode::layout);
}

// The cases follow the label order given to the FILE menu in setup_main_menu, so inserting a label
// there shifts the numbers here. Dialogs that do not exist are skipped without a message.
void editor_workspace::file_menu_command(int index) {
    const project& p = document();
    switch (index) {
        case 0:
            request_new_project();
            break;
        case 1:
            request_load_project();
            break;
        case 2:
            request_save_project();
            break;
        case 3:
            if (!settings_dialog) break;
            settings_dialog->open(project_settings_values());
            bring_control_to_front(settings_dialog);
            break;
        case 4:
            if (!scene_manager) break;
            // The dialog and its inner panel each have a visible flag, and both are set before the
            // current project and scene are handed over.
            scene_manager->visible = true;
            scene_manager->panel.visible = true;
            scene_manager->set_project(p, current_scene_index());
            bring_control_to_front(scene_manager);
            break;
        case 5:
            // The last demo export choices, as a cancelled folder choice brings them back.
            if (demo_dialog) reopen_demo_export_dialog();
            break;
        case 6:
            if (!video_dialog) break;
            // The encoders are queried anew at each opening, along with a fresh set of options.
            video_dialog->open(fresh_video_export_options(p, proposed_export_folder()), runtime::query_video_encoders());
            bring_control_to_front(video_dialog);
            break;
        case 7:
            show_about_box();
            break;
        case 8:
            request_quit();
            break;
        default:
            break;
    }
}

void editor_workspace::show_about_box() {
    if (!messages) return;
    messages->show_message_with_button("ABOUT", "Tindrel v1.0\nMade by the Tindrel developers", "Close");
    messages->image_mode = true;
    // Once image_loaded is set, later openings skip looking up the path.
    if (!messages->image_loaded) {
        // A missing or unreadable logo leaves the box text only; the next opening tries again.
        if (char* logo = runtime::resolve_resource_path("tindrel_logo.png")) {
            // The path belongs to this function and is released with free, which may happen only
            // after the load has used it.
            messages->load_image_once(logo);
            std::free(logo);
        }
    }
    if (messages->message_label) messages->message_label->alignment = 1;
    bring_control_to_front(messages);
}

void editor_workspace::toggle_fullscreen() { runtime::toggle_fullscreen(); }

}  // namespace velmar::gamedev::engine::gui
