#pragma once

#include <string>

namespace velmar::gamedev::engine::gui {

// One row of an editor's asset list: its list id ("audio/3"), first and second column.
struct asset_list_item {
    std::string id;
    std::string label;
    std::string detail;
};

}  // namespace velmar::gamedev::engine::gui
