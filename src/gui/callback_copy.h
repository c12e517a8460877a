#pragma once

#include <utility>

namespace velmar::gamedev::gui {

// Calls a copy of a callback that may be empty: the callback may replace itself (and every other callback of
// its widget) while it runs, so the widget's own member must not be the one running.
template <typename Callback, typename... Args>
void fire_copy(const Callback& callback, Args&&... args) {
    if (!callback) return;
    Callback copy = callback;
    copy(std::forward<Args>(args)...);
}

}  // namespace velmar::gamedev::gui
