#pragma once

#include <cstdint>
#include <string>

namespace velmar::gamedev::engine::gui {

// What the asset editor shell records for a user action on its controls.
enum asset_editor_command_type : int {
    show_browser = 0,
    browser_action = 1,
    editor_action = 2,
    select_asset = 3,
    create_asset = 4,
    load_asset = 5,
    delete_asset = 6,
    move_asset_up = 7,
    move_asset_down = 8,
    property_commit = 9,
    preview_refresh = 10,
    play = 11,
    pause = 12,
    stop = 13,
};

struct asset_editor_command {
    int type = show_browser;
    std::string asset;
    std::uint64_t action = 0;
    std::string property;
};

// The log name of a command type ("select_asset"); "unknown" for any other number.
const char* asset_editor_command_name(int type);

}  // namespace velmar::gamedev::engine::gui
