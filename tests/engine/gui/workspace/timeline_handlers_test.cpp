/*
 * Fires the callbacks that the editor object installs on the timeline widget and checks what
 * follows in the project, the undo history, the playback position and the unsaved-state flag. The
 * tests run on a recording editor that logs its operations as strings, and take_calls() hands over
 * that log and empties it, so each check sees what happened since the last one. A successful edit
 * changes the project, adds one undo step and then refreshes, which replaces the widget's rows and
 * handlers. Rows must therefore be looked up again or held as copies after an edit.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/timeline/callback_copy.h"
#include "engine/gui/workspace/edit_times.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

using strings = std::vector<std::string>;

// The log of one refresh after an edit while the scene manager is hidden. A visible manager adds
// its own entry between "editors" and "stats", so those tests spell out their list instead.
const strings refresh_calls = {"rows", "editors", "stats"};

TEST(editor_rows, are_built_only_with_a_widget_and_carry_every_handler) {
    engine::testing::editor_app_fixture fixture("ws-rows");
    auto editor = std::make_unique<recording_workspace>(*fixture.app);
    // Taken before the unique_ptr is moved into the app: the object stays where it is, only its
    // owner changes, so the reference remains usable.
    recording_workspace& w = *editor;
    fixture.app->set_editor_services(std::move(editor));
    fixture.app->project() = small_project();
    w.rebuild_timeline_entries();  // no widget yet: nothing to fill, nothing fails

    eg::gui_timeline widget;
    w.timeline = &widget;
    w.rebuild_timeline_entries();
    EXPECT_FALSE(widget.rows.empty());
    // An unset handler tests false, so a single one left unassigned fails the whole expression.
    EXPECT_TRUE(widget.on_keyframe_edit && widget.on_keyframe_add && widget.on_procedural_keyframe_add &&
                widget.on_remove_keyframe_add && widget.on_keyframe_delete && widget.on_keyframe_move &&
                widget.on_numeric_value_edit && widget.on_bool_value_edit && widget.on_string_value_menu &&
                widget.on_scene_range_change && widget.on_audio_clip_range_change &&
                widget.on_timeline_clip_range_change && widget.on_scene_select && widget.on_scene_reorder &&
                widget.on_track_reorder && widget.on_scene_context_menu && widget.on_time_scrub &&
                widget.on_row_context_menu);
}

TEST(editor_rows, the_deferred_updates_reach_the_editor_object) {
    rig r("ws-deferred");
    // The three flags are raised together to show that one pass serves them all in a fixed order:
    // rows, then editors, then statistics.
    r.app().timeline_rebuild_pending = true;
    r.app().editor_refresh_pending = true;
    r.app().stats_refresh_pending = true;
    r.app().process_deferred_updates();
    EXPECT_EQ(r.w->take_calls(), (strings{"rows", "editors", "stats"}));
    EXPECT_FALSE(r.app().timeline_rebuild_pending || r.app().editor_refresh_pending || r.app().stats_refresh_pending);
    // A second pass with the flags down must log nothing, which proves that the first pass
    // consumed the requests.
    r.app().process_deferred_updates();
    EXPECT_TRUE(r.w->take_calls().empty());
}

TEST(editor_handlers, forward_to_their_operations_and_refresh_only_on_success) {
    rig r("ws-forward");
    // A local copy, because the successful number edit below refreshes and replaces the widget's
    // own rows.
    const eg::timeline_entry cam = r.row("s1/cam");
    r.widget.on_keyframe_edit(cam, 2.0f);
    EXPECT_EQ(r.w->take_calls(), (strings{"edit s1/cam 2.000 ''"}));  // never a refresh

    r.widget.on_numeric_value_edit(cam, 2.0f, "fov", 50.0f);
    strings expected = {"number s1/cam 2.000 fov 50"};
    expected.insert(expected.end(), refresh_calls.begin(), refresh_calls.end());
    EXPECT_EQ(r.w->take_calls(), expected);
    // Makes the recorded operation report failure. The handler still calls it, so the "number"
    // entry appears, but the refresh entries must not follow.
    r.w->number_result = false;
    r.widget.on_numeric_value_edit(cam, 2.0f, "fov", 50.0f);
    EXPECT_EQ(r.w->take_calls(), (strings{"number s1/cam 2.000 fov 50"}));
    r.widget.on_bool_value_edit(cam, 2.0f, "active", true);
    EXPECT_EQ(r.w->take_calls(), (strings{"flag s1/cam 2.000 active true"}));
    r.widget.on_string_value_menu(cam, 1.0f, "shader", 3.0f, 4.0f);
    r.widget.on_scene_context_menu("s1", 5.0f, 6.0f);
    r.widget.on_row_context_menu(cam, 1.0f, 7.0f, 8.0f, {0, 1});
    EXPECT_EQ(r.w->take_calls(),
              (strings{"string menu s1/cam 1.000 shader 3 4", "scene menu s1 5 6", "row menu s1/cam 1.000 7 8 2"}));

    // Scrubbing seeks at once and is no edit: a time below zero stops at 0, and the undo history
    // stays empty.
    r.widget.on_time_scrub(3.25f);
    EXPECT_FLOAT_EQ(r.runtime().position, 3.25f);
    r.widget.on_time_scrub(-2.0f);
    EXPECT_FLOAT_EQ(r.runtime().position, 0.0f);
    EXPECT_TRUE(r.history().undo.empty());
}

TEST(editor_handlers, scene_selection_reorder_and_trim) {
    rig r("ws-scenes");
    r.widget.on_scene_select("s2");
    EXPECT_EQ(r.app().current_scene(), 1u);
    // An unknown id must leave the selection on s2 (index 1) rather than fall back to the first
    // scene.
    r.widget.on_scene_select("nothing");
    EXPECT_EQ(r.app().current_scene(), 1u);

    // Already in place in start-time order: refused, nothing selected or rebuilt.
    r.w->take_calls();
    // Kept because a runtime rebuild would not show in the call log; an unchanged revision is the
    // evidence that the refused reorder did not cause one.
    const int rebuilds = r.runtime().rebuild_revision;
    r.widget.on_scene_reorder("s2", 1, false);
    EXPECT_TRUE(r.history().undo.empty());
    EXPECT_TRUE(r.w->take_calls().empty());
    EXPECT_EQ(r.runtime().rebuild_revision, rebuilds);

    r.widget.on_scene_reorder("s2", 0, true);
    ASSERT_EQ(r.history().undo.size(), 1u);
    EXPECT_EQ(r.project().scenes[0].id, "s2");
    EXPECT_EQ(r.app().current_scene(), 0u);  // the moved scene, selected by id

    // The reorder left s1 at index 1. Its new range of 1 to 8 starts before s2, so the second step
    // also sorts it back to index 0.
    r.widget.on_scene_range_change(r.row("s1/scene_range"), 1.0f, 8.0f);
    ASSERT_EQ(r.history().undo.size(), 2u);
    EXPECT_EQ(r.project().scenes[0].id, "s1");  // back in time order
    EXPECT_EQ(r.project().scenes[0].start_time, 1.0);
    EXPECT_EQ(r.project().scenes[0].end_time, 8.0);
}

// A drag of one edge hands the other back as its row showed it, in float precision: that edge keeps its
// stored bits (a start of 0.3 read back through a float would be 0.30000001192092896).
TEST(editor_range_drags, keep_the_bits_of_the_edge_not_dragged) {
    // The edges 0.3, 9.7, 1.3 and 2.7 have no exact binary form, so a trip through float changes
    // their double value. Round numbers such as 2.5 would survive it and the test could not notice
    // a rewritten edge.
    engine::project p = small_project();
    p.scenes[0].start_time = 0.3;
    p.scenes[1].audio_clips[0].clip_start_time = 0.3;
    p.scenes[1].audio_clips[0].clip_end_time = 9.7;
    engine::timeline_clip swing;
    swing.id = "swing";
    swing.source_id = "ball";
    swing.target_id = "box";
    swing.clip_start_time = 1.3;
    swing.clip_end_time = 2.7;
    p.scenes[0].animation_clips.push_back(swing);
    struct edge_case {
        const char* row;
        bool drag_end;
    };
    const edge_case cases[] = {{"s1/scene_range", true},  {"s1/scene_range", false}, {"s2/music", true},
                               {"s2/music", false},       {"swing", true},           {"swing", false}};
    for (const edge_case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.row, c.drag_end ? "end" : "start"));
        // A new rig for each case, named by the case's index, so one drag does not shift the
        // starting values of the next.
        rig r(fmt::format("ws-edge-{}", &c - cases), p);
        // Copied out of the widget because the drag replaces its rows. If nothing matches, the row
        // keeps its empty id and the assertion below stops the test.
        eg::timeline_entry row;
        for (const eg::timeline_entry& candidate : r.widget.rows) {
            if (candidate.id == c.row || candidate.clip_id == c.row) row = candidate;
        }
        ASSERT_FALSE(row.id.empty());
        // Reads the stored doubles afresh on each call, before and after the drag, instead of the
        // row's floats. The swing case reads animation clip 0 of s1, so the clip added above must
        // be the first one there.
        const auto stored = [&r, &c]() -> std::pair<double, double> {
            const engine::project& q = r.project();
            if (std::string(c.row) == "s1/scene_range") return {q.scenes[0].start_time, q.scenes[0].end_time};
            if (std::string(c.row) == "s2/music")
                return {q.scenes[1].audio_clips[0].clip_start_time, q.scenes[1].audio_clips[0].clip_end_time};
            return {q.scenes[0].animation_clips[0].clip_start_time, q.scenes[0].animation_clips[0].clip_end_time};
        };
        const auto [start_before, end_before] = stored();
        // The row's kind picks the handler: 4 is a scene range, 5 an audio clip, and what remains
        // here is the timeline clip.
        auto& handler = row.kind == 4   ? r.widget.on_scene_range_change
                        : row.kind == 5 ? r.widget.on_audio_clip_range_change
                                        : r.widget.on_timeline_clip_range_change;
        // One edge moves and the other is passed exactly as the row holds it. For swing, dragging
        // the end takes the stored 2.7 to about 2.2, and dragging the start takes 1.3 to about
        // 1.55.
        if (c.drag_end)
            eg::fire_copy(handler, row, row.start_time, row.end_time - 0.5f);
        else
            eg::fire_copy(handler, row, row.start_time + 0.25f, row.end_time);
        ASSERT_EQ(r.history().undo.size(), 1u);
        const auto [start_after, end_after] = stored();
        if (c.drag_end) {
            // Exact comparison on purpose, since a tolerance would hide the loss of bits. The
            // dragged edge did come through a float, so it gets 1e-5.
            EXPECT_EQ(start_after, start_before);
            EXPECT_NEAR(end_after, end_before - 0.5, 1e-5);
        } else {
            EXPECT_EQ(end_after, end_before);
            EXPECT_NEAR(start_after, start_before + 0.25, 1e-5);
        }
    }
}

TEST(editor_handlers, track_reorder_runs_one_command) {
    rig r("ws-track-order");
    // The check after this call reads the project, so the helper has to leave the reorder applied
    // when it returns. Box held index 0 before, and ball now takes it.
    expect_one_undoable_step(r, [&] { r.widget.on_track_reorder(r.row("s1/ball"), 0); });
    EXPECT_EQ(r.project().scenes[0].object_tracks[0].id, "ball");
}

// Each case drags one key; the move's result decides the playback position and the refresh.
struct move_case {
    const char* name;
    const char* row;
    // A time on the timeline's own scale, also for automation keys, which are stored relative to a
    // later origin: 13 on the timeline is stored as 3.
    float from;
    float to;
    // False where the row has no key at the from time; the playback value is then not used.
    bool moves;
    float playback;  // after a move
};

TEST(editor_key_moves, follow_the_row_class) {
    // The s1/cam row shows plain keys and a procedural one together, so the from time decides
    // which record moves: 2 finds a plain key, 4 the procedural one, 3 nothing. Playback stops at
    // 0 for negative targets, yet an automation key dropped at 9 seeks to 9 even though its stored
    // time is held at the clip's own zero.
    const move_case cases[] = {
        {"plain camera key", "s1/cam", 2.0f, 3.5f, true, 3.5f},
        {"plain key before zero", "s1/cam", 2.0f, -1.0f, true, 0.0f},
        {"material key", "s1/box/material", 3.0f, -2.0f, true, 0.0f},
        {"material key missing", "s1/box/material", 2.0f, 4.0f, false, 0.0f},
        {"automation key", "s2/music/automation", 12.0f, 13.0f, true, 13.0f},
        {"automation key before the scene", "s2/music/automation", 12.0f, 9.0f, true, 9.0f},
        {"procedural light key", "s1/lamp", 4.0005f, 6.0f, true, 6.0f},
        {"procedural camera key", "s1/cam", 4.0f, 7.0f, true, 7.0f},
        {"no key there", "s1/cam", 3.0f, 7.0f, false, 0.0f},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.name);
        rig r(std::string("ws-move-") + std::to_string(&c - cases));
        r.runtime().position = 0.0f;
        const std::string before = text_of(r.project());
        r.widget.on_keyframe_move(r.row(c.row), c.from, c.to);
        if (!c.moves) {
            EXPECT_TRUE(r.history().undo.empty());
            EXPECT_TRUE(r.w->take_calls().empty());
            EXPECT_FLOAT_EQ(r.runtime().position, 0.0f);
            continue;
        }
        EXPECT_EQ(r.history().undo.size(), 1u);
        // The seek to the moved key refreshes the statistics, then the after-edit refresh runs.
        std::vector<std::string> calls{"stats"};
        calls.insert(calls.end(), refresh_calls.begin(), refresh_calls.end());
        EXPECT_EQ(r.w->take_calls(), calls);
        EXPECT_FLOAT_EQ(r.runtime().position, c.playback);
        EXPECT_FLOAT_EQ(r.widget.current_time, c.playback);
        // The whole project is compared as text, so the single undo has to take back everything
        // the move changed and not just the key's time.
        ASSERT_TRUE(r.w->undo());
        EXPECT_EQ(text_of(r.project()), before);
    }
}

// A drag (or the strip's key step) that drops a key on a time its track holds would leave a project that does
// not save: it is refused with a message, adds no step and leaves the project and the playback position.
TEST(editor_key_moves, onto_a_taken_time_are_refused_with_a_message) {
    rig r("ws-move-taken");
    r.w->record_dialogs = true;
    // Neither the key's old time nor its target, so a seek to 2 or to 5 would show up in the check
    // below.
    r.runtime().position = 1.0f;
    const std::string before = text_of(r.project());
    // The camera has keys at 2 and 5, so this drop lands on the second one.
    r.widget.on_keyframe_move(r.row("s1/cam"), 2.0f, 5.0f);
    EXPECT_EQ(text_of(r.project()), before);
    EXPECT_TRUE(r.history().undo.empty());
    EXPECT_TRUE(r.w->take_calls().empty());
    EXPECT_FLOAT_EQ(r.runtime().position, 1.0f);
    EXPECT_EQ(r.w->dialogs, (strings{"message KEYFRAME NOT MOVED: Another keyframe already has time 5.000s."}));

    // A free time still moves; no message then.
    r.w->dialogs.clear();
    r.widget.on_keyframe_move(r.row("s1/cam"), 2.0f, 4.5f);
    EXPECT_EQ(r.history().undo.size(), 1u);
    EXPECT_TRUE(r.w->dialogs.empty());
}

TEST(editor_key_moves, write_the_record_each_class_stores) {
    rig r("ws-move-values");
    r.widget.on_keyframe_move(r.row("s1/cam"), 2.0f, -1.0f);
    EXPECT_EQ(r.project().scenes[0].camera_tracks[0].keyframes[0].time, 0.0);

    r.widget.on_keyframe_move(r.row("s1/box/material"), 3.0f, -2.0f);
    // This reference points into the project, so it is read before the next edit and not used
    // after it.
    const auto& materials = r.project().scenes[0].object_tracks[0].material_keyframes;
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0].time, 0.0);  // the moved key, sorted first
    EXPECT_EQ(materials[0].glow_strength, 4.0f);
    EXPECT_EQ(materials[1].time, 1.0);

    // The stored time counts from 10 on the timeline: 13 becomes 3. The second move must name the
    // key by its timeline time 13, not 3, and its target 9 would give -1, which is stored as 0.
    r.widget.on_keyframe_move(r.row("s2/music/automation"), 12.0f, 13.0f);
    EXPECT_EQ(r.project().scenes[1].audio_clips[0].control_keyframes[0].time, 3.0);
    r.widget.on_keyframe_move(r.row("s2/music/automation"), 13.0f, 9.0f);
    EXPECT_EQ(r.project().scenes[1].audio_clips[0].control_keyframes[0].time, 0.0);

    // The unnamed light modifier is named in the command and keeps that name.
    r.widget.on_keyframe_move(r.row("s1/lamp"), 4.0005f, 6.0f);
    const engine::modifier& flicker = r.project().scenes[0].light_tracks[0].modifiers[0];
    EXPECT_EQ(flicker.start_time, 6.0);
    EXPECT_FALSE(flicker.id.empty());
}

TEST(editor_refresh, runs_in_order_clamps_the_position_and_marks_unsaved_state) {
    rig r("ws-refresh");
    r.runtime().position = -3.0f;
    // After the refresh the previous wall time equals this value, so the difference between the
    // two is zero and playback goes on from the clamped position.
    r.runtime().wall_seconds = 42.0f;
    r.w->refresh_after_edit();
    EXPECT_EQ(r.w->take_calls(), refresh_calls);  // the hidden scene manager is left alone
    EXPECT_EQ(r.runtime().position, 0.0f);
    EXPECT_EQ(r.runtime().last_frame_time, 0.0f);
    EXPECT_EQ(r.runtime().previous_wall_seconds, 42.0f);
    EXPECT_FALSE(r.app().pending_edit());

    r.w->manager_visible = true;
    // NaN compares false with everything, so an ordinary min/max clamp can let it through; the
    // refresh has to turn it into 0.
    r.runtime().position = std::numeric_limits<float>::quiet_NaN();
    r.w->refresh_after_edit();
    EXPECT_EQ(r.w->take_calls(), (strings{"rows", "editors", "manager 0", "stats"}));
    EXPECT_EQ(r.runtime().position, 0.0f);

    r.runtime().position = 7.5f;
    // Adding a key leaves the position at 7.5, unlike moving one, which seeks to the moved key.
    r.widget.on_keyframe_add(r.row("s1/cam"), 7.0f);
    EXPECT_EQ(r.runtime().position, 7.5f);  // kept, not moved
    EXPECT_TRUE(r.app().pending_edit());
}

// An edit rebuilds every row; the user's place in them stays: the row scroll (within the new limit) and the
// collapsed nodes.
TEST(editor_refresh, keeps_the_row_scroll_and_the_collapsed_rows) {
    rig r("ws-refresh-scroll");
    // A height of 160 is too small for the rows, which gives the scroll a range. The assertion on
    // the limit makes sure that 54 lies well inside it, so an unchanged value means kept and not
    // clamped.
    r.widget.set_size(900.0f, 160.0f);
    for (eg::category_group& g : r.widget.groups) {
        for (eg::scene_group& s : g.scenes) {
            if (s.key == "s2") s.expanded = false;
        }
    }
    // The rebuild makes new groups, so a collapsed flag set directly on the old ones would be lost
    // unless it is saved first.
    r.widget.save_expansion_state();
    ASSERT_GT(r.widget.max_row_scroll(), 60.0f);
    r.widget.row_scroll = 54.0f;

    r.widget.on_keyframe_add(r.row("s1/cam"), 7.0f);
    ASSERT_EQ(r.history().undo.size(), 1u);
    EXPECT_EQ(r.widget.row_scroll, 54.0f);
    // Starts false, so the test also fails if s2 is missing from the rebuilt groups.
    bool s2_collapsed = false;
    for (const eg::category_group& g : r.widget.groups) {
        for (const eg::scene_group& s : g.scenes) {
            if (s.key == "s2") s2_collapsed = !s.expanded;
        }
    }
    EXPECT_TRUE(s2_collapsed);

    // Fewer lines after the refresh: the scroll comes down to the new limit, not to the top.
    r.widget.row_scroll = r.widget.max_row_scroll();
    // The taller view shows more rows at once and lowers the limit, leaving the old scroll beyond
    // it until the rebuild corrects it.
    r.widget.set_size(900.0f, 400.0f);
    r.w->rebuild_timeline_entries();
    EXPECT_EQ(r.widget.row_scroll, r.widget.max_row_scroll());
}

TEST(editor_refresh, without_a_runtime_host_evaluates_nothing) {
    rig r("ws-refresh-no-host");
    // Takes the host out for the length of the test and puts it back at the end. Without it the
    // position stays at -1 and no statistics are refreshed, but rows, editors, manager and the
    // unsaved flag are still brought up to date.
    std::unique_ptr<engine::playback::RuntimeHost> host = std::move(r.runtime().host);
    r.runtime().position = -1.0f;
    r.w->manager_visible = true;
    // A saved revision that differs from the current one, so the refresh has an unsaved state to
    // report.
    r.history().saved_revision = 9;
    r.w->refresh_after_edit();
    EXPECT_EQ(r.w->take_calls(), (strings{"rows", "editors", "manager 0"}));
    EXPECT_EQ(r.runtime().position, -1.0f);
    EXPECT_TRUE(r.app().pending_edit());
    r.runtime().host = std::move(host);
}

TEST(editor_undo, restores_states_and_rows_and_follows_the_saved_revision) {
    rig r("ws-undo");
    EXPECT_FALSE(r.w->undo());
    EXPECT_FALSE(r.w->redo());
    EXPECT_TRUE(r.w->take_calls().empty());

    r.widget.on_keyframe_add(r.row("s1/cam"), 7.0f);
    // The save falls between the two additions, so the saved state is one undo away from the end.
    // Going back past it counts as unsaved again, and one redo returns to it.
    r.history().mark_saved();
    r.widget.on_keyframe_add(r.row("s1/cam"), 8.0f);
    EXPECT_TRUE(r.app().pending_edit());
    // The row starts with three key times, two plain and one procedural; the keys added at 7 and 8
    // make five.
    EXPECT_EQ(r.row("s1/cam").key_times.size(), 5u);
    r.w->take_calls();

    ASSERT_TRUE(r.w->undo());
    EXPECT_EQ(r.w->take_calls(), refresh_calls);
    EXPECT_EQ(r.row("s1/cam").key_times.size(), 4u);
    EXPECT_FALSE(r.app().pending_edit());  // back at the saved state
    ASSERT_TRUE(r.w->undo());
    EXPECT_TRUE(r.app().pending_edit());
    EXPECT_TRUE(r.history().has_unsaved_changes());
    ASSERT_TRUE(r.w->redo());
    EXPECT_FALSE(r.app().pending_edit());
    ASSERT_TRUE(r.w->redo());
    EXPECT_EQ(r.row("s1/cam").key_times.size(), 5u);
}

// The widget's own rows handed by reference: the refresh replaces them (and the handlers) while a handler
// runs (the widget calls a copy of the handler), so a handler that read its row afterwards would read freed
// memory.
TEST(editor_handlers, survive_the_refresh_replacing_the_row_they_were_given) {
    rig r("ws-row-reference");
    // Returns an index and not a reference, because each call below replaces the rows and the next
    // one must search again. A missing id records a failure and yields 0, so the test goes on to
    // the remaining calls.
    const auto index_of = [&r](const std::string& id) {
        for (std::size_t i = 0; i < r.widget.rows.size(); ++i) {
            if (r.widget.rows[i].id == id) return i;
        }
        ADD_FAILURE() << "no row " << id;
        return std::size_t{0};
    };
    // Passes the widget's own element, not a copy, which is the case under test.
    eg::fire_copy(r.widget.on_keyframe_move, r.widget.rows[index_of("s1/cam")], 2.0f, 3.0f);
    eg::fire_copy(r.widget.on_keyframe_add, r.widget.rows[index_of("s1/box/material")], 6.0f);
    eg::fire_copy(r.widget.on_keyframe_delete, r.widget.rows[index_of("s1/cam")], 5.0f);
    eg::fire_copy(r.widget.on_audio_clip_range_change, r.widget.rows[index_of("s2/music")], 11.0f, 15.0f);
    eg::fire_copy(r.widget.on_track_reorder, r.widget.rows[index_of("s1/ball")], 0);
    eg::fire_copy(r.widget.on_scene_range_change, r.widget.rows[index_of("s1/scene_range")], 0.5f, 9.0f);
    // Six calls and six steps: a handler that lost its row's data and did nothing would leave the
    // count short.
    EXPECT_EQ(r.history().undo.size(), 6u);
}

TEST(editor_hostile, times_that_are_nan_or_huge_are_safe) {
    rig r("ws-hostile");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN becomes 0, while infinities and oversized values stop at the edit limit with their sign
    // kept.
    EXPECT_EQ(eg::sane_time(nan), 0.0f);
    EXPECT_EQ(eg::sane_time(-inf), -static_cast<float>(eg::max_edit_time));
    EXPECT_EQ(eg::sane_time(1e30), eg::max_edit_time);

    r.widget.on_time_scrub(nan);
    EXPECT_EQ(r.runtime().position, 0.0f);
    // The scrub is held by the general edit limit, so the position ends at that limit.
    r.widget.on_time_scrub(inf);
    EXPECT_EQ(r.runtime().position, static_cast<float>(eg::max_edit_time));
    r.widget.on_keyframe_add(r.row("s1/box/material"), nan);  // a material key at 0
    EXPECT_EQ(r.project().scenes[0].object_tracks[0].material_keyframes[0].time, 0.0);
    // This move and the two range changes have no expectation of their own; they have to return
    // and leave a project that the refresh below can still work on.
    r.widget.on_keyframe_move(r.row("s1/cam"), 2.0f, inf);
    r.widget.on_scene_range_change(r.row("s1/scene_range"), nan, inf);
    r.widget.on_audio_clip_range_change(r.row("s2/music"), -inf, nan);
    r.runtime().position = nan;
    r.w->refresh_after_edit();
    EXPECT_EQ(r.runtime().position, 0.0f);
}

}  // namespace
}  // namespace workspace_test
