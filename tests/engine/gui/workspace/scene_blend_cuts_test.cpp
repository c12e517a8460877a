// Scene edits and the crossfades between scenes: a blend an edit leaves without the scene it blends with
// becomes a cut in the same step and the status line says so; a blend the user sets without such a scene
// is refused in the scene manager and nothing changes.
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/dialogs/scene_manager_dialog.h"
#include "engine/project_validation/validate_project.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "project_dialogs_rig.h"

namespace workspace_test {
namespace {

namespace pv = velmar::gamedev::engine::project_validation;

// Validation findings as text; an empty string means the validator reported nothing, which the
// edit cases require both before and after their edit.
std::string issues_text(const engine::project& p) { return pv::format_issues(pv::validate_project(p)); }

// "Garden" 0 to 10 s fades out for 1 s into "Pond" 10 to 20 s, which fades in for 1 s.
engine::project crossfaded_scenes() {
    engine::project p = valid_project("Crossfade");
    // The reference points into p.scenes, so it is good only until the push_back below, which may
    // move the vector's elements. Everything that reads garden is done before that.
    engine::scene_record& garden = p.scenes[0];
    garden.id = "garden";
    garden.name = "Garden";
    garden.transition_out_type = engine::scene_transition_type::crossfade;
    garden.transition_out_duration = 1.0;
    // Pond starts as a full copy of Garden, taken after Garden got its fade out, so it inherits
    // that fade as well. That is why its out type and duration are set back to a cut of 0.0 below;
    // any field not set here stays equal in both scenes.
    engine::scene_record pond = garden;
    pond.id = "pond";
    pond.name = "Pond";
    pond.start_time = 10.0;
    pond.end_time = 20.0;
    pond.transition_out_type = engine::scene_transition_type::cut;
    pond.transition_out_duration = 0.0;
    pond.transition_in_type = engine::scene_transition_type::crossfade;
    pond.transition_in_duration = 1.0;
    p.scenes.push_back(pond);
    return p;
}

// Finds a scene by id, so callers do not depend on list order. A missing id is recorded as a
// failure, and the first scene is returned just to have something to refer to, so p must hold at
// least one scene. The result refers into p and should not be kept across an edit.
const engine::scene_record& scene_of(const engine::project& p, const std::string& id) {
    for (const engine::scene_record& s : p.scenes)
        if (s.id == id) return s;
    ADD_FAILURE() << "no scene " << id;
    return p.scenes.front();
}

// Finds the row that a user would drag for a scene: it has to be of the scene kind, carry a range
// and belong to scene_id, since other rows may share the same scene_id. A miss is recorded as a
// failure and falls back to the first row, which requires a widget with rows.
const eg::timeline_entry& scene_row(dialogs_rig& r, const std::string& scene_id) {
    for (const eg::timeline_entry& row : r.widget.rows)
        if (row.kind == static_cast<std::int32_t>(eg::timeline_entry_kind::scene) && row.has_range &&
            row.scene_id == scene_id)
            return row;
    ADD_FAILURE() << "no range row for scene " << scene_id;
    return r.widget.rows.front();
}

// The scene manager opened on a scene, `type` typing into its boxes and picking as the user would, then Apply.
void scene_manager_apply(dialogs_rig& r, std::size_t scene,
                         const std::function<void(eg::scene_manager_dialog&)>& type) {
    eg::scene_manager_dialog& m = *r.w->scene_manager;
    // The order matters: set_project points the dialog at the project and scene, type then changes
    // only what the case is about, and commit applies the result. Boxes that type leaves alone go
    // into the commit as the dialog has them.
    m.set_project(r.project(), scene);
    type(m);
    m.commit();
}

// The blend types expected on one scene after an edit. Scenes are looked up by scene_id, so the
// order in a case's list does not matter, but its length must equal the number of scenes left.
struct transitions {
    std::string scene_id;
    std::int32_t in, out;
};

// Runs each edit on a fresh project and checks one undo step, a valid result, the blend types, the
// kept durations, the message, and undo and redo. A blend survives only while the scenes still
// meet: Pond dragged to 10 to 25 s still starts where Garden ends, so both fades stay and the
// message is empty. When two blends are cut, the messages follow the new scene order, so moving
// Pond first puts its message first.
TEST(scene_blend_cuts, an_edit_that_takes_a_blends_neighbour_makes_it_a_cut_in_the_same_step) {
    constexpr std::int32_t cut = engine::scene_transition_type::cut;
    constexpr std::int32_t fade = engine::scene_transition_type::crossfade;
    const std::string garden_cut = "Scene 'Garden' transition out is now a cut: no next scene";
    const std::string pond_cut = "Scene 'Pond' transition in is now a cut: no previous scene";
    struct edit_case {
        const char* name;
        std::function<void(dialogs_rig&)> edit;
        std::vector<transitions> after;
        std::string said;
    } cases[] = {
        {"delete the next scene", [](dialogs_rig& r) { r.w->delete_scene(1); }, {{"garden", cut, cut}}, garden_cut},
        {"drag the next scene away",
         [](dialogs_rig& r) { r.widget.on_scene_range_change(scene_row(r, "pond"), 30.0f, 40.0f); },
         {{"garden", cut, cut}, {"pond", cut, cut}},
         garden_cut + "; " + pond_cut},
        {"drag the first scene's end short of the next",
         [](dialogs_rig& r) { r.widget.on_scene_range_change(scene_row(r, "garden"), 0.0f, 8.0f); },
         {{"garden", cut, cut}, {"pond", cut, cut}},
         garden_cut + "; " + pond_cut},
        {"drag the next scene's end: both blends keep their neighbour",
         [](dialogs_rig& r) { r.widget.on_scene_range_change(scene_row(r, "pond"), 10.0f, 25.0f); },
         {{"garden", cut, fade}, {"pond", fade, cut}},
         ""},
        {"move the next scene first",
         [](dialogs_rig& r) { r.w->move_scene(1, -1, false); },
         {{"pond", cut, cut}, {"garden", cut, cut}},
         pond_cut + "; " + garden_cut},
        {"disable the next scene",
         [](dialogs_rig& r) {
             // Works on a copy and sends it through a command, so the change goes through the
             // history like the other edits. Garden loses its next scene because Pond is disabled,
             // yet Pond keeps its own fade in, so only Garden's message is expected.
             engine::scene_record pond = scene_of(r.project(), "pond");
             pond.enabled = false;
             r.w->execute_scene_command(engine::make_update_scene_command("pond", pond));
         },
         {{"garden", cut, cut}, {"pond", fade, cut}},
         garden_cut},
        {"end the first scene earlier in the scene manager",
         [](dialogs_rig& r) {
             // Only the end changes: Garden now covers 0 to 8 s while Pond still starts at 10 s.
             // The 2 s gap takes the neighbour from both blends, as in the drag to the same range
             // above.
             scene_manager_apply(r, 0, [](eg::scene_manager_dialog& m) { m.end_box->set_text("8"); });
         },
         {{"garden", cut, cut}, {"pond", cut, cut}},
         garden_cut + "; " + pond_cut},
        {"start the next scene later in the scene manager",
         [](dialogs_rig& r) {
             // The same kind of gap made from the other side: Garden ends at 10 s and Pond now
             // starts at 12 s.
             scene_manager_apply(r, 1, [](eg::scene_manager_dialog& m) { m.start_box->set_text("12"); });
         },
         {{"garden", cut, cut}, {"pond", cut, cut}},
         garden_cut + "; " + pond_cut},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_rig r("blend-cuts", crossfaded_scenes());
        ASSERT_EQ(issues_text(r.project()), "");
        const std::string before = text_of(r.project());
        // The count is compared relative to this value, so a cut recorded as a second step would
        // give steps + 2 and stop the case before undo is tried.
        const std::size_t steps = r.history().undo.size();
        c.edit(r);
        ASSERT_EQ(r.history().undo.size(), steps + 1) << "the edit and its cuts are one step";
        EXPECT_EQ(issues_text(r.project()), "");
        ASSERT_EQ(r.project().scenes.size(), c.after.size());
        for (const transitions& t : c.after) {
            const engine::scene_record& s = scene_of(r.project(), t.scene_id);
            EXPECT_EQ(s.transition_in_type, t.in) << t.scene_id;
            EXPECT_EQ(s.transition_out_type, t.out) << t.scene_id;
            // The durations stay, so the blends come back as they were when chosen again.
            EXPECT_EQ(s.transition_in_duration, t.scene_id == "pond" ? 1.0 : 0.0) << t.scene_id;
            // Garden was given only an out duration and Pond only an in duration, so the other two
            // are expected to be 0.0.
            EXPECT_EQ(s.transition_out_duration, t.scene_id == "garden" ? 1.0 : 0.0) << t.scene_id;
        }
        EXPECT_EQ(r.w->status_line, c.said);
        EXPECT_EQ(r.history().last_result.message, c.said);
        const std::string after = text_of(r.project());
        // A single undo must bring back the edit and the cuts together; if the cuts were a
        // separate step, the text would still differ from before.
        ASSERT_TRUE(r.w->undo());
        EXPECT_EQ(text_of(r.project()), before);
        ASSERT_TRUE(r.w->redo());
        EXPECT_EQ(text_of(r.project()), after);
    }
}

// Here the user asks for the blend directly, so instead of turning it into a cut the dialog
// refuses the whole commit. The reason appears in the dialog's own status label, while the project
// text, the undo history and the workspace status line stay untouched.
TEST(scene_blend_cuts, the_scene_manager_refuses_a_blend_with_no_scene_to_blend_with) {
    struct refusal_case {
        const char* name;
        std::size_t scene;
        std::function<void(eg::scene_manager_dialog&)> type;
        std::string said;
    } cases[] = {
        {"a crossfade out of the last scene", 1,
         [](eg::scene_manager_dialog& m) {
             m.transition_out_dropdown->set_selected_index(1);
             m.transition_out_box->set_text("1.5");
         },
         "Scene 'Pond' transition out cannot blend: no next scene"},
        {"a crossfade into the first scene", 0,
         [](eg::scene_manager_dialog& m) {
             m.transition_in_dropdown->set_selected_index(1);
             m.transition_in_box->set_text("0.5");
         },
         "Scene 'Garden' transition in cannot blend: no previous scene"},
        {"a crossfade into the first scene with a new name", 0,
         [](eg::scene_manager_dialog& m) {
             // The message names Lawn, which shows that the check runs on the typed values and not
             // on the stored scene. The refusal covers the new name too: the project text must
             // still be the one with Garden.
             m.name_box->set_text("Lawn");
             m.transition_in_dropdown->set_selected_index(1);
             m.transition_in_box->set_text("0.5");
         },
         "Scene 'Lawn' transition in cannot blend: no previous scene"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_rig r("blend-refused", crossfaded_scenes());
        const std::string before = text_of(r.project());
        scene_manager_apply(r, c.scene, c.type);
        EXPECT_EQ(r.w->scene_manager->status_label->text(), c.said);
        EXPECT_EQ(text_of(r.project()), before);
        EXPECT_TRUE(r.history().undo.empty());
        EXPECT_EQ(r.w->status_line, "");
    }
}

}  // namespace
}  // namespace workspace_test
