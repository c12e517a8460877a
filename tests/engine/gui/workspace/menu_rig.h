#pragma once

#include <string>
#include <utility>
#include <vector>

#include "workspace_rig.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "platform/font.h"

namespace workspace_test {

inline const velmar::gamedev::core::font& menu_test_font() {
    static const velmar::gamedev::core::font font =
        velmar::gamedev::core::font::from_file(velmar::gamedev::core::bundled_font_path(), 13.0f);
    return font;
}

// A dropdown's item labels in order.
inline std::vector<std::string> menu_labels_of(const velmar::gamedev::gui::gui_dropdown& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items) out.push_back(item.label);
    return out;
}

// The recording editor object with a GUI manager and its main menu bar built.
struct menu_rig : rig {
    velmar::gamedev::gui::gui_manager manager;

    explicit menu_rig(const std::string& name, engine::project p = small_project()) : rig(name, std::move(p)) {
        w->setup_main_menu(manager, &menu_test_font());
    }

    // The bar's menu with the title; fails the test when there is none.
    velmar::gamedev::gui::gui_dropdown& menu(const std::string& title) {
        for (auto& e : w->main_menu_bar->entries)
            if (e.kind == 0 && e.menu->label == title) return *e.menu;
        ADD_FAILURE() << "no menu " << title;
        static velmar::gamedev::gui::gui_dropdown none;
        return none;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& e : w->main_menu_bar->entries) out.push_back(e.kind == 0 ? e.menu->label : e.text);
        return out;
    }
    // The labels of a menu's checked items, in order.
    std::vector<std::string> checked(const std::string& title) {
        std::vector<std::string> out;
        for (const auto& item : menu(title).items)
            if (item.checked) out.push_back(item.label);
        return out;
    }
    // Chooses item i as the pointer would: a check item flips, a radio item checks its group, then the
    // handler runs (also for an index the menu does not list).
    void choose(const std::string& title, int i) {
        velmar::gamedev::gui::gui_dropdown& m = menu(title);
        if (i >= 0 && i < static_cast<int>(m.items.size())) {
            auto& item = m.items[static_cast<std::size_t>(i)];
            if (item.kind == 1) {
                item.checked = !item.checked;
            } else if (item.kind == 2) {
                m.set_item_checked(i, true);
            }
        }
        auto handler = m.on_change;
        handler(i);
    }
};

}  // namespace workspace_test
