// The main menu bar: the menus of each workspace mode with their check marks, the MODE choice waiting for
// the end of the GUI pass, a workspace switch rebuilding only the bar, the title buttons and the bar's look.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/gui/dialogs/demo_export_dialog.h"
#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/project_settings_dialog.h"
#include "engine/gui/dialogs/scene_manager_dialog.h"
#include "engine/gui/dialogs/video_export_dialog.h"
#include "engine/gui/workspace/render_menu_table.h"
#include "gui/gui_label.h"
#include "gui/gui_test_util.h"
#include "platform/window_loop.h"
#include "menu_rig.h"

namespace workspace_test {
namespace {

using strings = std::vector<std::string>;

// One rig goes through the rows and rebuilds the bar for each, so a row also fails when titles or
// menu pointers of the row before are left behind. The expected titles start with the two title
// buttons, which the bar holds as entries before the menus.
TEST(MainMenu, EachWorkspaceModeHasItsMenus) {
    struct row {
        engine::workspace_mode mode;
        strings titles;
    };
    // The last row casts 7, which is none of the modes named above it: it must give the same menus
    // as layout.
    const std::vector<row> table = {
        {engine::workspace_mode::layout, {"\u26F6", "\u2715", "FILE", "MODE", "VIEW", "RENDER", "SHADING", "TOOLS"}},
        {engine::workspace_mode::materials, {"\u26F6", "\u2715", "FILE", "MODE"}},
        {engine::workspace_mode::modeler, {"\u26F6", "\u2715", "FILE", "MODE", "VIEW", "OPTIONS", "CSG DEBUG"}},
        {engine::workspace_mode::composer, {"\u26F6", "\u2715", "FILE", "MODE"}},
        {static_cast<engine::workspace_mode>(7), {"\u26F6", "\u2715", "FILE", "MODE", "VIEW", "RENDER", "SHADING", "TOOLS"}},
    };
    const strings mode_labels = {"Layout", "Modeler", "Materials", "Composer"};
    // Parallel to the table, not to the MODE menu: the table has Materials second, the menu has
    // Modeler second. A row added to the table needs its entry here, as both are read with the
    // same index.
    const std::vector<std::string> checked_mode = {"Layout", "Materials", "Modeler", "Composer", "Layout"};
    menu_rig r("menus_per_mode");
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(static_cast<int>(table[i].mode));
        r.app().set_workspace(table[i].mode);
        r.w->setup_main_menu();
        EXPECT_EQ(r.titles(), table[i].titles);
        EXPECT_EQ(menu_labels_of(r.menu("FILE")),
                  (strings{"New Project", "Load Project", "Save Project", "Project Settings", "Scene Manager",
                           "Export Demo", "Export Video", "About", "Quit"}));
        EXPECT_EQ(menu_labels_of(r.menu("MODE")), mode_labels);
        EXPECT_EQ(r.checked("MODE"), strings{checked_mode[i]});
        // Layout is told by its count of titles: two buttons and six menus make 8, while the
        // modeler has 7 and the other two modes 4. A menu added to layout changes this number too.
        const bool layout = table[i].titles.size() == 8;
        // The modeler has a VIEW menu as well, yet view_menu must be null there: the three
        // pointers stand for the layout menus. As the first row sets them, the second shows that a
        // rebuild clears them.
        EXPECT_EQ(r.w->view_menu != nullptr, layout);
        EXPECT_EQ(r.w->render_menu != nullptr, layout);
        EXPECT_EQ(r.w->shading_menu != nullptr, layout);
    }
}

TEST(MainMenu, ModelerMenusWithoutAMeshEditorShowTheDefaults) {
    menu_rig r("modeler_defaults");
    r.app().set_workspace(engine::workspace_mode::modeler);
    r.w->setup_main_menu();
    // The parentheses around the list are needed: braces do not shield commas from the
    // preprocessor, so the macro would see too many arguments. A list of one label does without
    // them.
    EXPECT_EQ(menu_labels_of(r.menu("VIEW")), (strings{"Wireframe", "Solid", "Textured"}));
    EXPECT_EQ(r.checked("VIEW"), strings{"Textured"});
    // Two checks at once: the options are independent of each other, while VIEW above has one
    // choice checked.
    EXPECT_EQ(r.checked("OPTIONS"), (strings{"Use Lights", "Use Shaders"}));
    EXPECT_EQ(menu_labels_of(r.menu("CSG DEBUG")), (strings{"Cut Lines", "Cut Fragments", "Kept Primary", "Kept Operand",
                                                            "Open Edges", "Classification", "Tuning"}));
    EXPECT_EQ(r.checked("CSG DEBUG"), strings{});
}

TEST(MainMenu, LayoutMenusShowTheProjectAndRuntimeState) {
    struct row {
        const char* what;
        int width, height;
        int mode, tile_w, tile_h, workers, min_parallel, graphics, shading;
        strings render_checked;
        const char* shading_checked;
    };
    // The numbers stand for menu choices: mode 0 to 3 is Legacy, Command, Tile, Parallel; graphics
    // 0 to 2 is Auto, Software, DX11; shading 1 to 4 is Lambert, Gouraud, Phong (V), Phong (P). A
    // value without an item leaves its group unchecked, as tile 32 x 64 and six workers do in the
    // third row. The resolution differs: 1000 x 1000 checks "1280 x 720".
    const std::vector<row> table = {
        {"defaults", 1280, 720, 3, 32, 32, 0, 64, 1, 3,
         {"1280 x 720", "Backend Parallel", "Tile 32", "Workers Auto", "Min Parallel 64", "Graphics Software"}, "Phong (V)"},
        {"full hd, tile 48", 1920, 1080, 0, 48, 48, 8, 128, 0, 1,
         {"1920 x 1080", "Backend Legacy", "Tile 48", "Workers 8", "Min Parallel 128", "Graphics Auto"}, "Lambert"},
        {"a size not in the table, tile 32 x 64, six workers", 1000, 1000, 1, 32, 64, 6, 0, 2, 4,
         {"1280 x 720", "Backend Command", "Min Parallel 0", "Graphics DX11"}, "Phong (P)"},
        {"out of range values are normalised first", 320, 180, 2, 9999, 9999, 999, 32, 0, 2,
         {"320 x 180", "Backend Tile", "Min Parallel 32", "Graphics Auto"}, "Gouraud"},
    };
    for (const row& t : table) {
        SCOPED_TRACE(t.what);
        // A new rig for each row, so settings and scene flags of one row cannot reach the next.
        menu_rig r(std::string("layout_checks"));
        engine::project_settings& s = r.project().settings;
        s.default_render_width = t.width;
        s.default_render_height = t.height;
        s.render_backend.mode = t.mode;
        s.render_backend.tile_width = t.tile_w;
        s.render_backend.tile_height = t.tile_h;
        s.render_backend.worker_count = t.workers;
        s.render_backend.min_parallel_commands = t.min_parallel;
        s.graphics_backend = t.graphics;
        s.default_shading_model = t.shading;
        // Fog and shadows are read from the runtime's scene, not from the project settings. They
        // are set to opposite values so that a mix-up of the two items shows.
        r.runtime().scene.fog_enabled = true;
        r.runtime().scene.shadows = false;
        r.w->stats_logging = true;
        // Built after the state is set, because the checks are taken from it during the build.
        r.w->setup_main_menu();
        EXPECT_EQ(r.checked("RENDER"), t.render_checked);
        EXPECT_EQ(r.checked("SHADING"), strings{t.shading_checked});
        EXPECT_EQ(r.checked("VIEW"), strings{"Fog Enabled"});
        EXPECT_EQ(r.checked("TOOLS"), strings{"Log Stats To File"});
        EXPECT_EQ(menu_labels_of(r.menu("TOOLS")),
                  (strings{"Log Stats To File", "Toggle Stats Panel", "Toggle Object Explorer", "Toggle Timeline",
                           "Toggle Audio Vis", "Hide/Show Windows (F1)", "Validate Project", "Framebuffer Layer Bounds"}));
    }
    menu_rig r("layout_normalised");
    r.project().settings.render_backend.tile_width = 9999;
    r.project().settings.render_backend.worker_count = 999;
    // Building the menu also writes to the project: tile width 9999 becomes 512 and 999 workers
    // become 64. Neither has an item, which is why the last row above expects no Tile or Workers
    // check.
    r.w->setup_main_menu();
    EXPECT_EQ(r.project().settings.render_backend.tile_width, 512) << "the project keeps the normalised values";
    EXPECT_EQ(r.project().settings.render_backend.worker_count, 64);
}

TEST(MainMenu, RenderMenuItemsInOrder) {
    menu_rig r("render_labels");
    // 25 items in six groups: 6 resolutions, then 4 each of backends, tile sizes, worker counts
    // and parallel minimums, then 3 graphics choices. An item added in one group moves the index
    // of those after it.
    EXPECT_EQ(menu_labels_of(r.menu("RENDER")),
              (strings{"1920 x 1080", "1280 x 720", "854 x 480", "640 x 360", "480 x 270", "320 x 180", "Backend Legacy",
                       "Backend Command", "Backend Tile", "Backend Parallel", "Tile 16", "Tile 32", "Tile 48", "Tile 64",
                       "Workers Auto", "Workers 2", "Workers 4", "Workers 8", "Min Parallel 0", "Min Parallel 32",
                       "Min Parallel 64", "Min Parallel 128", "Graphics Auto", "Graphics Software", "Graphics DX11"}));
    // Presets count from 0 in menu order, so 2 is the third. Index 6 is one past the last and must
    // give an empty string, not null, which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(eg::render_resolution_preset_label(2), "854 x 480");
    EXPECT_STREQ(eg::render_resolution_preset_label(6), "");
}

TEST(MainMenu, SyncMenuChecksFollowsTheStateBetweenRebuilds) {
    menu_rig r("sync_checks");
    engine::project_settings& s = r.project().settings;
    s.default_render_width = 640;
    s.default_render_height = 360;
    s.render_backend.mode = 0;
    s.render_backend.worker_count = 4;
    s.graphics_backend = 2;
    s.default_shading_model = 2;
    r.runtime().scene.shadows = true;
    // The menus are not built again here: the checks of the existing items must move to the new
    // state by this call alone.
    r.app().sync_menu_checks();
    // "Tile 32" and "Min Parallel 64" were not set above; they come from the settings the rig
    // starts with and must keep their checks.
    EXPECT_EQ(r.checked("RENDER"),
              (strings{"640 x 360", "Backend Legacy", "Tile 32", "Workers 4", "Min Parallel 64", "Graphics DX11"}));
    EXPECT_EQ(r.checked("SHADING"), strings{"Gouraud"});
    // The index counts menu items from 0 while the shading model counts from 1 here: model 2,
    // Gouraud, is item 1.
    EXPECT_EQ(r.w->shading_menu->selected_index, 1);
    EXPECT_EQ(r.checked("VIEW"), strings{"Shadows Enabled"});
}

TEST(MainMenu, ModeChoiceWaitsForTheFrameAndASwitchRebuildsOnlyTheBar) {
    struct row {
        int index;
        engine::workspace_mode wanted;
    };
    // Indices follow the MODE menu. Index 9 is beyond its four items and must end in layout.
    const std::vector<row> table = {{0, engine::workspace_mode::layout},
                                    {1, engine::workspace_mode::modeler},
                                    {2, engine::workspace_mode::materials},
                                    {3, engine::workspace_mode::composer},
                                    {3, engine::workspace_mode::composer},  // the same mode again still switches
                                    {9, engine::workspace_mode::layout}};
    menu_rig r("mode_choice");
    velmar::gamedev::runtime::resize_framebuffer(16, 16);
    // Bar and control count are taken once before the loop, so a control made or lost in one of
    // the six switches shows in that row and those after it.
    velmar::gamedev::gui::gui_menu_bar* bar = r.w->main_menu_bar;
    const std::size_t controls = r.manager.controls.size();
    for (const row& t : table) {
        SCOPED_TRACE(t.index);
        // Compared with the mode before and not with the wanted one, since in the repeated
        // composer row the two are equal.
        const engine::workspace_mode before = r.app().workspace();
        r.choose("MODE", t.index);
        EXPECT_EQ(r.app().workspace(), before) << "nothing happens in the handler";
        // The choice is only stored by the handler; this call carries it out. Its log is caught
        // because the repeated composer row leaves the mode as it was, so the log line is the
        // evidence that a switch ran.
        const std::string log =
            engine::testing::editor_app_fixture::logged([&] { r.app().run_timeline_effect(0.0f, false); });
        EXPECT_EQ(r.app().workspace(), t.wanted);
        // The log holds the number of the mode's enum value, which need not be the menu index
        // chosen.
        EXPECT_TRUE(engine::testing::contains(
            log, fmt::format("[workspace] switch mode -> {}", static_cast<int>(t.wanted))));
        EXPECT_EQ(r.w->main_menu_bar, bar) << "the bar is reused";
        EXPECT_EQ(r.manager.controls.size(), controls) << "no control is made again";
        // Index 9 has no item of its own, so the check is looked for on item 0, Layout.
        EXPECT_EQ(r.menu("MODE").items[static_cast<std::size_t>(t.index == 9 ? 0 : t.index)].checked, true);
    }
    // The framebuffer is set through a free function and does not go away with the rig, so it is
    // put back for the tests that follow.
    velmar::gamedev::runtime::resize_framebuffer(0, 0);
}

TEST(MainMenu, FileItemsOpenTheirDialogs) {
    menu_rig r("file_items");
    // An empty name and an 8 x 8 size are the edge cases for "Export Video" further down: the name
    // falls back to "Demo" and the size is raised to 16 x 16.
    r.project().name = "";
    r.project().settings.default_render_width = 8;
    r.project().settings.default_render_height = 8;
    // Without dialogs every item that needs one does nothing.
    for (int i = 1; i <= 7; ++i) r.choose("FILE", i);
    // The one control is the bar itself. Items 0 and 8, New Project and Quit, are left out of the
    // loop because they act without a dialog.
    EXPECT_EQ(r.manager.controls.size(), 1u);

    r.w->setup_project_dialogs(r.manager, &menu_test_font());
    r.choose("FILE", 1);
    EXPECT_TRUE(r.w->file_picker->visible);
    EXPECT_EQ(r.w->file_picker->panel.title, "LOAD PROJECT");
    EXPECT_EQ(r.w->file_picker->mode, eg::file_picker_dialog::load_project);
    EXPECT_EQ(r.w->file_picker_request, 0);
    r.w->file_picker->close();
    // Load and save share one file picker, so it is closed in between and the new title shows that
    // it was set up again.
    r.choose("FILE", 2);
    EXPECT_EQ(r.w->file_picker->panel.title, "SAVE PROJECT");
    r.w->file_picker->close();

    r.choose("FILE", 3);
    EXPECT_TRUE(r.w->settings_dialog->visible);
    r.choose("FILE", 4);
    EXPECT_TRUE(r.w->scene_manager->visible);
    EXPECT_TRUE(r.w->scene_manager->panel.visible);
    // The timeline toolbar's "Scenes" opens the same dialog.
    r.w->scene_manager->visible = false;
    // The dialog and its panel have a visible flag each. Both are cleared, so that the next call
    // must set both to pass.
    r.w->scene_manager->panel.visible = false;
    r.w->open_scene_manager();
    EXPECT_TRUE(r.w->scene_manager->visible);
    EXPECT_TRUE(r.w->scene_manager->panel.visible);
    // Set before the dialog opens: the demo export, unlike the video export below, starts from the
    // options kept in the workspace.
    r.w->pending_demo_options.audio_format = 2;
    r.choose("FILE", 5);
    EXPECT_TRUE(r.w->demo_dialog->is_open());
    EXPECT_EQ(r.w->demo_dialog->format_dropdown->selected_index, 2);

    // "Export Video" proposes a file named after the project, never the options used last, in the user's
    // projects folder while nothing was exported yet.
    r.choose("FILE", 6);
    ASSERT_TRUE(r.w->video_dialog->visible);
    velmar::gamedev::engine::video_export::options o = r.w->video_dialog->read_options();
    const std::filesystem::path folder = r.fixture.home() / "data" / "tindrel" / "projects";
    EXPECT_EQ(o.output_path, folder / "Demo.mp4");
    EXPECT_EQ(o.width, 16);
    EXPECT_EQ(o.height, 16);
    EXPECT_EQ(o.fps, 30);
    r.project().name = "Show";
    // Chosen again while the dialog is still open: the proposal must be made anew from the changed
    // name, not kept from the first opening.
    r.choose("FILE", 6);
    EXPECT_EQ(r.w->video_dialog->read_options().output_path, folder / "Show.mp4");

    r.choose("FILE", 7);
    EXPECT_TRUE(r.w->messages->visible);
    EXPECT_EQ(r.w->messages->panel.title, "ABOUT");
    EXPECT_TRUE(r.w->messages->image_mode);
    EXPECT_EQ(r.w->messages->message_label->alignment, 1);
    // The dialogs were made earlier, so being last in the list means the message box was moved
    // there; the last control is the front one.
    EXPECT_EQ(r.manager.controls.back().get(), r.w->messages) << "brought to the front";
}

TEST(MainMenu, NewQuitAndTheCloseButtonWithoutUnsavedChanges) {
    menu_rig r("file_new_quit");
    r.choose("FILE", 0);
    EXPECT_NE(r.project().name, "Small") << "a new project at once";

    // The flag is global and outlives the rig, so it is set to true before each way of quitting;
    // otherwise a false left from before would pass the check.
    velmar::gamedev::runtime::window_running = true;
    r.choose("FILE", 8);
    EXPECT_FALSE(velmar::gamedev::runtime::window_running);

    // "✕" is the bar's second button, at the right end: a click on it quits too.
    velmar::gamedev::runtime::window_running = true;
    gui_test::ui_driver ui(1920, 40);
    // This frame lays out the bar for a width of 1920; the positions of the entries are read after
    // it.
    ui.frame(r.manager);
    const auto& close = r.w->main_menu_bar->entries[1];
    ASSERT_EQ(close.text, "\u2715");
    // With 24 pixels each, "✕" starts at 1896 and the full-screen button at 1872. The click below
    // goes to the middle of "✕", x = 1908, y = 12.
    EXPECT_EQ(close.width, 24.0f);
    EXPECT_EQ(close.x + 24.0f, 1920.0f);
    EXPECT_EQ(r.w->main_menu_bar->entries[0].x + 24.0f, close.x) << "the full-screen button left of it";
    const float x = close.x + 12.0f;
    // Move, press and release get a frame each, so the GUI sees the pointer arrive, the button go
    // down and the button come up as separate steps.
    ui.move(x, 12.0f);
    ui.frame(r.manager);
    ui.press(x, 12.0f);
    ui.frame(r.manager);
    ui.release(x, 12.0f);
    ui.frame(r.manager);
    EXPECT_FALSE(velmar::gamedev::runtime::window_running);
}

// With unsaved changes a click on "✕" asks first: the window loop keeps running and "UNSAVED CHANGES" opens.
TEST(MainMenu, TheCloseButtonAsksFirstWhileChangesAreUnsaved) {
    menu_rig r("close_unsaved");
    // The question appears in the message dialog, which has to exist before the click.
    r.w->setup_project_dialogs(r.manager, &menu_test_font());
    // The name is changed through the history, because that is what is asked for unsaved changes.
    r.history().execute_edit(r.project(), engine::timeline_change_kind::value, {}, [](engine::project& p) {
        p.name = "Changed";
        return engine::timeline_command_result{true, true, engine::timeline_change_kind::value, {}};
    });
    // Stops the test here if the edit did not count as unsaved: the click would then quit at once
    // and the checks below would be about another case.
    ASSERT_TRUE(r.history().has_unsaved_changes());

    velmar::gamedev::runtime::window_running = true;
    gui_test::ui_driver ui(1920, 40);
    ui.frame(r.manager);
    const float x = r.w->main_menu_bar->entries[1].x + 12.0f;
    ui.move(x, 12.0f);
    ui.frame(r.manager);
    ui.press(x, 12.0f);
    ui.frame(r.manager);
    ui.release(x, 12.0f);
    ui.frame(r.manager);
    EXPECT_TRUE(velmar::gamedev::runtime::window_running);
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_EQ(r.w->messages->panel.title, "UNSAVED CHANGES");
    // Asking alone must leave the project as edited: it is neither replaced nor set back while the
    // question is open.
    EXPECT_EQ(r.project().name, "Changed");
    velmar::gamedev::runtime::window_running = false;
}

TEST(MainMenu, BarLooksLikeTheGoldenImage) {
    menu_rig r("golden");
    gui_test::ui_driver ui(1920, 24);
    ui.frame(r.manager);
    // The right end with the title buttons and the left end with the menus, side by side.
    velmar::gamedev::core::owned_pixels strip(640, 24);
    for (int y = 0; y < 24; ++y) {
        // Rows are addressed with 4 bytes a pixel and no padding: 1920 * 4 bytes in the surface,
        // 640 * 4 in the strip.
        const std::uint8_t* row = ui.surface->pixels + static_cast<std::size_t>(y) * 1920 * 4;
        std::uint8_t* out = strip->pixels + static_cast<std::size_t>(y) * 640 * 4;
        std::copy(row, row + 580 * 4, out);
        // Source pixels 1860 to 1919 land at 580 to 639, right after the left part. The widths 580
        // and 60 must add up to the strip's 640, or the copy leaves a gap or runs into the next
        // row.
        std::copy(row + 1860 * 4, row + 1920 * 4, out + 580 * 4);
    }
    gui_test::expect_golden(*strip.get(), "workspace_main_menu_bar");
}

}  // namespace
}  // namespace workspace_test
