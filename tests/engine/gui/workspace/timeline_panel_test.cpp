// The TIMELINE and AUDIO VIS panels and the "Go to (time)" box through the editor object and the real
// toolkit: geometry and toolbar, Go To and zoom as tables, the toolbar's keyframe buttons, and typing in the
// Go To box over the timeline never deleting a key.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include "engine/gui/asset_editors/gui_audio_visualizer.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/gui/workspace/panel_docking.h"
#include "gui/gui_button.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/keyboard_focus.h"
#include "platform/audio_output.h"
#include "platform/audio_player.h"
#include "platform/audio_test_clips.h"
#include "platform/font.h"
#include "platform/key_codes.h"
#include "timeline_panel_rig.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace tk = velmar::gamedev::gui;
namespace core = velmar::gamedev::core;
namespace key = velmar::gamedev::runtime::key_code;

TEST(timeline_panel, panels_stand_where_the_layout_expects_them) {
    panel_rig t("ws-panels-geometry");
    const tk::gui_panel& tp = *t.r.w->timeline_panel;
    EXPECT_EQ(tp.x, 20.0f);
    EXPECT_EQ(tp.y, 800.0f);
    EXPECT_EQ(tp.y + tp.h, 1040.0f);
    EXPECT_EQ(tp.w, 1880.0f);
    EXPECT_EQ(tp.title, "TIMELINE");
    // Only the top edge resizes it.
    EXPECT_TRUE(tp.resizable && tp.resize_top);
    EXPECT_FALSE(tp.resize_corner || tp.resize_left);
    EXPECT_EQ(tp.min_width, 420.0f);
    EXPECT_EQ(tp.min_height, 120.0f);
    const std::vector<std::string> header{"TIMELINE", "X/0",   "Add KF/60", "Add Proc KF/96", "Undo/48", "Redo/48",
                                          "Scenes/64", "Go To/58", "Zoom:",     "+/24",           "-/24"};
    std::vector<std::string> texts = t.header_texts();
    ASSERT_EQ(texts.size(), header.size());
    texts[1] = "X/0";  // the panel's own close button
    EXPECT_EQ(texts, header);
    // The widget fills the panel below its header and is the editor's timeline.
    ASSERT_NE(t.r.w->timeline, nullptr);
    EXPECT_EQ(t.timeline().w, 1880.0f - 8.0f);
    EXPECT_EQ(t.timeline().h, 240.0f - 8.0f - tp.content_top);
    EXPECT_FALSE(t.timeline().rows.empty());
    ASSERT_NE(t.r.w->timeline_context_menu, nullptr);
    EXPECT_FALSE(t.r.w->timeline_context_menu->visible);
    EXPECT_EQ(t.r.w->timeline_context_menu->font, &t.font);

    const tk::gui_panel& go = *t.r.w->goto_panel;
    EXPECT_FALSE(go.visible);
    EXPECT_EQ(go.title, "Go to (time)");
    EXPECT_EQ(go.x, 760.0f);
    EXPECT_EQ(go.y, 465.0f);
    EXPECT_EQ(go.w, 400.0f);
    EXPECT_EQ(go.h, 150.0f);
    EXPECT_EQ(t.r.w->goto_input->input_mode, 1);

    const tk::gui_panel& ap = *t.r.w->audio_vis_panel;
    EXPECT_EQ(ap.x, 20.0f);
    EXPECT_EQ(ap.y, 620.0f);
    EXPECT_EQ(ap.w, 420.0f);
    EXPECT_EQ(ap.h, 180.0f);
    EXPECT_EQ(ap.title, "AUDIO VIS");
    ASSERT_NE(t.r.w->audio_visualizer, nullptr);
    EXPECT_TRUE(t.r.w->audio_visualizer->fill_width);
    EXPECT_EQ(t.r.w->audio_visualizer->h, 180.0f - 12.0f - ap.content_top);

    // The close buttons clear the layout flags with the panels.
    t.r.w->timeline_panel->on_close();
    t.r.w->audio_vis_panel->on_close();
    EXPECT_FALSE(t.r.w->timeline_visible || t.r.w->timeline_panel->visible);
    EXPECT_FALSE(t.r.w->audio_vis_visible || t.r.w->audio_vis_panel->visible);
}

TEST(timeline_panel, panels_start_after_the_layout_flags) {
    rig r("ws-panels-hidden");
    tk::gui_manager manager;
    r.w->timeline_visible = false;
    r.w->audio_vis_visible = false;
    r.w->setup_timeline_panel(manager, nullptr);
    r.w->setup_audio_visualizer_panel(manager, nullptr);
    EXPECT_FALSE(r.w->timeline_panel->visible);
    EXPECT_FALSE(r.w->audio_vis_panel->visible);
}

// Once the docked timeline has been clicked it lies over the lower part of the properties window; a
// click on the window's title raises the window again, so its Close, over the timeline, is its own.
TEST(timeline_panel, a_click_on_the_properties_window_raises_it_over_the_timeline) {
    panel_rig t("ws-raise-inspector");
    t.r.w->setup_project_dialogs(t.manager, &t.font);
    tk::gui_panel& timeline = *t.r.w->timeline_panel;
    timeline.set_size(1920.0f, 320.0f);  // made taller by its top edge
    std::int32_t dock = eg::timeline_docked_bottom;
    eg::dock_timeline_panel(timeline, dock);
    eg::property_editor_dialog& inspector = *t.r.w->inspector;
    eg::property_editor_target_ref camera;
    camera.kind = 2;
    inspector.open(t.r.project(), camera);
    const auto quick_click = [&](float x, float y) {
        t.ui.move(x, y);
        t.ui.press(x, y);
        t.ui.release(x, y);
        t.ui.frame(t.manager);
    };
    t.ui.frame(t.manager);
    quick_click(timeline.x + 1500.0f, timeline.y + 12.0f);  // the empty part of the timeline's header
    ASSERT_EQ(t.manager.controls.back().get(), &timeline);
    const tk::gui_button& close = *inspector.close_button;
    const float close_x = inspector.panel.x + close.x + close.w / 2.0f;
    const float close_y = inspector.panel.y + close.y + close.h / 2.0f;
    ASSERT_TRUE(timeline.contains(close_x, close_y)) << "Close lies under the timeline";

    quick_click(inspector.panel.x + 120.0f, inspector.panel.y + 12.0f);  // the window's title
    EXPECT_EQ(t.manager.controls.back().get(), &inspector);
    quick_click(close_x, close_y);
    EXPECT_FALSE(inspector.visible);
}

TEST(timeline_panel, go_to_reads_finite_times_only) {
    struct go_case {
        const char* text;
        bool moves;
        float position;
    };
    const go_case cases[] = {
        {"2.5", true, 2.5f},     {"-5", true, 0.0f},      {"  4s", true, 4.0f},   {"1e3", true, 1000.0f},
        {"abc", false, 1.0f},    {"", false, 1.0f},       {"nan", false, 1.0f},   {"inf", false, 1.0f},
        {"-infinity", false, 1.0f}, {"1e39", false, 1.0f},
    };
    for (const go_case& c : cases) {
        SCOPED_TRACE(c.text);
        panel_rig t(std::string("ws-goto-") + std::to_string(&c - cases));
        t.timeline().set_duration(20.0f);
        t.r.runtime().position = 1.0f;
        t.r.w->open_goto_time_panel();
        ASSERT_TRUE(t.r.w->goto_panel->visible);
        const std::string logged = engine::testing::editor_app_fixture::logged([&] { t.r.w->go_to_time(c.text); });
        EXPECT_FLOAT_EQ(t.r.runtime().position, c.position);
        EXPECT_EQ(t.r.w->goto_panel->visible, !c.moves) << "a bad time keeps the panel open";
        EXPECT_EQ(logged.find("Timeline: invalid Go To time") != std::string::npos, !c.moves);
        if (!c.moves) {
            EXPECT_TRUE(t.r.w->take_calls().empty());
            continue;
        }
        EXPECT_EQ(t.r.w->take_calls(), std::vector<std::string>{"stats"});
        // Centred within the scroll limits, and the hidden box no longer holds the keyboard.
        const float expected = std::clamp(c.position - t.timeline().visible_span() / 2.0f, 0.0f,
                                          t.timeline().max_time_scroll());
        EXPECT_FLOAT_EQ(t.timeline().time_scroll, expected);
        EXPECT_FALSE(tk::has_keyboard_focus());
    }
}

TEST(timeline_panel, the_go_to_box_through_keys_and_buttons) {
    panel_rig t("ws-goto-keys");
    t.r.runtime().position = 1.25f;
    // The panel's "Go To" in the header: prefilled, shown in front, focused.
    const auto& entries = t.r.w->timeline_panel->header->entries;
    const auto go = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.text == "Go To"; });
    ASSERT_NE(go, entries.end());
    go->action();
    EXPECT_EQ(t.r.w->goto_input->text, "1.250");
    EXPECT_TRUE(t.r.w->goto_panel->visible);
    EXPECT_EQ(t.manager.controls.back().get(), t.r.w->goto_panel);
    EXPECT_TRUE(t.r.w->goto_input->focused);
    // Enter on the unchanged prefill commits nothing.
    t.ui.tap(key::return_key);
    t.ui.frame(t.manager);
    EXPECT_TRUE(t.r.w->goto_panel->visible);
    EXPECT_TRUE(t.r.w->take_calls().empty());
    // A typed time and Enter go there.
    t.r.w->goto_input->gain_focus();
    t.r.w->goto_input->set_text("");
    t.ui.type("7.5");
    t.ui.frame(t.manager);
    t.ui.tap(key::return_key);
    t.ui.frame(t.manager);
    EXPECT_FLOAT_EQ(t.r.runtime().position, 7.5f);
    EXPECT_FALSE(t.r.w->goto_panel->visible);
    // "OK" always goes to the time in the box, changed or not.
    t.r.w->open_goto_time_panel();
    t.r.runtime().position = 0.0f;
    t.ui.frame(t.manager);
    const float ok_x = 760.0f + 10.0f + 300.0f + 38.0f;
    const float ok_y = 465.0f + 10.0f + t.r.w->goto_panel->content_top + 38.0f + 15.0f;
    t.ui.move(ok_x, ok_y);
    t.ui.press(ok_x, ok_y);
    t.ui.frame(t.manager);
    t.ui.release(ok_x, ok_y);
    t.ui.frame(t.manager);
    EXPECT_FLOAT_EQ(t.r.runtime().position, 7.5f);
    EXPECT_FALSE(t.r.w->goto_panel->visible);
}

// The box's commit is the jump: a time typed and then the panel's close button or Escape leaves the playhead
// where it was; a press anywhere else commits first, as everywhere.
TEST(timeline_panel, the_go_to_boxs_close_button_and_escape_leave_the_playhead) {
    panel_rig t("ws-goto-cancel");
    const auto frame = [&] { t.ui.frame(t.manager); };
    const auto click = [&](float x, float y) {
        t.ui.move(x, y);
        t.ui.press(x, y);
        frame();
        t.ui.release(x, y);
        frame();
    };
    const tk::gui_panel& go = *t.r.w->goto_panel;
    const struct {
        const char* what;
        std::function<void()> act;
        float position;
    } cases[] = {
        {"close button",
         [&] {
             const tk::gui_menu_bar& header = *go.header;
             const auto& close = header.entries[static_cast<std::size_t>(go.close_entry)];
             click(go.x + close.x + close.width / 2, go.y + header.y + header.h / 2);
         },
         2.0f},
        {"Escape twice",
         [&] {
             t.ui.tap(key::escape);
             frame();
             EXPECT_TRUE(t.manager.key_consumed(key::escape));
             EXPECT_TRUE(go.visible && tk::has_keyboard_focus()) << "the first takes back the typing";
             t.ui.tap(key::escape);
             frame();
             EXPECT_TRUE(t.manager.key_consumed(key::escape));
         },
         2.0f},
        {"a press elsewhere", [&] { click(1500.0f, 60.0f); }, 9.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        t.r.runtime().position = 2.0f;
        t.r.w->open_goto_time_panel();
        frame();
        t.ui.tap(key::end);
        for (int i = 0; i < 5; ++i) t.ui.tap(key::backspace);
        t.ui.type("9");
        frame();
        ASSERT_EQ(t.r.w->goto_input->text, "9");
        c.act();
        EXPECT_FLOAT_EQ(t.r.runtime().position, c.position);
        EXPECT_FALSE(go.visible);
        EXPECT_FALSE(tk::has_keyboard_focus());
    }
}

TEST(timeline_panel, zoom_steps_by_a_fifth_and_stops_at_one) {
    panel_rig t("ws-zoom");
    struct zoom_case {
        float from;
        bool in;
        int times;
        float to;
    };
    const zoom_case cases[] = {{80.0f, true, 1, 96.0f}, {96.0f, false, 1, 80.0f}, {2.0f, false, 1, 1.6666666f},
                               {80.0f, false, 100, 1.0f}, {1.0f, true, 1, 1.2f}};
    for (const zoom_case& c : cases) {
        t.timeline().pixels_per_second = c.from;
        for (int i = 0; i < c.times; ++i) t.r.w->zoom_timeline(c.in);
        EXPECT_FLOAT_EQ(t.timeline().pixels_per_second, c.to) << c.from << (c.in ? " in" : " out") << " x" << c.times;
    }
    t.r.w->timeline = nullptr;
    t.r.w->zoom_timeline(true);  // nothing to zoom: nothing happens
}

TEST(timeline_panel, toolbar_keys_go_on_the_selected_row_at_the_playhead) {
    panel_rig t("ws-toolbar-keys");
    t.r.runtime().position = 3.0f;
    const std::string before = text_of(t.r.project());
    // Nothing selected: only a log line, for either button.
    const std::string logged = engine::testing::editor_app_fixture::logged([&] {
        t.r.w->add_keyframe_at_playhead();
        t.r.w->add_procedural_keyframe_at_playhead();
    });
    EXPECT_NE(logged.find("Timeline: select a row before adding a keyframe"), std::string::npos);
    EXPECT_NE(logged.find("Timeline: select a camera, light, or object row before adding a procedural keyframe"),
              std::string::npos);
    EXPECT_EQ(text_of(t.r.project()), before);

    t.select("s1/cam");
    expect_one_undoable_step(t.r, [&] { t.r.w->add_keyframe_at_playhead(); });
    ASSERT_EQ(t.r.project().scenes[0].camera_tracks[0].keyframes.size(), 3u);
    EXPECT_DOUBLE_EQ(t.r.project().scenes[0].camera_tracks[0].keyframes[1].time, 3.0);
    const std::vector<std::string> calls = t.r.w->take_calls();
    const auto opened = std::find(calls.begin(), calls.end(), "edit s1/cam 3.000 ''");
    ASSERT_NE(opened, calls.end()) << "the new key opens in its window";
    EXPECT_NE(std::find(calls.begin(), opened, "rows"), opened) << "after the rows were rebuilt";

    // A texture row takes no procedural key.
    t.select("s1/tex_a");
    const std::string kept = text_of(t.r.project());
    const std::string refused = engine::testing::editor_app_fixture::logged(
        [&] { t.r.w->add_procedural_keyframe_at_playhead(); });
    EXPECT_NE(refused.find("Timeline: selected row cannot receive a procedural keyframe"), std::string::npos);
    EXPECT_EQ(text_of(t.r.project()), kept);
}

// Add KF where the selected track already has a key adds nothing: the project stays saved, no step is made
// and a key undone before can still be redone; by the toolbar and by the A key over the timeline alike.
TEST(timeline_panel, add_kf_on_a_taken_time_leaves_nothing_unsaved_and_redo_working) {
    const struct {
        const char* name;
        std::function<void(panel_rig&)> add;
    } ways[] = {
        {"toolbar", [](panel_rig& t) { t.r.w->add_keyframe_at_playhead(); }},
        {"A key",
         [](panel_rig& t) {
             t.ui.move(900.0f, 960.0f);  // on the timeline
             t.ui.frame(t.manager);
             t.ui.tap(key::a);
             t.ui.frame(t.manager);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        panel_rig t("ws-add-kf-taken");
        t.select("s1/cam");
        const auto keys = [&] { return t.r.project().scenes[0].camera_tracks[0].keyframes.size(); };
        const auto play_at = [&](float seconds) {
            t.r.app().set_playback_time(seconds);
            t.r.w->follow_playback_position(seconds);
            t.ui.frame(t.manager);
        };
        // A key added at 3 s and undone, and the project saved as it then stands.
        play_at(3.0f);
        way.add(t);
        ASSERT_EQ(keys(), 3u) << "a free time takes the key";
        ASSERT_TRUE(t.r.w->undo());
        t.r.history().mark_saved();
        const std::string saved = text_of(t.r.project());
        const std::size_t steps = t.r.history().undo.size();

        play_at(2.0f);  // the camera's first key
        way.add(t);
        EXPECT_EQ(text_of(t.r.project()), saved);
        EXPECT_FALSE(t.r.history().has_unsaved_changes());
        EXPECT_EQ(t.r.history().undo.size(), steps) << "no step that does nothing";
        ASSERT_TRUE(t.r.w->redo()) << "the undone key can still be redone";
        EXPECT_EQ(keys(), 3u);
    }
}

// Backspace typed into the Go To box while the pointer rests on the timeline, whose selected row has a key
// at the playhead, edits the box and leaves the keyframe alone; with the box closed the same key deletes it.
TEST(timeline_panel, backspace_in_the_go_to_box_keeps_the_key_at_the_playhead) {
    panel_rig t("ws-goto-backspace");
    t.select("s1/cam");
    t.r.app().set_playback_time(2.0f);  // the camera's first key
    t.r.w->follow_playback_position(2.0f);
    t.ui.frame(t.manager);
    const auto keys = [&] { return t.r.project().scenes[0].camera_tracks[0].keyframes.size(); };
    ASSERT_EQ(keys(), 2u);

    t.r.w->open_goto_time_panel();
    ASSERT_EQ(t.r.w->goto_input->text, "2.000");
    t.ui.frame(t.manager);
    const float over_x = 900.0f, over_y = 960.0f;  // on the timeline, away from the Go To panel
    t.ui.move(over_x, over_y);
    t.ui.frame(t.manager);
    t.ui.tap(key::backspace);
    t.ui.frame(t.manager);
    EXPECT_EQ(keys(), 2u) << "the key at the playhead stays";
    EXPECT_EQ(t.r.w->goto_input->text, "2.00");
    EXPECT_TRUE(t.r.history().undo.empty());

    // The same key with the box closed is the timeline's delete.
    t.r.w->goto_panel->on_close();
    EXPECT_FALSE(tk::has_keyboard_focus());
    t.ui.tap(key::backspace);
    t.ui.frame(t.manager);
    EXPECT_EQ(keys(), 1u);
}

}  // namespace
}  // namespace workspace_test

namespace workspace_test {
namespace {

bool fake_audio_output(std::string*) { return true; }

// The sound that plays reaches the AUDIO VIS panel's visualizer each frame: 256 waveform values and 16
// spectrum bands; before any sound it stays empty.
TEST(AudioVisPanel, ShowsTheSoundThatPlays) {
    namespace rt = velmar::gamedev::runtime;
    rt::set_audio_output_opener(fake_audio_output);
    {
        panel_rig t("audio-vis-sound");
        eg::gui_audio_visualizer* vis = t.r.w->audio_visualizer;
        ASSERT_NE(vis, nullptr);
        t.r.w->audio_feedback(20.0f);
        EXPECT_TRUE(vis->samples.empty());

        std::vector<std::int16_t> tone(44100 * 2);
        for (std::size_t i = 0; i < 44100; ++i) {
            const auto v = static_cast<std::int16_t>(8000.0 * std::sin(static_cast<double>(i) * 0.05));
            tone[2 * i] = v;
            tone[2 * i + 1] = v;
        }
        const rt::decoded_audio clip = velmar::gamedev::testing::make_test_clip(44100, 2, tone);
        engine::playback::runtime_context& ctx = t.r.runtime();
        ctx.main_player = rt::audio_player::create(&clip);
        ASSERT_TRUE(ctx.main_player);
        ASSERT_EQ(rt::audio_player::play(ctx.main_player.get()), 0);
        std::vector<std::int16_t> out(2048 * 2);
        rt::audio_output_mixer().mix(out.data(), 2048);

        t.r.w->audio_feedback(20.0f);
        ASSERT_EQ(vis->samples.size(), 256u);
        ASSERT_EQ(vis->bands.size(), 16u);
        EXPECT_TRUE(std::any_of(vis->samples.begin(), vis->samples.end(), [](float v) { return v != 0.0f; }));
        EXPECT_TRUE(std::any_of(vis->bands.begin(), vis->bands.end(), [](float v) { return v > 0.0f; }));
        ctx.main_player.reset();
    }
    rt::set_audio_output_opener(nullptr);
}

}  // namespace
}  // namespace workspace_test
