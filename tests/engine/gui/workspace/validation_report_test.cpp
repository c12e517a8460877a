// "Validate Project": the report's title, text with its 1800-byte cut, its five choices, and going to an
// issue's scene, row and keyframe.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/dialogs/resource_cleanup_dialog.h"
#include "engine/gui/workspace/validation_report.h"
#include "engine/project/resource_usage.h"
#include "gui/gui_button.h"
#include "gui/gui_manager.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace pv = velmar::gamedev::engine::project_validation;
using strings = std::vector<std::string>;

// Builds issues by hand, turns them into a report with make_validation_report, then follows the
// report's choices into the timeline and the message dialog. The first two tests need no editor:
// they compare title, text and choice labels with tables made through issue_at and labels. The
// last two drive a rig, where the effect of a jump is read from the playback position, the
// selected entry and the recorded calls. In issue_at a negative time means no time, and an empty
// item leaves the kind empty too.
pv::issue issue_at(const std::string& message, const std::string& scene, const std::string& item, double time = -1.0) {
    pv::issue i;
    i.message = message;
    i.location.scene_id = scene;
    i.location.item_id = item;
    i.location.kind = item.empty() ? "" : "object";
    if (time >= 0.0) {
        i.location.time = time;
        i.location.has_time = true;
    }
    return i;
}

strings labels(const eg::validation_report& r) {
    strings out;
    for (const auto& c : r.choices) out.push_back(c.label);
    return out;
}

TEST(ValidationReport, TitlesTextsAndChoices) {
    // Seven issues with a scene, two more than the five choices a report offers, so the cap shows.
    // b and e have no item and are named by their scene alone; the 2.0 of c appears in its label
    // as "@ 2.00s".
    const std::vector<pv::issue> seven = {
        issue_at("a", "s1", "box"), issue_at("b", "s1", ""), issue_at("c", "s2", "music", 2.0),
        issue_at("d", "s1", "ball"), issue_at("e", "s2", ""), issue_at("f", "s1", "cam"), issue_at("g", "s1", "lamp")};
    // With neither scene nor item the issue still decides the title and the text, but gets no
    // choice.
    const std::vector<pv::issue> project_level = {issue_at("settings broken", "", "")};
    struct row {
        const char* what;
        std::vector<pv::issue> issues;
        std::size_t unused;
        bool can_review;
        const char* title;
        std::string text;
        strings choices;
    };
    // The review choice takes one of the five places: with one unused resource the list holds it
    // and issues 1 to 4, and issue 5 drops out. It needs a count above zero and can_review;
    // without can_review the text still mentions the resources. Unused resources alone leave the
    // title at OK.
    const std::vector<row> table = {
        {"valid, nothing unused", {}, 0, true, "PROJECT VALIDATION OK",
         "Project validation passed. No blocking issues found.", {}},
        {"valid, three unused", {}, 3, true, "PROJECT VALIDATION OK",
         "Project validation passed. No blocking issues found.\n\n3 unused project resources found. Review them before "
         "cleanup.",
         {"Review 3 Unused Resources"}},
        {"unused without a cleanup dialog", {}, 2, false, "PROJECT VALIDATION OK",
         "Project validation passed. No blocking issues found.\n\n2 unused project resources found. Review them before "
         "cleanup.",
         {}},
        {"seven issues with rows: five choices", seven, 0, true, "PROJECT VALIDATION ISSUES", pv::format_issues(seven),
         {"Go to issue 1: s1 / object box", "Go to issue 2: s1", "Go to issue 3: s2 / object music @ 2.00s",
          "Go to issue 4: s1 / object ball", "Go to issue 5: s2"}},
        {"the review choice comes first and counts", seven, 1, true, "PROJECT VALIDATION ISSUES",
         pv::format_issues(seven) + "\n\n1 unused project resources found. Review them before cleanup.",
         {"Review 1 Unused Resources", "Go to issue 1: s1 / object box", "Go to issue 2: s1",
          "Go to issue 3: s2 / object music @ 2.00s", "Go to issue 4: s1 / object ball"}},
        {"a project-level issue has no place to go", project_level, 0, true, "PROJECT VALIDATION ISSUES",
         pv::format_issues(project_level), {}},
    };
    for (const row& t : table) {
        SCOPED_TRACE(t.what);
        const eg::validation_report r = eg::make_validation_report(t.issues, t.unused, t.can_review);
        EXPECT_EQ(r.title, t.title);
        EXPECT_EQ(r.text, t.text);
        EXPECT_EQ(labels(r), t.choices);
    }
    const eg::validation_report r = eg::make_validation_report(seven, 1, true);
    EXPECT_TRUE(r.choices[0].review_unused);
    // The review choice stands at index 0, so issue n stands at index n: choices[3] is "Go to
    // issue 3" and must lead to seven[2], the music at 2.0.
    EXPECT_EQ(r.choices[3].location, seven[2].location) << "each issue choice keeps its own location";
}

TEST(ValidationReport, LongTextsAreCutAt1800BytesOnAWholeCharacter) {
    // kept is the number of bytes left before the "\n..." ending. The first text has 1999 + 1 =
    // 2000 bytes and keeps 1800; the second has 1799 + 1 = 1800 and stays whole. In the third the
    // two bytes of "é" have the indexes 1799 and 1800, so a cut after 1800 bytes would split them
    // and 1799 are kept.
    struct row {
        const char* what;
        std::string message;
        std::size_t kept;
    };
    // format_issues writes the message and a line end; "é" is two bytes.
    const std::vector<row> table = {
        {"2000 characters", std::string(1999, 'x'), 1800},
        {"exactly 1800", std::string(1799, 'x'), 1800},
        {"a character across the cut", std::string(1799, 'x') + "\xC3\xA9" + std::string(50, 'y'), 1799},
    };
    for (const row& t : table) {
        SCOPED_TRACE(t.what);
        const std::vector<pv::issue> issues = {issue_at(t.message, "", "")};
        const std::string full = pv::format_issues(issues);
        const eg::validation_report r = eg::make_validation_report(issues, 0, true);
        // A text of exactly 1800 bytes is not cut and gets no dots. The ending comes on top of the
        // limit, so the first row's text is 1804 bytes long.
        if (full.size() <= 1800) {
            EXPECT_EQ(r.text, full);
        } else {
            EXPECT_EQ(r.text, full.substr(0, t.kept) + "\n...");
        }
    }
}

TEST(ValidationReport, GoingToAnIssueSelectsItsSceneRowAndKeyframe) {
    rig r("go_to_issue");
    // Starts in the first scene, so that the later jump to s2 is seen as a change of scene.
    r.w->select_scene(0);
    // A row that exists, with a time: the scene, the row and the keyframe window at the time.
    pv::issue_location cam;
    cam.scene_id = "s1";
    cam.item_id = "cam";
    cam.kind = "camera";
    cam.time = 2.0;
    cam.has_time = true;
    r.w->go_to_issue(cam);
    EXPECT_FLOAT_EQ(r.runtime().position, 2.0f);
    ASSERT_NE(r.widget.selected_entry(), nullptr);
    EXPECT_EQ(r.widget.selected_entry()->id, "s1/cam");
    // Opening the keyframe window must be the last recorded call. The calls are taken after each
    // jump so that the next one is judged alone; the untimed jump below would fail on an "edit"
    // left from here.
    strings calls = r.w->take_calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "edit s1/cam 2.000 ''");

    // An item without a row falls back to its scene's range row; the second scene becomes current.
    pv::issue_location gone;
    gone.scene_id = "s2";
    gone.item_id = "nothing_here";
    gone.time = 12.0;
    gone.has_time = true;
    r.w->go_to_issue(gone);
    EXPECT_EQ(r.w->current_scene_index(), 1u);
    ASSERT_NE(r.widget.selected_entry(), nullptr);
    EXPECT_EQ(r.widget.selected_entry()->id, "s2/scene_range");
    calls = r.w->take_calls();
    EXPECT_EQ(calls.back(), "edit s2/scene_range 12.000 ''");

    // Without a time only the scene and the row.
    pv::issue_location untimed;
    untimed.scene_id = "s1";
    untimed.item_id = "box";
    r.w->go_to_issue(untimed);
    EXPECT_EQ(r.w->current_scene_index(), 0u);
    EXPECT_EQ(r.widget.selected_entry()->id, "s1/box");
    for (const std::string& c : r.w->take_calls()) EXPECT_NE(c.rfind("edit ", 0), 0u) << c;
}

TEST(ValidationReport, ShownInTheMessageDialogWithWorkingChoices) {
    rig r("report_dialog");
    velmar::gamedev::gui::gui_manager manager;
    r.w->show_validation_report();  // no message dialog: nothing to show, nothing breaks
    r.w->setup_project_dialogs(manager, nullptr);
    // One valid project with an unused texture and a scene whose end lies before its start.
    r.project().resources.textures.push_back(engine::testing::checker("tex_unused"));
    r.project().scenes[1].end_time = 5.0;
    // Counted from the project instead of written as a number, so the label and the list below
    // hold whatever else the rig's project leaves unused.
    const std::size_t unused = engine::project_validation::find_unused_resources(r.project()).size();
    ASSERT_GT(unused, 0u);
    r.w->show_validation_report();
    eg::message_dialog& m = *r.w->messages;
    EXPECT_TRUE(m.visible);
    EXPECT_EQ(m.panel.title, "PROJECT VALIDATION ISSUES");
    EXPECT_TRUE(m.choice_mode);
    ASSERT_GE(m.choice_actions.size(), 2u);
    EXPECT_EQ(m.choice_buttons[0]->text, fmt::format("Review {} Unused Resources", unused));
    EXPECT_EQ(m.choice_buttons[1]->text.rfind("Go to issue", 0), 0u) << m.choice_buttons[1]->text;

    // The review choice still holds its list after the project changed.
    r.project().resources.textures.clear();
    // Copied out of the dialog first, so the call does not depend on the entry staying in
    // choice_actions. The list is then compared with the count taken before the textures were
    // cleared.
    auto review = m.choice_actions[0];
    review();
    EXPECT_TRUE(r.w->cleanup_dialog->visible);
    EXPECT_EQ(r.w->cleanup_dialog->resources.size(), unused);
}

}  // namespace
}  // namespace workspace_test
