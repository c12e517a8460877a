// Pointer and keyboard scripts, frame by frame: scrub, pan, key and range drags, scene and row reorders,
// wheel, double clicks, splitter, key commands, context clicks, lost releases and callbacks that rebuild the
// widget while they run.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/gui/timeline/timeline_hit_tests.h"
#include "engine/gui/timeline/timeline_rig.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/keyboard_focus.h"

namespace {

using timeline_test::rig;
using strings = std::vector<std::string>;
namespace eg = velmar::gamedev::engine::gui;
namespace runtime = velmar::gamedev::runtime;

constexpr float ruler_y = 10.0f;

TEST(timeline_pointer, scrubbing_the_ruler_moves_the_playhead_past_a_threshold) {
    rig r;
    r.drag(r.x_at(2.0f), ruler_y, {{r.x_at(2.5f), ruler_y}, {r.x_at(2.5f) + 0.004f, ruler_y}, {r.x_at(2.5f) + 0.016f, ruler_y}});
    EXPECT_EQ(r.take_log(), (strings{"scrub 2.0000", "scrub 2.5000", "scrub 2.5002"}));
    EXPECT_FLOAT_EQ(r.t.current_time, 2.5002f);
    EXPECT_FALSE(r.t.scrubbing);
    // Past the track's ends the time stays within [0, duration].
    r.drag(r.x_at(1.0f), ruler_y, {{5.0f, ruler_y}});
    EXPECT_EQ(r.take_log(), (strings{"scrub 1.0000", "scrub 0.0000"}));
}

TEST(timeline_pointer, a_click_on_the_ruler_sets_the_playhead_even_within_one_frame) {
    rig r;
    r.click(r.x_at(3.0f), ruler_y);
    EXPECT_EQ(r.take_log(), (strings{"scrub 3.0000"}));
    // Press and release read in the same frame (an editor that waited for input gets both at once).
    r.ui.move(r.x_at(1.25f), 2.0f);
    r.ui.press(r.x_at(1.25f), 2.0f);
    r.ui.release(r.x_at(1.25f), 2.0f);
    r.frame();
    EXPECT_EQ(r.take_log(), (strings{"scrub 1.2500"}));
    EXPECT_FLOAT_EQ(r.t.current_time, 1.25f);
    EXPECT_FALSE(r.t.scrubbing);
    EXPECT_FALSE(r.t.panning);
}

TEST(timeline_pointer, a_press_on_empty_space_pans_the_time_axis) {
    rig r;
    r.t.time_scroll = 2.0f;
    r.drag(500.0f, rig::line_y(2), {{420.0f, rig::line_y(2)}});
    EXPECT_FLOAT_EQ(r.t.time_scroll, 3.0f);
    EXPECT_FALSE(r.t.panning);
    EXPECT_TRUE(r.take_log().empty());
    r.drag(300.0f, rig::line_y(2), {{600.0f, rig::line_y(2)}});
    EXPECT_EQ(r.t.time_scroll, 0.0f);  // clamped at the start
}

TEST(timeline_pointer, dragging_a_key_scrubs_and_moves_it_on_release) {
    rig r;
    r.drag(r.x_at(1.0f), rig::line_y(3), {{r.x_at(1.5f) + 2.0f, rig::line_y(3)}});
    EXPECT_EQ(r.take_log(), (strings{"scrub 1.5000", "move s1/cam 1.000 1.500"}));
    EXPECT_EQ(r.t.selected_row_key, "s1/cam");  // selected without on_scene_select
    EXPECT_FALSE(r.t.key_dragging);

    // Dropped back within 0.001 s: the playhead followed, nothing moves.
    r.drag(r.x_at(1.0f), rig::line_y(3), {{r.x_at(1.5f), rig::line_y(3)}, {r.x_at(1.0f), rig::line_y(3)}});
    EXPECT_EQ(r.take_log(), (strings{"scrub 1.5000", "scrub 1.0000"}));

    // A lost release ends the drag without a move.
    r.ui.move(r.x_at(1.0f), rig::line_y(3));
    r.ui.press(r.x_at(1.0f), rig::line_y(3));
    r.frame();
    r.ui.mouse.down[0] = false;
    r.ui.move(r.x_at(2.0f), rig::line_y(3));
    r.frame();
    EXPECT_FALSE(r.t.key_dragging);
    EXPECT_TRUE(r.take_log().empty());
}

TEST(timeline_pointer, range_edges_and_bodies_snap_and_keep_their_limits) {
    rig r;
    r.t.pixels_per_second = 20.0f;  // the scene range 2 s to 12 s lies at x 280 to 480
    const float y = rig::line_y(7);
    r.drag(r.x_at(2.0f), y, {{r.x_at(3.26f), y}});
    EXPECT_EQ(r.take_log(), (strings{"scene range s1/scene_range 3.300 12.000"}));

    // Option held: no snapping.
    runtime::key_down(r.ui.keys, 58, runtime::modifier_bit::alt);
    r.drag(r.x_at(12.0f), y, {{r.x_at(3.26f), y}});
    runtime::key_up(r.ui.keys, 58, 0);
    // The end edge stops 0.01 s after the start.
    r.drag(r.x_at(12.0f), y, {{r.x_at(1.0f), y}});
    // The body keeps its length: moved left past 0, then right past the duration.
    r.drag(r.x_at(7.0f), y, {{240.0f, y}});
    r.t.set_duration(15.0f);
    r.drag(r.x_at(7.0f), y, {{596.0f, y}});
    // Released where it started: nothing.
    r.drag(r.x_at(7.0f), y, {{r.x_at(7.02f), y}});
    EXPECT_EQ(r.take_log(), (strings{"scene range s1/scene_range 2.000 3.260", "scene range s1/scene_range 2.000 2.010",
                                     "scene range s1/scene_range 0.000 10.000", "scene range s1/scene_range 5.000 15.000"}));

    // The audio row's range goes to its own callback; the bar follows the drag before the release.
    const float ay = rig::line_y(12);
    r.ui.move(r.x_at(2.5f), ay);
    r.ui.press(r.x_at(2.5f), ay);
    r.frame();
    r.ui.move(r.x_at(4.0f), ay);
    r.frame();
    EXPECT_TRUE(r.t.range_dragging);
    EXPECT_EQ(r.t.range_drag_start, 4.0f);
    EXPECT_EQ(r.t.range_drag_end, 10.0f);
    r.ui.release(r.x_at(4.0f), ay);
    r.frame();
    EXPECT_EQ(r.take_log(), (strings{"audio range s1/music 4.000 10.000"}));

    // Without its range callback the edge is not grabbed: the press selects and pans.
    r.t.on_scene_range_change = nullptr;
    r.drag(r.x_at(2.0f), y, {{r.x_at(3.0f), y}});
    EXPECT_EQ(r.take_log(), (strings{"select s1"}));
    EXPECT_FLOAT_EQ(r.t.time_scroll, 0.0f);  // panned left, clamped

    // A lost release ends a range drag without a callback.
    r.install();
    r.ui.move(r.x_at(7.0f), y);
    r.ui.press(r.x_at(7.0f), y);
    r.frame();
    r.ui.mouse.down[0] = false;
    r.frame();
    EXPECT_FALSE(r.t.range_dragging);
    EXPECT_TRUE(r.take_log().empty());
}

TEST(timeline_pointer, scene_headers_reorder_scenes) {
    rig r;
    // Scene "Two" onto the "Scenes" header: position 0.
    r.drag(100.0f, rig::line_y(8), {{100.0f, rig::line_y(0)}});
    EXPECT_EQ(r.take_log(), (strings{"select s2", "scene order s2 0 false"}));
    // Option keeps the scenes' times; over "Audio Tracks" rows the last target stays.
    runtime::key_down(r.ui.keys, 61, runtime::modifier_bit::alt);
    r.drag(100.0f, rig::line_y(8), {{100.0f, rig::line_y(3)}, {100.0f, rig::line_y(12)}});
    runtime::key_up(r.ui.keys, 61, 0);
    // Dropped on itself: nothing.
    r.drag(100.0f, rig::line_y(8), {{100.0f, rig::line_y(10)}});
    EXPECT_EQ(r.take_log(), (strings{"select s2", "scene order s2 0 true", "select s2"}));
}

TEST(timeline_pointer, rows_reorder_among_their_kind) {
    rig r;
    std::vector<eg::timeline_entry> rows = timeline_test::small_rows();
    eg::timeline_entry second("s1", "One", "cam2", "Cam 2", 1, "Scenes");
    rows.push_back(second);
    r.t.set_entries(rows);
    r.t.name_column_width = 160.0f;
    r.t.value_column_width = 70.0f;
    // Lines: 3 cam, 4 cam2.
    r.drag(100.0f, rig::line_y(3), {{100.0f, rig::line_y(4)}});
    r.drag(100.0f, rig::line_y(4), {{100.0f, rig::line_y(4)}});
    // A scene range row never starts a row drag: the press pans.
    r.drag(100.0f, rig::line_y(8), {{100.0f, rig::line_y(9)}});
    EXPECT_FALSE(r.t.track_dragging);
    EXPECT_EQ(r.take_log(), (strings{"select s1", "track order s1/cam 1", "select s1", "select s1"}));
}

TEST(timeline_pointer, the_wheel_scrolls_rows_or_with_shift_the_time_axis) {
    rig r;
    r.t.set_size(600.0f, 200.0f);  // 14 lines in 140 pixels: max row scroll 112
    r.ui.move(300.0f, 100.0f);
    r.ui.mouse.wheel_y = -1.0f;
    r.frame();
    EXPECT_EQ(r.t.row_scroll, 20.0f);
    for (int i = 0; i < 10; ++i) {
        r.ui.mouse.wheel_y = -1.0f;
        r.frame();
    }
    EXPECT_EQ(r.t.row_scroll, 112.0f);
    runtime::key_down(r.ui.keys, 56, runtime::modifier_bit::shift);
    r.ui.mouse.wheel_y = -1.0f;
    r.frame();
    EXPECT_EQ(r.t.row_scroll, 112.0f);
    EXPECT_FLOAT_EQ(r.t.time_scroll, 0.25f);
    runtime::key_up(r.ui.keys, 56, 0);
    r.ui.mouse.wheel_x = -2.0f;
    r.frame();
    EXPECT_FLOAT_EQ(r.t.time_scroll, 0.75f);
    // Outside the widget the wheel does nothing.
    r.ui.move(700.0f, 100.0f);
    r.ui.mouse.wheel_y = 1.0f;
    r.frame();
    EXPECT_EQ(r.t.row_scroll, 112.0f);
}

TEST(timeline_pointer, double_clicks_add_edit_or_toggle) {
    rig r;
    r.double_click(r.x_at(4.37f), rig::line_y(3));
    EXPECT_EQ(r.take_log(), (strings{"select s1", "select s1", "add s1/cam 4.370"}));
    r.double_click(r.x_at(1.0f) + 3.0f, rig::line_y(3));
    EXPECT_EQ(r.take_log(), (strings{"select s1", "edit s1/cam 1.000"}));
    r.double_click(r.x_at(1.0f), rig::line_y(12));  // the audio row has a child row: it folds
    EXPECT_EQ(r.take_log(), (strings{"select s1"}));
    EXPECT_FALSE(r.t.rows[3].expanded);
    EXPECT_FALSE(r.t.expansion_state.at("entry:s1/music"));
    // A single click on a header's arrow folds it at once.
    r.click(4.0f + 12.0f * 2.0f + 3.0f, rig::line_y(2));
    EXPECT_FALSE(r.t.groups[0].scenes[0].buckets[0].expanded);
    EXPECT_FALSE(r.t.expansion_state.at("type-group:s1:1"));
}

TEST(timeline_pointer, the_splitter_moves_the_column_boundaries_within_limits) {
    rig r;
    r.drag(4.0f + 160.0f + 5.0f, 100.0f, {{5000.0f, 100.0f}});
    EXPECT_EQ(r.t.name_column_width, 402.0f);
    r.drag(4.0f + 402.0f, 100.0f, {{-400.0f, 100.0f}});
    EXPECT_EQ(r.t.name_column_width, 120.0f);
    EXPECT_EQ(r.t.splitter_mode, 0);
    // 6 pixels off the boundary is no splitter press.
    r.drag(4.0f + 120.0f + 6.0f, 100.0f, {{300.0f, 100.0f}});
    EXPECT_EQ(r.t.name_column_width, 120.0f);
    // The value/track boundary.
    r.drag(4.0f + 120.0f + 70.0f, 100.0f, {{4.0f + 120.0f + 100.0f, 100.0f}});
    EXPECT_EQ(r.t.value_column_width, 100.0f);
    // A lost release lets go of the boundary, like every other drag.
    r.ui.move(4.0f + 120.0f, 100.0f);
    r.ui.press(4.0f + 120.0f, 100.0f);
    r.frame();
    EXPECT_EQ(r.t.splitter_mode, 1);
    r.ui.mouse.down[0] = false;
    r.ui.move(300.0f, 100.0f);
    r.frame();
    EXPECT_EQ(r.t.splitter_mode, 0);
    EXPECT_EQ(r.t.name_column_width, 120.0f);
}

TEST(timeline_keys, commands_need_the_pointer_inside_and_no_command_control_or_focus) {
    rig r;
    ASSERT_TRUE(r.t.select_entry("s1/cam"));
    r.take_log();
    const auto tap = [&r](std::initializer_list<std::uint16_t> codes, float px = 300.0f) {
        r.ui.move(px, 100.0f);
        for (std::uint16_t c : codes) r.ui.tap(c);
        r.frame();
    };
    tap({0});
    tap({0}, 700.0f);  // outside
    runtime::key_down(r.ui.keys, 55, runtime::modifier_bit::command);
    tap({0});
    runtime::key_up(r.ui.keys, 55, 0);
    tap({0, 35});  // only the first allowed command fires
    tap({35});
    tap({15});
    tap({36});  // no key within 0.3 s of the playhead
    r.t.current_time = 0.71f;
    tap({36});
    tap({76});
    tap({117});
    tap({51});
    EXPECT_EQ(r.take_log(), (strings{"add s1/cam 0.000", "add s1/cam 0.000", "procedural s1/cam 0.000",
                                     "remove s1/cam 0.000", "edit s1/cam 1.000", "edit s1/cam 1.000",
                                     "delete s1/cam 1.000", "delete s1/cam 1.000"}));

    // Typing into a box (Backspace included) never edits the project.
    velmar::gamedev::gui::gui_input_box box;
    velmar::gamedev::gui::take_keyboard_focus(&box);
    tap({51});
    tap({0});
    velmar::gamedev::gui::drop_keyboard_focus(&box);
    EXPECT_TRUE(r.take_log().empty());

    // A texture row offers no command; an automation row only add, edit and delete.
    const eg::key_actions tex = [] {
        eg::timeline_entry row;
        row.kind = 3;
        row.key_times = {0.0f};
        return eg::key_actions_at(&row, 0.0f, 0.3f);
    }();
    EXPECT_FALSE(tex.can_add || tex.can_add_procedural || tex.can_add_remove);
    EXPECT_TRUE(tex.can_edit);
}

// The timeline run by a GUI manager, as the editor runs it: a frame's events act one by one, in order.
struct managed_timeline : velmar::gamedev::gui::gui_control {
    eg::gui_timeline& t;
    explicit managed_timeline(eg::gui_timeline& timeline) : t(timeline) {
        x = t.x, y = t.y, w = t.w, h = t.h;
    }
    void update_and_draw(const velmar::gamedev::gui::frame_context& ctx) override { t.update_and_draw(ctx); }
};

// A click keeps its place among the keys of its frame: with the camera row selected, Delete and then a click
// on the Lamp row's name within one frame delete the camera's key (the Delete came first), as one a frame.
TEST(timeline_keys, a_delete_then_a_click_within_one_frame_acts_in_that_order) {
    for (const bool one_frame : {false, true}) {
        SCOPED_TRACE(one_frame ? "one frame" : "one event a frame");
        rig r;
        std::vector<eg::timeline_entry> rows = timeline_test::small_rows();
        eg::timeline_entry lamp("s1", "One", "lamp", "Lamp", 0, "Scenes");
        lamp.add_key(1.0f, "lamp/keyframe_0", false, false);
        lamp.add_key(4.0f, "lamp/keyframe_1", false, false);
        rows[2] = lamp;
        r.t.set_entries(rows);
        velmar::gamedev::gui::gui_manager manager;
        manager.add<managed_timeline>(r.t);
        r.t.current_time = 1.0f;
        ASSERT_TRUE(r.t.select_entry("s1/cam"));
        r.ui.move(300.0f, 100.0f);
        r.ui.frame(manager);
        r.take_log();
        const auto event = [&](const std::function<void()>& act) {
            act();
            if (!one_frame) r.ui.frame(manager);
        };
        const float name_x = 80.0f, lamp_y = rig::line_y(5);
        event([&] { r.ui.tap(117); });  // Delete
        event([&] { r.ui.move(name_x, lamp_y); });
        event([&] { r.ui.press(name_x, lamp_y); });
        event([&] { r.ui.release(name_x, lamp_y); });
        if (one_frame) r.ui.frame(manager);
        EXPECT_EQ(r.take_log(), (strings{"delete s1/cam 1.000", "select s1"}));
        ASSERT_NE(r.t.selected_entry(), nullptr);
        EXPECT_EQ(r.t.selected_entry()->id, "s1/lamp") << "the click selected the Lamp after the Delete";
    }
}

// A held shortcut acts once, however many of its auto-repeats fall into one frame: A held over the timeline adds
// one key at any frame rate.
TEST(timeline_keys, a_held_shortcut_acts_once_at_any_frame_rate) {
    for (const int repeats_a_frame : {1, 4, 12}) {
        SCOPED_TRACE(repeats_a_frame);
        rig r;
        velmar::gamedev::gui::gui_manager manager;
        manager.add<managed_timeline>(r.t);
        ASSERT_TRUE(r.t.select_entry("s1/cam"));
        r.ui.move(300.0f, 100.0f);
        r.ui.frame(manager);
        r.take_log();
        r.ui.key(0);
        for (int i = 0; i < 36; ++i) {
            if (i > 0) r.ui.key(0, 0, true);
            if ((i + 1) % repeats_a_frame == 0) r.ui.frame(manager);
        }
        r.ui.let_go(0);
        r.ui.frame(manager);
        EXPECT_EQ(r.take_log(), strings{"add s1/cam 0.000"});
    }
}

// A drag read by one frame acts at each of its events, as one event a frame: a key, a range edge, a scene and a
// row dropped over other rows, and the splitter end where the release found them; the playhead follows the
// last move.
TEST(timeline_pointer, drags_read_by_one_frame_end_where_they_were_released) {
    struct drag_case {
        const char* what;
        float x, y;  // the press
        std::vector<std::pair<float, float>> moves;
    };
    const auto at = [](float seconds) { return 240.0f + seconds * 80.0f; };
    // The small rows with a second camera "cam2" on line 4: the first scene's range on line 8, scene "Two" on
    // line 9, the audio row on line 13.
    const std::vector<drag_case> cases = {
        {"a key dragged on", at(1.0f), rig::line_y(3), {{at(1.5f), rig::line_y(3)}, {at(2.25f), rig::line_y(3)}}},
        {"a range's start edge", at(2.0f), rig::line_y(8), {{at(3.0f), rig::line_y(8)}, {at(4.3f), rig::line_y(8)}}},
        {"a scene over rows that are no target, then onto the top",
         100.0f, rig::line_y(9), {{100.0f, rig::line_y(13)}, {100.0f, rig::line_y(0)}}},
        {"a row over its neighbour", 100.0f, rig::line_y(3), {{100.0f, rig::line_y(6)}, {100.0f, rig::line_y(4)}}},
        {"the splitter", 4.0f + 160.0f + 5.0f, 100.0f, {{300.0f, 100.0f}, {250.0f, 100.0f}}},
    };
    for (const drag_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string one_a_frame;
        for (const int pace : {0, 1, 2}) {
            SCOPED_TRACE(pace == 0   ? "one event a frame"
                         : pace == 1 ? "within one frame"
                                     : "moves and release a frame after the press");
            rig r;
            std::vector<eg::timeline_entry> rows = timeline_test::small_rows();
            rows.push_back(eg::timeline_entry("s1", "One", "cam2", "Cam 2", 1, "Scenes"));
            r.t.set_entries(rows);
            r.t.name_column_width = 160.0f;
            r.t.value_column_width = 70.0f;
            velmar::gamedev::gui::gui_manager manager;
            manager.add<managed_timeline>(r.t);
            r.ui.move(300.0f, 300.0f);
            r.ui.frame(manager);
            r.take_log();
            const auto next_event = [&](bool frame_ends) {
                if (frame_ends) r.ui.frame(manager);
            };
            r.ui.move(c.x, c.y);
            r.ui.press(c.x, c.y);
            next_event(pace != 1);
            for (const auto& [mx, my] : c.moves) {
                r.ui.move(mx, my);
                next_event(pace == 0);
            }
            r.ui.release(c.moves.back().first, c.moves.back().second);
            r.ui.frame(manager);
            strings log = r.take_log();
            // The playhead follows each move a frame shows: only where it ends is compared.
            std::erase_if(log, [](const std::string& line) { return line.rfind("scrub", 0) == 0; });
            const std::string outcome = fmt::format("{} | playhead {} columns {} {} | drags {}{}{}{}",
                                                    fmt::join(log, ", "), r.t.current_time, r.t.name_column_width,
                                                    r.t.value_column_width,
                                                    r.t.key_dragging, r.t.range_dragging, r.t.scene_dragging,
                                                    r.t.track_dragging);
            if (pace == 0) one_a_frame = outcome;
            else EXPECT_EQ(outcome, one_a_frame);
        }
    }
}

TEST(timeline_pointer, context_clicks_report_screen_positions) {
    rig r;
    const auto right_click = [&r](float px, float py) {
        r.ui.move(px, py);
        r.ui.press(px, py, 1);
        gui_test::ui_driver& ui = r.ui;
        auto ctx = ui.context();
        ctx.origin_x = 100.0f;
        ctx.origin_y = 50.0f;
        r.t.update_and_draw(ctx);
        ui.end_frame();
        ui.release(px, py, 1);
        r.frame();
    };
    right_click(60.0f, rig::line_y(1));
    right_click(60.0f, rig::line_y(3));            // the name column of a row: nothing
    right_click(r.x_at(1.0f) + 2.0f, rig::line_y(3));  // a key within 18 pixels
    right_click(r.x_at(2.0f), rig::line_y(3));     // none: the time under the pointer
    EXPECT_EQ(r.take_log(), (strings{"select s1", "scene menu s1 160 101", "row menu s1/cam 1.000 422 137 0",
                                     "row menu s1/cam 2.000 500 137 "}));
}

TEST(timeline_pointer, a_frame_without_pointer_still_clamps_and_draws) {
    rig r;
    r.t.time_scroll = 1000.0f;
    r.t.row_scroll = -5.0f;
    auto ctx = r.ui.context();
    ctx.pointer = nullptr;
    r.ui.clear_surface();
    r.t.update_and_draw(ctx);
    EXPECT_FLOAT_EQ(r.t.time_scroll, r.t.max_time_scroll());
    EXPECT_EQ(r.t.row_scroll, 0.0f);
    EXPECT_NE(r.ui.pixel(10, 10)[3], 0);
}

// The application's handlers rebuild the rows and reinstall every callback from inside a callback; the
// widget must neither run a destroyed function nor keep a stale row.
TEST(timeline_rebuild, callbacks_that_replace_rows_and_callbacks_are_safe) {
    rig r;
    int rebuilds = 0;
    std::function<void()> reinstall;
    const auto rebuild = [&r, &rebuilds, &reinstall] {
        ++rebuilds;
        std::vector<eg::timeline_entry> rows = timeline_test::small_rows();
        rows.insert(rows.begin(), eg::timeline_entry("s0", "Zero", "scene_range", "Scene Range", 4, "Scenes"));
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::uint64_t& c : rows[i].child_rows) ++c;
        r.t.set_entries(std::move(rows));
        reinstall();
    };
    reinstall = [&r, rebuild] {
        r.install();
        const std::string tag(64, 'x');  // a capture read after the rebuild: freed memory if this ran destroyed
        r.t.on_scene_select = [&r, rebuild, tag](const std::string& k) {
            rebuild();
            r.log.push_back("select " + k + " " + std::to_string(tag.size()));
        };
        r.t.on_time_scrub = [&r, rebuild, tag](float t) {
            rebuild();
            r.log.push_back(fmt::format("scrub {:.1f} {}", t, tag.size()));
        };
        r.t.on_keyframe_move = [&r, rebuild, tag](const eg::timeline_entry& row, float a, float b) {
            rebuild();
            r.log.push_back(fmt::format("move {} {:.1f} {:.1f} {}", row.id, a, b, tag.size()));
        };
    };
    reinstall();
    r.t.name_column_width = 160.0f;
    r.t.value_column_width = 70.0f;

    // A key drag rebuilds every frame; the move still names the row.
    r.drag(r.x_at(1.0f), rig::line_y(3), {{r.x_at(2.0f), rig::line_y(3)}});
    // The new rows add a scene "Zero" at the top: the camera now sits on line 6 (0 Scenes, 1 Zero, 2 bucket,
    // 3 its range, 4 One, 5 Cameras). A press there selects, rebuilds, and still goes on to a row drag.
    ASSERT_EQ(r.t.rows[2].id, "s1/cam");
    r.t.on_track_reorder = [&r](const eg::timeline_entry& row, std::uint64_t i) {
        r.log.push_back(fmt::format("track order {} {}", row.id, i));
    };
    r.ui.move(100.0f, rig::line_y(6));
    r.ui.press(100.0f, rig::line_y(6));
    r.frame();
    EXPECT_TRUE(r.t.track_dragging);
    EXPECT_EQ(r.t.track_drag_row, "s1/cam");
    r.ui.release(100.0f, rig::line_y(6));
    r.frame();
    EXPECT_EQ(r.take_log(), (strings{"scrub 2.0 64", "move s1/cam 1.0 2.0 64", "select s1 64"}));
    EXPECT_EQ(rebuilds, 3);
}

}  // namespace

namespace {

// Times, durations, zooms and sizes from files or odd owners: the widget draws and handles a whole script
// without an unclamped float-to-int conversion (the sanitizer build traps those) or an endless loop.
TEST(timeline_hostile, odd_values_draw_and_handle_input) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<eg::timeline_entry> rows = timeline_test::small_rows();
    rows[1].key_times = {nan, -inf, 1e30f};
    rows[0].start_time = -1e30f;
    rows[0].end_time = inf;
    rows[0].fade_in = nan;
    rows[2].key_times = {3e9f};
    for (float zoom : {0.0f, nan, 1e30f, -5.0f, 0.5f}) {
        for (float duration : {nan, inf, 1e30f, 0.0f}) {
            rig r;
            r.t.set_entries(rows);
            r.t.pixels_per_second = zoom;
            r.t.set_duration(duration);
            r.t.current_time = nan;
            r.t.time_scroll = 1e30f;
            ASSERT_TRUE(r.t.select_entry("s1/cam"));
            r.drag(r.x_at(1.0f), 10.0f, {{500.0f, 10.0f}});
            r.drag(300.0f, rig::line_y(3), {{400.0f, rig::line_y(4)}});
            r.drag(300.0f, rig::line_y(7), {{250.0f, rig::line_y(7)}});
            r.double_click(300.0f, rig::line_y(3));
            r.ui.mouse.wheel_y = 1e30f;
            r.ui.tap(0);
            r.frame();
            r.click(445.0f, 296.0f);
            EXPECT_FALSE(std::isnan(r.t.time_scroll));
            EXPECT_FALSE(std::isnan(r.t.row_scroll));
        }
    }
    for (float size : {nan, -100.0f, 1e30f}) {
        rig r;
        r.t.set_size(size, size);
        r.t.x = size;
        r.frame();
        r.drag(100.0f, 100.0f, {{200.0f, 100.0f}});
    }
}

}  // namespace
