#pragma once
// The recording editor with its TIMELINE and AUDIO VIS panels on a real GUI manager at 1920 x 1080.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/timeline/gui_timeline.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "platform/font.h"
#include "workspace_rig.h"

namespace workspace_test {

struct panel_rig {
    rig r;
    velmar::gamedev::gui::gui_manager manager;
    velmar::gamedev::core::font font =
        velmar::gamedev::core::font::from_file(velmar::gamedev::core::bundled_font_path(), 13.0f);
    gui_test::ui_driver ui{1920, 1080};

    explicit panel_rig(const std::string& name) : r(name) {
        r.w->setup_timeline_panel(manager, &font);
        r.w->setup_audio_visualizer_panel(manager, &font);
        r.w->rebuild_timeline_entries();
        r.w->calls.clear();
    }
    ~panel_rig() {
        // The focus is process-wide: leave none behind for the next test.
        if (r.w->goto_input) r.w->goto_input->lose_focus();
    }
    eg::gui_timeline& timeline() { return *r.w->timeline; }
    std::vector<std::string> header_texts() const {
        std::vector<std::string> out;
        for (const auto& e : r.w->timeline_panel->header->entries)
            out.push_back(e.kind == 2 ? e.label : e.text + "/" + std::to_string(static_cast<int>(e.fixed_width)));
        return out;
    }
    // Selects the panel widget's first row with this id.
    void select(const std::string& id) {
        const auto& rows = timeline().rows;
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const eg::timeline_entry& e) { return e.id == id; });
        ASSERT_NE(it, rows.end()) << "no row " << id;
        ASSERT_TRUE(timeline().select_entry(eg::gui_timeline::row_key(*it)));
    }
};

}  // namespace workspace_test
