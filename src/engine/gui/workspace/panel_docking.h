#pragma once

#include <cstdint>

namespace velmar::gamedev::gui {
class gui_control;
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// Docking of the layout windows in the 1920 x 1080 editor frame. A docked window snaps back whenever it is
// not being dragged; dragging it more than 28 pixels away undocks it; a floating window that comes within 28
// pixels of its edge, while not being resized, docks again.

inline constexpr std::int32_t timeline_floating = 0;
inline constexpr std::int32_t timeline_docked_bottom = 1;
inline constexpr std::int32_t explorer_floating = 0;
inline constexpr std::int32_t explorer_docked_right = 2;

// The timeline across the bottom: full width, height kept within 120..1042.
void dock_timeline_panel(::velmar::gamedev::gui::gui_panel& panel, std::int32_t& dock);

// The object explorer at the right edge, from y 38 down to `bottom` (the docked timeline's top, else 1080):
// width kept within 260..1840, height at least 120.
void dock_explorer_panel(::velmar::gamedev::gui::gui_panel& panel, std::int32_t& dock, float bottom);

// The control over the panel's content, less the padding and a 20 pixel strip (at least 40 high).
void fill_panel(const ::velmar::gamedev::gui::gui_panel& panel, ::velmar::gamedev::gui::gui_control& control);

}  // namespace velmar::gamedev::engine::gui
