#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

#include "engine/gui/dialogs/modal_dialog.h"
#include "engine/project/resource_usage.h"

namespace velmar::gamedev::engine::gui {

// Reviews the project's unused resources in pages of 11 ticked rows; "Remove Selected" hands the ticked
// entries, in list order, to the application. It removes nothing itself.
class resource_cleanup_dialog : public modal_dialog {
public:
    static constexpr std::size_t rows_per_page = 11;
    static constexpr std::size_t no_resource = std::numeric_limits<std::size_t>::max();

    resource_cleanup_dialog();

    // Takes the list over; nothing selected, first page.
    void open(std::vector<project_validation::unused_resource> list);
    void close() { close_frame(); }
    void refresh();
    void set_on_remove(std::function<void(const std::vector<project_validation::unused_resource>&)> callback) {
        on_remove = std::move(callback);
    }

    toolkit::gui_label* summary_label = nullptr;
    toolkit::gui_label* page_label = nullptr;
    std::array<toolkit::gui_checkbox*, rows_per_page> row_checkboxes{};
    std::array<std::size_t, rows_per_page> row_resource{};
    toolkit::gui_button* select_all_button = nullptr;
    toolkit::gui_button* clear_button = nullptr;
    toolkit::gui_button* previous_button = nullptr;
    toolkit::gui_button* next_button = nullptr;
    toolkit::gui_button* remove_button = nullptr;
    toolkit::gui_button* close_button = nullptr;
    std::vector<project_validation::unused_resource> resources;
    std::vector<bool> selected;
    std::size_t page = 0;
    std::function<void(const std::vector<project_validation::unused_resource>&)> on_remove;

private:
    void remove_selected();
};

}  // namespace velmar::gamedev::engine::gui
