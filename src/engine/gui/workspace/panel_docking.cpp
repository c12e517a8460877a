/*
 * Keeps the timeline at the bottom edge and the explorer at the right edge of a fixed 1920 x 1080
 * frame. Each docking function takes the panel and its dock value, changes the value when a drag
 * crosses the snap distance, and moves the panel only while it is not being dragged.
 */
#include "engine/gui/workspace/panel_docking.h"

#include <algorithm>
#include <cmath>

#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr float frame_width = 1920.0f;
constexpr float frame_height = 1080.0f;
constexpr float snap_distance = 28.0f;

void snap_timeline(::velmar::gamedev::gui::gui_panel& panel) {
    // The clamped height feeds both the size and y, so the bottom edge lands exactly on the frame:
    // a height of 80 becomes 120 and y becomes 960.
    const float h = std::clamp(panel.h, 120.0f, 1042.0f);
    panel.set_size(frame_width, h);
    panel.x = 0.0f;
    panel.y = frame_height - h;
}

}  // namespace

void dock_timeline_panel(::velmar::gamedev::gui::gui_panel& panel, std::int32_t& dock) {
    if (dock == timeline_docked_bottom) {
        // For a height of 240 the docked y is 840. A drag undocks above y 812, the same boundary
        // at which a floating panel docks again.
        if (!panel.dragging) {
            snap_timeline(panel);
        } else if (panel.y < frame_height - panel.h - snap_distance) {
            dock = timeline_floating;
        }
        return;
    }
    const bool near_bottom = std::fabs(panel.y - (frame_height - panel.h)) <= snap_distance ||
                             panel.y + panel.h >= frame_height - snap_distance;
    if (near_bottom && !panel.resizing) {
        dock = timeline_docked_bottom;
        // During a drag only the state changes; the panel moves into place once the drag has
        // ended.
        if (!panel.dragging) snap_timeline(panel);
    }
}

void dock_explorer_panel(::velmar::gamedev::gui::gui_panel& panel, std::int32_t& dock, float bottom) {
    const float w = std::clamp(panel.w, 260.0f, 1840.0f);
    const float right_x = frame_width - w;
    const auto snap = [&] {
        panel.x = right_x;
        panel.y = 38.0f;
        // With the timeline's top at 840 the explorer is 802 high; a bottom of 100 would leave 62,
        // so the minimum of 120 applies.
        panel.set_size(w, std::max(bottom - 38.0f, 120.0f));
    };
    if (dock == explorer_docked_right) {
        if (!panel.dragging) {
            snap();
        } else if (panel.x < right_x - snap_distance) {
            dock = explorer_floating;
        }
        return;
    }
    const bool near_right =
        std::fabs(panel.x - right_x) <= snap_distance || panel.x + panel.w >= frame_width - snap_distance;
    if (near_right && !panel.resizing) {
        dock = explorer_docked_right;
        if (!panel.dragging) snap();
    }
}

void fill_panel(const ::velmar::gamedev::gui::gui_panel& panel, ::velmar::gamedev::gui::gui_control& control) {
    const float width = std::max(panel.w - 2.0f * panel.padding, 0.0f);
    const float height = std::max(std::max(panel.h - 2.0f * panel.padding - panel.content_top, 0.0f) - 20.0f, 40.0f);
    control.set_size(width, height);
}

}  // namespace velmar::gamedev::engine::gui
