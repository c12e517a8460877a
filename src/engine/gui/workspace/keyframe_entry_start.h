#pragma once

#include <cstdint>
#include <string>

#include "engine/editing/edit_history.h"
#include "engine/project/project.h"

namespace velmar::gamedev::gui {
class gui_input_box;
}

namespace velmar::gamedev::engine::gui {

// What a keyframe window's entry (one box's typing, written as typed, up to its commit) found when it began,
// so that dropping the entry puts back exactly what it wrote.
struct keyframe_entry_start {
    const ::velmar::gamedev::gui::gui_input_box* box = nullptr;
    std::string committed_text;  // the box's, when the entry began: a commit ends the entry
    std::uint64_t opening = 0;  // the window's opening it belongs to
    edit_history::mark history;
    project before;
};

}  // namespace velmar::gamedev::engine::gui
