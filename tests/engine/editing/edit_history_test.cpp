/*
 * Tests the undo history of a project and its estimate of the memory it holds. Commands and direct
 * edits run against a live project, and a step keeps a whole project snapshot together with the
 * revisions before and after it. Undo and redo exchange the live project with the stored one, so
 * each list always holds the state on the other side of the move. The tests then follow revisions,
 * the saved mark, merged edits, withdrawn steps and the byte budget through these moves. Snapshots
 * share sound and mesh data, which the memory tests check by identity and by counted bytes.
 */
#include "editing_fixture.h"

#include "engine/editing/project_memory.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace velmar::gamedev::engine {
namespace {

using editing_test::scene;
using editing_test::text_of;

// Scene 'a' ends at 10 and scene 'b' is named 'B'. Later checks use both values as the sign that a
// project is back at its start.
project two_scenes() {
    project p;
    p.scenes = {scene("a", 0, 10, "A"), scene("b", 10, 20, "B")};
    return p;
}

// The start stays 0, so each end value makes a recognisable state: 10 is the range the scene
// already has, and a negative end is refused.
timeline_command trim_a(double end) { return make_trim_scene_command("a", 0, end); }

timeline_command select_command() {
    timeline_command c;
    c.kind = timeline_command_kind::select_item;
    return c;
}

TEST(EditHistory, UndoAndRedoRestoreWholeSnapshotsAndRevisions) {
    project p = two_scenes();
    edit_history h;
    // States are compared as text, so a difference in a field the test never names is still seen
    // where the text carries it.
    const std::string start = text_of(p);
    ASSERT_TRUE(h.execute(p, trim_a(9)).ok);
    const std::string after_one = text_of(p);
    ASSERT_TRUE(h.execute(p, trim_a(8)).ok);
    ASSERT_TRUE(h.execute(p, trim_a(7)).ok);
    // Each successful change takes the next number, starting from 0.
    EXPECT_EQ(h.revision, 3u);

    ASSERT_TRUE(h.undo_last(p));
    ASSERT_TRUE(h.undo_last(p));
    // Undo goes back to the revision the step began from, 3 to 2 to 1, and takes no new number.
    EXPECT_EQ(h.revision, 1u);
    EXPECT_EQ(h.undo.size(), 1u);
    EXPECT_EQ(h.redo.size(), 2u);
    EXPECT_EQ(text_of(p), after_one);
    // Undo also fills last_result, with the kind of the step it reverted, so a caller can refresh
    // the same things as after the command itself.
    EXPECT_EQ(h.last_result.change_kind, timeline_change_kind::scene_structure);
    EXPECT_TRUE(h.last_result.ok && h.last_result.changed);

    ASSERT_TRUE(h.redo_last(p));
    EXPECT_EQ(h.revision, 2u);
    EXPECT_EQ(p.scenes[0].end_time, 8.0);

    ASSERT_TRUE(h.undo_last(p));
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_EQ(text_of(p), start);
    EXPECT_EQ(h.revision, 0u);
    // Kept because an undo with nothing to undo must return false without touching the last
    // result.
    const timeline_command_result before_refusal = h.last_result;
    EXPECT_FALSE(h.undo_last(p));
    EXPECT_EQ(h.last_result.change_kind, before_refusal.change_kind);
    EXPECT_EQ(text_of(p), start);
}

TEST(EditHistory, UndoRevertsEditsMadeOutsideTheHistoryToo) {
    project p = two_scenes();
    edit_history h;
    ASSERT_TRUE(h.execute(p, trim_a(9)).ok);
    // Written straight into the project, so no step records it.
    p.scenes[1].name = "changed behind the history's back";
    // The step stored the whole project before the trim. Putting that back drops the later rename
    // as well, since undo restores a state and does not reverse a single change.
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_EQ(p.scenes[1].name, "B");
}

// Undo stores the live project, not the one the command produced, as the state to redo. Redo does
// the same in the other direction. Edits made outside the history therefore travel with the state
// they were made in and come back with it.
TEST(EditHistory, RedoGivesBackTheProjectAsItStoodWhenUndone) {
    project p = two_scenes();
    edit_history h;
    ASSERT_TRUE(h.execute(p, trim_a(9)).ok);
    p.scenes[1].name = "changed after the step";
    const std::string undone = text_of(p);
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_EQ(p.scenes[1].name, "B");
    // This edit belongs to the undone state. Redo replaces it, and the next undo must bring it
    // back.
    p.scenes[0].name = "changed while undone";
    ASSERT_TRUE(h.redo_last(p));
    EXPECT_EQ(text_of(p), undone);
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_EQ(p.scenes[0].name, "changed while undone") << "the redo kept the project it replaced";
    EXPECT_EQ(p.scenes[0].end_time, 10.0);
}

TEST(EditHistory, FailuresRestoreTheProjectAndKeepListsAndRevision) {
    project p = two_scenes();
    edit_history h;
    ASSERT_TRUE(h.execute(p, trim_a(9)).ok);
    // Leaves one step to redo and none to undo, so that the failures below could damage either
    // list visibly.
    ASSERT_TRUE(h.undo_last(p));
    const std::string before = text_of(p);
    // An end of -1 lies before the start 0, so the trim is refused.
    const timeline_command_result r = h.execute(p, trim_a(-1));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(h.last_result.message, "Scene trim range must have positive duration");
    EXPECT_EQ(h.redo.size(), 1u) << "a failure leaves redo";
    EXPECT_TRUE(h.undo.empty());
    EXPECT_EQ(h.revision, 0u);
    EXPECT_EQ(text_of(p), before);

    // A post-processing key on an empty item id in a scene without a track must not leave
    // the default track behind.
    const timeline_command key = make_create_keyframe_command({"a", "", timeline_target_kind::postprocess}, 1.0);
    EXPECT_FALSE(h.execute(p, key).ok);
    EXPECT_TRUE(p.scenes[0].postprocess_tracks.empty());
    EXPECT_EQ(text_of(p), before);
}

// Two scenes; scene "a" has the camera "cam" with an active key at 1 and an inactive one at 3.
project keyed_scenes() {
    project p = two_scenes();
    camera_track cam;
    cam.id = "cam";
    camera_keyframe k;
    k.time = 1.0;
    // A copy of the active key at 1, moved to 3 and switched off. The inactive key lets the cases
    // below tell a key that is merely present from one that is in force.
    camera_keyframe off = k;
    off.time = 3.0;
    off.active = false;
    cam.keyframes = {k, off};
    p.scenes[0].camera_tracks.push_back(cam);
    return p;
}

// A command changes the project exactly when it changes a stored bit, whatever its handler reports: one that
// changes nothing leaves no step, keeps the revision (nothing unsaved) and keeps what there was to redo.
TEST(EditHistory, ACommandThatChangesNoStoredBitLeavesNoStepAndKeepsRedo) {
    using tk = timeline_target_kind;
    const timeline_target_ref cam = editing_test::ref("a", "cam", tk::camera);
    struct command_case {
        const char* name;
        timeline_command command;
        bool changes;
    };
    // Kept outside the loop because the case that updates scene 'b' with itself needs the exact
    // record that each project starts with.
    const project start = keyed_scenes();
    // The key at 3 shows the rule from both sides: adding an inactive key there writes what is
    // already stored, while adding an active one flips its flag and counts as a change. The trim
    // to 10 likewise equals the present range, and the trim to 9 does not.
    const command_case cases[] = {
        {"select an item", select_command(), false},
        {"add a key at a time the track holds", make_create_keyframe_command(cam, 1.0), false},
        {"add a key within the tolerance of one", make_create_keyframe_command(cam, 1.0005), false},
        {"add an inactive key over an inactive one", make_create_inactive_keyframe_command(cam, 3.0), false},
        {"move a key onto its own time", make_move_keyframe_command(cam, 1.0, 1.0), false},
        {"trim a scene to its own range", trim_a(10), false},
        {"update a scene with itself", make_update_scene_command("b", start.scenes[1]), false},
        {"add a key at a free time", make_create_keyframe_command(cam, 2.0), true},
        {"add a key over an inactive one", make_create_keyframe_command(cam, 3.0), true},
        {"trim a scene", trim_a(9), true},
    };
    for (const command_case& c : cases) {
        SCOPED_TRACE(c.name);
        project p = start;
        edit_history h;
        // A step undone, to be redone, with the project saved as it stands.
        ASSERT_TRUE(h.execute(p, make_update_scene_command("b", scene("b", 10, 20, "renamed"))).ok);
        ASSERT_TRUE(h.undo_last(p));
        // Saving after the undo makes the present revision the saved one, so any later unsaved
        // state comes from the command under test.
        h.mark_saved();
        const std::string before = text_of(p);
        const std::uint64_t moves = h.moves();

        // A command that changes nothing still succeeds; only the changed flag and the history
        // tell the difference.
        const timeline_command_result r = h.execute(p, c.command);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.changed, c.changes);
        EXPECT_EQ(h.last_result.changed, c.changes);
        EXPECT_EQ(text_of(p) != before, c.changes);
        EXPECT_EQ(h.has_unsaved_changes(), c.changes);
        // A real change adds one step and drops the redo list, because the undone state no longer
        // follows from the new one. Otherwise both lists stay as they were.
        EXPECT_EQ(h.undo.size(), c.changes ? 1u : 0u);
        EXPECT_EQ(h.redo.size(), c.changes ? 0u : 1u);
        EXPECT_EQ(h.moves() != moves, c.changes);
        if (c.changes) {
            // Equal revisions on both sides would make undoing the step invisible to the unsaved
            // check.
            EXPECT_NE(h.undo.back().revision_before, h.undo.back().revision_after);
            continue;
        }
        // What was undone is still there to redo.
        ASSERT_TRUE(h.redo_last(p));
        EXPECT_EQ(p.scenes[1].name, "renamed");
    }
}

// Whether a project is unsaved is told by comparing revisions, so two different states must not
// share a number. The trims reach 1, 2 and 3, and 3 is saved. After an undo to 2, the next edit
// takes 4; taking 3 again would make the new state look saved.
TEST(EditHistory, EveryNewStateTakesAFreshRevision) {
    project p = two_scenes();
    edit_history h;
    ASSERT_TRUE(h.execute(p, trim_a(9)).ok);
    ASSERT_TRUE(h.execute(p, trim_a(8)).ok);
    ASSERT_TRUE(h.execute(p, trim_a(7)).ok);
    h.mark_saved();
    EXPECT_FALSE(h.has_unsaved_changes());
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_TRUE(h.has_unsaved_changes()) << "saved at 3, now at 2";
    ASSERT_TRUE(h.redo_last(p));
    EXPECT_FALSE(h.has_unsaved_changes()) << "back at the saved state";

    ASSERT_TRUE(h.undo_last(p));
    ASSERT_TRUE(h.execute(p, trim_a(6)).ok);
    EXPECT_EQ(h.revision, 4u) << "not the 3 of the state it replaced";
    EXPECT_TRUE(h.has_unsaved_changes()) << "an edit after undoing a saved state is unsaved";
    // The number before the step is where the undo had led, not the highest number given out.
    EXPECT_EQ(h.undo.back().revision_before, 2u);
}

TEST(EditHistory, ClearStartsAgain) {
    project p = two_scenes();
    edit_history h;
    ASSERT_TRUE(h.execute(p, trim_a(9)).ok);
    ASSERT_TRUE(h.execute(p, trim_a(8)).ok);
    h.mark_saved();
    // One step now sits in each list and a save lies ahead, so clearing has something to reset
    // everywhere.
    ASSERT_TRUE(h.undo_last(p));
    h.clear();
    EXPECT_TRUE(h.undo.empty());
    EXPECT_TRUE(h.redo.empty());
    EXPECT_EQ(h.revision, 0u);
    EXPECT_EQ(h.saved_revision, 0u);
    // The last result returns to its not-ok state, so an old success is not reported after a
    // clear.
    EXPECT_FALSE(h.last_result.ok);
    EXPECT_FALSE(h.has_unsaved_changes());
    // The counter starts again too: the next change is 1, not 3.
    ASSERT_TRUE(h.execute(p, trim_a(5)).ok);
    EXPECT_EQ(h.revision, 1u);
}

// The forced kind must be kept in the step, since undo has no command to ask and reports what was
// stored.
TEST(EditHistory, UndoReportsTheForcedChangeKind) {
    project p = two_scenes();
    edit_history h;
    ASSERT_TRUE(h.execute(p, make_update_scene_command_with_change_kind("a", scene("a", 0, 3),
                                                                        timeline_change_kind::postprocess))
                    .ok);
    EXPECT_EQ(h.last_result.change_kind, timeline_change_kind::postprocess);
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_EQ(h.last_result.change_kind, timeline_change_kind::postprocess);
}

// Skips the write when the name is already there and says so. The kind it returns is none on
// purpose: the kind handed to execute_edit is the one the tests expect in the result.
timeline_command_result rename_b(project& p, const std::string& name) {
    if (p.scenes[1].name == name) return {true, false, timeline_change_kind::none, {}};
    p.scenes[1].name = name;
    return {true, true, timeline_change_kind::none, {}};
}

// Edits given as functions follow the rules of commands: one step for a change, none for a repeat,
// and a full restore on refusal or exception.
TEST(EditHistoryDirectEdits, OneStepUnderTheSameRules) {
    project p = two_scenes();
    edit_history h;
    const timeline_command_result r = h.execute_edit(p, timeline_change_kind::value, "",
                                                     [](project& q) { return rename_b(q, "Bee"); });
    EXPECT_TRUE(r.ok && r.changed);
    EXPECT_EQ(r.change_kind, timeline_change_kind::value);
    EXPECT_EQ(h.undo.size(), 1u);
    EXPECT_EQ(h.revision, 1u);

    const timeline_command_result same = h.execute_edit(p, timeline_change_kind::value, "",
                                                        [](project& q) { return rename_b(q, "Bee"); });
    EXPECT_TRUE(same.ok);
    EXPECT_FALSE(same.changed);
    EXPECT_EQ(h.undo.size(), 1u) << "no change, no step";

    // Writes first and refuses afterwards, so the test can tell whether the history puts the
    // earlier project back.
    const timeline_command_result refused = h.execute_edit(p, timeline_change_kind::value, "", [](project& q) {
        q.scenes[0].name = "half written";
        return timeline_command_result{false, false, timeline_change_kind::none, "Record is gone"};
    });
    EXPECT_FALSE(refused.ok);
    // A refusal reports no kind of change, whatever kind the caller passed in.
    EXPECT_EQ(refused.change_kind, timeline_change_kind::none);
    EXPECT_EQ(p.scenes[0].name, "A") << "a failed edit leaves the project as it was";
    EXPECT_EQ(h.last_result.message, "Record is gone");

    // The exception has to reach the caller, but only after the project is restored; otherwise the
    // half-done name would stay with no step to undo it.
    EXPECT_THROW(h.execute_edit(p, timeline_change_kind::value, "",
                                [](project& q) -> timeline_command_result {
                                    q.scenes[0].name = "thrown";
                                    throw std::runtime_error("boom");
                                }),
                 std::runtime_error);
    EXPECT_EQ(p.scenes[0].name, "A");

    // Only the first rename made a step, so a single undo leads back to 'B'.
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_EQ(p.scenes[1].name, "B");
    EXPECT_EQ(h.last_result.change_kind, timeline_change_kind::value);
}

// Consecutive edits with one merge key become one step that runs from before the first edit to
// after the last. The revision still rises with each edit, so the unsaved check sees them all. A
// different key, or a save in between, begins a new step.
TEST(EditHistoryDirectEdits, SameMergeKeyFoldsIntoOneStep) {
    project p = two_scenes();
    edit_history h;
    for (const char* name : {"B1", "B2", "B3"}) {
        h.execute_edit(p, timeline_change_kind::transform, "keyframe:b",
                       [name](project& q) { return rename_b(q, name); });
    }
    EXPECT_EQ(h.undo.size(), 1u);
    EXPECT_EQ(h.revision, 3u);
    // Same kind of change but another key, so this edit may not join the step before it.
    h.execute_edit(p, timeline_change_kind::transform, "inspector:a",
                   [](project& q) { return rename_b(q, "other window"); });
    EXPECT_EQ(h.undo.size(), 2u);
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_EQ(p.scenes[1].name, "B3");
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_EQ(p.scenes[1].name, "B");
    ASSERT_TRUE(h.redo_last(p));
    EXPECT_EQ(p.scenes[1].name, "B3") << "a folded step redoes to its last edit";
    // The folded step keeps the revision of its last edit, so redo lands on 3 and not on 1.
    EXPECT_EQ(h.revision, 3u);

    // A save in between keeps the saved state reachable.
    project q = two_scenes();
    edit_history g;
    g.execute_edit(q, timeline_change_kind::transform, "k", [](project& x) { return rename_b(x, "one"); });
    g.mark_saved();
    // Without the save this would fold into the first step, and undo would jump from 'two'
    // straight to the start, passing over the saved state 'one'.
    g.execute_edit(q, timeline_change_kind::transform, "k", [](project& x) { return rename_b(x, "two"); });
    EXPECT_EQ(g.undo.size(), 2u);
    ASSERT_TRUE(g.undo_last(q));
    EXPECT_FALSE(g.has_unsaved_changes());
}

// An edit changes the project exactly when it changes a stored bit, whatever it says of itself: -0 written over
// 0 is a step, the same bits written again are none (nothing unsaved), and edits of one merge key that fold
// back to the bits their step began with withdraw it, giving back the redo list it emptied.
TEST(EditHistoryDirectEdits, AnEditChangesTheProjectExactlyWhenItChangesAStoredBit) {
    // Lets a case claim something other than what it does, because the history has to judge by the
    // stored bits and not by the edit's own flag.
    const auto write_fog = [](edit_history& h, project& p, const char* key, float v, bool says_changed) {
        return h.execute_edit(p, timeline_change_kind::value, key, [v, says_changed](project& q) {
            q.scenes[0].settings.fog_start = v;
            return timeline_command_result{true, says_changed, timeline_change_kind::none, {}};
        });
    };
    struct bits_case {
        const char* what;
        float written;
        bool says_changed;
        bool changed;
    };
    // 0.0f and -0.0f compare equal as floats but differ in the sign bit. A check with == would
    // call the first row unchanged, yet the text of the project does differ.
    const std::vector<bits_case> cases{
        {"-0 over 0, said to change nothing", -0.0f, false, true},
        {"0 over 0, said to change", 0.0f, true, false},
        {"a new value", 2.0f, true, true},
    };
    for (const bits_case& c : cases) {
        SCOPED_TRACE(c.what);
        project p = two_scenes();
        p.scenes[0].settings.fog_start = 0.0f;
        const std::string before = text_of(p);
        edit_history h;
        const timeline_command_result r = write_fog(h, p, "", c.written, c.says_changed);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.changed, c.changed);
        EXPECT_EQ(h.undo.size(), c.changed ? 1u : 0u);
        EXPECT_EQ(h.has_unsaved_changes(), c.changed);
        EXPECT_EQ(text_of(p) != before, c.changed);
    }

    project p = two_scenes();
    p.scenes[0].settings.fog_start = 0.0f;
    edit_history h;
    write_fog(h, p, "", 1.0f, true);
    // Puts one step into the redo list, which the merged edits below first empty and then must
    // give back.
    ASSERT_TRUE(h.undo_last(p));
    const std::string start = text_of(p);
    write_fog(h, p, "k", 5.0f, true);
    EXPECT_FALSE(h.can_redo());
    // Folding would give a step from 0 to 0, so it is withdrawn altogether: the undo list is
    // empty, the revision counts as saved, and the redo list returns.
    write_fog(h, p, "k", 0.0f, true);
    EXPECT_EQ(text_of(p), start);
    EXPECT_TRUE(h.undo.empty()) << "folded back: no step";
    EXPECT_FALSE(h.has_unsaved_changes());
    EXPECT_TRUE(h.can_redo()) << "the redo list the withdrawn step emptied is back";
}

// An entry typed into a window that writes as typed, then dropped: what its edits wrote goes, exactly, and the
// history stands as at the mark, whether the edits began a step or folded into the window's earlier one.
TEST(EditHistoryDirectEdits, TakingBackAnEntryLeavesTheHistoryAsAtTheMark) {
    // A shared key stands for one window typing, so repeated calls with the same key fold
    // together.
    const auto edit = [](edit_history& h, project& p, const char* key, const char* name) {
        h.execute_edit(p, timeline_change_kind::transform, key, [name](project& q) { return rename_b(q, name); });
    };
    struct take_back_case {
        const char* what;
        // Left empty where the mark is taken on a history without steps.
        std::function<void(edit_history&, project&)> before_mark;
        std::function<void(edit_history&, project&)> entry;
        bool taken;
        std::size_t steps_after;  // undo steps after a take-back
        const char* undone;  // scene b's name after one more undo; null: nothing to undo
    };
    // The hardest accepted row folds 'B1' back to 'B', which withdraws the window's step. Taking
    // the entry back must bring that step back too, so the project reads 'B1' again and one undo
    // leads to 'B'. After a save 'B2' begins its own step, so taking it back leaves the earlier
    // one. The refused rows hold a step of another key or an undo since the mark, where going back
    // would also discard work that is not this entry's.
    const std::vector<take_back_case> cases{
        {"began a step", {}, [&](edit_history& h, project& p) { edit(h, p, "k", "B1"); edit(h, p, "k", "B2"); }, true,
         0, nullptr},
        {"folded into the window's step", [&](edit_history& h, project& p) { edit(h, p, "k", "B1"); },
         [&](edit_history& h, project& p) { edit(h, p, "k", "B2"); edit(h, p, "k", "B3"); }, true, 1, "B"},
        {"began a step after a save", [&](edit_history& h, project& p) { edit(h, p, "k", "B1"); h.mark_saved(); },
         [&](edit_history& h, project& p) { edit(h, p, "k", "B2"); }, true, 1, "B"},
        {"changed nothing", [&](edit_history& h, project& p) { edit(h, p, "k", "B1"); },
         [&](edit_history& h, project& p) { edit(h, p, "k", "B1"); }, true, 1, "B"},
        {"folded the window's step back to where it began", [&](edit_history& h, project& p) { edit(h, p, "k", "B1"); },
         [&](edit_history& h, project& p) { edit(h, p, "k", "B"); }, true, 1, "B"},
        {"another window edited since", {},
         [&](edit_history& h, project& p) { edit(h, p, "k", "B1"); edit(h, p, "j", "B2"); }, false, 0, nullptr},
        {"another key's edits", [&](edit_history& h, project& p) { edit(h, p, "k", "B1"); },
         [&](edit_history& h, project& p) { edit(h, p, "j", "B2"); }, false, 0, nullptr},
        {"an undo since", [&](edit_history& h, project& p) { edit(h, p, "k", "B1"); },
         [&](edit_history& h, project& p) { h.undo_last(p); }, false, 0, nullptr},
    };
    for (const take_back_case& c : cases) {
        SCOPED_TRACE(c.what);
        project p = two_scenes();
        edit_history h;
        if (c.before_mark) c.before_mark(h, p);
        const edit_history::mark m = h.mark_here();
        // The take-back is given the mark and the project of the same moment, so both must be
        // taken together, before the entry runs.
        const project at_mark = p;
        const bool unsaved = h.has_unsaved_changes();
        c.entry(h, p);
        // Recorded after the entry, to show that a refusal leaves the text, the revision and the
        // step count alone.
        const std::string entered = text_of(p);
        const std::uint64_t revision = h.revision;
        const std::size_t steps = h.undo.size();

        // The key names the window whose entry is dropped; edits under a different key make the
        // call return false.
        ASSERT_EQ(h.take_back_since(p, m, at_mark, "k"), c.taken);
        if (!c.taken) {
            EXPECT_EQ(text_of(p), entered) << "refused: nothing moves";
            EXPECT_EQ(h.revision, revision);
            EXPECT_EQ(h.undo.size(), steps);
            continue;
        }
        EXPECT_EQ(text_of(p), text_of(at_mark));
        EXPECT_EQ(h.revision, m.revision);
        // If the mark stood at a saved state, the project must count as saved again, and if not,
        // it must not.
        EXPECT_EQ(h.has_unsaved_changes(), unsaved);
        EXPECT_EQ(h.undo.size(), c.steps_after);
        // With no step before the mark there is nothing to undo, and the case ends here.
        if (!c.undone) continue;
        ASSERT_TRUE(h.undo_last(p));
        EXPECT_EQ(p.scenes[1].name, c.undone);
        ASSERT_TRUE(h.redo_last(p));
        // A step that had folded in the entry must lose that part: it redoes to 'B1', not to the
        // 'B3' typed later.
        EXPECT_EQ(text_of(p), text_of(at_mark)) << "the step redoes to where it stood at the mark";
        EXPECT_EQ(h.revision, m.revision);
    }
}

// A step withdrawn as if never made gives back the redo list it emptied (an entry dropped after an undo leaves
// the undone step redoable); only while nothing but folding into that step happened since. Every change of the
// project or the lists moves the history; an edit that fails or changes nothing does not.
TEST(EditHistoryDirectEdits, WithdrawingAStepGivesBackTheRedoListItEmptied) {
    const auto edit = [](edit_history& h, project& p, const char* key, const char* name) {
        return h.execute_edit(p, timeline_change_kind::transform, key, [name](project& q) { return rename_b(q, name); });
    };
    struct withdraw_case {
        const char* what;
        std::function<void(edit_history&, project&)> after_step;
        std::size_t redo_after;
    };
    // Withdrawing right after the step, or after folding into it, brings back the step undone
    // earlier. After another step, only that newest one is withdrawn and the one below it stays,
    // so nothing returns. An undo followed by a redo restores the same project, yet it also ends
    // the chance to get the list back.
    const std::vector<withdraw_case> cases{
        {"right after the step", {}, 1},
        {"after folding into it", [&](edit_history& h, project& p) { edit(h, p, "k", "B3"); }, 1},
        {"after another step", [&](edit_history& h, project& p) { edit(h, p, "j", "B4"); }, 0},
        {"after an undo and a redo", [&](edit_history& h, project& p) { h.undo_last(p); h.redo_last(p); }, 0},
    };
    for (const withdraw_case& c : cases) {
        SCOPED_TRACE(c.what);
        project p = two_scenes();
        edit_history h;
        edit(h, p, "u", "B1");
        ASSERT_TRUE(h.undo_last(p));
        const std::string undone = text_of(p);
        // This new step empties the redo list that holds 'B1'; the case asks whether withdrawing
        // returns it.
        edit(h, p, "k", "B2");
        ASSERT_TRUE(h.redo.empty());
        if (c.after_step) c.after_step(h, p);
        const std::size_t bytes = h.bytes_held();
        ASSERT_TRUE(h.withdraw_last(p));
        EXPECT_EQ(h.redo.size(), c.redo_after);
        // A list given back may not add bytes, so the history already counted it while it was set
        // aside.
        EXPECT_LE(h.bytes_held(), bytes);
        // With no redo list returned, there is no step to redo. In the row with another step the
        // project is also not back at the undone state, because the 'B2' step is still in place.
        if (c.redo_after == 0) continue;
        EXPECT_EQ(text_of(p), undone);
        ASSERT_TRUE(h.redo_last(p));
        EXPECT_EQ(p.scenes[1].name, "B1");
    }

    project p = two_scenes();
    edit_history h;
    std::uint64_t moves = h.moves();
    // Reports whether the counter moved and then takes the new value as its base, so each check
    // covers only what ran since the one before. Leaving out a check would let one action hide
    // behind the next.
    const auto moved = [&] {
        const bool m = h.moves() != moves;
        moves = h.moves();
        return m;
    };
    // Scene 'b' already has this name, so the edit succeeds without a change.
    edit(h, p, "k", "B");
    EXPECT_FALSE(moved()) << "an edit that changes nothing";
    h.execute_edit(p, timeline_change_kind::transform, "k", [](project&) { return timeline_command_result{false, false, {}, "no"}; });
    EXPECT_FALSE(moved()) << "a failed edit";
    edit(h, p, "k", "B1");
    EXPECT_TRUE(moved());
    edit(h, p, "k", "B2");
    EXPECT_TRUE(moved()) << "folded";
    h.undo_last(p);
    EXPECT_TRUE(moved());
    h.redo_last(p);
    EXPECT_TRUE(moved());
    // Withdrawing moves the counter like any other change. It must not fall back to an earlier
    // value, or a holder of that value would see no movement.
    h.withdraw_last(p);
    EXPECT_TRUE(moved());
    h.execute(p, trim_a(9));
    EXPECT_TRUE(moved());
}

// The edit calls execute on the same history while its own step is still open. The inner command
// must not add a step, or one undo would take back the rename but leave the trim.
TEST(EditHistoryDirectEdits, AnEditRunningACommandIsStillOneStep) {
    project p = two_scenes();
    edit_history h;
    const timeline_command_result r = h.execute_edit(p, timeline_change_kind::scene_structure, "", [&h](project& q) {
        timeline_command_result inner = h.execute(q, trim_a(4));
        if (!inner.ok) return inner;
        q.scenes[1].name = "also renamed";
        return inner;
    });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(h.undo.size(), 1u);
    // The inner command takes no revision of its own that shows afterwards: the trim and the
    // rename together count as one.
    EXPECT_EQ(h.revision, 1u);
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_EQ(p.scenes[0].end_time, 10.0);
    EXPECT_EQ(p.scenes[1].name, "B");

    // The inner refusal is passed on as the result of the edit, so the outer call fails as well
    // and the list, emptied by the undo above, stays empty.
    const timeline_command_result failed = h.execute_edit(p, timeline_change_kind::scene_structure, "",
                                                          [&h](project& q) { return h.execute(q, trim_a(-5)); });
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(h.undo.size(), 0u);
}

TEST(EditHistoryMemory, DecodedSoundIsSharedBySnapshots) {
    project p = two_scenes();
    audio_track music;
    music.id = "music";
    auto pcm = std::make_shared<runtime::pcm_clip>();
    // A block this large dwarfs the other records, so the byte count shows how many times it was
    // counted.
    pcm->data.assign(1 << 20, 7);
    music.decoded.clip = pcm;
    p.scenes[0].audio_clips.push_back(music);
    pcm.reset();
    // The plain address is kept for comparing identity later and does not add an owner.
    const runtime::pcm_clip* shared = p.scenes[0].audio_clips[0].decoded.clip.get();

    edit_history h;
    // Five steps hold five snapshots. Counting the sound in each would give at least five times
    // its size, well over the bound of two below.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(h.execute(p, trim_a(9 - i)).ok);
    EXPECT_GE(h.bytes_held(), std::size_t{1} << 20) << "the sound is held";
    EXPECT_LT(h.bytes_held(), std::size_t{2} << 20) << "by ten snapshots, counted once";
    ASSERT_TRUE(h.undo_last(p));
    ASSERT_TRUE(h.undo_last(p));
    ASSERT_NE(p.scenes[0].audio_clips[0].decoded.clip, nullptr) << "an undo keeps the decoded sound";
    EXPECT_EQ(p.scenes[0].audio_clips[0].decoded.clip.get(), shared);
}

TEST(EditHistoryMemory, MeshesAreSharedBySnapshotsAndCopiedOnlyWhenWritten) {
    project p = two_scenes();
    object_asset big;
    big.id = "mesh_1";
    renderer::mesh m;
    m.vertices.resize(20000);
    m.triangles.resize(40000);
    big.editable_mesh = m;
    big.evaluated_mesh = big.editable_mesh;
    big.refresh_editable_mesh_ids();
    p.resources.object_assets.push_back(big);
    // Ten separate copies would need at least ten times the vertex bytes, so a bound of four
    // separates sharing from copying and leaves room for the triangles and topology.
    const std::size_t mesh_bytes = m.vertices.capacity() * sizeof(m.vertices[0]);

    edit_history h;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(h.execute(p, trim_a(9 - i * 0.5)).ok);
    // Refers into the project's list, so it is used only until the next edit; undo and redo
    // replace the project, and the later checks index p again.
    const object_asset& live = p.resources.object_assets[0];
    for (const edit_history::entry& e : h.undo) {
        EXPECT_TRUE(e.state.resources.object_assets[0].editable_mesh.shares_with(live.editable_mesh));
        EXPECT_TRUE(e.state.resources.object_assets[0].editable_topology.shares_with(live.editable_topology));
    }
    EXPECT_LT(h.bytes_held(), 4 * mesh_bytes) << "ten snapshots, the meshes counted once";

    // Writing the live mesh gives the project its own copy; the snapshots keep theirs.
    const auto live_before_write = p.resources.object_assets[0].editable_mesh;
    const auto edit = h.execute_edit(p, timeline_change_kind::value, "", [](project& q) {
        // Write access splits the mesh off from the copies that share it. Without that, the
        // assignment would reach into the snapshots and undo would find 5 instead of 0.
        q.resources.object_assets[0].editable_mesh.write().vertices[0].position.x = 5.0f;
        return timeline_command_result{true, true, timeline_change_kind::none, {}};
    });
    ASSERT_TRUE(edit.ok);
    EXPECT_FALSE(h.undo.back().state.resources.object_assets[0].editable_mesh.shares_with(
        p.resources.object_assets[0].editable_mesh));
    EXPECT_EQ(h.undo.back().state.resources.object_assets[0].editable_mesh->vertices[0].position.x, 0.0f);
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_EQ(p.resources.object_assets[0].editable_mesh->vertices[0].position.x, 0.0f);
    // The undo moved the written project into the redo list, where its own mesh must survive for
    // the redo below.
    EXPECT_EQ(h.redo.back().state.resources.object_assets[0].editable_mesh->vertices[0].position.x, 5.0f)
        << "the undone step holds the written mesh";
    EXPECT_TRUE(p.resources.object_assets[0].editable_mesh.shares_with(live_before_write))
        << "undo hands back the shared mesh, not a copy";
    ASSERT_TRUE(h.redo_last(p));
    EXPECT_EQ(p.resources.object_assets[0].editable_mesh->vertices[0].position.x, 5.0f);
}

// Going over the budget drops undo steps from the oldest end. The redo list is left alone, and the
// newest undo step stays whatever the budget is.
TEST(EditHistoryMemory, BudgetDropsTheOldestUndoStepsOnly) {
    project p = two_scenes();
    edit_history h;
    ASSERT_TRUE(h.execute(p, trim_a(9)).ok);
    const std::size_t one_step = h.bytes_held();
    ASSERT_GT(one_step, 0u);
    h.set_byte_budget(one_step * 3);
    // Together with the first trim this makes seven steps with ends 9 down to 3, more than a
    // budget of about three steps can hold.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(h.execute(p, trim_a(8 - i)).ok);
    EXPECT_LE(h.bytes_held(), one_step * 3);
    EXPECT_GE(h.undo.size(), 1u);
    EXPECT_LT(h.undo.size(), 7u);
    const std::size_t kept = h.undo.size();
    while (h.undo_last(p)) {
    }
    EXPECT_EQ(h.redo.size(), kept);
    // Undoing every kept step stops at the oldest state still stored. If three of seven steps were
    // kept, four are gone, and the end reads 10 - 4 = 6.
    EXPECT_EQ(p.scenes[0].end_time, 10.0 - static_cast<double>(7 - kept)) << "the newest steps survive";

    // All kept steps are in the redo list at this moment, so a budget of 0 finds no undo step to
    // drop.
    h.set_byte_budget(0);
    EXPECT_EQ(h.redo.size(), kept) << "the redo list is never dropped";
    while (h.redo_last(p)) {
    }
    EXPECT_EQ(p.scenes[0].end_time, 3.0);
    // Redo moves steps back to the undo list without enforcing the budget, so the user does not
    // lose steps by redoing them.
    EXPECT_EQ(h.undo.size(), kept) << "redone steps are only dropped by the next step";
    ASSERT_TRUE(h.execute(p, trim_a(2)).ok);
    EXPECT_EQ(h.undo.size(), 1u) << "the newest step stays even over the budget";
}

// An exchange changes which project a step holds, so its size must be counted again on each undo
// and redo. The long name makes the two sides easy to tell apart.
TEST(EditHistoryMemory, UndoAndRedoRecountWhatTheStepsHold) {
    project p = two_scenes();
    edit_history h;
    const std::string long_name(100000, 'x');
    ASSERT_TRUE(h.execute_edit(p, timeline_change_kind::value, "", [&](project& q) {
                     return rename_b(q, long_name);
                 }).ok);
    // The step stores the project from before the rename, and the long name lives only in the live
    // project, which is not counted.
    const std::size_t small = h.bytes_held();
    EXPECT_LT(small, long_name.size()) << "the step holds the project before the long name";
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_GE(h.bytes_held(), long_name.size()) << "the undone step holds the project with it";
    EXPECT_EQ(p.scenes[1].name, "B");
    ASSERT_TRUE(h.redo_last(p));
    EXPECT_EQ(h.bytes_held(), small);
    EXPECT_EQ(p.scenes[1].name, long_name);
    h.clear();
    EXPECT_EQ(h.bytes_held(), 0u);
}

// Rewriting the snapshots in place (the project file moved) is no step: revisions, lists and the saved
// state stay, undo and redo hand out the rewritten projects, and the bytes follow what the snapshots hold
// (their shared sound still counted once).
TEST(EditHistoryMemory, RewrittenSnapshotsAreRecountedAndKeepTheirPlaces) {
    project p = two_scenes();
    audio_track music;
    music.id = "music";
    music.path = "theme.wav";
    auto pcm = std::make_shared<runtime::pcm_clip>();
    pcm->data.assign(1 << 20, 7);
    music.decoded.clip = pcm;
    pcm.reset();
    p.scenes[0].audio_clips.push_back(music);

    edit_history h;
    // The ends run 9, 8, 7, 6 and the last is saved. After the two undos below the live scene ends
    // at 8, with the states 10 and 9 to undo to and 7 and 6 to redo to.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(h.execute(p, trim_a(9 - i)).ok);
    h.mark_saved();
    ASSERT_TRUE(h.undo_last(p));
    ASSERT_TRUE(h.undo_last(p));
    const std::size_t held = h.bytes_held();
    const std::uint64_t revision = h.revision;

    const std::string long_path(100000, 'p');
    int rewritten = 0;
    // Visits the stored projects only. The count of 4 below shows that the live project is not
    // passed in, so a caller who moves its file has to update that one separately.
    h.rewrite_snapshots([&](project& q) {
        q.scenes[0].audio_clips[0].path = long_path;
        ++rewritten;
    });
    EXPECT_EQ(rewritten, 4) << "every step of both lists";
    EXPECT_EQ(h.undo.size(), 2u);
    EXPECT_EQ(h.redo.size(), 2u);
    EXPECT_EQ(h.revision, revision);
    EXPECT_TRUE(h.has_unsaved_changes()) << "the saved state is still two steps ahead";
    // Four snapshots each gain a path of 100000 characters. The bound of five leaves slack for
    // small differences but not for a second count of the sound, which is larger than one path.
    EXPECT_GE(h.bytes_held(), held + 4 * long_path.size());
    EXPECT_LT(h.bytes_held(), held + 5 * long_path.size()) << "the sound is not counted again";

    // The live project still has the short path, and this redo puts it into the undo list. That is
    // why the path is not checked after the first undo below, only after the second, which reaches
    // a rewritten snapshot.
    ASSERT_TRUE(h.redo_last(p));
    EXPECT_EQ(p.scenes[0].audio_clips[0].path, long_path);
    EXPECT_EQ(p.scenes[0].end_time, 7.0);
    ASSERT_TRUE(h.undo_last(p));
    ASSERT_TRUE(h.undo_last(p));
    EXPECT_EQ(p.scenes[0].audio_clips[0].path, long_path);
    EXPECT_EQ(p.scenes[0].end_time, 9.0);
    // Returns to the position at which the bytes were first taken: two steps in each list and the
    // live project with the short path and the end 8.
    ASSERT_TRUE(h.redo_last(p));

    // Back to the short path, the count is the one before to the byte.
    h.rewrite_snapshots([](project& q) { std::string("theme.wav").swap(q.scenes[0].audio_clips[0].path); });
    // The exact match depends on the swap above. It hands the long buffer to a temporary that is
    // destroyed, whereas assigning the short text could leave the large capacity in place.
    EXPECT_EQ(h.bytes_held(), held);
    h.clear();
    EXPECT_EQ(h.bytes_held(), 0u);
}

TEST(EditHistoryMemory, EstimateGrowsWithRecords) {
    project p = two_scenes();
    const std::size_t small = project_memory_bytes(p);
    camera_track cam;
    cam.keyframes.resize(1000);
    p.scenes[0].camera_tracks.push_back(cam);
    // A lower bound only, because the new track adds its own record on top of its 1000 keyframes.
    EXPECT_GE(project_memory_bytes(p), small + 1000 * sizeof(camera_keyframe));
}

}  // namespace
}  // namespace velmar::gamedev::engine
