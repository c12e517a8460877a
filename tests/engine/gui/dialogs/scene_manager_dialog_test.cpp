// The scene manager: lists and loading, presets, checks in order, clamps, "Applied." after the callback,
// the action buttons and the placement without a backdrop.
#include "engine/gui/dialogs/scene_manager_dialog.h"

#include <functional>

#include <fmt/format.h>

#include "dialog_test_util.h"
#include "gui/gui_button.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/keyboard_focus.h"
#include "platform/key_codes.h"

namespace {

using namespace dialog_test;
using engine_gui::scene_manager_dialog;
namespace engine = velmar::gamedev::engine;
using values = scene_manager_dialog::values;

// Intro is plain; Garden holds the values that are hard to show. Its transition type 7 has no
// entry of its own, its panorama tex2 has no name, and just one of its six cubemap slots is
// filled.
engine::project two_scene_project() {
    engine::project p;
    engine::scene_record a;
    a.name = "Intro";
    a.start_time = 0.0;
    a.end_time = 5.0;
    a.transition_out_type = 1;
    a.transition_out_duration = 0.5;
    engine::scene_record b;
    b.name = "Garden";
    b.start_time = 5.0;
    b.end_time = 12.25;
    b.transition_in_type = 7;
    b.settings.sky_enabled = true;
    b.settings.sky_source = "equirectangular";
    b.settings.sky_texture_id = "tex2";
    b.settings.sky_time_of_day = 17.5f;
    b.settings.sky_seed = 99;
    b.settings.sky_cubemap_ids[4] = "tex1";
    p.scenes = {a, b};
    engine::texture_asset t1;
    t1.id = "tex1";
    t1.name = "Stone";
    engine::texture_asset t2;
    t2.id = "tex2";
    p.resources.textures = {t1, t2};
    return p;
}

// The apply callback reloads the dialog from the fixture's project, which it does not update.
// After a successful apply the controls therefore show the stored scene again, not the values just
// applied; those are found in applied. Since the reload happens inside commit, whatever commit
// shows afterwards has to be set after the callback returns.
struct scene_fixture : dialog_fixture {
    scene_manager_dialog* dialog = nullptr;
    engine::project project = two_scene_project();
    std::vector<values> applied;
    void SetUp() override {
        ui = ui_driver(800, 760);
        dialog = manager.add<scene_manager_dialog>();
        dialog->set_on_apply([this](const values& v) {
            applied.push_back(v);
            dialog->set_project(project, v.scene_index);  // as the application answers
        });
        // The dialog is shown by setting both flags, its own and the panel's, and is then loaded
        // with Garden, scene 1.
        dialog->visible = true;
        dialog->panel.visible = true;
        dialog->set_project(project, 1);
    }
    // Apply with one box's text replaced.
    std::string apply_with(gui::gui_input_box* box, const std::string& text) {
        // Reloading drops what an earlier call typed, so the given box alone differs from the
        // stored scene.
        dialog->set_project(project, 1);
        box->set_text(text);
        dialog->commit();
        return dialog->status_label->text();
    }
};

// Lists, boxes and dropdowns all follow from one set_project call, so this test covers loading
// alone: first a normal scene, then an index past the end, then a project without scenes.
TEST_F(scene_fixture, SetProjectFillsListsAndLoadsTheScene) {
    EXPECT_EQ(dialog->scene_names, (std::vector<std::string>{"Intro", "Garden"}));
    // The empty id in front belongs to the None entry, so a texture's dropdown index is its place
    // in the project plus one: tex2 is second and shows as index 2.
    EXPECT_EQ(dialog->texture_ids, (std::vector<std::string>{"", "tex1", "tex2"}));
    std::vector<std::string> choices;
    for (const auto& item : dialog->panorama_dropdown->items) choices.push_back(item.label);
    // A texture without a name is listed by its id.
    EXPECT_EQ(choices, (std::vector<std::string>{"None", "Stone", "tex2"}));
    EXPECT_EQ(dialog->selected_scene, 1u);
    EXPECT_EQ(dialog->name_box->text, "Garden");
    EXPECT_EQ(dialog->start_box->text, "5.00");
    EXPECT_EQ(dialog->end_box->text, "12.25");
    EXPECT_EQ(dialog->transition_in_dropdown->selected_index, 0);  // type 7 shows as cut
    EXPECT_EQ(dialog->sky_dropdown->selected_index, 1);
    EXPECT_EQ(dialog->source_dropdown->selected_index, 1);
    EXPECT_EQ(dialog->panorama_dropdown->selected_index, 2);
    EXPECT_EQ(dialog->cubemap_dropdowns[4]->selected_index, 1);
    EXPECT_EQ(dialog->cubemap_dropdowns[0]->selected_index, 0);
    EXPECT_EQ(dialog->time_of_day_box->text, "17.50");

    dialog->set_project(project, 9);
    EXPECT_EQ(dialog->selected_scene, 1u) << "beyond the last scene selects the last";

    // Without scenes the list shows a placeholder and the boxes get defaults. The name stays
    // empty, so a commit is refused at the name check and no scene is applied.
    engine::project empty;
    dialog->set_project(empty, 0);
    EXPECT_EQ(dialog->scene_names, std::vector<std::string>{"Scene 1"});
    EXPECT_EQ(dialog->name_box->text, "");
    EXPECT_EQ(dialog->start_box->text, "0.0");
    EXPECT_EQ(dialog->end_box->text, "10.0");
    EXPECT_EQ(dialog->transition_in_box->text, "0.0");
    dialog->commit();
    EXPECT_EQ(dialog->status_label->text(), "Scene name is required.");
    // A stored negative start nobody retyped does not block a rename.
    project.scenes[1].start_time = -2.0;
    applied.clear();
    EXPECT_EQ(apply_with(dialog->name_box, "Renamed"), "Applied.");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].start_time, -2.0);
}

// Commits without an edit. Everything must come back as stored, including values the controls
// cannot show exactly.
TEST_F(scene_fixture, ApplyCarriesUntouchedFieldsAndWritesAppliedAfterTheCallback) {
    dialog->commit();
    ASSERT_EQ(applied.size(), 1u);
    const values& v = applied[0];
    EXPECT_EQ(v.scene_index, 1u);
    EXPECT_EQ(v.name, "Garden");
    EXPECT_EQ(v.start_time, 5.0);
    EXPECT_EQ(v.end_time, 12.25);
    EXPECT_EQ(v.transition_in_type, 7) << "shown as cut, kept while the user does not pick";
    EXPECT_EQ(v.settings.sky_seed, 99);
    EXPECT_EQ(v.settings.sky_texture_id, "tex2");
    EXPECT_EQ(v.settings.sky_cubemap_ids[4], "tex1");
    EXPECT_EQ(v.settings.sky_source, "equirectangular");
    EXPECT_EQ(v.settings.sky_time_of_day, 17.5f);
    // set_project in the callback emptied the status; "Applied." comes after it.
    EXPECT_EQ(dialog->status_label->text(), "Applied.");
    EXPECT_TRUE(dialog->visible);
}

// The boxes show two decimals, so 5.004 appears as 5.00. If commit parsed each box again, a rename
// would turn it into 5.0. A field may be written only when its control was changed, and these
// values are chosen so that a round trip through text would alter them.
TEST_F(scene_fixture, RenameWritesNoNumberOrChoiceTheUserDidNotChange) {
    engine::scene_record& garden = project.scenes[1];
    garden.start_time = 5.004;
    garden.end_time = 12.2549;
    garden.transition_in_duration = 0.333;
    garden.transition_out_duration = 1.0 / 3.0;
    garden.settings.sky_time_of_day = 17.123f;
    garden.settings.sky_rotation_degrees = 1.0f / 3.0f;
    garden.settings.sky_exposure = 12.0f;  // beyond what the box would take when typed
    garden.settings.sky_cloud_coverage = 0.2549f;
    garden.settings.sky_star_density = 0.001f;
    garden.settings.sky_cloud_dome_radius = 123.456f;
    garden.settings.sky_cloud_dome_parallax = 0.0049f;
    garden.settings.sky_texture_id = "gone";  // not in the texture list
    // Slots 0, 3 and 5 name textures the project lacks and show no usable entry, while 1 and 4
    // name existing ones and 2 is empty. Each slot has to be kept on its own.
    garden.settings.sky_cubemap_ids = {"gone_px", "tex1", "", "gone_py", "tex2", "gone_nz"};
    garden.settings.sky_render_mode = "procedural_baked";
    // SetUp loaded the scene before these edits, so it has to be loaded again.
    dialog->set_project(project, 1);
    EXPECT_EQ(dialog->panorama_dropdown->selected_index, 0) << "a missing id shows as None";
    dialog->name_box->set_text("Orchard");
    dialog->commit();
    ASSERT_EQ(applied.size(), 1u) << dialog->status_label->text();
    const values& v = applied[0];
    EXPECT_EQ(v.name, "Orchard");
    EXPECT_EQ(v.start_time, garden.start_time);
    EXPECT_EQ(v.end_time, garden.end_time);
    EXPECT_EQ(v.transition_in_duration, garden.transition_in_duration);
    EXPECT_EQ(v.transition_out_duration, garden.transition_out_duration);
    EXPECT_EQ(v.settings, garden.settings) << "every sky value as stored";

    // What the user does change is written, and only that.
    applied.clear();
    dialog->set_project(project, 1);
    dialog->end_box->set_text("14");
    // Slot 2 was empty and entry 1 is tex1. The missing ids in the neighbouring slots must survive
    // this pick.
    choose(*dialog->cubemap_dropdowns[2], 1);
    dialog->commit();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].end_time, 14.0);
    EXPECT_EQ(applied[0].start_time, garden.start_time);
    // Starts from the stored settings and changes the one picked slot, so comparing the whole
    // struct catches any other field that was written.
    engine::scene_settings expected = garden.settings;
    expected.sky_cubemap_ids[2] = "tex1";
    EXPECT_EQ(applied[0].settings, expected);
}

// Each row breaks one thing in Garden, which runs from 5.0 to 12.25, and names the message it must
// give.
TEST_F(scene_fixture, ChecksInOrder) {
    struct row {
        // A pointer to member lets the table name a box without a dialog at hand; it is resolved
        // with dialog->* in the loop.
        gui::gui_input_box* scene_manager_dialog::*box;
        const char* text;
        const char* status;
    };
    // Numeric here means finite and within range: nan and inf are refused although they can be
    // parsed, and 1e39 is beyond the largest float, about 3.4e38. Trailing text is accepted, so 5s
    // counts as 5. -0.001 is refused although it would round to zero at two decimals.
    const row rows[] = {
        {&scene_manager_dialog::start_box, "abc", "Times and transitions must be numeric."},
        {&scene_manager_dialog::exposure_box, "", "Times and transitions must be numeric."},
        {&scene_manager_dialog::end_box, "nan", "Times and transitions must be numeric."},
        {&scene_manager_dialog::start_box, "inf", "Times and transitions must be numeric."},
        {&scene_manager_dialog::dome_radius_box, "1e39", "Times and transitions must be numeric."},
        {&scene_manager_dialog::start_box, "5s", "Applied."},
        {&scene_manager_dialog::start_box, "13", "End time must be >= start time."},
        {&scene_manager_dialog::start_box, "-1", "Start time must be >= 0."},
        {&scene_manager_dialog::start_box, "-0.001", "Start time must be >= 0."},
        {&scene_manager_dialog::transition_in_box, "-0.1", "Transition duration must be >= 0."},
        {&scene_manager_dialog::name_box, "", "Scene name is required."},
    };
    for (const row& r : rows) {
        applied.clear();
        EXPECT_EQ(apply_with(dialog->*r.box, r.text), r.status) << r.text;
        EXPECT_EQ(applied.size(), std::string(r.status) == "Applied." ? 1u : 0u) << r.text;
        // Checked for refusals only. After an apply the callback has reloaded the boxes, so the
        // typed text is gone by then.
        if (applied.empty()) {
            EXPECT_EQ((dialog->*r.box)->text, r.text) << "the input is kept";
        }
    }
    // Equal times pass; the name check comes before the time check.
    dialog->set_project(project, 1);
    // Equal to Garden's end time, the limit that is still allowed.
    dialog->start_box->set_text("12.25");
    dialog->commit();
    EXPECT_EQ(dialog->status_label->text(), "Applied.");
    // Both the name and the start time, 20 against an end of 12.25, are wrong now, so the message
    // shows which check runs first.
    dialog->name_box->set_text("");
    dialog->start_box->set_text("20");
    dialog->commit();
    EXPECT_EQ(dialog->status_label->text(), "Scene name is required.");
}

// Unlike the scene times, sky numbers out of range are clamped rather than refused: 30 becomes 24,
// a dome radius of 0 becomes 1. Rotation has no such limit here, and -720 passes as typed.
TEST_F(scene_fixture, ClampsAndSkyChecks) {
    dialog->time_of_day_box->set_text("30");
    dialog->exposure_box->set_text("-1");
    dialog->dome_radius_box->set_text("0");
    dialog->dome_parallax_box->set_text("2");
    dialog->rotation_box->set_text("-720");
    dialog->cloud_coverage_box->set_text("1.5");
    dialog->star_density_box->set_text("-3");
    dialog->commit();
    ASSERT_EQ(applied.size(), 1u);
    const auto& s = applied[0].settings;
    EXPECT_EQ(s.sky_time_of_day, 24.0f);
    EXPECT_EQ(s.sky_exposure, 0.0f);
    EXPECT_EQ(s.sky_cloud_dome_radius, 1.0f);
    EXPECT_EQ(s.sky_cloud_dome_parallax, 1.0f);
    EXPECT_EQ(s.sky_rotation_degrees, -720.0f);
    EXPECT_EQ(s.sky_cloud_coverage, 1.0f);
    EXPECT_EQ(s.sky_star_density, 0.0f);

    applied.clear();
    dialog->set_project(project, 1);
    // Garden has an equirectangular sky, so None as its panorama is refused.
    choose(*dialog->panorama_dropdown, 0);
    dialog->commit();
    EXPECT_EQ(dialog->status_label->text(), "Select a panorama texture for equirectangular sky.");
    // With the sky off the panorama is not checked, although None is still picked. This apply
    // succeeds, and the callback loads Garden's stored sky again.
    choose(*dialog->sky_dropdown, 0);
    dialog->commit();
    EXPECT_EQ(dialog->status_label->text(), "Applied.");
    choose(*dialog->sky_dropdown, 1);
    // As a cubemap, Garden has a texture in slot 4 only, so five of the six are missing.
    choose(*dialog->source_dropdown, 2);
    dialog->commit();
    EXPECT_EQ(dialog->status_label->text(), "Select all six textures for a cubemap sky.");
    // A preset replaces the source with the procedural sky: no cubemap check.
    choose(*dialog->sky_preset_dropdown, 5);
    dialog->commit();
    EXPECT_EQ(dialog->status_label->text(), "Applied.");
    // Two applies since the list was emptied: the one with the sky off and the one after the
    // preset. The refused commits added nothing.
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1].settings.sky_source, "procedural");
}

// A preset fills the controls and commit then reads them, so each row checks what a picked preset
// finally writes.
TEST_F(scene_fixture, PresetsTable) {
    struct row {
        int preset;
        int style;
        float time_of_day, haze, stars, galactic, clouds;
    };
    // Each row is the preset's index followed by the values it must give. Preset 5, for example,
    // gives style 4, time 23, haze 0.2, stars 0.95, galactic intensity 1.1 and no clouds.
    const row rows[] = {
        {1, 0, 12, 0.2f, 0.2f, 0, 0.25f},     {2, 1, 18, 0.38f, 0.2f, 0, 0.25f}, {3, 2, 20, 0.2f, 0.35f, 0, 0.25f},
        {4, 3, 22, 0.2f, 0.65f, 0, 0.25f},    {5, 4, 23, 0.2f, 0.95f, 1.1f, 0},  {6, 4, 0, 0.2f, 0.75f, 2.2f, 0},
    };
    for (const row& r : rows) {
        applied.clear();
        dialog->set_project(project, 0);
        // Exposure, rotation and mode are set before the preset is picked. Exposure must then be
        // overwritten with 1, while rotation and mode stay as set; picking the preset first would
        // prove neither.
        dialog->exposure_box->set_text("5");
        dialog->rotation_box->set_text("45");
        choose(*dialog->mode_dropdown, 1);
        choose(*dialog->sky_preset_dropdown, r.preset);
        dialog->commit();
        ASSERT_EQ(applied.size(), 1u) << r.preset;
        const auto& s = applied[0].settings;
        EXPECT_TRUE(s.sky_enabled);
        EXPECT_EQ(s.sky_source, "procedural");
        EXPECT_EQ(s.sky_style_mode, r.style) << r.preset;
        EXPECT_EQ(s.sky_time_of_day, r.time_of_day) << r.preset;
        EXPECT_EQ(s.sky_haze, r.haze) << r.preset;
        EXPECT_EQ(s.sky_star_density, r.stars) << r.preset;
        EXPECT_EQ(s.sky_galactic_intensity, r.galactic) << r.preset;
        EXPECT_EQ(s.sky_cloud_coverage, r.clouds) << r.preset;
        EXPECT_EQ(s.sky_exposure, 1.0f);
        EXPECT_EQ(s.sky_intensity, 1.0f);
        // What the presets leave alone keeps the controls' values.
        EXPECT_EQ(s.sky_rotation_degrees, 45.0f);
        EXPECT_EQ(s.sky_render_mode, "procedural_cached");
        // set_project in the callback put the preset back to Custom.
        EXPECT_EQ(dialog->sky_preset_dropdown->selected_index, 0);
    }
}

// The dialog changes no scene itself; it passes the selected index and a direction, -1 for up and
// 1 for down, to the callbacks.
TEST_F(scene_fixture, ButtonsRaiseTheirCallbacksWithTheSelectedScene) {
    std::vector<std::string> calls;
    dialog->set_on_add_scene([&] { calls.push_back("add"); });
    dialog->set_on_duplicate_scene([&](std::size_t i) { calls.push_back("dup " + std::to_string(i)); });
    dialog->set_on_delete_scene([&](std::size_t i) { calls.push_back("del " + std::to_string(i)); });
    dialog->set_on_move_scene([&](std::size_t i, int d) { calls.push_back(fmt::format("move {} {}", i, d)); });
    dialog->set_on_move_scene_keep_times(
        [&](std::size_t i, int d) { calls.push_back(fmt::format("keep {} {}", i, d)); });
    dialog->set_on_select_scene([&](std::size_t i) { calls.push_back("select " + std::to_string(i)); });
    // Loading a project selects a scene without raising the select callback: the expected calls
    // begin with the first button.
    dialog->set_project(project, 0);
    frame();
    const auto button = [&](const char* text) {
        // Finds a button by its exact caption among the panel's children.
        for (const auto& c : dialog->panel.children)
            if (auto* b = dynamic_cast<gui::gui_button*>(c.control.get()); b && b->text == text) return b;
        // The cast gives both returns one type, which a lambda with a deduced return type needs.
        return static_cast<gui::gui_button*>(nullptr);
    };
    for (const char* text : {"Keep Up", "Keep Down", "Add", "Up", "Down", "Duplicate", "Delete"})
        click(*dialog, *button(text));
    choose(*dialog->scene_dropdown, 1);
    // A negative index from the dropdown reaches the callback as scene 0. Converted straight to
    // std::size_t it would become a huge index.
    choose(*dialog->scene_dropdown, -4);
    // Scene 0 is the first one, and moving it up is still passed on as 0 and -1. Whoever receives
    // the call has to check the range.
    EXPECT_EQ(calls, (std::vector<std::string>{"keep 0 -1", "keep 0 1", "add", "move 0 -1", "move 0 1", "dup 0",
                                               "del 0", "select 1", "select 0"}));
    click(*dialog, *button("Close"));
    EXPECT_FALSE(dialog->visible);
    EXPECT_EQ(calls.size(), 9u);
}

// A click among the keys of one frame keeps its place. Exposure focused, End 5, a click on Cloud Coverage, End 6:
// the 5 goes to Exposure and the 6 to Cloud Coverage, whether each event comes in a frame of its own or all
// come within one slow frame. With Apply as the click, the 5 is applied and the 6 comes after the Apply.
TEST_F(scene_fixture, AClickAmongTheKeysOfOneFrameKeepsItsPlace) {
    namespace key = velmar::gamedev::runtime::key_code;
    constexpr std::uint16_t five = 23, six = 22;
    const auto apply_button = [&] {
        for (const auto& c : dialog->panel.children)
            if (auto* b = dynamic_cast<gui::gui_button*>(c.control.get()); b && b->text == "Apply") return b;
        return static_cast<gui::gui_button*>(nullptr);
    };
    // What one run leaves behind. The defaulted comparison lets the test run the same events frame
    // by frame and then within a single frame, and require equal results as a whole.
    struct outcome {
        std::string typed_in, clicked;
        bool clicked_focused = false;
        std::vector<float> applied;  // exposure, cloud coverage and star density of each apply
        bool operator==(const outcome&) const = default;
    };
    const auto run = [&](gui::gui_input_box* typed_in, gui::gui_control* clicked, bool one_frame) {
        // Both runs start from the same stored scene and an empty list, or their outcomes could
        // not be compared.
        applied.clear();
        dialog->set_project(project, 1);
        // Lays the dialog out before the position of the clicked control is measured.
        frame();
        typed_in->gain_focus();
        const float x = frame_x(*dialog, *clicked) + clicked->w / 2.0f, y = frame_y(*dialog, *clicked) + clicked->h / 2.0f;
        // One event at a time, each in a frame of its own unless all are in one frame.
        const auto event = [&](const std::function<void()>& act) {
            act();
            if (!one_frame) frame();
        };
        // Moves the caret to the end, so that the digit is appended to the text.
        event([&] { ui.tap(key::end); });
        event([&] { ui.tap(five); ui.type("5"); });
        event([&] { ui.move(x, y); });
        event([&] { ui.press(x, y); });
        event([&] { ui.release(x, y); });
        event([&] { ui.tap(key::end); });
        event([&] { ui.tap(six); ui.type("6"); });
        // In the one-frame run the events have only been queued so far; this single frame handles
        // them all.
        if (one_frame) frame();
        outcome o{typed_in->text, "", false, {}};
        // The clicked control may be a button, in which case the text and focus of the outcome
        // stay at their defaults.
        if (auto* box = dynamic_cast<gui::gui_input_box*>(clicked)) {
            o.clicked = box->text;
            o.clicked_focused = box->focused;
        }
        // Puts three numbers into the list per apply, so its size divided by three is the number
        // of applies.
        for (const values& v : applied)
            o.applied.insert(o.applied.end(), {v.settings.sky_exposure, v.settings.sky_cloud_coverage,
                                               v.settings.sky_star_density});
        // The focused box is known globally, not per run. Focus left over here would carry into
        // the next run.
        if (gui::gui_input_box* b = gui::focused_input_box()) b->lose_focus();
        return o;
    };
    {
        SCOPED_TRACE("a click on Cloud Coverage");
        dialog->set_project(project, 1);
        // Read before the run types anything; the run reloads the same scene, so these are the
        // texts it starts from.
        const std::string exposure = dialog->exposure_box->text, clouds = dialog->cloud_coverage_box->text;
        const outcome slow = run(dialog->exposure_box, dialog->cloud_coverage_box, false);
        EXPECT_EQ(slow.typed_in, exposure + "5");
        EXPECT_EQ(slow.clicked, clouds + "6");
        EXPECT_TRUE(slow.clicked_focused);
        EXPECT_EQ(run(dialog->exposure_box, dialog->cloud_coverage_box, true), slow);
    }
    {
        SCOPED_TRACE("a click on Apply");
        dialog->set_project(project, 1);
        const std::string stars = dialog->star_density_box->text;
        const outcome slow = run(dialog->star_density_box, apply_button(), false);
        // Three numbers mean exactly one apply.
        ASSERT_EQ(slow.applied.size(), 3u);
        // Index 2 is the star density. It has the 5 typed before the click and not the 6 typed
        // after it.
        EXPECT_EQ(slow.applied[2], std::stof(stars + "5"));
        EXPECT_EQ(run(dialog->star_density_box, apply_button(), true), slow);
    }
}

// The background stays as painted next to the panel, so the scene remains visible while the dialog
// is open.
TEST_F(scene_fixture, NoBackdropAndItsOwnTop) {
    paint_background();
    frame();
    EXPECT_EQ(pixel(2, 2), (std::array<std::uint8_t, 4>{40, 80, 120, 255}));
    EXPECT_EQ(dialog->panel.x, 10.0f);
    EXPECT_EQ(dialog->panel.y, 20.0f);
    // A new driver brings a smaller surface, and the next frame places the panel on it. Both x
    // values fit (width - 780) / 2: 10 at 800 and -40 at 700. The top does not follow the centre
    // that far and stops at 12.
    ui = ui_driver(700, 600);
    frame();
    EXPECT_EQ(dialog->panel.x, -40.0f);  // not clamped
    EXPECT_EQ(dialog->panel.y, 12.0f);
}

// The picture shows Garden, the scene SetUp selected.
TEST_F(scene_fixture, Golden) {
    paint_background();
    frame();
    expect_dialog_golden(*ui.surface, "scene_manager");
}

}  // namespace
