// The editor's shell state: workspace switches with the editors' first and later visits, the layout windows
// and their docking, stats logging and the composer's audio preview.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/workspace/panel_docking.h"
#include "engine/playback/playback_transport.h"
#include "gui/gui_panel.h"
#include "menu_rig.h"

namespace workspace_test {
namespace {

using strings = std::vector<std::string>;
using velmar::gamedev::gui::gui_panel;

// Records the editors' openings that the switch asks for.
struct opening_workspace : recording_workspace {
    using recording_workspace::recording_workspace;
    // The overrides only add a line to calls and open nothing, so take_calls shows what a switch
    // asked for and in which order. Flags print as words, for example "open audio 0 false false".
    void open_texture_editor(std::uint64_t i) override { calls.push_back(fmt::format("open texture {}", i)); }
    void open_mesh_editor(std::uint64_t i, bool activate) override {
        calls.push_back(fmt::format("open mesh {} {}", i, activate));
    }
    void open_audio_editor(std::uint64_t i, bool activate, bool preview) override {
        calls.push_back(fmt::format("open audio {} {} {}", i, activate, preview));
    }
};

// An application fixture with a recording workspace installed as its editor. The application owns
// the workspace, and w is a borrowed pointer that stays good while the fixture lives. Members are
// destroyed in reverse order, so manager goes before the fixture and its application.
struct shell_rig {
    engine::testing::editor_app_fixture fixture;
    velmar::gamedev::gui::gui_manager manager;
    opening_workspace* w = nullptr;
    explicit shell_rig(const std::string& name) : fixture(name) {
        auto editor = std::make_unique<opening_workspace>(*fixture.app);
        // Taken before the move below, which leaves the local pointer null.
        w = editor.get();
        fixture.app->set_editor_services(std::move(editor));
        fixture.app->project() = small_project();
        w->setup_main_menu(manager, &menu_test_font());
    }
    engine::ZudaDedudoApp& app() { return *fixture.app; }
};

// The first visit shows the texture list even though a texture id is already set; a later visit
// asks for the texture to be opened again. Both are told apart by materials_visited and seen
// through the log and the recorded calls.
TEST(ShellState, MaterialsFirstVisitShowsTheListThenReopensTheTexture) {
    shell_rig r("materials_visits");
    gui_panel* window = r.manager.add_panel();
    eg::TextureEditor editor(r.manager, window);
    // The editor lives on this test's stack and is destroyed before the rig, so the workspace gets
    // its address only for the length of the test and the pointer is cleared at the end.
    r.w->texture_editor = &editor;
    editor.current_id = "tex_a";  // a texture was open before the first visit
    r.w->current_texture_index = 5;

    const std::string log = engine::testing::editor_app_fixture::logged([&] { r.w->switch_workspace_mode(1); });
    EXPECT_TRUE(engine::testing::contains(log, "[INFO] [workspace] switch mode -> 1"));
    EXPECT_TRUE(engine::testing::contains(log, "[materials] show list")) << "the first visit shows the list";
    EXPECT_EQ(r.app().workspace(), engine::workspace_mode::materials);
    EXPECT_EQ(r.w->take_calls(), strings{});
    EXPECT_TRUE(r.w->materials_visited);

    r.w->switch_workspace_mode(0);
    EXPECT_FALSE(window->visible) << "the layout parks the editor window";
    ASSERT_NE(window->header, nullptr);
    EXPECT_TRUE(window->header->visible);
    // The id is set again so that the second visit has a texture to reopen. The index is still
    // meant to be too high, which is why the expected call names texture 0.
    editor.current_id = "tex_a";
    r.w->switch_workspace_mode(1);
    EXPECT_EQ(r.w->take_calls(), strings{"open texture 0"}) << "the index is clamped to the list";
    r.w->texture_editor = nullptr;
}

// Visits to the composer ask for a track only after the first visit, only with a track open and
// not while one is already opening. Leaving the composer ends any preview that is paused.
TEST(ShellState, ComposerVisitsAndLeavingStopsThePreview) {
    shell_rig r("composer_visits");
    gui_panel* window = r.manager.add_panel();
    eg::AudioEditor editor(r.manager, window);
    r.w->audio_editor = &editor;
    r.w->switch_workspace_mode(3);
    EXPECT_TRUE(r.w->composer_visited);
    EXPECT_EQ(r.w->take_calls(), strings{}) << "the first visit only notes it";

    editor.track_open = 1;
    r.w->current_audio_index = 3;
    // The workspace is already in mode 3; switching to it again still counts as a later visit.
    // Index 3 is brought down to 0, and both flags are false, so the track is neither activated
    // nor previewed.
    r.w->switch_workspace_mode(3);
    EXPECT_EQ(r.w->take_calls(), strings{"open audio 0 false false"});
    r.w->audio_editor_opening = true;
    r.w->switch_workspace_mode(3);
    EXPECT_EQ(r.w->take_calls(), strings{}) << "while a track opens it is only selected";
    r.w->audio_editor_opening = false;
    editor.track_open = 0;
    r.w->switch_workspace_mode(3);
    EXPECT_EQ(r.w->take_calls(), strings{});

    // A paused preview is stopped and rewound on the way out.
    r.app().set_workspace(engine::workspace_mode::composer);
    // The state is set by hand with no clip or player behind it, so leaving must cope with a
    // preview that has nothing to stop.
    r.w->preview_state = 2;
    r.w->switch_workspace_mode(0);
    EXPECT_EQ(r.w->preview_state, 0);
    EXPECT_EQ(r.w->take_calls(), strings{});
    r.w->audio_editor = nullptr;
}

// The modeler gets 7 menu entries and no render menu. A mode number with no workspace of its own,
// 8 here, is stored as given and gets the 8 entries with the render menu.
TEST(ShellState, ModelerSwitchBuildsItsMenusAndAnyOtherModeOnlyTheBar) {
    shell_rig r("modeler_switch");
    r.w->switch_workspace_mode(2);
    EXPECT_EQ(r.app().workspace(), engine::workspace_mode::modeler);
    EXPECT_EQ(r.w->main_menu_bar->entries.size(), 7u);
    EXPECT_EQ(r.w->render_menu, nullptr);
    r.w->switch_workspace_mode(8);
    EXPECT_EQ(static_cast<int>(r.app().workspace()), 8);
    EXPECT_EQ(r.w->main_menu_bar->entries.size(), 8u) << "an unknown mode has the layout's menus";
    EXPECT_NE(r.w->render_menu, nullptr);
}

// A layout window is shown only if three things agree: the layout is the current workspace, the
// windows are not hidden as a group, and its own flag allows it. audio_vis_visible is false, so
// that panel stays hidden even in the layout. The toggle is followed by layout_editor_panels
// before the panels are checked.
TEST(ShellState, LayoutWindowsShowOnlyInTheLayoutUnlessHidden) {
    shell_rig r("layout_windows");
    gui_panel* stats = r.manager.add_panel();
    gui_panel* timeline = r.manager.add_panel();
    gui_panel* audio = r.manager.add_panel();
    r.w->stats_panel = stats;
    r.w->timeline_panel = timeline;
    r.w->audio_vis_panel = audio;
    r.w->audio_vis_visible = false;
    r.w->layout_editor_panels();
    EXPECT_TRUE(stats->visible);
    EXPECT_TRUE(timeline->visible);
    EXPECT_FALSE(audio->visible);

    const std::string log = engine::testing::editor_app_fixture::logged([&] { r.w->toggle_layout_windows(); });
    EXPECT_TRUE(engine::testing::contains(log, "[gui] layout windows hidden"));
    r.w->layout_editor_panels();
    EXPECT_FALSE(stats->visible);
    EXPECT_FALSE(timeline->visible);
    r.w->toggle_layout_windows();
    r.app().set_workspace(engine::workspace_mode::composer);
    r.w->layout_editor_panels();
    EXPECT_FALSE(stats->visible) << "only in the layout";
    EXPECT_FALSE(timeline->visible);
}

// The table works on a 1920 by 1080 area whose top 38 are kept free, so the tallest panel is 1042.
// Docking depends on the gap below the panel: at y 812 with height 240 the bottom is at 1052, 28
// short, and it docks; at 811 the gap is 29 and it floats. Dock 1 means docked at the bottom and 0
// means floating.
TEST(ShellState, TimelineDocking) {
    struct row {
        const char* what;
        std::int32_t dock;
        float y, h;
        bool dragging, resizing;
        std::int32_t dock_after;
        float y_after, h_after;
    };
    const std::vector<row> table = {
        {"docked and idle snaps", 1, 500, 240, false, false, 1, 840, 240},
        {"too tall is cut to 1042", 1, 0, 1070, false, false, 1, 38, 1042},
        {"too low grows to 120", 1, 990, 60, false, false, 1, 960, 120},
        {"dragged 28 above stays docked", 1, 812, 240, true, false, 1, 812, 240},
        {"dragged 29 above undocks", 1, 811, 240, true, false, 0, 811, 240},
        {"floating far away stays", 0, 300, 240, false, false, 0, 300, 240},
        {"released within 28 of the bottom docks and snaps", 0, 812, 240, false, false, 1, 840, 240},
        {"dragged near the bottom docks without snapping", 0, 820, 240, true, false, 1, 820, 240},
        {"resized near the bottom stays floating", 0, 820, 240, false, true, 0, 820, 240},
        {"past the bottom docks", 0, 900, 240, false, false, 1, 840, 240},
    };
    for (const row& t : table) {
        SCOPED_TRACE(t.what);
        gui_panel panel;
        // The x of 40 and width of 800 differ from the snapped 0 and 1920, so the checks below can
        // tell whether a snap took place.
        panel.x = 40;
        panel.y = t.y;
        panel.set_size(800, t.h);
        panel.dragging = t.dragging;
        panel.resizing = t.resizing;
        std::int32_t dock = t.dock;
        eg::dock_timeline_panel(panel, dock);
        EXPECT_EQ(dock, t.dock_after);
        EXPECT_EQ(panel.y, t.y_after);
        EXPECT_EQ(panel.h, t.h_after);
        // A docked panel snaps to the full width only when it is not being dragged; during a drag
        // it keeps its place and size even if it already counts as docked.
        const bool snapped = t.dock_after == 1 && !t.dragging;
        EXPECT_EQ(panel.x, snapped ? 0.0f : 40.0f);
        EXPECT_EQ(panel.w, snapped ? 1920.0f : 800.0f);
    }
}

// Docked to the right is 2 here. The panel then ends at 1920, so width 400 gives x 1520, and a
// width of 100 is first raised to 260, giving x 1660. Its height runs from 38 to bottom: 840 gives
// 802, while 100 would give 62 and is raised to 120. A right edge at 1891 is 29 short and undocks;
// one at 1900 is 20 short and docks.
TEST(ShellState, ExplorerDockingAboveTheDockedTimeline) {
    struct row {
        const char* what;
        std::int32_t dock;
        float x, w;
        bool dragging;
        float bottom;
        std::int32_t dock_after;
        float x_after, w_after, h_after;
    };
    const std::vector<row> table = {
        {"docked snaps to the right down to the timeline", 2, 100, 400, false, 840, 2, 1520, 400, 802},
        {"narrow grows to 260", 2, 100, 100, false, 1080, 2, 1660, 260, 1042},
        {"height at least 120", 2, 100, 400, false, 100, 2, 1520, 400, 120},
        {"dragged 29 left undocks", 2, 1491, 400, true, 1080, 0, 1491, 400, 500},
        {"floating near the edge docks", 0, 1500, 400, false, 1080, 2, 1520, 400, 1042},
        {"floating far stays", 0, 600, 400, false, 1080, 0, 600, 400, 500},
    };
    for (const row& t : table) {
        SCOPED_TRACE(t.what);
        gui_panel panel;
        panel.x = t.x;
        panel.y = 200;
        panel.set_size(t.w, 500);
        panel.dragging = t.dragging;
        std::int32_t dock = t.dock;
        eg::dock_explorer_panel(panel, dock, t.bottom);
        EXPECT_EQ(dock, t.dock_after);
        EXPECT_EQ(panel.x, t.x_after);
        EXPECT_EQ(panel.w, t.w_after);
        EXPECT_EQ(panel.h, t.h_after);
    }
}

// The width loses the padding on both sides, 1920 - 12 = 1908. The height loses the padding, the
// content top and 20 more, 240 - 12 - 26 - 20 = 182. In a panel of 4 by 30 both would be negative,
// so the width stops at 0 and the height at 40.
TEST(ShellState, TheTimelineControlFillsItsPanel) {
    gui_panel panel;
    panel.set_size(1920, 240);
    panel.padding = 6;
    panel.content_top = 26;
    velmar::gamedev::gui::gui_panel control;
    eg::fill_panel(panel, control);
    EXPECT_EQ(control.w, 1908.0f);
    EXPECT_EQ(control.h, 240.0f - 12.0f - 26.0f - 20.0f);
    panel.set_size(4, 30);
    eg::fill_panel(panel, control);
    EXPECT_EQ(control.w, 0.0f);
    EXPECT_EQ(control.h, 40.0f);
}

// Reads the whole file into a string. A file that cannot be opened gives an empty string, so the
// caller's check for its text fails instead of the read.
std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ShellState, StatsLoggingMarksTheLogFile) {
    shell_rig r("stats_logging");
    // Switching off what was never on must not even choose a log path.
    r.w->set_stats_logging(false);
    EXPECT_TRUE(r.w->stats_log_path.empty()) << "off without ever being on writes nothing";
    r.w->set_stats_logging(true);
    const std::filesystem::path path = r.fixture.home() / ".quendry" / "zudadedudo.log";
    EXPECT_EQ(r.w->stats_log_path, path);
    r.w->set_stats_logging(false);
    // Both marks are matched as one text, so the second has to follow the first directly, which
    // also shows that the file is appended to and not started over.
    EXPECT_TRUE(engine::testing::contains(file_text(path),
                                          "=== Stats logging enabled ===\n=== Stats logging disabled ===\n"));
    EXPECT_FALSE(r.w->stats_logging);
}

// Takes the preview through its states, where 0 is stopped, 1 playing and 2 paused. Without a clip
// a request to play leaves the state at 0 and only explains itself in preview_status.
TEST(ShellState, AudioPreviewWithoutAClipAndPausing) {
    shell_rig r("audio_preview");
    r.w->set_audio_preview_state(1, false);
    EXPECT_EQ(r.w->preview_state, 0);
    EXPECT_EQ(r.w->preview_status, "Preview unavailable");
    r.w->set_audio_preview_state(0, false);
    EXPECT_EQ(r.w->preview_state, 0);

    // A one-second silent clip: playing, pausing a paused one, stopping with a rewind.
    auto clip = std::make_shared<velmar::gamedev::runtime::pcm_clip>();
    // The sizes must agree with each other: 2 channels at 4 bytes a frame is 2 bytes a sample, and
    // 44100 frames at 44100 a second last the 1.0 s given as duration below.
    clip->format.channels = 2;
    clip->format.samples_per_second = 44100;
    clip->format.block_align = 4;
    clip->format.average_bytes_per_second = 44100 * 4;
    clip->frame_count = 44100;
    clip->data.assign(44100 * 4, 0);
    r.w->preview_audio.clip = clip;
    r.w->preview_audio.duration = 1.0;
    r.w->preview_path = "theme.wav";
    r.w->preview_state = 0;
    r.w->set_audio_preview_state(2, false);
    EXPECT_EQ(r.w->preview_state, 2) << "pausing a preview that is not playing only sets the state";
    ASSERT_NE(r.w->preview_player, nullptr);
    r.w->set_audio_preview_state(1, true);
    EXPECT_EQ(r.w->preview_state, 1);
    r.w->set_audio_preview_state(0, true);
    EXPECT_EQ(r.w->preview_state, 0);
    EXPECT_FALSE(r.w->preview_player->device.is_open());

    // Leaving the composer while it plays stops it at 0.
    r.app().set_workspace(engine::workspace_mode::composer);
    r.w->set_audio_preview_state(1, false);
    // Moves away from the start, so that a position of 0.0 after the switch proves the rewind.
    velmar::gamedev::runtime::audio_player::seek(r.w->preview_player.get(), 0.5);
    r.w->switch_workspace_mode(0);
    EXPECT_EQ(r.w->preview_state, 0);
    EXPECT_FALSE(r.w->preview_player->device.is_open());
    EXPECT_EQ(velmar::gamedev::runtime::audio_player::position(r.w->preview_player.get()), 0.0);

    // A reset goes further than a stop: it also drops the player, the clip, its duration and both
    // texts.
    r.w->reset_audio_preview();
    EXPECT_EQ(r.w->preview_player, nullptr);
    EXPECT_EQ(r.w->preview_audio.clip, nullptr);
    EXPECT_EQ(r.w->preview_audio.duration, 0.0);
    EXPECT_TRUE(r.w->preview_path.empty());
    EXPECT_TRUE(r.w->preview_status.empty());
}

// The workspace keeps no check of its own here; both changes are read back from the fixture's
// runtime, which is where the transport's state is held.
TEST(ShellState, PlaybackStateGoesToTheTransport) {
    shell_rig r("playback_state");
    r.w->set_playback_state(engine::playback_state::playing, true);
    EXPECT_EQ(r.fixture.runtime().playback_state, engine::playback_state::playing);
    r.w->set_playback_state(engine::playback_state::stopped, false);
    EXPECT_EQ(r.fixture.runtime().playback_state, engine::playback_state::stopped);
}

}  // namespace
}  // namespace workspace_test
