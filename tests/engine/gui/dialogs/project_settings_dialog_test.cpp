// Project settings: the mapping both ways, the carried back-end values, the checks and the overwriting
// backdrop.
#include "engine/gui/dialogs/project_settings_dialog.h"

#include "dialog_test_util.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"

namespace {

using namespace dialog_test;
using engine_gui::project_settings_dialog;
using values = project_settings_dialog::values;

// The manager keeps the dialog and the fixture holds a plain pointer to it. The apply callback
// copies the values into applied, so a test reads what was applied from there, after the dialog
// has closed. The same callback checks that the dialog is still visible, so commit has to call it
// before closing.
struct settings_fixture : dialog_fixture {
    project_settings_dialog* dialog = nullptr;
    std::vector<values> applied;
    void SetUp() override {
        dialog = manager.add<project_settings_dialog>();
        dialog->set_on_apply([this](const values& v) {
            EXPECT_TRUE(dialog->visible) << "apply runs before the dialog closes";
            applied.push_back(v);
        });
    }
    // Values that pass the name check on commit. The remaining fields keep their defaults, among
    // them a listed render size, 1280 x 720, on which the six-row check further down relies.
    static values named() {
        values v;
        v.project_name = "Demo";
        v.app_icon_path = "icon.png";
        return v;
    }
};

// Each table opens the dialog on a stored value, checks the entry shown and reads the values back
// without a pick. What comes back must be the stored value even where the entry shown stands for
// another one.
TEST_F(settings_fixture, OpenSelectsAndReadBackMaps) {
    struct row {
        int width, height;
        int resolution_index;
        const char* shown;  // the box's caption
    };
    // A size the list does not hold gets a row of its own after the six, shown and read back as stored.
    const row sizes[] = {{1920, 1080, 0, "1920 x 1080"}, {1280, 720, 1, "1280 x 720"}, {1000, 600, 6, "1000 x 600"},
                         {854, 480, 2, "854 x 480"},     {640, 360, 3, "640 x 360"},   {480, 270, 4, "480 x 270"},
                         {320, 180, 5, "320 x 180"},     {180, 320, 6, "180 x 320"},   {3840, 2160, 6, "3840 x 2160"},
                         {1920, 804, 6, "1920 x 804"}};
    // One dialog is reopened for all rows, so 854 x 480 right after 1000 x 600 also proves that
    // the extra seventh row goes away again.
    for (const row& r : sizes) {
        values v = named();
        v.render_width = r.width;
        v.render_height = r.height;
        dialog->open(v);
        const gui::gui_dropdown& list = *dialog->resolution_dropdown;
        EXPECT_EQ(list.selected_index, r.resolution_index) << r.shown;
        // Asserted rather than expected, because the next check indexes items with the selection.
        // Index 6 exists only while the extra row does.
        ASSERT_EQ(list.items.size(), r.resolution_index == 6 ? 7u : 6u) << r.shown;
        EXPECT_EQ(list.items[static_cast<std::size_t>(list.selected_index)].label, r.shown);
        const values back = dialog->read_values();
        EXPECT_EQ(back.render_width, r.width);
        EXPECT_EQ(back.render_height, r.height);
    }
    // Shadings 1 to 4 sit at index 0 to 3. A value outside that range, here 7 and 0, shows index 2
    // and still reads back as 7 or 0, not as the 3 that entry stands for.
    const std::pair<int, int> shadings[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {7, 2}, {0, 2}};
    for (auto [shading, index] : shadings) {
        values v = named();
        v.default_shading = shading;
        dialog->open(v);
        EXPECT_EQ(dialog->shading_dropdown->selected_index, index) << shading;
        EXPECT_EQ(dialog->read_values().default_shading, shading) << "kept until another is picked";
    }
    // Back ends 0 to 3 are their own index. 4 and -1 show entry 0 but are read back unchanged.
    const std::pair<int, int> backends[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}};
    for (auto [backend, index] : backends) {
        values v = named();
        v.graphics_backend = backend;
        dialog->open(v);
        EXPECT_EQ(dialog->backend_dropdown->selected_index, index) << backend;
        EXPECT_EQ(dialog->read_values().graphics_backend, backend) << "kept until another is picked";
    }
}

// Size, shading, quality and back end all start on values no entry stands for, so each check shows
// that a pick replaces the kept value.
TEST_F(settings_fixture, PickingAnotherEntryWritesItsValue) {
    values v = named();
    v.render_width = 1920;
    v.render_height = 804;
    v.default_shading = 7;
    v.shadow_map_quality = 0.6f;
    v.graphics_backend = 4;
    dialog->open(v);
    choose(*dialog->resolution_dropdown, 0);
    choose(*dialog->shading_dropdown, 0);
    choose(*dialog->quality_dropdown, 0);
    choose(*dialog->backend_dropdown, 2);
    values back = dialog->read_values();
    EXPECT_EQ(back.render_width, 1920);
    EXPECT_EQ(back.render_height, 1080);
    EXPECT_EQ(back.default_shading, 1);
    EXPECT_EQ(back.shadow_map_quality, 0.25f);
    EXPECT_EQ(back.graphics_backend, 2);
    // "1280 x 720" can be picked for a size the list lacks, and the stored size picked back.
    dialog->open(v);
    choose(*dialog->resolution_dropdown, 1);
    EXPECT_EQ(dialog->read_values().render_width, 1280);
    EXPECT_EQ(dialog->read_values().render_height, 720);
    // Index 6 is still the row of the opened size after another row was picked, so the user can
    // return to 1920 x 804.
    choose(*dialog->resolution_dropdown, 6);
    EXPECT_EQ(dialog->read_values().render_width, 1920);
    EXPECT_EQ(dialog->read_values().render_height, 804);
    // A listed size opened after it: the six rows again.
    values listed = named();
    dialog->open(listed);
    EXPECT_EQ(dialog->resolution_dropdown->items.size(), 6u);
    EXPECT_EQ(dialog->resolution_dropdown->selected_index, 1);
    // Picked away and back onto the entry it showed: still the opened value.
    dialog->open(v);
    // 0.6 opens on entry 1, the nearest. Going to entry 4 and back must give 0.6 again, not the
    // value entry 1 stands for.
    choose(*dialog->quality_dropdown, 4);
    choose(*dialog->quality_dropdown, 1);
    EXPECT_EQ(dialog->read_values().shadow_map_quality, 0.6f);
}

// Quality has no row for unlisted values, so the nearest entry is shown. 1.25 is only 0.25 away
// from entry 4, which is 1.5, and still gives index 3, because a tie goes down. Values beyond the
// ends stop there: 5.0 gives 5, -3.0 gives 0.
TEST_F(settings_fixture, QualityIsTheNearestEntryTiesToTheSmaller) {
    const std::pair<float, int> rows[] = {{1.25f, 3}, {0.3f, 0},   {5.0f, 5}, {0.0f, 0}, {0.625f, 1},
                                          {1.75f, 4}, {0.875f, 2}, {1.0f, 3}, {-3.0f, 0}};
    for (auto [quality, index] : rows) {
        EXPECT_EQ(engine_gui::nearest_shadow_quality_index(quality), index) << quality;
        values v = named();
        v.shadow_map_quality = quality;
        dialog->open(v);
        EXPECT_EQ(dialog->quality_dropdown->selected_index, index) << quality;
    }
    // The dialog is still open on the last row, -3.0. Picking an entry replaces even an
    // out-of-range value with the entry's own.
    choose(*dialog->quality_dropdown, 4);
    EXPECT_EQ(dialog->read_values().shadow_map_quality, 1.5f);
}

// The dialog edits graphics_backend only. The three other back-end fields must come out of Apply
// as they went in, or saving the settings would reset them.
TEST_F(settings_fixture, BackEndValuesItDoesNotEditPassThrough) {
    values v = named();
    v.graphics_backend = 2;
    v.graphics_backend_windows = 1;
    v.graphics_backend_macos = 3;
    v.graphics_backend_fallback = 2;
    dialog->open(v);
    choose(*dialog->backend_dropdown, 1);
    // Lays the dialog out, so that the click finds Apply at its place.
    frame();
    click(*dialog, *dialog->apply_button);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].graphics_backend, 1);
    EXPECT_EQ(applied[0].graphics_backend_windows, 1);
    EXPECT_EQ(applied[0].graphics_backend_macos, 3);
    EXPECT_EQ(applied[0].graphics_backend_fallback, 2);
    EXPECT_FALSE(dialog->visible);
}

// A refused commit keeps the dialog open with its text and calls nothing; an accepted one calls
// apply once and closes. The name is the only required field here.
TEST_F(settings_fixture, ChecksInOrderKeepTheInput) {
    struct row {
        const char* name;
        const char* icon;
        const char* splash;
        const char* status;  // empty: applied
    };
    const row rows[] = {
        {"", "", "", "Project name is required."},
        {"", "icon.png", "", "Project name is required."},
        {"Demo", "", "s.png", ""},  // a new project has no icon: the other settings still apply
        {"Demo", "icon.png", "", ""},
    };
    for (const row& r : rows) {
        // Emptied for each row, so the size check below counts this row's apply alone.
        applied.clear();
        dialog->open(named());
        dialog->name_box->set_text(r.name);
        dialog->icon_box->set_text(r.icon);
        dialog->splash_box->set_text(r.splash);
        dialog->commit();
        EXPECT_EQ(dialog->status_label->text(), r.status) << r.name << "/" << r.icon;
        EXPECT_EQ(applied.size(), r.status[0] ? 0u : 1u);
        EXPECT_EQ(dialog->visible, r.status[0] != 0);
        EXPECT_EQ(dialog->name_box->text, r.name);
    }
    // Holds the last row's apply only, since each row began by clearing the list.
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].splash_image_path, "");
}

TEST_F(settings_fixture, CancelAndBrowseCallNothingButTheirs) {
    int icons = 0, splashes = 0;
    dialog->set_on_browse_icon([&] { ++icons; });
    dialog->set_on_browse_splash([&] { ++splashes; });
    dialog->open(named());
    frame();
    click(*dialog, *dialog->cancel_button);
    EXPECT_FALSE(dialog->visible);
    dialog->open(named());
    frame();
    // The browse buttons are hit by coordinates inside the panel, whose padding is 10. The two
    // clicks differ only in y, 76 against 110, so each has to reach its own row's callback.
    click_at(dialog->panel.x + 10 + 428 + 40, dialog->panel.y + 10 + 76 + 14);
    click_at(dialog->panel.x + 10 + 428 + 40, dialog->panel.y + 10 + 110 + 14);
    EXPECT_EQ(icons, 1);
    EXPECT_EQ(splashes, 1);
    EXPECT_TRUE(applied.empty());
}

// The surface ends up with the backdrop's own bytes, black at alpha 140. A blend as in the message
// dialog would let the painted background show through and fail here.
TEST_F(settings_fixture, BackdropOverwritesEveryPixel) {
    dialog->open(named());
    paint_background();
    frame();
    EXPECT_EQ(pixel(0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 140}));
    EXPECT_EQ(pixel(799, 599), (std::array<std::uint8_t, 4>{0, 0, 0, 140}));
    // Centred and then raised by 12: (600 - 388) / 2 - 12 = 94, which is above the minimum of 72.
    EXPECT_EQ(dialog->panel.y, std::max((600.0f - 388.0f) / 2.0f - 12.0f, 72.0f));
    expect_dialog_golden(*ui.surface, "project_settings");
}

}  // namespace
