/*
 * Maps command numbers to the names written in the editor log.
 */
#include "engine/gui/asset_editors/asset_editor_command.h"

namespace velmar::gamedev::engine::gui {

const char* asset_editor_command_name(int type) {
    // The position in the array is the enum value, so select_asset = 3 finds the fourth string; a
    // new type needs its name at the matching place.
    static const char* const names[] = {"show_browser", "browser_action", "editor_action", "select_asset",
                                        "create_asset", "load_asset",     "delete_asset",  "move_asset_up",
                                        "move_asset_down", "property_commit", "preview_refresh", "play",
                                        "pause",        "stop"};
    if (type < 0 || type >= static_cast<int>(sizeof(names) / sizeof(names[0]))) return "unknown";
    return names[type];
}

}  // namespace velmar::gamedev::engine::gui
