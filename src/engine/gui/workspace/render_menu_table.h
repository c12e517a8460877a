#pragma once

#include <string>
#include <vector>

#include "gui/gui_dropdown.h"

namespace velmar::gamedev::engine {
struct project_settings;
}

namespace velmar::gamedev::engine::gui {

// The six preview resolutions of the RENDER menu, in menu order.
struct render_resolution_preset {
    const char* label;
    int width;
    int height;
};
inline constexpr render_resolution_preset render_resolution_presets[6] = {
    {"1920 x 1080", 1920, 1080}, {"1280 x 720", 1280, 720}, {"854 x 480", 854, 480},
    {"640 x 360", 640, 360},     {"480 x 270", 480, 270},   {"320 x 180", 320, 180}};

const char* render_resolution_preset_label(int i);

// One radio group of the RENDER menu and the item the settings check (-1: a value the menu has no item for).
struct render_menu_group {
    const char* name;
    int checked_index;
};

// Resolution, back end, tile, workers, minimum parallel commands and graphics back end, in that order.
std::vector<render_menu_group> render_menu_groups(const project_settings& settings, int resolution_index);

// The 25 items of the RENDER menu, checked from the settings.
std::vector<::velmar::gamedev::gui::gui_dropdown::item> render_menu_items(const project_settings& settings,
                                                                          int resolution_index);

}  // namespace velmar::gamedev::engine::gui
