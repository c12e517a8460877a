#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/gui/inspector/property_editor_dialog.h"
#include "gui/gui_button.h"
#include "gui/gui_control.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_test_util.h"

namespace workspace_test {

// The pointer over the property window's content, clicking and picking as the user does; `frame` runs one
// frame of whatever holds the window.
struct property_window_pointer {
    gui_test::ui_driver& ui;
    velmar::gamedev::engine::gui::property_editor_dialog& d;
    std::function<void()> frame;

    // A left click at a point of a control of the content (from its top left): pressed in one frame,
    // released in the next; the one after shows what it did.
    void click_at(const velmar::gamedev::gui::gui_control& c, float dx, float dy) {
        click_screen(d.panel.x + d.content->x + c.x + dx, d.panel.y + d.content->y + c.y + dy);
    }
    void click_screen(float x, float y) {
        ui.move(x, y);
        ui.press(x, y);
        frame();
        ui.release(x, y);
        frame();
        frame();
    }
    // A click on a control of the window itself, outside the content (Apply, Close).
    void click_window_control(const velmar::gamedev::gui::gui_control& c) {
        click_screen(d.panel.x + c.x + c.w / 2.0f, d.panel.y + c.y + c.h / 2.0f);
    }
    void click(const velmar::gamedev::gui::gui_control& c) { click_at(c, c.w / 2.0f, c.h / 2.0f); }
    void click_tab(bool expanded) { click(expanded ? *d.expanded_button : *d.general_button); }

    // The list opened with a click, wheeled until the item shows, and the item clicked.
    void pick(velmar::gamedev::gui::gui_dropdown& list, const std::string& label) {
        const auto at = std::find_if(list.items.begin(), list.items.end(), [&](const auto& it) { return it.label == label; });
        ASSERT_NE(at, list.items.end()) << "no item " << label;
        const int item = static_cast<int>(at - list.items.begin());
        click(list);
        ASSERT_TRUE(list.open);
        const float x = list.popup_x + list.popup_width / 2.0f;
        for (int turns = 0; turns < 64 && (item < list.scroll || item >= list.scroll + list.visible_rows); ++turns) {
            ui.move(d.panel.x + d.content->x + x, d.panel.y + d.content->y + list.list_top() + 2.0f);
            ui.mouse.wheel_y = item < list.scroll ? 1.0f : -1.0f;
            frame();
        }
        float y = list.list_top();
        while (y < list.list_top() + list.popup_height() && list.item_at(x, y) != item) y += 1.0f;
        ASSERT_EQ(list.item_at(x, y), item);
        click_at(list, x - list.x, y + 2.0f - list.y);
        EXPECT_FALSE(list.open);
        EXPECT_EQ(list.selected_index, item);
    }
};

}  // namespace workspace_test
