#pragma once

#include "gui/frame_context.h"

namespace velmar::gamedev::engine::gui {

// Keeps a question's keys and pointer from it until an act can be a deliberate answer: one begun after
// the question was seen. Shut as the question is raised, it counts the question seen once a frame has
// presented it (the frame's last_shown; where that is unknown, from the time it was shut). It lets nothing
// through while the keyboard and the pointer keep acting (the second Return of a burst, the second click of a
// double-click, a key's auto-repeats) or a key or button is held that went down before (a modifier key aside):
// a key press, typed text or pointer press a double-click interval after the question was seen and after the
// last act before it, each timed by its own event (not by the frame, which may have taken seconds), opens it
// for good and is let through. A held key or button acts until its own last event and its release, never until
// the clock of the frame that read it. An auto-repeat never opens it. What it holds back is taken, so no key
// rule after the pass acts on it either.
class deliberate_answer_gate {
public:
    // Shut from `now` (the frame's clock): what that frame holds began before the question was seen.
    void shut(double now);
    // Whether the pass's keys and pointer reach the question.
    bool lets_through(const ::velmar::gamedev::gui::frame_context& ctx);
    bool is_shut() const { return shut_; }

private:
    bool shut_ = false;
    // Not yet presented: the frame that raised the question has not ended.
    bool unseen_ = false;
    // When the question was seen (or raised, until then), and the last act held back since.
    double shown_ = 0.0;
    double last_act_ = 0.0;
};

}  // namespace velmar::gamedev::engine::gui
