#pragma once

#include <functional>
#include <utility>

namespace velmar::gamedev::gui {

class gui_manager;

// Work that follows an act and costs what a whole project or picture holds (rows rebuilt from the project,
// lists refreshed, a scene evaluated): asked for by a pass of a frame of several acts, it is marked and run
// once, after the frame's passes, on the state they leave, or sooner, before a later pass of the frame that
// may read it (any pass but a key typed into the box holding the keyboard). Asked for anywhere else, mark()
// says no and the caller does the work at once. Main thread only.
class frame_follow_up {
public:
    explicit frame_follow_up(std::function<void()> work) : work_(std::move(work)) {}
    ~frame_follow_up();
    frame_follow_up(const frame_follow_up&) = delete;
    frame_follow_up& operator=(const frame_follow_up&) = delete;

    // True when the work is marked (or already was) to run once the passes of the frame now running end; false
    // outside such a frame, where nothing is marked.
    bool mark();
    // Runs the marked work once and clears the mark; nothing when none is marked.
    void settle();
    bool marked() const { return manager_ != nullptr; }

private:
    friend class gui_manager;
    std::function<void()> work_;
    // The manager whose passes marked the work, until it runs.
    gui_manager* manager_ = nullptr;
};

}  // namespace velmar::gamedev::gui
