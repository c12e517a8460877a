/*
 * Runs scene commands and the dispatcher on small projects and checks the result, the message and
 * the order and times of the scenes. The main test is a table in which every row starts from the
 * same three scenes and lists the scenes expected afterwards. The other tests cover what that
 * table does not show: names given to copies, the last scene, reversed spans, equal or NaN start
 * times, and commands that are rejected or only select.
 */
#include "editing_fixture.h"

#include <cmath>
#include <limits>
#include <vector>

namespace velmar::gamedev::engine {
namespace {

using editing_test::run;
using editing_test::scene;

struct span {
    std::string id;
    double start;
    double end;
    // Compares the doubles exactly, which suits the whole seconds used here; a NaN time would
    // never match, not even itself.
    friend bool operator==(const span&, const span&) = default;
};

// Keeps the stored order, so comparing two results checks the order of the scenes as well as their
// times.
std::vector<span> spans(const project& p) {
    std::vector<span> out;
    for (const scene_record& s : p.scenes) out.push_back({s.id, s.start_time, s.end_time});
    return out;
}

project three_scenes() {
    project p;
    p.scenes = {scene("a", 0, 10, "A"), scene("b", 10, 25, "B"), scene("c", 25, 30, "C")};
    return p;
}

TEST(SceneCommands, CasesAndMessages) {
    const double inf = std::numeric_limits<double>::infinity();
    scene_record renamed = scene("b2", 10, 25);
    scene_record taken = scene("c", 10, 25);
    // Serves two rows: an update with an empty id keeps the old id, while a duplicate with one is
    // refused.
    scene_record blank = scene("", 40, 50);
    scene_record unnamed_copy = scene("a_copy", 50, 60);
    struct row {
        const char* what;
        timeline_command command;
        // Also the expected value of changed: in this table no command succeeds without an effect.
        bool ok;
        std::string message;
        std::vector<span> after;
    };
    const std::vector<span> same = spans(three_scenes());
    // Re-timing keeps each scene's length and packs the scenes from 0: c, a and b last 5, 10 and
    // 15 seconds, so they become 0 to 5, 5 to 15 and 15 to 30. With the last argument 1 only the
    // order changes. Trim takes project seconds, not offsets, and after a trim to 0 scene b still
    // follows a, which starts at 0 too.
    const row rows[] = {
        {"create sorts by start", make_create_scene_command(scene("x", 5, 6)), true, "",
         {{"a", 0, 10}, {"x", 5, 6}, {"b", 10, 25}, {"c", 25, 30}}},
        {"create without id", make_create_scene_command(scene("", 5, 6)), false, "Cannot create scene with empty ID", same},
        {"create with a blank id", make_create_scene_command(scene("  ", 5, 6)), false,
         "Cannot create scene with empty ID", same},
        {"create existing", make_create_scene_command(scene("b", 5, 6)), false, "Scene 'b' already exists", same},
        {"create at an infinite time", make_create_scene_command(scene("x", 5, inf)), false,
         "Scene times must be finite", same},
        {"update renames", make_update_scene_command("b", renamed), true, "",
         {{"a", 0, 10}, {"b2", 10, 25}, {"c", 25, 30}}},
        {"update to another scene's id", make_update_scene_command("b", taken), false, "Scene 'c' already exists", same},
        {"update keeps the id when the record has none", make_update_scene_command("b", blank), true, "",
         {{"a", 0, 10}, {"c", 25, 30}, {"b", 40, 50}}},
        {"update unknown", make_update_scene_command("zz", renamed), false, "No target scene 'zz' for update_scene",
         same},
        {"delete", make_delete_scene_command("b"), true, "", {{"a", 0, 10}, {"c", 25, 30}}},
        {"delete unknown", make_delete_scene_command("zz"), false, "No target scene 'zz' for delete_scene", same},
        {"reorder last to first, re-timed back to back", make_reorder_scene_command("c", 0, 0), true, "",
         {{"c", 0, 5}, {"a", 5, 15}, {"b", 15, 30}}},
        {"reorder keeping times", make_reorder_scene_command("c", 0, 1), true, "",
         {{"c", 25, 30}, {"a", 0, 10}, {"b", 10, 25}}},
        {"reorder past the end goes last", make_reorder_scene_command("a", 99, 1), true, "",
         {{"b", 10, 25}, {"c", 25, 30}, {"a", 0, 10}}},
        {"reorder onto its own place", make_reorder_scene_command("b", 1, 0), false, "Scene already at requested index",
         same},
        {"reorder unknown", make_reorder_scene_command("zz", 1, 0), false, "No target scene 'zz' for reorder_scene",
         same},
        {"trim clamps the start at 0", make_trim_scene_command("b", -2, 4), true, "",
         {{"a", 0, 10}, {"b", 0, 4}, {"c", 25, 30}}},
        {"trim wholly before 0", make_trim_scene_command("b", -2, -0.5), false, "Scene trim range must end after 0 s",
         same},
        {"trim ending at 0", make_trim_scene_command("b", -2, 0), false, "Scene trim range must end after 0 s", same},
        {"trim to nothing", make_trim_scene_command("b", 4, 4), false, "Scene trim range must have positive duration",
         same},
        {"trim to NaN", make_trim_scene_command("b", std::nan(""), 4), false, "Scene trim range must be finite", same},
        {"trim unknown", make_trim_scene_command("zz", 0, 4), false, "No target scene 'zz' for trim_scene", same},
        {"duplicate", make_duplicate_scene_command("a", unnamed_copy), true, "",
         {{"a", 0, 10}, {"b", 10, 25}, {"c", 25, 30}, {"a_copy", 50, 60}}},
        {"duplicate without id", make_duplicate_scene_command("a", blank), false,
         "Cannot duplicate scene with empty destination ID", same},
        {"duplicate onto an existing id", make_duplicate_scene_command("a", scene("c", 1, 2)), false,
         "Scene 'c' already exists", same},
        {"duplicate unknown", make_duplicate_scene_command("zz", unnamed_copy), false,
         "No source scene 'zz' for duplicate_scene", same},
    };
    for (const row& r : rows) {
        project p = three_scenes();
        const timeline_command_result result = run(p, r.command);
        EXPECT_EQ(result.ok, r.ok) << r.what;
        EXPECT_EQ(result.changed, r.ok) << r.what;
        EXPECT_EQ(result.message, r.message) << r.what;
        EXPECT_EQ(result.change_kind, r.ok ? timeline_change_kind::scene_structure : timeline_change_kind::none)
            << r.what;
        EXPECT_EQ(spans(p), r.after) << r.what;
    }
}

TEST(SceneCommands, DuplicateNamesTheCopyAfterItsSource) {
    project p = three_scenes();
    ASSERT_TRUE(run(p, make_duplicate_scene_command("b", scene("b_copy", 50, 60))).ok);
    // The new name comes from the source's name B, not from the id b_copy.
    EXPECT_EQ(p.scenes.back().name, "B Copy");
}

// The id "nope" is unknown too, yet the message is about the last scene, so the count is checked
// before the id. A project without scenes gets the same answer.
TEST(SceneCommands, DeleteRefusesTheLastSceneBeforeLookingItUp) {
    project one;
    one.scenes = {scene("only", 0, 5)};
    EXPECT_EQ(run(one, make_delete_scene_command("nope")).message, "Cannot delete the last scene");
    project none;
    EXPECT_EQ(run(none, make_delete_scene_command("x")).message, "Cannot delete the last scene");
}

TEST(SceneCommands, ReversedSpanReTimesAsEmptyAndRefusedReorderKeepsOrder) {
    project p;
    p.scenes = {scene("late", 20, 30), scene("early", 0, 10), scene("reversed", 12, 8)};
    const std::vector<span> before = spans(p);
    // In time order "early" is first; asking for index 0 is no move and changes nothing.
    EXPECT_EQ(run(p, make_reorder_scene_command("early", 0, 0)).message, "Scene already at requested index");
    EXPECT_EQ(spans(p), before);
    // The index counts places in time order: early, reversed, late. Moving early to 2 gives
    // reversed, late, early.
    ASSERT_TRUE(run(p, make_reorder_scene_command("early", 2, 0)).ok);
    // The scene "reversed" runs from 12 to 8, a length of -4 that counts as 0. It therefore
    // becomes 0 to 0, and late and early follow at 0 to 10 and 10 to 20.
    EXPECT_EQ(spans(p), (std::vector<span>{{"reversed", 0, 0}, {"late", 0, 10}, {"early", 10, 20}}));
}

TEST(SceneCommands, EqualStartsKeepTheirOrderAndNaNStartsGoLast) {
    project p;
    p.scenes = {scene("first", 5, 6), scene("second", 5, 7)};
    // The new scene starts at 5 like the other two and must come after them, which needs a sort
    // that keeps equal items in order.
    ASSERT_TRUE(run(p, make_create_scene_command(scene("third", 5, 8))).ok);
    ASSERT_TRUE(run(p, make_create_scene_command(scene("zero", 0, 1))).ok);
    EXPECT_EQ(spans(p), (std::vector<span>{{"zero", 0, 1}, {"first", 5, 6}, {"second", 5, 7}, {"third", 5, 8}}));

    project hostile;
    hostile.scenes = {scene("nan", std::nan(""), 1), scene("b", 3, 4), scene("a", 1, 2)};
    // The trim is there to make the scenes be sorted. Every < comparison with NaN is false, so
    // sorting on < alone would break the strict weak ordering that the standard sorts need; NaN
    // starts have to be ranked explicitly.
    ASSERT_TRUE(run(hostile, make_trim_scene_command("b", 3, 5)).ok);
    EXPECT_EQ(hostile.scenes[0].id, "a");
    EXPECT_EQ(hostile.scenes[1].id, "b");
    EXPECT_EQ(hostile.scenes[2].id, "nan");
}

TEST(Dispatcher, RejectedKindsSelectionAndSetValue) {
    project p = three_scenes();
    const std::string before = editing_test::text_of(p);
    timeline_command move_clip;
    move_clip.kind = timeline_command_kind::move_clip;
    EXPECT_EQ(run(p, move_clip).message, "Unsupported timeline command 'move_clip'");
    timeline_command unknown;
    // 77 matches no named kind, so the message falls back to the word unknown.
    unknown.kind = static_cast<timeline_command_kind>(77);
    EXPECT_EQ(run(p, unknown).message, "Unsupported timeline command 'unknown'");
    for (auto kind : {timeline_command_kind::create_track, timeline_command_kind::delete_track,
                      timeline_command_kind::update_keyframe, timeline_command_kind::create_marker}) {
        timeline_command c;
        c.kind = kind;
        const timeline_command_result r = run(p, c);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.change_kind, timeline_change_kind::none);
    }
    EXPECT_EQ(run(p, make_set_value_command("a", "", object_track{})).message, "Unsupported set_value command");

    timeline_command select;
    // Selecting succeeds without changing the project, so a caller must look at changed, not just
    // ok, before it treats the project as edited.
    select.kind = timeline_command_kind::select_item;
    const timeline_command_result r = run(p, select);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.change_kind, timeline_change_kind::selection);
    // Compared with the text taken at the top, so this covers all the commands above, not only the
    // selection.
    EXPECT_EQ(editing_test::text_of(p), before);
}

}  // namespace
}  // namespace velmar::gamedev::engine
