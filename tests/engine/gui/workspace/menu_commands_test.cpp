// The workspace menus' commands: RENDER's settings and log lines, SHADING, the layout VIEW switches, TOOLS
// and the modeler's VIEW, OPTIONS and CSG DEBUG on a real mesh editor.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/render_backend_settings.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "gui/gui_panel.h"
#include "menu_rig.h"

namespace workspace_test {
namespace {

using strings = std::vector<std::string>;

// The log's lines with their level, as "[LEVEL] message", the timestamps dropped.
strings log_lines(const std::string& log) {
    strings out;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        // A last line without a newline ends at the end of the text. start then becomes size + 1
        // and the loop stops.
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        // The first " [" is taken as the end of the timestamp: "12:00:01 [INFO] x" gives "[INFO]
        // x". A line without it, such as the rest of a message with line breaks, is dropped.
        const std::size_t level = line.find(" [");
        if (level != std::string::npos) out.push_back(line.substr(level + 1));
        start = end + 1;
    }
    return out;
}

TEST(MenuCommands, RenderItemsChangeTheSettingsAndLogTheirLines) {
    // One menu pick: the item's index, the graphics backend set beforehand, the exact log lines,
    // and the five backend settings expected afterwards.
    struct row {
        const char* what;
        int index;
        std::int32_t graphics;
        strings lines;
        int mode, tile_w, tile_h, workers, min_parallel;
    };
    // The rows differ from the starting settings only in what the item writes. "Tile 48" sets both
    // sides of the tile, 32x64 to 48x48, while index 40 writes nothing and still logs both lines.
    const std::vector<row> table = {
        {"Tile 48", 12, 1,
         {"[INFO] [runtime] render backend set -> parallel_tile tile=48x48 workers=0 min_parallel=64",
          "[INFO] [runtime] graphics backend set -> render driver 'software' selected"},
         3, 48, 48, 0, 64},
        {"Workers 4 on software", 16, 1,
         {"[INFO] [runtime] render backend set -> parallel_tile tile=32x64 workers=4 min_parallel=64",
          "[INFO] [runtime] graphics backend set -> render driver 'software' selected"},
         3, 32, 64, 4, 64},
        {"Backend Command", 7, 1,
         {"[INFO] [runtime] render backend set -> single_thread_command tile=32x64 workers=0 min_parallel=64",
          "[INFO] [runtime] graphics backend set -> render driver 'software' selected"},
         1, 32, 64, 0, 64},
        {"Min Parallel 128", 21, 1,
         {"[INFO] [runtime] render backend set -> parallel_tile tile=32x64 workers=0 min_parallel=128",
          "[INFO] [runtime] graphics backend set -> render driver 'software' selected"},
         3, 32, 64, 0, 128},
        {"an index past the menu still reports", 40, 1,
         {"[INFO] [runtime] render backend set -> parallel_tile tile=32x64 workers=0 min_parallel=64",
          "[INFO] [runtime] graphics backend set -> render driver 'software' selected"},
         3, 32, 64, 0, 64},
    };
    for (const row& t : table) {
        SCOPED_TRACE(t.what);
        // A fresh rig for each row, so no row sees the settings another one left behind.
        menu_rig r("render_lines");
        engine::project_settings& s = r.project().settings;
        s.render_backend.mode = 3;
        s.render_backend.tile_width = 32;
        s.render_backend.tile_height = 64;
        s.render_backend.worker_count = 0;
        s.render_backend.min_parallel_commands = 64;
        s.graphics_backend = t.graphics;
        // Cleared here so that the check at the end of the round shows the command itself asked
        // for the refresh.
        r.app().stats_refresh_pending = false;
        (void)r.app().render_drivers_available();  // the GPU probe logs once, on its own
        const std::string log = engine::testing::editor_app_fixture::logged([&] { r.w->render_command(t.index); });
        // Whole lists are compared, so an extra line or a changed order fails as well as a wrong
        // text.
        EXPECT_EQ(log_lines(log), t.lines);
        EXPECT_EQ(s.render_backend.mode, t.mode);
        EXPECT_EQ(s.render_backend.tile_width, t.tile_w);
        EXPECT_EQ(s.render_backend.tile_height, t.tile_h);
        EXPECT_EQ(s.render_backend.worker_count, t.workers);
        EXPECT_EQ(s.render_backend.min_parallel_commands, t.min_parallel);
        // The project's settings and the ones the renderer uses are held apart. A command that
        // wrote just the project would pass the checks above and fail here.
        EXPECT_EQ(velmar::gamedev::renderer::effective_render_backend_settings(), s.render_backend)
            << "the renderer reads the new settings";
        EXPECT_TRUE(r.app().stats_refresh_pending);
    }
}

TEST(MenuCommands, GraphicsItemsLeaveTheLoggingToTheDriverSwitch) {
    menu_rig r("render_graphics");
    // Starts on another value than the one item 23 writes, so that the change to 1 can be seen.
    r.project().settings.graphics_backend = 2;
    const std::string log = engine::testing::editor_app_fixture::logged([&] { r.w->render_command(23); });
    EXPECT_EQ(r.project().settings.graphics_backend, 1);
    EXPECT_FALSE(engine::testing::contains(log, "render backend set")) << log;
    EXPECT_FALSE(engine::testing::contains(log, "graphics backend set ->")) << log;
    EXPECT_TRUE(r.app().stats_refresh_pending);
}

TEST(MenuCommands, ResolutionItemsSetTheSizeAndAspectOnly) {
    menu_rig r("render_resolution");
    // A copy, not a reference: it has to keep the old values for the comparison after the command.
    const velmar::gamedev::renderer::render_backend_settings before = r.project().settings.render_backend;
    r.app().stats_refresh_pending = false;
    const std::string log = engine::testing::editor_app_fixture::logged([&] { r.w->render_command(2); });
    EXPECT_EQ(log, "");
    EXPECT_EQ(r.project().settings.default_render_width, 854);
    EXPECT_EQ(r.project().settings.default_render_height, 480);
    // The aspect ratio follows from the chosen size, 854 / 480 = 1.7791667, and is not the nominal
    // 16:9 of 1.7777778.
    EXPECT_EQ(r.project().settings.default_output_aspect_ratio, 1.7791667f);
    EXPECT_EQ(r.project().settings.render_backend, before);
    // Unlike the backend items, a resolution pick leaves the stats refresh flag down.
    EXPECT_FALSE(r.app().stats_refresh_pending);
    EXPECT_EQ(r.app().render_width(), 854);
    EXPECT_EQ(r.app().render_height(), 480);
}

TEST(MenuCommands, ShadingItemsSetEveryShadingModel) {
    // Items 0 to 3 give models 1 to 4. The indices 7 and -1 are outside that range and fall back
    // to model 3.
    const std::vector<std::pair<int, std::int32_t>> table = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {7, 3}, {-1, 3}};
    for (const auto& [index, model] : table) {
        SCOPED_TRACE(index);
        menu_rig r("shading");
        r.w->select_scene(1);
        // No row expects 9, so the write shows even where the result is the fallback 3.
        r.project().settings.default_shading_model = 9;
        const std::string log = engine::testing::editor_app_fixture::logged([&] { r.choose("SHADING", index); });
        EXPECT_EQ(r.project().settings.default_shading_model, model);
        EXPECT_EQ(r.runtime().scene.default_shading_model, model);
        EXPECT_EQ(r.project().scenes[1].settings.shading_model, model);
        // The rows for models 1, 2 and 4 are the ones that prove this, since scene 0 holds 3 from
        // the start.
        EXPECT_EQ(r.project().scenes[0].settings.shading_model, 3) << "only the current scene";
        EXPECT_EQ(log_lines(log), strings{fmt::format("[INFO] [runtime] shading model set -> {}", model)});
        // Holds for 7 and -1 too, where choose() checks no item by itself.
        EXPECT_EQ(r.checked("SHADING").size(), 1u);
    }
}

TEST(MenuCommands, LayoutViewSwitchesFogAndShadows) {
    menu_rig r("layout_view");
    r.w->select_scene(0);
    std::string log = engine::testing::editor_app_fixture::logged([&] { r.choose("VIEW", 0); });
    EXPECT_TRUE(r.runtime().scene.fog_enabled);
    EXPECT_TRUE(r.project().scenes[0].settings.fog_enabled);
    EXPECT_TRUE(engine::testing::contains(log, "Fog enabled"));
    log = engine::testing::editor_app_fixture::logged([&] { r.choose("VIEW", 1); });
    EXPECT_TRUE(r.runtime().scene.shadows);
    EXPECT_TRUE(r.project().scenes[0].settings.shadows);
    EXPECT_TRUE(engine::testing::contains(log, "Shadows enabled"));

    // Without scenes only the runtime changes.
    menu_rig empty("layout_view_empty", engine::project{});
    // The flag is set behind the menu's back, so the menu is built again before the pick in order
    // to start from fog switched on.
    empty.runtime().scene.fog_enabled = true;
    empty.w->setup_main_menu();
    log = engine::testing::editor_app_fixture::logged([&] { empty.choose("VIEW", 0); });
    EXPECT_FALSE(empty.runtime().scene.fog_enabled);
    EXPECT_TRUE(engine::testing::contains(log, "[INFO] Fog disabled"));
}

// The project writes of RENDER, SHADING and the layout VIEW are each one undoable step that counts as
// unsaved; picking what is already set adds no step.
TEST(MenuCommands, ProjectWritesAreUndoableStepsThatCountAsUnsaved) {
    // read turns the fields an item touches into one text, so a single comparison serves for picks
    // that write one field or several.
    struct pick {
        const char* menu;
        int index;
        std::function<std::string(const engine::project&)> read;
    };
    const std::vector<pick> table = {
        {"RENDER", 2, [](const engine::project& p) {
             // The size and the aspect ratio are read together, so one undo has to bring back all
             // three values.
             return fmt::format("{}x{} {}", p.settings.default_render_width, p.settings.default_render_height,
                                p.settings.default_output_aspect_ratio);
         }},
        {"RENDER", 13, [](const engine::project& p) { return fmt::format("{}", p.settings.render_backend.tile_width); }},
        {"RENDER", 17, [](const engine::project& p) { return fmt::format("{}", p.settings.render_backend.worker_count); }},
        {"SHADING", 0, [](const engine::project& p) {
             // The project's default and the scene's own model are written by the same pick and
             // must come back in the same undo.
             return fmt::format("{} {}", p.settings.default_shading_model, p.scenes[0].settings.shading_model);
         }},
        {"VIEW", 0, [](const engine::project& p) { return fmt::format("{}", p.scenes[0].settings.fog_enabled); }},
        {"VIEW", 1, [](const engine::project& p) { return fmt::format("{}", p.scenes[0].settings.shadows); }},
    };
    for (const pick& t : table) {
        SCOPED_TRACE(fmt::format("{} {}", t.menu, t.index));
        menu_rig r("menu_history");
        r.w->select_scene(0);
        engine::edit_history& history = r.app().history();
        // Makes the present state the saved one. The undo at the end of the round must then report
        // no unsaved changes again.
        history.mark_saved();
        const std::size_t steps = history.undo.size();
        const std::string before = t.read(r.project());
        engine::testing::editor_app_fixture::logged([&] { r.choose(t.menu, t.index); });
        const std::string after = t.read(r.project());
        // A pick that changed nothing would make the step and undo checks meaningless, so the test
        // stops here.
        ASSERT_NE(after, before);
        EXPECT_TRUE(history.has_unsaved_changes());
        EXPECT_EQ(history.undo.size(), steps + 1);

        // The VIEW items are switches: a second pick would turn the value back and be a real
        // change, so they are left out.
        if (std::string(t.menu) != "VIEW") {
            // The same radio choice again changes nothing and adds no step.
            engine::testing::editor_app_fixture::logged([&] { r.choose(t.menu, t.index); });
            EXPECT_EQ(history.undo.size(), steps + 1);
        }
        // A single undo has to be enough to reach the saved state, which also confirms that the
        // repeated pick left nothing in the history.
        ASSERT_TRUE(history.undo_last(r.project()));
        EXPECT_EQ(t.read(r.project()), before);
        EXPECT_FALSE(history.has_unsaved_changes());
    }
}

TEST(MenuCommands, ToolsTogglePanelsAndFlags) {
    menu_rig r("tools");
    // The manager keeps the panels, and the test just borrows their pointers. The stats panel is
    // added first and so lies at the bottom until it is shown again.
    velmar::gamedev::gui::gui_panel* stats = r.manager.add_panel();
    velmar::gamedev::gui::gui_panel* timeline = r.manager.add_panel();
    velmar::gamedev::gui::gui_panel* audio = r.manager.add_panel();
    r.manager.add_panel();  // something on top
    r.w->stats_panel = stats;
    r.w->timeline_panel = timeline;
    r.w->audio_vis_panel = audio;

    // Toggle Stats Panel twice: hidden, then shown again with a refresh and on top.
    r.choose("TOOLS", 1);
    EXPECT_FALSE(r.w->stats_panel_visible);
    EXPECT_FALSE(stats->visible);
    // Hiding asks for no refresh. The second pick, which shows the panel, must record exactly one.
    EXPECT_EQ(r.w->take_calls(), strings{});
    r.choose("TOOLS", 1);
    EXPECT_TRUE(stats->visible);
    EXPECT_EQ(r.w->take_calls(), strings{"stats"});
    // The last control in the manager's list is the one on top, so showing a panel has to move it
    // behind the others in the list.
    EXPECT_EQ(r.manager.controls.back().get(), stats);

    r.choose("TOOLS", 3);
    EXPECT_FALSE(timeline->visible);
    r.choose("TOOLS", 3);
    EXPECT_TRUE(timeline->visible);
    EXPECT_EQ(r.manager.controls.back().get(), timeline);
    r.choose("TOOLS", 4);
    EXPECT_FALSE(r.w->audio_vis_visible);
    EXPECT_FALSE(audio->visible);

    r.choose("TOOLS", 2);  // no explorer yet: only the flag
    EXPECT_FALSE(r.w->object_explorer_visible);

    const std::string log = engine::testing::editor_app_fixture::logged([&] { r.choose("TOOLS", 5); });
    EXPECT_TRUE(r.w->layout_windows_hidden);
    EXPECT_TRUE(engine::testing::contains(log, "[INFO] [gui] layout windows hidden"));

    // Picked twice to see the flag go up and come down again, which a command that merely sets it
    // would fail.
    r.choose("TOOLS", 7);
    EXPECT_TRUE(r.w->show_layer_bounds);
    r.choose("TOOLS", 7);
    EXPECT_FALSE(r.w->show_layer_bounds);

    r.choose("TOOLS", 0);
    EXPECT_TRUE(r.w->stats_logging);
}

TEST(MenuCommands, ModelerMenusWriteTheMeshEditor) {
    menu_rig r("modeler_menus");
    velmar::gamedev::gui::gui_panel* window = r.manager.add_panel();
    eg::MeshEditor editor(r.manager, window);
    // The workspace gets a plain pointer to a local object. The editor is destroyed before the
    // rig, so the pointer is cleared at the end of the test.
    r.w->mesh_editor = &editor;
    r.app().set_workspace(engine::workspace_mode::modeler);
    // The rig built its menus before the mode changed. They are built again so that choose() finds
    // the modeler's titles.
    r.w->setup_main_menu();
    eg::mesh_preview* preview = editor.preview_panel.preview;
    ASSERT_NE(preview, nullptr);

    struct row {
        int index;
        eg::mesh_preview::mode mode;
    };
    // Neighbouring rows expect different modes, so a pick that did nothing would be caught. Index
    // 5 falls back to wireframe.
    for (const row& t : std::vector<row>{{1, eg::mesh_preview::mode::solid},
                                         {0, eg::mesh_preview::mode::wireframe},
                                         {2, eg::mesh_preview::mode::textured},
                                         {5, eg::mesh_preview::mode::wireframe}}) {
        SCOPED_TRACE(t.index);
        // Called directly instead of through choose(), so the mode comes from the command and not
        // from a radio item checked beforehand.
        r.w->modeler_view_command(t.index);
        EXPECT_EQ(editor.display_mode, t.mode);
        EXPECT_EQ(preview->render_mode, t.mode);
        // The dropdown lists the modes in the order of the enum, so the mode's number is also the
        // index of its entry.
        EXPECT_EQ(editor.preview_panel.view_dropdown->selected_index, static_cast<int>(t.mode));
    }

    r.choose("OPTIONS", 0);
    EXPECT_FALSE(editor.use_lights);
    EXPECT_FALSE(preview->lighting);
    r.choose("OPTIONS", 1);
    EXPECT_FALSE(editor.use_shaders);

    r.choose("CSG DEBUG", 1);
    r.choose("CSG DEBUG", 5);
    // Each overlay item flips the bit of its own index: items 1 and 5 give 2 + 32 = 34. Picking
    // them again clears the bits, and with an empty mask the preview's overlay goes off.
    EXPECT_EQ(editor.overlay_mask(), (1 << 1) | (1 << 5));
    EXPECT_EQ(preview->csg_overlay_filter, (1 << 1) | (1 << 5));
    EXPECT_TRUE(preview->csg_overlay);
    r.choose("CSG DEBUG", 1);
    r.choose("CSG DEBUG", 5);
    EXPECT_FALSE(preview->csg_overlay);
    // Item 6 is not a mask bit like 1 and 5: it shows the tuning panel, which must exist after the
    // pick.
    r.choose("CSG DEBUG", 6);
    EXPECT_TRUE(editor.show_csg_tuning);
    ASSERT_NE(editor.csg_tuning.panel, nullptr);
    EXPECT_TRUE(editor.csg_tuning.panel->visible);

    // A rebuild shows what the editor holds.
    r.w->setup_main_menu();
    // Wireframe is left from the last row above, both options were switched off, and the two
    // overlay bits were cleared again, so Tuning alone stays checked.
    EXPECT_EQ(r.checked("VIEW"), strings{"Wireframe"});
    EXPECT_EQ(r.checked("OPTIONS"), strings{});
    EXPECT_EQ(r.checked("CSG DEBUG"), strings{"Tuning"});
    r.w->mesh_editor = nullptr;
}

}  // namespace
}  // namespace workspace_test
