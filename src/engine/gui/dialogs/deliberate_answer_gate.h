#pragma once

#include "gui/frame_context.h"

namespace velmar::gamedev::engine::gui {

// Keeps a question's keys and pointer from it until an act can be a deliberate answer: one begun after
// the question was seen. Shut as the question shows, it lets nothing through while the keyboard and the
// pointer keep moving (the second Return of a burst, the second click of a double-click) or a button is
// held that went down before; a key, typed text or press after a pause of a double-click interval opens
// it for good. What it holds back is taken, so no key rule after the pass acts on it either.
class deliberate_answer_gate {
public:
    // Shut from `now` (the frame's clock): what that frame holds began before the question was seen.
    void shut(double now);
    // Whether the frame's keys and pointer reach the question.
    bool lets_through(const ::velmar::gamedev::gui::frame_context& ctx);
    bool is_shut() const { return shut_; }

private:
    bool shut_ = false;
    double last_act_ = 0.0;
};

}  // namespace velmar::gamedev::engine::gui
