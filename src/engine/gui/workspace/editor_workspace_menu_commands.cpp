/*
 * Applies the picks made in the workspace's VIEW, OPTIONS, CSG DEBUG, RENDER, SHADING and TOOLS
 * menus. A handler turns the item position into a value and passes it to whatever shows it: the
 * mesh editor, the running scene, the renderer or a panel. Picks that belong to the project go
 * through record_menu_edit, which makes them undoable, while mesh editor and panel state is set
 * directly. The validation report closes the file: its choices lead to the cleanup dialog or,
 * through go_to_issue, to the place of an issue in the timeline.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/render_backend_settings.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/resource_cleanup_dialog.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/gui/workspace/render_menu_table.h"
#include "engine/gui/workspace/validation_report.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "engine/project/record_ids.h"
#include "engine/project/resource_usage.h"
#include "engine/project_validation/issue_navigation.h"
#include "engine/project_validation/validate_project.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "renderer/render_driver_selection.h"

namespace velmar::gamedev::engine::gui {

namespace {

void log_line(core::log_level level, const std::string& text, bool colour) {
    core::logger::instance().log(level, text, colour);
}

// The new state of a check item the dropdown flipped before calling its handler; false when it has none.
bool item_checked(const toolkit::gui_dropdown& menu, int index) { return menu.is_item_checked(index); }

// A menu's write to the project as one undoable step, so it counts as unsaved; `write` says whether it
// changed anything (an unchanged pick adds no step).
void record_menu_edit(ZudaDedudoApp& app, const std::function<bool(project&)>& write) {
    // The result of `write` becomes the "changed" field of the command result, so a callback must
    // compare old and new values rather than simply return true.
    app.history().execute_edit(app.project(), timeline_change_kind::value, {}, [&](project& p) {
        return timeline_command_result{true, write(p), timeline_change_kind::value, {}};
    });
}

}  // namespace

void editor_workspace::modeler_view_command(int index) {
    if (!mesh_editor) return;
    MeshEditor& m = *mesh_editor;
    // Positions 1 and 2 are kept and anything else becomes 0, so the cast below only ever sees 0,
    // 1 or 2.
    const int view = index == 1 || index == 2 ? index : 0;
    m.display_mode = static_cast<mesh_preview::mode>(view);
    // The mesh editor has two view dropdowns of its own; both are set here so that they agree with
    // the menu bar.
    if (m.preview_panel.view_dropdown) m.preview_panel.view_dropdown->set_selected_index(view);
    if (m.edit_space.view_dropdown) m.edit_space.view_dropdown->set_selected_index(view);
    if (m.preview_panel.preview) m.preview_panel.preview->render_mode = m.display_mode;
}

void editor_workspace::modeler_options_command(const toolkit::gui_dropdown& menu, int index) {
    if (!mesh_editor) return;
    MeshEditor& m = *mesh_editor;
    if (index == 0) {
        m.use_lights = item_checked(menu, 0);
        // The editor's flag is stored even when no preview exists; the preview only receives a
        // copy.
        if (m.preview_panel.preview) m.preview_panel.preview->lighting = m.use_lights;
    } else if (index == 1) {
        // The preview draws without a shader switch of its own: the editor keeps the flag.
        m.use_shaders = item_checked(menu, 1);
    }
}

void editor_workspace::csg_debug_command(const toolkit::gui_dropdown& menu, int index) {
    if (!mesh_editor) return;
    MeshEditor& m = *mesh_editor;
    // Positions 0 to 5 select an overlay flag directly and 6 is the tuning panel. The range check
    // also guards the array index, and other positions do nothing.
    if (index >= 0 && index < 6) {
        m.csg_overlays[static_cast<std::size_t>(index)] = item_checked(menu, index);
        // Taken after the flag is stored, so the mask includes this pick. When the last overlay is
        // switched off the mask is 0, which turns the overlay off as a whole.
        const int mask = m.overlay_mask();
        if (mesh_preview* preview = m.preview_panel.preview) {
            preview->csg_overlay_filter = mask;
            preview->csg_overlay = mask != 0;
        }
    } else if (index == 6) {
        m.show_csg_tuning = item_checked(menu, 6);
        if (m.csg_tuning.panel) m.csg_tuning.panel->visible = m.show_csg_tuning;
    }
}

// Writes the new state twice: to the running scene, so that it shows at once, and to the scene
// record as an undoable edit. Without a runtime nothing happens at all; without a current scene
// only the running copy changes.
void editor_workspace::layout_view_command(const toolkit::gui_dropdown& menu, int index) {
    playback::runtime_context* rt = app().runtime();
    if (!rt || (index != 0 && index != 1)) return;
    const bool on = item_checked(menu, index);
    scene_record* scene = current_scene();
    if (index == 0) {
        rt->scene.fog_enabled = on;
        // std::exchange stores the new value and returns the old one, so one expression both
        // writes and detects a change: true over true compares equal and adds no step.
        if (scene) record_menu_edit(app(), [&](project&) { return std::exchange(scene->settings.fog_enabled, on) != on; });
        log_line(core::log_level::info, fmt::format("Fog {}", on ? "enabled" : "disabled"), true);
    } else {
        rt->scene.shadows = on;
        if (scene) record_menu_edit(app(), [&](project&) { return std::exchange(scene->settings.shadows, on) != on; });
        log_line(core::log_level::info, fmt::format("Shadows {}", on ? "enabled" : "disabled"), true);
    }
}

// Splits the RENDER menu by position: 0 to 5 resolution, 6 to 9 back-end mode, 10 to 13 tile size,
// 14 to 17 workers, 18 to 21 parallel threshold, 22 to 24 graphics back end. The ranges must stay
// in step with the items that render_menu_items returns.
void editor_workspace::render_command(int index) {
    project_settings& settings = document().settings;
    if (index >= 0 && index < 6) {
        const render_resolution_preset& r = render_resolution_presets[index];
        // The casts keep the fraction: 1280 by 720 gives about 1.78, where integer division would
        // give 1.
        const float aspect = static_cast<float>(r.width) / static_cast<float>(r.height);
        record_menu_edit(app(), [&](project&) {
            // Compared before the assignments, since afterwards the values would always be equal.
            // The exact float comparison works because the same preset yields the same quotient
            // each time.
            const bool changed = settings.default_render_width != r.width || settings.default_render_height != r.height ||
                                 settings.default_output_aspect_ratio != aspect;
            settings.default_render_width = r.width;
            settings.default_render_height = r.height;
            settings.default_output_aspect_ratio = aspect;
            return changed;
        });
        // Runs even if the preset was already stored, so picking it again still resizes the
        // framebuffer.
        app().resize_framebuffer(r.width, r.height, index);
        return;
    }
    static constexpr int tile_sizes[4] = {16, 32, 48, 64};
    static constexpr int worker_counts[4] = {0, 2, 4, 8};
    static constexpr int min_parallel[4] = {0, 32, 64, 128};
    // Changes are made on copies, which leaves the stored settings intact for the comparison
    // inside the edit.
    renderer::render_backend_settings b = settings.render_backend;
    std::int32_t graphics_backend = settings.graphics_backend;
    if (index >= 6 && index <= 9) {
        b.mode = index - 6;
    } else if (index >= 10 && index <= 13) {
        // Tiles are square, so one pick sets both sides: position 12 reads tile_sizes[2] and gives
        // 48 by 48. The next two tables work alike, with position 16 giving 4 workers.
        b.tile_width = b.tile_height = tile_sizes[index - 10];
    } else if (index >= 14 && index <= 17) {
        b.worker_count = worker_counts[index - 14];
    } else if (index >= 18 && index <= 21) {
        b.min_parallel_commands = min_parallel[index - 18];
    } else if (index >= 22 && index <= 24) {
        graphics_backend = index - 22;
    }
    // Normalised before the comparison, so a pick that comes out as the stored value adds no undo
    // step.
    b = renderer::normalize_render_backend_settings(b);
    record_menu_edit(app(), [&](project&) {
        const bool changed = !(settings.render_backend == b) || settings.graphics_backend != graphics_backend;
        settings.render_backend = b;
        settings.graphics_backend = graphics_backend;
        return changed;
    });
    // Graphics picks leave here, after the project holds the new value. The code below serves the
    // software back-end settings.
    if (index >= 22 && index <= 24) {
        // The switch of the driver logs on its own.
        app().apply_graphics_backend();
        app().stats_refresh_pending = true;
        return;
    }
    // Passes on the stored values, which are the normalised ones, and the log line further down
    // prints the same.
    renderer::set_render_backend_settings(settings.render_backend);
    renderer::render_driver_options options;
    options.backend = settings.graphics_backend;
    options.backend_windows = settings.graphics_backend_windows;
    options.backend_macos = settings.graphics_backend_macos;
    options.fallback = settings.graphics_backend_fallback;
    // Only reported: the driver in use changes with the graphics items alone.
    const renderer::render_driver_selection selection =
        renderer::select_render_driver(options, renderer::current_render_platform, app().render_drivers_available());
    app().stats_refresh_pending = true;
    const renderer::render_backend_settings& s = settings.render_backend;
    log_line(core::log_level::info,
             fmt::format("[runtime] render backend set -> {} tile={}x{} workers={} min_parallel={}",
                         renderer::render_backend_mode_name(s.mode), s.tile_width, s.tile_height, s.worker_count,
                         s.min_parallel_commands),
             false);
    // A selection that had to fall back is logged as a warning, so it stands out from an ordinary
    // choice.
    log_line(selection.fallback ? core::log_level::warning : core::log_level::info,
             fmt::format("[runtime] graphics backend set -> {}", selection.message), false);
}

void editor_workspace::shading_command(int index) {
    // Positions 0, 1, 2 and 3 become models 1, 2, 3 and 4; an unexpected position gives 3, the
    // same as position 2.
    const std::int32_t model = index == 0 ? 1 : index == 1 ? 2 : index == 3 ? 4 : 3;
    scene_record* scene = current_scene();
    record_menu_edit(app(), [&](project& p) {
        bool changed = std::exchange(p.settings.default_shading_model, model) != model;
        // The exchange has to stand to the left of ||. With `changed` first, a changed project
        // default would short-circuit the expression and the scene would keep its old model.
        if (scene) changed = std::exchange(scene->settings.shading_model, model) != model || changed;
        return changed;
    });
    if (playback::runtime_context* rt = app().runtime()) rt->scene.default_shading_model = model;
    // Comes after the project, the scene and the runtime have the new model, so the marks are not
    // drawn from the old one.
    app().sync_menu_checks();
    log_line(core::log_level::info, fmt::format("[runtime] shading model set -> {}", model), false);
}

// Check items take their new state from the menu, which has already flipped it. Plain actions have
// no such state, so they flip a flag of the workspace.
void editor_workspace::tools_command(const toolkit::gui_dropdown& menu, int index) {
    const auto raise = [this](toolkit::gui_control* control) {
        if (menu_manager && control) menu_manager->move_to_front(control);
    };
    const auto toggle_panel = [&](bool& flag, toolkit::gui_panel* panel) {
        // The flag flips even when the panel does not exist, so it records the wanted state and
        // not what is on screen. Only a panel being shown is raised.
        flag = !flag;
        if (!panel) return;
        panel->visible = flag;
        if (flag) raise(panel);
    };
    switch (index) {
        case 0:
            set_stats_logging(item_checked(menu, 0));
            break;
        case 1:
            // Written out instead of using toggle_panel, because the contents must be refreshed
            // between showing the panel and raising it. The object explorer below differs for the
            // same reason.
            stats_panel_visible = !stats_panel_visible;
            if (stats_panel) {
                stats_panel->visible = stats_panel_visible;
                if (stats_panel_visible) {
                    refresh_stats_panel();
                    raise(stats_panel);
                }
            }
            break;
        case 2:
            object_explorer_visible = !object_explorer_visible;
            if (toolkit::gui_panel* window = object_explorer_window()) {
                window->visible = object_explorer_visible;
                if (object_explorer_visible) {
                    refresh_editors();
                    raise(window);
                }
            }
            break;
        case 3:
            toggle_panel(timeline_visible, timeline_panel);
            break;
        case 4:
            toggle_panel(audio_vis_visible, audio_vis_panel);
            break;
        case 5:
            toggle_layout_windows();
            break;
        case 6:
            show_validation_report();
            break;
        case 7:
            show_layer_bounds = item_checked(menu, 7);
            app().set_layer_bounds_overlay(show_layer_bounds);
            break;
        default:
            break;
    }
}

void editor_workspace::show_validation_report() {
    project_validation::validation_context context;
    // With no runtime the registry keeps its default, and validation still runs.
    if (const playback::runtime_context* rt = app().runtime()) context.registry = &rt->templates;
    context.project_path = app().project_path();
    const project& p = document();
    const std::vector<project_validation::unused_resource> unused = project_validation::find_unused_resources(p);
    // The report learns how many resources are unused and whether a cleanup dialog exists to
    // handle them.
    const validation_report report =
        make_validation_report(project_validation::validate_project(p, context), unused.size(), cleanup_dialog != nullptr);
    if (!messages) return;
    // Each choice keeps its own copy of what it needs: the report stays usable after the project changes.
    std::vector<message_dialog::choice> choices;
    for (const validation_report_choice& c : report.choices) {
        if (c.review_unused) {
            // The list is captured by value because the local one ends with this method, long
            // before a button is pressed. The dialog is checked again at that moment.
            choices.push_back({c.label, [this, unused] {
                                   if (!cleanup_dialog) return;
                                   cleanup_dialog->open(unused);
                                   bring_control_to_front(cleanup_dialog);
                               }});
        } else {
            // `c` refers into the local report, so the location is copied into the handler; a
            // captured reference would dangle once the box is open.
            choices.push_back({c.label, [this, where = c.location] { go_to_issue(where); }});
        }
    }
    if (choices.empty()) {
        messages->show_message(report.title, report.text);
    } else {
        messages->show_choices(report.title, report.text, "Close", choices);
    }
    bring_control_to_front(messages);
}

// Moves the editor to an issue step by step: playback time, scene, timeline panel, row and finally
// the keyframe. A part the location lacks is passed over, so an issue with only a scene still
// selects that scene.
void editor_workspace::go_to_issue(const project_validation::issue_location& location) {
    if (location.has_time) {
        app().set_playback_time(static_cast<float>(location.time));
        if (timeline) timeline->center_on_time(static_cast<float>(location.time));
    }
    const project& p = document();
    for (std::size_t i = 0; i < p.scenes.size(); ++i) {
        // Matching uses the effective id, worked out from the stored id and the position, not the
        // raw field alone. The first match wins; with none, the current scene stays selected.
        if (effective_item_id(p.scenes[i].id, "scene", i) == location.scene_id) {
            select_scene(i);
            break;
        }
    }
    if (timeline_panel) {
        // Flag and panel are set together, so the next Toggle Timeline hides the panel as
        // expected.
        timeline_visible = true;
        timeline_panel->visible = true;
        if (menu_manager) menu_manager->move_to_front(timeline_panel);
    }
    if (!timeline) return;
    // Placed after select_scene and before select_entry, so the row is looked up among entries
    // rebuilt for the scene just chosen.
    rebuild_timeline_entries();
    bool selected = false;
    if (const std::optional<std::string> path = project_validation::issue_timeline_row_path(location)) {
        // If the exact row is not found, the scene's own range row is tried: for a scene id
        // "intro" that is "intro/scene_range".
        selected = timeline->select_entry(*path) ||
                   timeline->select_entry(fmt::format("{}/scene_range", location.scene_id));
    }
    // Opening a keyframe needs a selected row, a time and a scene; otherwise the jump ends at the
    // timeline.
    if (!selected || !location.has_time || location.scene_id.empty()) return;
    if (const entry* row = timeline->selected_entry()) {
        // Copied so that the edit does not depend on a pointer into the timeline, whose rows may
        // change meanwhile.
        const entry copy = *row;
        edit_keyframe_at(copy, static_cast<float>(location.time),
                         project_validation::issue_property_key(location).value_or(std::string()));
    }
}

}  // namespace velmar::gamedev::engine::gui
