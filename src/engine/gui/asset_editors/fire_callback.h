#pragma once

namespace velmar::gamedev::engine::gui {

// Calls a copy of the callback when it is set: the receiver may replace the callback, or rebuild what
// called it, from inside the call.
template <typename Callback, typename... Args>
void fire(const Callback& callback, const Args&... args) {
    if (!callback) return;
    const Callback copy = callback;
    copy(args...);
}

}  // namespace velmar::gamedev::engine::gui
