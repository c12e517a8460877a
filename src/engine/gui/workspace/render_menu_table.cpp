/*
 * Builds the flat item list of the render menu and decides which item of each group is checked.
 * The groups are computed first, with checked positions counted over the whole list, and the item
 * builder then walks each group's range and compares positions. Labels, value tables, first
 * indices and group order must therefore stay aligned; adding a choice shifts all the numbers
 * after it.
 */
#include "engine/gui/workspace/render_menu_table.h"

#include <fmt/format.h>

#include "engine/project/project_settings.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr int tile_sizes[4] = {16, 32, 48, 64};
constexpr int worker_counts[4] = {0, 2, 4, 8};
constexpr int min_parallel[4] = {0, 32, 64, 128};

// The item of four consecutive ones starting at `first` whose value matches, else -1.
int index_of(const int (&values)[4], int value, int first) {
    for (int k = 0; k < 4; ++k)
        if (values[k] == value) return first + k;
    return -1;
}

}  // namespace

// An index outside 0 to 5 gives an empty text instead of reading past the presets.
const char* render_resolution_preset_label(int i) {
    return i >= 0 && i < 6 ? render_resolution_presets[i].label : "";
}

std::vector<render_menu_group> render_menu_groups(const project_settings& settings, int resolution_index) {
    const renderer::render_backend_settings& b = settings.render_backend;
    // Mode 2 becomes item 8. A mode outside the four known ones gives -1, which equals no item, so
    // the group shows no check mark.
    const int mode = b.mode >= 0 && b.mode <= 3 ? 6 + b.mode : -1;
    // The menu offers only square tiles: 32 x 32 checks item 11, while 32 x 64 checks none.
    const int tile = b.tile_width == b.tile_height ? index_of(tile_sizes, b.tile_width, 10) : -1;
    const int graphics = settings.graphics_backend >= 0 && settings.graphics_backend <= 2 ? 22 + settings.graphics_backend : -1;
    return {{"render_res", resolution_index >= 0 && resolution_index < 6 ? resolution_index : -1},
            {"render_backend", mode},
            {"render_tile", tile},
            {"render_workers", index_of(worker_counts, b.worker_count, 14)},
            {"render_min_parallel", index_of(min_parallel, b.min_parallel_commands, 18)},
            {"graphics_backend", graphics}};
}

std::vector<::velmar::gamedev::gui::gui_dropdown::item> render_menu_items(const project_settings& settings,
                                                                          int resolution_index) {
    // Labels are appended in exactly the order of the item numbers, 25 in all, because they are
    // later picked by position.
    std::vector<std::string> labels;
    for (const render_resolution_preset& r : render_resolution_presets) labels.emplace_back(r.label);
    for (const char* name : {"Backend Legacy", "Backend Command", "Backend Tile", "Backend Parallel"}) labels.emplace_back(name);
    for (int size : tile_sizes) labels.push_back(fmt::format("Tile {}", size));
    labels.emplace_back("Workers Auto");
    // Starts at 1 because the first worker count, 0, already has its label, Workers Auto.
    for (int k = 1; k < 4; ++k) labels.push_back(fmt::format("Workers {}", worker_counts[k]));
    for (int count : min_parallel) labels.push_back(fmt::format("Min Parallel {}", count));
    for (const char* name : {"Graphics Auto", "Graphics Software", "Graphics DX11"}) labels.emplace_back(name);

    // Items 0-5 resolution, 6-9 back end, 10-13 tile, 14-17 workers, 18-21 minimum parallel, 22-24 graphics.
    static constexpr int group_starts[7] = {0, 6, 10, 14, 18, 22, 25};
    const std::vector<render_menu_group> groups = render_menu_groups(settings, resolution_index);
    std::vector<::velmar::gamedev::gui::gui_dropdown::item> items;
    // The index g selects both a group and its range, so render_menu_groups must return the six
    // groups in the order of group_starts.
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (int i = group_starts[g]; i < group_starts[g + 1]; ++i)
            items.push_back({labels[static_cast<std::size_t>(i)], 2, i == groups[g].checked_index, groups[g].name});
    return items;
}

}  // namespace velmar::gamedev::engine::gui
