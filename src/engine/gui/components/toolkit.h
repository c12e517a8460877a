#pragma once

// The editor libraries live in engine::gui, where a bare `gui::` names their own namespace: the toolkit is
// reached as `toolkit::`.
namespace velmar::gamedev::gui {}

namespace velmar::gamedev::engine::gui {
namespace toolkit = ::velmar::gamedev::gui;
}  // namespace velmar::gamedev::engine::gui
