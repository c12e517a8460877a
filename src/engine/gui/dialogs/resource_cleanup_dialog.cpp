/*
 * Pages through a list of unused resources with a fixed set of checkboxes and keeps the ticks in a
 * flag list parallel to the resources. The handlers change only the page or the flags and then
 * call refresh, which derives the labels, the rows and the button states from them. Removal closes
 * the dialog and passes copies of the ticked entries to on_remove.
 */
#include "engine/gui/dialogs/resource_cleanup_dialog.h"

#include <algorithm>

#include <fmt/format.h>

#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_label.h"

namespace velmar::gamedev::engine::gui {

namespace {

const char* kind_text(std::int32_t kind) {
    switch (kind) {
        case project_validation::resource_kind::model: return "Model";
        case project_validation::resource_kind::texture: return "Texture";
        case project_validation::resource_kind::audio: return "Audio";
        default: return "Resource";
    }
}

}  // namespace

resource_cleanup_dialog::resource_cleanup_dialog() : modal_dialog("UNUSED PROJECT RESOURCES", 760.0f, 590.0f, 245) {
    panel.movable = false;
    min_top = 48.0f;
    panel.set_on_close([this] { close(); });
    summary_label = add_fixed_label(24.0f, 50.0f, 712.0f, 20.0f, "");
    for (std::size_t i = 0; i < rows_per_page; ++i) {
        row_checkboxes[i] = add_fixed_checkbox(24.0f, 92.0f + 30.0f * static_cast<float>(i), 712.0f, 26.0f, "");
        // The handler knows its row, not a resource, and looks the entry up at the click: on the
        // second page row 3 stands for entry 11 + 3 = 14.
        row_checkboxes[i]->on_change = [this, i](bool state) {
            const std::size_t t = row_resource[i];
            // no_resource is the largest size_t, so a row without an entry stops here.
            if (t >= selected.size()) return;
            selected[t] = state;
            refresh();
        };
    }
    row_resource.fill(no_resource);
    previous_button = add_fixed_button(180.0f, 436.0f, 92.0f, 30.0f, "Previous", [this] {
        if (page > 0) --page;
        refresh();
    });
    page_label = add_fixed_label(292.0f, 438.0f, 176.0f, 24.0f, "");
    page_label->alignment = 1;
    next_button = add_fixed_button(488.0f, 436.0f, 92.0f, 30.0f, "Next", [this] {
        // With 23 entries the second page may advance, as 22 < 23, and the third may not, as 33 is
        // not.
        if ((page + 1) * rows_per_page < resources.size()) ++page;
        refresh();
    });
    select_all_button = add_fixed_button(24.0f, 486.0f, 112.0f, 30.0f, "Select All", [this] {
        // Acts on the whole list, including entries on other pages.
        std::fill(selected.begin(), selected.end(), true);
        refresh();
    });
    clear_button = add_fixed_button(146.0f, 486.0f, 112.0f, 30.0f, "Clear", [this] {
        std::fill(selected.begin(), selected.end(), false);
        refresh();
    });
    remove_button = add_fixed_button(456.0f, 522.0f, 150.0f, 30.0f, "Remove Selected", [this] { remove_selected(); });
    close_button = add_fixed_button(616.0f, 522.0f, 120.0f, 30.0f, "Close", [this] { close(); });
}

void resource_cleanup_dialog::open(std::vector<project_validation::unused_resource> list) {
    resources = std::move(list);
    // One flag per entry: refresh and remove_selected index both lists with the same number.
    selected.assign(resources.size(), false);
    page = 0;
    refresh();
    open_frame();
}

void resource_cleanup_dialog::refresh() {
    const std::size_t count = static_cast<std::size_t>(std::count(selected.begin(), selected.end(), true));
    summary_label->set_text(fmt::format("{} unused resources found. {} selected for removal.", resources.size(), count));
    // Rounds up: 23 entries give 33 / 11 = 3 pages. The minimum of 1 keeps pages - 1 from wrapping
    // when the list is empty.
    const std::size_t pages = std::max<std::size_t>(1, (resources.size() + rows_per_page - 1) / rows_per_page);
    page = std::min(page, pages - 1);
    page_label->set_text(fmt::format("Page {} of {}", page + 1, pages));
    for (std::size_t i = 0; i < rows_per_page; ++i) {
        const std::size_t t = page * rows_per_page + i;
        toolkit::gui_checkbox* row = row_checkboxes[i];
        if (t < resources.size()) {
            const project_validation::unused_resource& r = resources[t];
            row_resource[i] = t;
            row->set_label(fmt::format("[{}] {} ({})", kind_text(r.kind), r.name.empty() ? r.id : r.name, r.id));
            row->set_checked(selected[t]);
            row->visible = true;
        } else {
            row_resource[i] = no_resource;
            row->visible = false;
        }
    }
    previous_button->enabled = page > 0;
    next_button->enabled = page + 1 < pages;
    remove_button->enabled = count > 0;
}

void resource_cleanup_dialog::remove_selected() {
    std::vector<project_validation::unused_resource> chosen;
    for (std::size_t i = 0; i < resources.size(); ++i)
        if (selected[i]) chosen.push_back(resources[i]);
    if (chosen.empty()) {
        refresh();
        return;
    }
    // The callback and the chosen entries are local copies, so the handler may open the dialog
    // with a new list while it still reads the old choice.
    const auto copy = on_remove;
    close();
    if (copy) copy(chosen);
}

}  // namespace velmar::gamedev::engine::gui
