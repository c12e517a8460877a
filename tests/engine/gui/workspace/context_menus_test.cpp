/*
 * Tests the timeline's right-click menus for scenes and rows, first by calling the widget's
 * handlers and then with a simulated pointer. Each test builds a menu_rig, opens a menu, compares
 * its labels or picks items, and then reads the project, the undo history and the workspace's
 * recorded calls. A menu keeps its items and their actions after it opens, so some tests change
 * the project between opening and choosing. The action then has to find its scene or clip by id,
 * wherever it now stands, or do nothing when it is gone.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/gui_context_menu.h"
#include "gui/gui_test_util.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace toolkit = velmar::gamedev::gui;
using strings = std::vector<std::string>;

// The small project with every modifier named, so opening the property editor repairs no id.
engine::project menu_project() {
    engine::project p = small_project();
    p.scenes[0].light_tracks[0].modifiers[0].id = "flicker";
    return p;
}

// With a third scene "s3" from 20 to 30 s.
engine::project three_scenes() {
    engine::project p = menu_project();
    engine::scene_record s3;
    s3.id = "s3";
    s3.name = "Three";
    s3.start_time = 20.0;
    s3.end_time = 30.0;
    p.scenes.push_back(s3);
    return p;
}

// Keeps the project's order, so comparing the result checks where each scene stands as well as
// which scenes are left.
std::vector<std::string> scene_ids(const engine::project& p) {
    std::vector<std::string> ids;
    for (const engine::scene_record& s : p.scenes) ids.push_back(s.id);
    return ids;
}

// The editor with its real menus on one menu control.
struct menu_rig : rig {
    // The workspace holds only the address of this control, so a menu_rig must stay where it was
    // built: a copied or moved rig would leave the workspace pointing at the menu of the first
    // one.
    toolkit::gui_context_menu menu;

    menu_rig(const std::string& name, engine::project p) : rig(name, std::move(p)) {
        w->real_menus = true;
        w->timeline_context_menu = &menu;
    }

    // Runs the action of the open menu's item with this label; fails the test when there is none.
    void pick(const std::string& label) {
        for (const toolkit::gui_context_menu::item& item : menu.items) {
            // Compares the bare label. The " (off)" in the expected lists marks a disabled item
            // and is not part of its label, so pick takes "Move Scene Up" whether or not the item
            // is enabled, and the next line rejects a disabled one.
            if (item.label != label) continue;
            // A failed ASSERT returns from pick only. The calling test goes on, without the action
            // having run.
            ASSERT_TRUE(item.enabled) << label;
            // Copied out of the item because an action may open or refill the menu, which would
            // destroy the callable inside menu.items while it runs.
            const auto action = item.action;
            // Hides the menu but leaves its items, and pick never looks at visible, so a test can
            // pick several items from one opening.
            menu.visible = false;
            action();
            return;
        }
        ADD_FAILURE() << "no item " << label;
    }
};

TEST(timeline_scene_menu, offers_moves_duplicate_and_delete_by_the_scene_position) {
    menu_rig r("ws-scene-menu", three_scenes());
    struct scene_case {
        const char* key;
        strings labels;
    };
    // The position alone decides the moves: the first scene cannot go up, the last cannot go down.
    // Delete is enabled in all three cases because other scenes would remain.
    const scene_case cases[] = {
        {"s1", {"Move Scene Up (off)", "Move Scene Down", "Duplicate Scene", "Delete Scene"}},
        {"s2", {"Move Scene Up", "Move Scene Down", "Duplicate Scene", "Delete Scene"}},
        {"s3", {"Move Scene Up", "Move Scene Down (off)", "Duplicate Scene", "Delete Scene"}},
    };
    for (const scene_case& c : cases) {
        SCOPED_TRACE(c.key);
        // Cleared before each opening, so that a visible menu below is the work of this call and
        // not left over from the case before.
        r.menu.visible = false;
        r.widget.on_scene_context_menu(c.key, 12.0f, 34.0f);
        EXPECT_EQ(menu_labels(r.menu), c.labels);
        EXPECT_TRUE(r.menu.visible && r.menu.just_opened && r.menu.front_requested);
        EXPECT_EQ(r.menu.anchor_x, 12.0f);
        EXPECT_EQ(r.menu.anchor_y, 34.0f);
        EXPECT_EQ(r.menu.x, 12.0f);
        EXPECT_EQ(r.menu.y, 34.0f);
    }
    // An unknown scene opens no menu.
    r.menu.visible = false;
    r.widget.on_scene_context_menu("nowhere", 1.0f, 2.0f);
    EXPECT_FALSE(r.menu.visible);

    engine::project one = menu_project();
    // A lone scene is first and last at once, so both moves are off, and so is the delete, which
    // would leave the project without a scene.
    one.scenes.resize(1);
    menu_rig single("ws-scene-menu-single", one);
    single.widget.on_scene_context_menu("s1", 1.0f, 2.0f);
    EXPECT_EQ(menu_labels(single.menu),
              (strings{"Move Scene Up (off)", "Move Scene Down (off)", "Duplicate Scene", "Delete Scene (off)"}));

    // Without a menu control nothing opens.
    single.w->timeline_context_menu = nullptr;
    // Cleared by hand because the opening above set it. The two handlers below must return without
    // touching the control, which still exists but is no longer known to the workspace.
    single.menu.visible = false;
    single.widget.on_scene_context_menu("s1", 1.0f, 2.0f);
    single.widget.on_row_context_menu(single.row("s1/cam"), 1.0f, 2.0f, 3.0f, {});
    EXPECT_FALSE(single.menu.visible);
}

TEST(timeline_scene_menu, each_item_acts_on_the_scene_it_was_opened_for) {
    menu_rig r("ws-scene-menu-actions", three_scenes());
    r.widget.on_scene_context_menu("s1", 1.0f, 2.0f);
    expect_one_undoable_step(r, [&] { r.pick("Move Scene Down"); });
    // The extra parentheses around the list are needed: the preprocessor does not treat braces as
    // grouping, so the commas would split it into several macro arguments.
    EXPECT_EQ(scene_ids(r.project()), (strings{"s2", "s1", "s3"}));
    r.widget.on_scene_context_menu("s1", 1.0f, 2.0f);
    expect_one_undoable_step(r, [&] { r.pick("Move Scene Up"); });
    EXPECT_EQ(scene_ids(r.project()), (strings{"s1", "s2", "s3"}));
    r.widget.on_scene_context_menu("s3", 1.0f, 2.0f);
    expect_one_undoable_step(r, [&] { r.pick("Duplicate Scene"); });
    // The copy goes to the end of the list under a new id, scene_1, which the next checks meet
    // again.
    EXPECT_EQ(r.project().scenes.back().name, "Three Copy");

    // Opened on s2 (then second); s1 goes before the choice: the delete still takes s2.
    r.widget.on_scene_context_menu("s2", 1.0f, 2.0f);
    // Changes the order behind the open menu: s1, s2, s3, scene_1 becomes s2, s3, scene_1. An
    // action that had remembered place 1 would now delete s3, while one that kept the id still
    // deletes s2.
    ASSERT_TRUE(r.history().execute(r.project(), engine::make_delete_scene_command("s1")).ok);
    expect_one_undoable_step(r, [&] { r.pick("Delete Scene"); });
    EXPECT_EQ(scene_ids(r.project()), (strings{"s3", "scene_1"}));

    // A scene gone before the choice is not replaced by another.
    r.widget.on_scene_context_menu("s3", 1.0f, 2.0f);
    // Only scene_1 is left after this, at the place where s3 stood. An action bound to the place
    // would duplicate scene_1, so the checks below compare both the number of undo steps and the
    // whole project text.
    ASSERT_TRUE(r.history().execute(r.project(), engine::make_delete_scene_command("s3")).ok);
    const std::size_t steps = r.history().undo.size();
    const std::string before = text_of(r.project());
    r.pick("Duplicate Scene");
    EXPECT_EQ(r.history().undo.size(), steps);
    EXPECT_EQ(text_of(r.project()), before);
}

// One row to open the menu on, the key numbers the widget reports under the pointer, and the
// labels expected in order. Empty keys mean the pointer is away from any key.
struct row_menu_case {
    const char* name;
    eg::timeline_entry row;
    std::vector<std::uint64_t> keys;
    strings labels;
};

// The six bakes in menu order: three steps that replace the modifiers, then the same three as
// copies that keep them. They are enabled or disabled together in all the cases below.
const strings bake_on = {"Bake Procedural To Keyframes",      "Bake Procedural Fine 0.05s",
                         "Bake Procedural Coarse 0.25s",      "Bake Procedural Copy To Keyframes",
                         "Bake Procedural Copy Fine 0.05s",   "Bake Procedural Copy Coarse 0.25s"};

// Takes the list by value, so bake_on itself stays unmarked for the cases that expect it enabled.
strings off(strings labels) {
    for (std::string& l : labels) l += " (off)";
    return labels;
}

// Joins the parts in the order given. An order of items that differs from the menu's therefore
// fails the comparison, even when the same labels are there.
strings join(std::initializer_list<strings> parts) {
    strings out;
    for (const strings& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Makes a row without asking the widget for one, for kinds of which s2 holds no item. The channel
// name is set only for a channel row, which lets a layer and one of its channels be compared with
// all else equal.
eg::timeline_entry manual_row(eg::timeline_entry_kind kind, const std::string& scene, const std::string& item,
                              bool channel) {
    eg::timeline_entry row(scene, "Two", item, item, static_cast<std::int32_t>(kind), "Scenes");
    row.is_channel = channel;
    if (channel) row.channel = "layer.opacity";
    return row;
}

TEST(timeline_row_menu, lists_every_item_in_order_with_its_enable_rule) {
    menu_rig r("ws-row-menu", menu_project());
    // Only the rows of s1 expect these. The time is the pointer's time written with three
    // decimals, and the audio item shows 7.000s on rows of s2 too, although that scene starts at
    // 10 s.
    const strings s1_clips = {"Add Animation Clip @ 7.000s", "Add Material Clip @ 7.000s"};
    const strings audio = {"Add Audio: Theme @ 7.000s"};
    // On a row of the box, the box is the target and the other object the source. The scene row
    // below names no object, so it lists the pair in both directions, four items in all.
    const strings box_pairs = {"Add Animation Clip: ball -> Box", "Add Material Clip: ball -> Box"};
    eg::timeline_entry gone_clip = r.row("s2/music");
    // The row still says it is an audio clip, but its scene cannot be found. The menu then opens
    // with no items at all, not even the audio ones.
    gone_clip.scene_id = "nowhere";
    const row_menu_case cases[] = {
        {"camera", r.row("s1/cam"), {},
         join({{"Add Linear Keyframe", "Add Procedural Keyframe"}, bake_on, {"Add Remove Keyframe"}, s1_clips, audio})},
        {"light", r.row("s1/lamp"), {},
         join({{"Add Linear Keyframe", "Add Procedural Keyframe"}, bake_on, {"Add Remove Keyframe"}, s1_clips, audio})},
        {"object", r.row("s1/box"), {},
         join({{"Add Linear Keyframe", "Add Procedural Keyframe"}, bake_on, {"Add Remove Keyframe"}, s1_clips, box_pairs,
               audio})},
        {"material channel", r.row("s1/box/material"), {},
         join({{"Add Linear Keyframe"}, off({"Add Procedural Keyframe"}), off(bake_on), off({"Add Remove Keyframe"}),
               s1_clips, box_pairs, audio})},
        {"scene", r.row("s1/scene_range"), {},
         join({{"Add Linear Keyframe"}, off({"Add Procedural Keyframe"}), off(bake_on), off({"Add Remove Keyframe"}),
               s1_clips,
               {"Add Animation Clip: ball -> Box", "Add Material Clip: ball -> Box", "Add Animation Clip: Box -> ball",
                "Add Material Clip: Box -> ball"},
               audio})},
        {"automation", r.row("s2/music/automation"), {},
         join({{"Add Audio Control Keyframe"}, off({"Add Procedural Keyframe"}), off(bake_on),
               off({"Add Remove Keyframe"}), audio})},
        {"audio clip", r.row("s2/music"), {}, join({{"Properties", "Remove From Timeline"}, audio})},
        {"audio clip of no scene", gone_clip, {}, {}},
        {"layer", manual_row(eg::timeline_entry_kind::framebuffer_layer, "s2", "fb", false), {},
         join({{"Add Linear Keyframe", "Add Procedural Keyframe"}, off(bake_on), {"Add Stop Layer Keyframe"}, audio})},
        {"layer channel", manual_row(eg::timeline_entry_kind::framebuffer_layer, "s2", "fb", true), {},
         join({{"Add Linear Keyframe"}, off({"Add Procedural Keyframe"}), off(bake_on), {"Add Stop Layer Keyframe"},
               audio})},
        {"post-processing", manual_row(eg::timeline_entry_kind::postprocess, "s2", "pp", false), {},
         join({{"Add Linear Keyframe"}, off({"Add Procedural Keyframe"}), off(bake_on), off({"Add Remove Keyframe"}),
               audio})},
        {"texture", manual_row(eg::timeline_entry_kind::texture, "s2", "tex_a", false), {},
         join({off({"Add Linear Keyframe", "Add Procedural Keyframe"}), off(bake_on), off({"Add Remove Keyframe"}),
               audio})},
        // Keys under the pointer come first, in the order reported; then the same groups "Here".
        {"camera keys", r.row("s1/cam"), {1, 0},
         join({{"Edit Procedural Keyframe @ 4.000s", "Delete Procedural Keyframe @ 4.000s",
                "Edit Linear Keyframe @ 2.000s", "Delete Linear Keyframe @ 2.000s", "Add Linear Keyframe Here",
                "Add Procedural Keyframe Here"},
               bake_on, {"Add Remove Keyframe Here"}, s1_clips, audio})},
        {"a key beyond the row", r.row("s1/cam"), {9},
         join({{"Edit Linear Keyframe @ 0.000s", "Delete Linear Keyframe @ 0.000s (off)", "Add Linear Keyframe Here",
                "Add Procedural Keyframe Here"},
               bake_on, {"Add Remove Keyframe Here"}, s1_clips, audio})},
        {"automation keys", r.row("s2/music/automation"), {0},
         join({{"Edit Linear Keyframe @ 12.000s", "Delete Linear Keyframe @ 12.000s", "Add Audio Control Keyframe Here"},
               off({"Add Procedural Keyframe Here"}), off(bake_on), off({"Add Remove Keyframe Here"}), audio})},
    };
    for (const row_menu_case& c : cases) {
        SCOPED_TRACE(c.name);
        r.menu.visible = false;
        // The handler gets the time first and then the pointer's position, hence 7 in the labels
        // and 5 and 6 in the anchor.
        r.widget.on_row_context_menu(c.row, 7.0f, 5.0f, 6.0f, c.keys);
        EXPECT_EQ(menu_labels(r.menu), c.labels);
        EXPECT_TRUE(r.menu.visible);  // even with no item
        EXPECT_EQ(r.menu.anchor_x, 5.0f);
        EXPECT_EQ(r.menu.anchor_y, 6.0f);
    }
    // Opening a menu, even on a missing scene or key, must not edit the project.
    EXPECT_TRUE(r.history().undo.empty());
}

TEST(timeline_row_menu, key_items_edit_and_delete_the_key_they_name) {
    menu_rig r("ws-row-menu-keys", menu_project());
    const eg::timeline_entry cam = r.row("s1/cam");
    // Keyframes and modifiers share one numbering on the row: 0 is the linear key at 2 s and 1 the
    // procedural one at 4 s. The four picks below all use this one opening.
    r.widget.on_row_context_menu(cam, 2.0f, 1.0f, 1.0f, {0, 1});
    // Drops what was recorded so far, so that the list checked below holds only the calls of the
    // two edit items.
    r.w->take_calls();
    r.pick("Edit Linear Keyframe @ 2.000s");
    r.pick("Edit Procedural Keyframe @ 4.000s");
    EXPECT_EQ(r.w->take_calls(), (strings{"edit s1/cam 2.000 ''", "property 5 0 0 0"}));
    // The later key is deleted first, so the linear key at 2 s is still number 0 when its own
    // delete runs.
    expect_one_undoable_step(r, [&] { r.pick("Delete Procedural Keyframe @ 4.000s"); });
    EXPECT_TRUE(r.project().scenes[0].camera_tracks[0].modifiers.empty());
    expect_one_undoable_step(r, [&] { r.pick("Delete Linear Keyframe @ 2.000s"); });
    ASSERT_EQ(r.project().scenes[0].camera_tracks[0].keyframes.size(), 1u);
    // The track had keys at 2 and 5 s. The one left at 5 s shows that the delete took the key
    // named in the label.
    EXPECT_EQ(r.project().scenes[0].camera_tracks[0].keyframes[0].time, 5.0);
}

TEST(timeline_row_menu, keyframe_groups_add_and_bake_on_the_row) {
    menu_rig r("ws-row-menu-groups", menu_project());
    // Looks the track up again at each call, because edits and undos may reallocate or replace the
    // vectors that hold it and leave a stored reference dangling.
    const auto& cam = [&r]() -> const engine::camera_track& { return r.project().scenes[0].camera_tracks[0]; };
    r.widget.on_row_context_menu(r.row("s1/cam"), 7.0f, 1.0f, 1.0f, {});
    r.w->take_calls();
    r.pick("Add Linear Keyframe");
    // After the refresh, the keyframe window opens on the new key.
    const strings calls = r.w->take_calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "edit s1/cam 7.000 ''");
    ASSERT_EQ(r.history().undo.size(), 1u);
    ASSERT_EQ(cam().keyframes.size(), 3u);
    // Keys stay in order of time, so after 2 and 5 s the new one is third. The remove key at 8 s
    // below is likewise the last.
    EXPECT_EQ(cam().keyframes[2].time, 7.0);

    r.widget.on_row_context_menu(r.row("s1/cam"), 8.0f, 1.0f, 1.0f, {});
    expect_one_undoable_step(r, [&] { r.pick("Add Remove Keyframe"); });
    // A remove keyframe is an ordinary key of the track with active set to false.
    EXPECT_FALSE(cam().keyframes.back().active);
    r.widget.on_row_context_menu(r.row("s1/cam"), 6.0f, 1.0f, 1.0f, {});
    expect_one_undoable_step(r, [&] { r.pick("Add Procedural Keyframe"); });
    EXPECT_EQ(cam().modifiers.size(), 2u);

    // The bakes differ in their step and in whether the modifiers stay.
    struct bake_case {
        const char* label;
        bool keeps_modifiers;
    };
    const bake_case bakes[] = {{"Bake Procedural Copy Fine 0.05s", true},
                               {"Bake Procedural Coarse 0.25s", false},
                               {"Bake Procedural Fine 0.05s", false},
                               {"Bake Procedural Copy Coarse 0.25s", true}};
    // Number of keys after each bake, in the order of the bakes above: 0 and 2 are the fine ones,
    // 1 and 3 the coarse ones.
    std::vector<std::size_t> baked_keys;
    for (const bake_case& b : bakes) {
        SCOPED_TRACE(b.label);
        r.widget.on_row_context_menu(r.row("s1/cam"), 1.0f, 1.0f, 1.0f, {});
        expect_one_undoable_step(r, [&] { r.pick(b.label); });
        EXPECT_EQ(cam().modifiers.empty(), !b.keeps_modifiers);
        baked_keys.push_back(cam().keyframes.size());
        // Takes the bake back, so that each one starts from the same keys and modifiers and the
        // counts can be compared.
        ASSERT_TRUE(r.w->undo());
    }
    // The fine bakes make about five times the keys of the coarse ones, whether or not the modifiers stay.
    EXPECT_EQ(baked_keys[0], baked_keys[2]);
    EXPECT_EQ(baked_keys[1], baked_keys[3]);
    // The steps differ by 0.25 / 0.05 = 5, but end points and keys already there pull the ratio
    // down. Over 4 s, for instance, 81 points against 17 give about 4.8, so the check asks only
    // for more than 4.
    EXPECT_GT(baked_keys[0], 4 * baked_keys[1]);
}

TEST(timeline_row_menu, clip_and_audio_items_place_into_the_row_scene) {
    menu_rig r("ws-row-menu-clips", menu_project());
    r.widget.on_row_context_menu(r.row("s1/box"), 3.0f, 1.0f, 1.0f, {});
    expect_one_undoable_step(r, [&] { r.pick("Add Animation Clip @ 3.000s"); });
    ASSERT_EQ(r.project().scenes[0].animation_clips.size(), 1u);
    EXPECT_EQ(r.project().scenes[0].animation_clips[0].target_id, "box");
    EXPECT_EQ(r.project().scenes[0].animation_clips[0].clip_start_time, 3.0);

    r.widget.on_row_context_menu(r.row("s1/scene_range"), 2.0f, 1.0f, 1.0f, {});
    // The label reads source -> target. With the scene row clicked, only the label tells the two
    // objects apart, and both ids are checked to catch a swap.
    expect_one_undoable_step(r, [&] { r.pick("Add Material Clip: Box -> ball"); });
    ASSERT_EQ(r.project().scenes[0].material_clips.size(), 1u);
    EXPECT_EQ(r.project().scenes[0].material_clips[0].source_id, "box");
    EXPECT_EQ(r.project().scenes[0].material_clips[0].target_id, "ball");

    r.widget.on_row_context_menu(r.row("s2/music/automation"), 13.0f, 1.0f, 1.0f, {});
    r.w->take_calls();
    expect_one_undoable_step(r, [&] {
        r.pick("Add Audio: Theme @ 13.000s");
        // Read inside the step, right after the pick, before the undo and redo of the step check
        // can add calls of their own.
        const strings calls = r.w->take_calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), "property 9 1 1 0");  // the new clip's properties
    });
    ASSERT_EQ(r.project().scenes[1].audio_clips.size(), 2u);
    EXPECT_EQ(r.project().scenes[1].audio_clips[1].source_audio_id, "audio_1");
    // Clip times count from the start of their scene: 13 s on the timeline less the 10 s at which
    // s2 starts gives 3.
    EXPECT_EQ(r.project().scenes[1].audio_clips[1].clip_start_time, 3.0);
}

TEST(timeline_row_menu, audio_clip_items_follow_the_clip_by_id) {
    menu_rig r("ws-row-menu-audio", three_scenes());
    r.widget.on_row_context_menu(r.row("s2/music"), 12.0f, 1.0f, 1.0f, {});
    r.w->take_calls();
    r.pick("Properties");
    strings calls = r.w->take_calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "property 9 1 0 0");

    // The first scene goes before the choice: the clip is found in s2, now the first scene.
    r.widget.on_row_context_menu(r.row("s2/music"), 12.0f, 1.0f, 1.0f, {});
    ASSERT_TRUE(r.history().execute(r.project(), engine::make_delete_scene_command("s1")).ok);
    // The menu was opened while s2 stood at place 1, and it now stands at 0. The action has to
    // find both the scene and the clip again by their ids.
    expect_one_undoable_step(r, [&] { r.pick("Remove From Timeline"); });
    EXPECT_EQ(r.project().scenes[0].id, "s2");
    EXPECT_TRUE(r.project().scenes[0].audio_clips.empty());
    // Brings the clip back but not s1, whose delete is an older step, so the last part works on a
    // project that starts with s2.
    ASSERT_TRUE(r.w->undo());

    // The clip gone before the choice: neither item does anything.
    r.widget.on_row_context_menu(r.row("s2/music"), 12.0f, 1.0f, 1.0f, {});
    ASSERT_TRUE(r.history().execute(r.project(), engine::make_delete_audio_clip_command("s2", "music")).ok);
    const std::size_t steps = r.history().undo.size();
    const std::string before = text_of(r.project());
    r.w->take_calls();
    r.pick("Properties");
    r.pick("Remove From Timeline");
    // No call at all: "Properties" must not open a window for a clip that is gone.
    EXPECT_TRUE(r.w->take_calls().empty());
    EXPECT_EQ(r.history().undo.size(), steps);
    EXPECT_EQ(text_of(r.project()), before);
}

// The whole road with the pointer: a right click on the widget opens the menu where the pointer is, and a
// click on an item some frames later runs it.
TEST(timeline_menus_by_pointer, right_clicks_open_the_menus_and_clicks_choose_their_items) {
    menu_rig r("ws-menus-pointer", menu_project());
    gui_test::ui_driver ui(900, fit_widget_to_rows(r.widget, 20.0f));
    // Runs a frame after the press and another after the release, so the widget sees the button go
    // down and come up in turn.
    const auto right_click = [&](float x, float y) {
        ui.move(x, y);
        ui.press(x, y, 1);
        ui.frame_of(r.widget);
        ui.release(x, y, 1);
        ui.frame_of(r.widget);
    };

    // A row away from its keys: the keyframe groups without "Here", at the pointer's time.
    const float cam_y = line_y_of(r.widget, "s1/cam");
    const float x7 = r.widget.x_of_time(7.0f);
    right_click(x7, cam_y);
    ASSERT_TRUE(r.menu.visible);
    EXPECT_EQ(r.menu.anchor_x, x7);
    ASSERT_FALSE(r.menu.items.empty());
    EXPECT_EQ(r.menu.items[0].label, "Add Linear Keyframe");
    const std::string before = text_of(r.project());
    choose_menu_item(ui, r.menu, 0);
    EXPECT_FALSE(r.menu.visible);
    ASSERT_EQ(r.history().undo.size(), 1u);
    const auto& keys = r.project().scenes[0].camera_tracks[0].keyframes;
    ASSERT_EQ(keys.size(), 3u);
    // The time went to a pixel position and back in float, so it is compared with a tolerance and
    // not exactly.
    EXPECT_NEAR(keys[2].time, 7.0, 1e-3);

    // On a key: its edit and delete items first; the delete takes that key.
    right_click(r.widget.x_of_time(2.0f), cam_y);
    ASSERT_GE(r.menu.items.size(), 2u);
    EXPECT_EQ(r.menu.items[1].label, "Delete Linear Keyframe @ 2.000s");
    choose_menu_item(ui, r.menu, 1);
    ASSERT_EQ(r.history().undo.size(), 2u);
    // The keys were at 2, 5 and 7 s. With the first one gone, the key at 5 s leads.
    EXPECT_EQ(r.project().scenes[0].camera_tracks[0].keyframes[0].time, 5.0);

    // A scene header: the scene menu; "Duplicate Scene" is its third item.
    float header_y = 0.0f;
    std::vector<eg::visible_row> lines;
    eg::build_visible_rows(r.widget.groups, r.widget.rows, lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The type is tested first, so the group and scene numbers are used only for lines that
        // are scene headers.
        if (lines[i].type == eg::visible_row_type::scene_header &&
            r.widget.groups[lines[i].group].scenes[lines[i].scene].key == "s2") {
            header_y = 24.0f + 18.0f * static_cast<float>(i) + 9.0f;
        }
    }
    // Still 0 when no header of s2 was found, which stops the test before it clicks at a wrong
    // place.
    ASSERT_GT(header_y, 0.0f);
    right_click(60.0f, header_y);
    EXPECT_EQ(menu_labels(r.menu), (strings{"Move Scene Up", "Move Scene Down (off)", "Duplicate Scene", "Delete Scene"}));
    choose_menu_item(ui, r.menu, 2);
    ASSERT_EQ(r.project().scenes.size(), 3u);
    EXPECT_EQ(r.project().scenes[2].name, "Two Copy");

    while (r.history().can_undo()) ASSERT_TRUE(r.w->undo());
    EXPECT_EQ(text_of(r.project()), before);
}

}  // namespace
}  // namespace workspace_test
