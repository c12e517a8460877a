/*
 * Lets work wait for the end of a frame: manager_ is both the mark and the way back to the manager
 * holding it.
 */
#include "gui/frame_follow_up.h"

#include "gui/gui_manager.h"

namespace velmar::gamedev::gui {

frame_follow_up::~frame_follow_up() {
    if (manager_ != nullptr) manager_->let_go_follow_up(*this);
}

bool frame_follow_up::mark() {
    if (manager_ != nullptr) return true;
    gui_manager* const running = running_gui_manager();
    if (running == nullptr || !running->hold_follow_up(*this)) return false;
    manager_ = running;
    return true;
}

void frame_follow_up::settle() {
    if (manager_ == nullptr) return;
    manager_->let_go_follow_up(*this);
    // Cleared before the work runs, so the work may mark again.
    manager_ = nullptr;
    if (work_) work_();
}

}  // namespace velmar::gamedev::gui
