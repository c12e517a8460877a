// The real editor object's start-up in the application, and its STATISTICS panel: geometry, the
// page menu, the STATS menu, logging and a golden image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/logger.h"
#include "core/rect_drawing.h"
#include "engine/app/editor_app_fixture.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/dialogs/demo_export_dialog.h"
#include "engine/gui/dialogs/dialog_golden.h"
#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/dialogs/loading_project_dialog.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/project_settings_dialog.h"
#include "engine/gui/dialogs/resource_cleanup_dialog.h"
#include "engine/gui/dialogs/scene_manager_dialog.h"
#include "engine/gui/dialogs/video_export_dialog.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/runtime_context.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_label.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_test_util.h"
#include "gui/gui_toggle_button.h"
#include "platform/font.h"

namespace {

namespace fs = std::filesystem;
namespace engine = velmar::gamedev::engine;
namespace eg = velmar::gamedev::engine::gui;
namespace core = velmar::gamedev::core;
using gui_test::ui_driver;

// Starts the application with a real workspace plugged in. The fixture supplies the app, and w is
// only a borrowed view of the workspace handed over to it, so w must not be used once the fixture
// is gone.
struct started_editor {
    engine::testing::editor_app_fixture fixture;
    eg::editor_workspace* w = nullptr;

    explicit started_editor(const std::string& name) : fixture(name) {
        auto editor = std::make_unique<eg::editor_workspace>(*fixture.app);
        // The raw pointer is taken before the move, because editor is empty afterwards.
        w = editor.get();
        fixture.app->set_editor_services(std::move(editor));
        // on_init comes last so that start-up finds this workspace already installed; the tests
        // then read the controls it made.
        fixture.app->on_init();
    }
    engine::ZudaDedudoApp& app() { return *fixture.app; }
};

// The header menu's entry with this title.
velmar::gamedev::gui::gui_menu_bar::entry* menu_entry(velmar::gamedev::gui::gui_panel& panel, const std::string& title) {
    // Entries are walked by reference, so the returned address points into the panel's own header
    // and stays good only while that list is unchanged.
    for (auto& entry : panel.header->entries) {
        // kind is tested first, so menu is read only on entries of kind 0.
        if (entry.kind == 0 && entry.menu->label == title) return &entry;
    }
    return nullptr;
}

TEST(EditorStartUp, MakesEachControlOnceAndAgainOnlyAfterThrowingTheOldOnesAway) {
    started_editor e("startup-once");
    eg::editor_workspace& w = *e.w;
    ASSERT_TRUE(w.manager);
    // An assertion rather than an expectation, since the size checks below dereference all three
    // fonts.
    ASSERT_TRUE(w.ui_font && w.secondary_font && w.symbol_font);
    EXPECT_EQ(w.ui_font->size(), 13.0f);
    EXPECT_EQ(w.secondary_font->size(), 15.0f);
    EXPECT_EQ(w.symbol_font->size(), 16.0f);
    // The transport's play, pause and stop glyphs are only in the bundled symbol face.
    EXPECT_TRUE(w.symbol_font->loaded());
    EXPECT_EQ(w.symbol_font->face_file(), core::bundled_symbol_font_path());
    EXPECT_EQ(w.interface_font(), w.ui_font.get());
    // Baseline for both checks below: neither a drawn frame nor a second start may change the
    // number of controls.
    const std::size_t controls = w.manager->controls.size();
    ASSERT_NE(w.stats_panel, nullptr);
    for (eg::KeyframeEditorBase* editor : w.keyframe_editors) EXPECT_NE(editor, nullptr);

    // The frame runs the GUI pass over the window framebuffer.
    e.app().run_timeline_effect(0.0f, true);
    EXPECT_EQ(w.manager->controls.size(), controls);

    // A second start on a running workspace. An equal count shows that the old set was dropped;
    // keeping it would leave more controls than before.
    w.start_editor();
    EXPECT_EQ(w.manager->controls.size(), controls);
    ASSERT_NE(w.stats_panel, nullptr);
    // Every kept pointer names a control of the new set, made in the start-up's order: transport,
    // timeline panel, project dialogs, audio visualizer panel, keyframe windows, statistics.
    auto position = [&](const velmar::gamedev::gui::gui_control* c) {
        // The list is looked up on each call, and a pointer that is not in it gives -1. As last
        // also begins at -1, a stale or null pointer fails the greater-than check even in first
        // place.
        const auto& list = w.manager->controls;
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& owned) { return owned.get() == c; });
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    };
    // The keyframe windows are left out here. The check wants rising positions, not adjacent ones,
    // so the gap before stats_panel does no harm.
    const std::vector<const velmar::gamedev::gui::gui_control*> in_order = {
        w.play_toggle, w.timeline_panel,  w.file_picker,  w.loading_dialog, w.messages,
        w.cleanup_dialog, w.settings_dialog, w.video_dialog, w.demo_dialog, w.inspector,
        w.scene_manager, w.audio_vis_panel, w.stats_panel};
    int last = -1;
    for (std::size_t i = 0; i < in_order.size(); ++i) {
        SCOPED_TRACE(i);
        const int at = position(in_order[i]);
        EXPECT_GT(at, last) << "on the manager, after the controls made before it";
        last = at;
    }
    EXPECT_EQ(w.dialog_manager, w.manager.get());
}

TEST(EditorStartUp, FirstLayoutLaysNoWindowOverAnother) {
    started_editor e("first-layout");
    eg::editor_workspace& w = *e.w;
    w.layout_editor_panels();
    struct box {
        std::string name;
        float x0, y0, x1, y1;
    };
    std::vector<box> shown;
    for (const auto& control : w.manager->controls) {
        // The cast gives null for controls that are not panels; those and hidden panels take up no
        // window space here.
        const auto* panel = dynamic_cast<const velmar::gamedev::gui::gui_panel*>(control.get());
        if (panel == nullptr || !panel->visible) continue;
        shown.push_back({panel->title, panel->x, panel->y, panel->x + panel->w, panel->y + panel->h});
    }
    // Without this minimum the loops below would pass on an empty list.
    ASSERT_GE(shown.size(), 4u) << "the timeline, the explorer, AUDIO VIS and STATISTICS show at first start";
    for (const box& b : shown) {
        EXPECT_GE(b.x0, 0.0f) << b.name;
        EXPECT_GE(b.y0, 38.0f) << b.name << " starts below the menu bar";
        EXPECT_LE(b.x1, 1920.0f) << b.name;
        EXPECT_LE(b.y1, 1080.0f) << b.name;
    }
    // Starting j after i compares each pair once: four panels give six comparisons, and no panel
    // is compared with itself.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const box& a = shown[i];
            const box& b = shown[j];
            // Two boxes are apart when one ends before the other begins on either axis. Touching
            // edges count as apart: a panel from x 20 to 440 may have a neighbour starting at 440.
            const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
            EXPECT_TRUE(apart) << a.name << " lies over " << b.name;
        }
}

TEST(EditorStats, PanelGeometryAndPageMenu) {
    started_editor e("stats-panel");
    eg::editor_workspace& w = *e.w;
    velmar::gamedev::gui::gui_panel& panel = *w.stats_panel;
    EXPECT_EQ(panel.x, 20.0f);
    EXPECT_EQ(panel.y, 400.0f);
    EXPECT_EQ(panel.w, 420.0f);
    EXPECT_EQ(panel.h, 200.0f);
    EXPECT_EQ(panel.title, "STATISTICS");
    EXPECT_EQ(panel.padding, 8.0f);
    EXPECT_TRUE(panel.resizable);
    EXPECT_EQ(panel.min_width, 200.0f);
    EXPECT_EQ(panel.min_height, 140.0f);
    EXPECT_TRUE(panel.visible);
    ASSERT_NE(menu_entry(panel, "VIEW"), nullptr);
    ASSERT_NE(menu_entry(panel, "STATS"), nullptr);
    ASSERT_NE(w.stats_label, nullptr);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins with"
    // and anything else is npos.
    EXPECT_EQ(w.stats_label->text().rfind("FPS: 0.0\nGRAPHICS: software\nPROJECT: ", 0), 0u) << w.stats_label->text();
    // A project without a file names none (its path is in the program's Resources, where Save never goes);
    // saved, it names its file.
    const std::string untitled = e.app().project_path().string();
    EXPECT_EQ(w.stats_label->text().find(untitled), std::string::npos) << w.stats_label->text();
    EXPECT_NE(w.stats_label->text().find(" (not saved yet)\n"), std::string::npos) << w.stats_label->text();
    const std::filesystem::path saved = e.fixture.home() / "stats.qdy.txt";
    ASSERT_TRUE(w.save_project_as(saved));
    w.refresh_stats_panel();
    EXPECT_NE(w.stats_label->text().find("\nPROJECT: " + saved.string() + "\n"), std::string::npos)
        << w.stats_label->text();

    // VIEW picks the page; any index past the second picks the parameters.
    const struct {
        int index;
        const char* starts;
    } choices[] = {{1, "FRAME PERF ("}, {2, "PARAMETERS\n"}, {0, "FPS: "}, {5, "PARAMETERS\n"}};
    // The order matters: going back to 0 between 2 and 5 means the last PARAMETERS text cannot be
    // left over from the earlier choice.
    for (const auto& c : choices) {
        SCOPED_TRACE(c.index);
        w.stats_page_menu->on_change(c.index);
        EXPECT_EQ(w.stats_label->text().rfind(c.starts, 0), 0u) << w.stats_label->text();
    }

    // The close button hides the panel and remembers it; the frame then stops refreshing it.
    EXPECT_TRUE(w.stats_refresh_each_frame());
    panel.on_close();
    EXPECT_FALSE(panel.visible);
    EXPECT_FALSE(w.stats_panel_visible);
    EXPECT_FALSE(w.stats_refresh_each_frame());
}

TEST(EditorStats, CopyToLogAndResetCounters) {
    started_editor e("stats-menu");
    eg::editor_workspace& w = *e.w;
    // The page is set without a refresh while the label still holds the start-up page, so the
    // snapshot has to be made from the current page.
    w.stats_page = 2;
    const std::string logged = engine::testing::editor_app_fixture::logged([&] { menu_entry(*w.stats_panel, "STATS")->menu->on_change(0); });
    EXPECT_NE(logged.find("Stats snapshot:\nPARAMETERS\nFake Phong Intensity: "), std::string::npos) << logged;

    // The timing, the worker count and the triangle total each get a value unlike their reset one,
    // so a counter the reset missed would show.
    e.app().record_perf_sample(engine::frame_phase::frame, 20.0, 1.0);
    e.fixture.runtime().perf.max_workers = 8;
    e.fixture.runtime().last_scene_stats.triangles_total = 99;
    menu_entry(*w.stats_panel, "STATS")->menu->on_change(1);
    EXPECT_TRUE(e.app().frame_timing(engine::frame_phase::frame).empty());
    // The worker maximum goes back to 1, not 0.
    EXPECT_EQ(e.fixture.runtime().perf.max_workers, 1);
    EXPECT_EQ(e.fixture.runtime().last_scene_stats.triangles_total, 0u);
    EXPECT_EQ(e.app().smoothed_fps(), 0.0f);
    // Resetting the counters keeps the chosen page.
    EXPECT_EQ(w.stats_label->text().rfind("PARAMETERS", 0), 0u);
}

TEST(EditorStats, LoggingAppendsOneTimeStampedSnapshotPerRefresh) {
    started_editor e("stats-log");
    eg::editor_workspace& w = *e.w;
    const fs::path log = e.fixture.home() / "stats.log";
    w.stats_log_path = log;
    w.refresh_stats_panel();
    EXPECT_FALSE(fs::exists(log)) << "nothing is written while logging is off";
    w.stats_logging = true;
    w.refresh_stats_panel();
    w.refresh_stats_panel();
    // Read while the workspace is still alive, so both records must already have reached the file.
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::size_t records = 0;
    // Each record holds the stamp's closing bracket followed by the FPS page once, so counting
    // that pair counts records. The search resumes one past the last hit.
    for (std::size_t at = s.find("]\nFPS: "); at != std::string::npos; at = s.find("]\nFPS: ", at + 1)) ++records;
    EXPECT_EQ(records, 2u) << s;
    EXPECT_EQ(s.front(), '[');
    // The bracket opens at 0, the 19 characters of date and time fill 1 to 19, and the closing
    // bracket is at 20.
    EXPECT_EQ(s.find("]\nFPS: "), 20u) << s;  // "[YYYY-MM-DD HH:MM:SS]"
    // The panel shows one page at a time, but a log record carries all three, parted by blank
    // lines.
    EXPECT_NE(s.find("\n\nFRAME PERF ("), std::string::npos);
    EXPECT_NE(s.find("\n\nPARAMETERS\n"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 2), "\n\n");

    // A log file that cannot be opened is skipped.
    w.stats_log_path = e.fixture.home() / "no-such-folder" / "stats.log";
    w.refresh_stats_panel();
    EXPECT_FALSE(fs::exists(w.stats_log_path));
}

TEST(EditorStats, ParametersPageGolden) {
    engine::testing::editor_app_fixture fixture("stats-golden");
    // This workspace is never handed to the app and on_init is not run, so the manager below holds
    // only what setup_stats_panel adds.
    eg::editor_workspace w(*fixture.app);
    // The bundled face at a fixed size keeps the image independent of the fonts installed on the
    // machine.
    const core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    w.manager = std::make_unique<velmar::gamedev::gui::gui_manager>();
    w.stats_page = 2;
    w.setup_stats_panel(*w.manager, &font);
    // Moved to the origin, the 420 by 200 panel exactly covers the surface made below.
    w.stats_panel->x = 0.0f;
    w.stats_panel->y = 0.0f;
    fixture.runtime().post_levels.blur_level = 0.25f;
    w.refresh_stats_panel();
    ui_driver surface(420, 200);
    // An opaque known background gives a fixed result wherever the panel blends with what lies
    // beneath it.
    core::fill_rect(surface.surface.get(), 0, 0, 420, 200, 40, 80, 120, 255);
    surface.move(419.0f, 199.0f);
    surface.frame(*w.manager);
    dialog_test::expect_golden_in("tests/engine/gui/workspace/golden", *surface.surface.get(), "stats_panel_params");
}

}  // namespace
