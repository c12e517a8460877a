// The STATISTICS panel: three pages over the application's counters, copied to the log on request and
// appended to the stats log on every refresh while logging is on.
#include <algorithm>
#include <fstream>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/app/stats_pages.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

// Creates the panel, its two header menus and the one label that carries the text of all three
// pages. It leaves the label empty; refresh_stats_panel fills it.
void editor_workspace::setup_stats_panel(toolkit::gui_manager& m, const core::font* font) {
    toolkit::gui_panel* panel = m.add_panel();
    stats_panel = panel;
    panel->set_size(420.0f, 200.0f);
    panel->x = 20.0f;
    // Above AUDIO VIS, clear of the timeline docked along the bottom.
    panel->y = 1080.0f - 240.0f - 40.0f - 180.0f - 20.0f - 200.0f;
    panel->padding = 8.0f;
    panel->resizable = true;
    panel->set_min_size(200.0f, 140.0f);
    panel->background = {10, 10, 15, 220};
    panel->border_color = {150, 150, 180, 255};
    panel->visible = stats_panel_visible;
    panel->set_title("STATISTICS");
    // Both have to change: layout_editor_panels derives the panel's visibility from
    // stats_panel_visible, so clearing only the panel's field would bring it back at the next
    // layout.
    panel->set_on_close([this] {
        stats_panel_visible = false;
        if (stats_panel != nullptr) stats_panel->visible = false;
    });

    panel->header->set_font(font);
    stats_page_menu = panel->header->add_menu(
        "VIEW", {"Scene Stats", "Frame Perf", "Params"},
        [this](int index) {
            stats_page = index == 0 ? 0 : index == 1 ? 1 : 2;
            refresh_stats_panel();
        },
        110.0f);
    // stats_page outlives the controls, so a repeated setup marks the page already in use instead
    // of the first.
    stats_page_menu->set_selected_index(stats_page == 1 || stats_page == 2 ? stats_page : 0);
    panel->header->add_menu(
        "STATS", {"Copy To Log", "Reset Counters"},
        [this](int index) {
            if (index == 0) {
                copy_stats_to_log();
            } else {
                reset_stats_counters();
            }
        },
        110.0f);

    toolkit::gui_label* label = panel->add_label(0.0f, 6.0f);
    stats_label = label;
    // The width is what both paddings leave: 420 less twice 8 is 404. The height also loses
    // content_top and the label's own offset of 6, and neither may go below 0.
    label->w = std::max(panel->w - 2.0f * panel->padding, 0.0f);
    label->h = std::max(std::max(panel->h - 2.0f * panel->padding - panel->content_top, 0.0f) - 6.0f, 0.0f);
    label->font = font;
    label->draw_background = false;
    label->set_text_color(1.0f, 1.0f, 1.0f, 1.0f);
    label->padding_x = 0.0f;
    label->padding_y = 0.0f;
    label->fill_width = true;
}

// Does nothing until the label exists. All three pages are built although one is shown, because
// the stats log receives all of them.
void editor_workspace::refresh_stats_panel() {
    if (stats_label == nullptr) return;
    // Held in a local so that the path shown for an unsaved project can be replaced without
    // touching the application's own.
    stats_sources sources = app_.statistics();
    // A project without a file of its own sits at a path in the program's Resources it is never saved to.
    if (untitled_ && app_.project_path() == untitled_path_) {
        const std::string& name = document().name;
        sources.project_path = fmt::format("{} (not saved yet)", name.empty() ? "untitled" : name);
    }
    const std::string summary = build_stats_summary(sources);
    const std::string frame = build_frame_perf_report(sources);
    const std::string parameters = build_parameters_report(sources);
    stats_label->set_text(stats_page == 0 ? summary : stats_page == 1 ? frame : parameters);
    stats_label->visible = true;
    // The path is set by set_stats_logging, so a block is appended only after logging was switched
    // on there. A file that cannot be opened is skipped, and the panel is already up to date by
    // then.
    if (!stats_logging || stats_log_path.empty()) return;
    std::ofstream log(stats_log_path, std::ios::app | std::ios::binary);
    if (!log) return;
    log << '[' << core::local_timestamp() << "]\n" << summary << "\n\n" << frame << "\n\n" << parameters << "\n\n";
}

// Writes only the page now selected, from freshly read counters rather than from the label's text.
void editor_workspace::copy_stats_to_log() {
    core::logger::instance().log(core::log_level::info,
                                 fmt::format("Stats snapshot:\n{}", build_stats_page(app_.statistics(), stats_page)),
                                 true);
}

// Refreshing at once replaces the old figures in the panel and, while logging is on, also appends
// a block with the values after the reset.
void editor_workspace::reset_stats_counters() {
    app_.reset_statistics();
    refresh_stats_panel();
}

}  // namespace velmar::gamedev::engine::gui
