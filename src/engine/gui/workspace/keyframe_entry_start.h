#pragma once

#include <cstdint>
#include <string>

#include "engine/editing/edit_history.h"
#include "engine/project/project.h"

namespace velmar::gamedev::gui {
class gui_input_box;
}

namespace velmar::gamedev::engine::gui {

// What a keyframe window's entry (one box's typing, written as typed) found when it began, so that dropping
// it, or typing its first text again, puts back exactly what it wrote. The entry ends when the box commits
// (whether or not its text changed), when the window opens again, and when anything but the entry's own
// writes moves the history; the next keystroke then begins a new one.
struct keyframe_entry_start {
    const ::velmar::gamedev::gui::gui_input_box* box = nullptr;
    std::uint64_t box_commits = 0;  // the box's commit count when the entry began
    std::uint64_t opening = 0;  // the window's opening it belongs to
    std::string start_text;  // what the box showed when the entry began
    std::uint64_t history_moves = 0;  // the history's moves after the entry's last write
    edit_history::mark history;
    project before;
};

}  // namespace velmar::gamedev::engine::gui
