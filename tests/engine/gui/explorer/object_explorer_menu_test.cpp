// The explorer's context menus: the items each node id gives with their enabled states, what each item
// raises, items that keep to the records they were opened on, and the explorer's own deletions.
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/gui/explorer/explorer_rig.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/project/project_file.h"

namespace {

using namespace explorer_test;

// One expected menu item, compared in two passes: the label against the whole menu, the calls
// against what is recorded when this item alone is run.
struct menu_item_case {
    // The label, " (off)" when disabled.
    std::string label;
    // The lines its action leaves, "|" between them; empty for a disabled item.
    std::string calls;
};

// A node id with its menu in display order. An empty item list means that the id must give no menu
// at all.
struct menu_case {
    const char* id;
    std::vector<menu_item_case> items;
};

// Puts the separator before each line but the first, so {"refresh_editors", "refresh_after_edit"}
// becomes "refresh_editors|refresh_after_edit" and an empty list becomes "", the text expected of
// a disabled item.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "|") + l;
    return out;
}

TEST(explorer_menu, every_node_form_gives_its_items_and_each_item_its_action) {
    // The numbers in the calls are the positions in the id: "scenes/0/layers/1" leads to
    // "toggle_layer 0 1". Records without a name are labelled by their id ("Add mesh_ring"), and
    // the scene without an id is passed as "scene_1". The first layer cannot move up nor the last
    // one down, and the hidden layer 1 offers "Show Layer". Deleting a camera, light or object key
    // or a modifier is done by the explorer, so just the two refreshes are recorded, while a
    // post-processing key is left to its own callback.
    const menu_case cases[] = {
        {"scenes", {{"Add Scene", "add_scene"}}},
        {"resources/textures", {{"Add Texture", "add_texture"}}},
        {"resources/audio", {{"Load Audio", "load_audio"}}},
        {"resources/objects", {{"Add Object", "add_object_asset"}}},
        {"scenes/0", {{"Set Active", "select_scene 0"}, {"Duplicate", "duplicate_scene 0"}, {"Delete", "delete_scene 0"}}},
        {"scenes/1/environment/sky", {{"Edit Sky", "edit_sky 1"}}},
        {"scenes/0/cameras", {{"Add Camera", "add_camera 0"}}},
        {"scenes/1/lights", {{"Add Light", "add_light 1"}}},
        {"scenes/0/objects",
         {{"Add Box", "add_object_with_asset 0 0"}, {"Add mesh_ring", "add_object_with_asset 0 1"}}},
        {"scenes/1/layers",
         {{"Add Texture Layer", "add_texture_layer 1 10"},
          {"Add Procedural Layer", "add_procedural_layer 1 -20"},
          {"Add 3D Scene Anchor", "add_scene_anchor_layer 1"}}},
        {"scenes/1/audio", {{"Add Theme", "add_audio_clip 1 0"}, {"Add audio_hit", "add_audio_clip 1 1"}}},
        {"scenes/0/postprocess", {{"Add Post Processing Track", "add_postprocess_track 0"}}},
        {"scenes/0/layers/0",
         {{"Properties", "layer_properties 0 0"},
          {"Duplicate", "duplicate_layer 0 0"},
          {"Hide Layer", "toggle_layer 0 0"},
          {"Isolate Layer", "isolate_layer 0 0"},
          {"Show All Layers", "show_all_layers 0"},
          {"Move Up (off)", ""},
          {"Move Down", "move_layer 0 0 1"},
          {"Delete", "delete_layer 0 0"}}},
        {"scenes/0/layers/1",
         {{"Properties", "layer_properties 0 1"},
          {"Duplicate", "duplicate_layer 0 1"},
          {"Show Layer", "toggle_layer 0 1"},
          {"Isolate Layer", "isolate_layer 0 1"},
          {"Show All Layers", "show_all_layers 0"},
          {"Move Up", "move_layer 0 1 -1"},
          {"Move Down", "move_layer 0 1 1"},
          {"Delete", "delete_layer 0 1"}}},
        {"scenes/0/layers/2",
         {{"Properties", "layer_properties 0 2"},
          {"Duplicate", "duplicate_layer 0 2"},
          {"Hide Layer", "toggle_layer 0 2"},
          {"Isolate Layer", "isolate_layer 0 2"},
          {"Show All Layers", "show_all_layers 0"},
          {"Move Up", "move_layer 0 2 -1"},
          {"Move Down (off)", ""},
          {"Delete", "delete_layer 0 2"}}},
        // A layer the project no longer has: shown, every item off.
        {"scenes/0/layers/3",
         {{"Properties (off)", ""},
          {"Duplicate (off)", ""},
          {"Show Layer (off)", ""},
          {"Isolate Layer (off)", ""},
          {"Show All Layers (off)", ""},
          {"Move Up (off)", ""},
          {"Move Down (off)", ""},
          {"Delete (off)", ""}}},
        {"scenes/0/cameras/0/kf1",
         {{"Edit", "edit_camera_keyframe intro 0 1"}, {"Delete", "refresh_editors|refresh_after_edit"}}},
        {"scenes/1/cameras/0/kf0",
         {{"Edit", "edit_camera_keyframe scene_1 0 0"}, {"Delete", "refresh_editors|refresh_after_edit"}}},
        {"scenes/0/lights/0/kf0",
         {{"Edit", "edit_light_keyframe intro 0 0"}, {"Delete", "refresh_editors|refresh_after_edit"}}},
        {"scenes/0/objects/0/kf1",
         {{"Edit", "edit_object_keyframe intro 0 1"}, {"Delete", "refresh_editors|refresh_after_edit"}}},
        {"scenes/0/postprocess/0/kf1",
         {{"Edit", "edit_postprocess_keyframe 0 0 1"}, {"Delete", "delete_postprocess_keyframe 0 0 1"}}},
        {"scenes/0/cameras/0/modifiers/1",
         {{"Edit", "edit_camera_modifier 0 0 1"}, {"Delete", "refresh_editors|refresh_after_edit"}}},
        {"scenes/0/lights/0/modifiers/0",
         {{"Edit", "edit_light_modifier 0 0 0"}, {"Delete", "refresh_editors|refresh_after_edit"}}},
        {"scenes/0/objects/0/modifiers/0",
         {{"Edit", "edit_object_modifier 0 0 0"}, {"Delete", "refresh_editors|refresh_after_edit"}}},
        {"resources/textures/1", {{"Edit", "edit_texture 1"}, {"Delete", "delete_texture 1"}}},
        {"resources/textures/2", {{"Edit (off)", ""}, {"Delete (off)", ""}}},
        {"resources/objects/1",
         {{"Add To Active Scene", "add_object_asset_to_active_scene 1"},
          {"Edit", "edit_object_asset 1"},
          {"Delete", "delete_object_asset 1"}}},
        {"resources/audio/0",
         {{"Add To Active Scene", "add_audio_to_active_scene 0"}, {"Edit", "edit_audio 0"}, {"Delete", "delete_audio_track 0"}}},
        {"scenes/0/audio/1", {{"Properties", "edit_audio_clip 0 1"}, {"Remove From Timeline", "remove_audio_clip 0 1"}}},
        {"scenes/0/cameras/0",
         {{"Add Orbit Modifier", "add_orbit_modifier 0 0"},
          {"Properties", "camera_properties 0 0"},
          {"Remove From Scene", "remove_camera 0 0"}}},
        {"scenes/0/lights/0", {{"Properties", "light_properties 0 0"}, {"Remove From Scene", "remove_light 0 0"}}},
        {"scenes/0/objects/2", {{"Properties", "object_properties 0 2"}, {"Remove From Scene", "remove_object 0 2"}}},
        // No menu.
        {"resources", {}},
        {"scenes/0/environment", {}},
        {"scenes/0/postprocess/0", {}},
        {"", {}},
        {"scenes/x", {}},
        {"scenes/0/layers/x", {}},
        {"scenes/x/cameras", {}},
        {"resources/audio/x", {}},
        {"scenes/0/unknown", {}},
    };
    for (const menu_case& c : cases) {
        // Labels are read from a rig without recorded callbacks, which also shows that the items
        // and their enabled states do not depend on the callbacks being set.
        explorer_rig shown;
        std::vector<std::string> expected_labels;
        for (const menu_item_case& item : c.items) expected_labels.push_back(item.label);
        EXPECT_EQ(labels_of(shown.explorer.menu_items(c.id)), expected_labels) << c.id;

        for (std::size_t i = 0; i < c.items.size(); ++i) {
            // Every item gets a fresh rig because some actions change the project: after "Delete"
            // on a key, the positions that the next item relies on would have shifted.
            explorer_rig r;
            std::vector<std::string> calls;
            record_callbacks(r.explorer, calls);
            auto items = r.explorer.menu_items(c.id);
            // A fatal check, since indexing items below would run past the end if the menu were
            // shorter than expected.
            ASSERT_EQ(items.size(), c.items.size()) << c.id;
            // A disabled item is not run, so it matches its empty text. An enabled item without an
            // action would record nothing either, and would then fail against its expected line.
            if (items[i].enabled && items[i].action) items[i].action();
            EXPECT_EQ(joined(calls), c.items[i].calls) << c.id << " item " << items[i].label;
        }
    }
}

TEST(explorer_menu, counts_decide_the_delete_scene_and_the_placeholder_items) {
    explorer_rig r;
    // Leaves a single scene, for which "Delete" has to be disabled, whereas the table above has it
    // enabled with two. The emptied asset lists must each give one disabled placeholder instead of
    // an empty menu.
    r.project.scenes.pop_back();
    r.project.resources.object_assets.clear();
    r.project.resources.audio_tracks.clear();
    r.rebuild();
    EXPECT_EQ(labels_of(r.explorer.menu_items("scenes")), std::vector<std::string>{"Add Scene"});
    EXPECT_EQ(labels_of(r.explorer.menu_items("scenes/0")),
              (std::vector<std::string>{"Set Active", "Duplicate", "Delete (off)"}));
    EXPECT_EQ(labels_of(r.explorer.menu_items("scenes/0/objects")), std::vector<std::string>{"No object assets (off)"});
    EXPECT_EQ(labels_of(r.explorer.menu_items("scenes/0/audio")), std::vector<std::string>{"No audio assets (off)"});
}

TEST(explorer_menu, an_asset_item_adds_a_plain_object_while_the_asset_callback_is_empty) {
    explorer_rig r;
    std::vector<std::string> calls;
    record_callbacks(r.explorer, calls);
    // With this callback empty the item falls back to on_add_object, which takes just the scene.
    // The chosen asset, index 1, is therefore absent from the recorded "add_object 1".
    r.explorer.on_add_object_with_asset = nullptr;
    auto items = r.explorer.menu_items("scenes/1/objects");
    ASSERT_EQ(items.size(), 2u);
    items[1].action();
    EXPECT_EQ(calls, std::vector<std::string>{"add_object 1"});
}

// The item chosen after the project changed under the open menu.
std::vector<std::string> choose_after(const char* id, std::size_t item, void (*change)(engine::project&)) {
    // The items are built before the change and run after it, with no rebuild between, so an
    // action has to find its record in the project as it now stands. The change is a plain
    // function pointer, so the lambdas passed in cannot capture anything.
    explorer_rig r;
    std::vector<std::string> calls;
    record_callbacks(r.explorer, calls);
    auto items = r.explorer.menu_items(id);
    change(r.project);
    // The action runs without a look at the enabled flag, so callers pick items that were enabled
    // when the menu was opened. A wrong item number throws from at and fails the test.
    items.at(item).action();
    return calls;
}

TEST(explorer_menu, an_item_acts_on_the_record_it_was_opened_on_or_not_at_all) {
    using P = engine::project&;
    // Moved records are followed.
    EXPECT_EQ(choose_after("scenes/0/layers/2", 7,
                           [](P p) { p.scenes[0].framebuffer_layers.insert(p.scenes[0].framebuffer_layers.begin(), engine::framebuffer_layer{}); }),
              std::vector<std::string>{"delete_layer 0 3"});
    // "Intro" moves from position 0 to 1, and the item must select it there instead of the scene
    // that took its place.
    EXPECT_EQ(choose_after("scenes/0", 0, [](P p) { std::swap(p.scenes[0], p.scenes[1]); }),
              std::vector<std::string>{"select_scene 1"});
    EXPECT_EQ(choose_after("scenes/0/audio/1", 1,
                           [](P p) { p.scenes[0].audio_clips.erase(p.scenes[0].audio_clips.begin()); }),
              std::vector<std::string>{"remove_audio_clip 0 0"});
    // The key at -1 s goes in front of those at 0 s and 4 s, so the 4 s key the menu was opened on
    // moves from position 1 to 2. Inserting at the front also keeps the keys in time order.
    EXPECT_EQ(choose_after("scenes/0/cameras/0/kf1", 0,
                           [](P p) {
                               engine::camera_keyframe early;
                               early.time = -1.0;
                               auto& keys = p.scenes[0].camera_tracks[0].keyframes.write();
                               keys.insert(keys.begin(), early);
                           }),
              std::vector<std::string>{"edit_camera_keyframe intro 0 2"});
    // Removing the orbit modifier shifts the shake modifier from position 1 to 0, and the edit
    // must follow it.
    EXPECT_EQ(choose_after("scenes/0/cameras/0/modifiers/1", 0,
                           [](P p) { p.scenes[0].camera_tracks[0].modifiers.erase(p.scenes[0].camera_tracks[0].modifiers.begin()); }),
              std::vector<std::string>{"edit_camera_modifier 0 0 0"});
    EXPECT_EQ(choose_after("resources/textures/1", 1,
                           [](P p) { p.resources.textures.erase(p.resources.textures.begin()); }),
              std::vector<std::string>{"delete_texture 0"});
    // Items that add an asset follow the asset as well: with "mesh_box" gone, "mesh_ring" moves
    // from index 1 to 0 while the scene stays at 0.
    EXPECT_EQ(choose_after("scenes/0/objects", 1,
                           [](P p) { p.resources.object_assets.erase(p.resources.object_assets.begin()); }),
              std::vector<std::string>{"add_object_with_asset 0 0"});
    // Here the target scene moves and the asset does not: the clip goes to scene 1, where "Intro"
    // now is, with "audio_hit" still at index 1.
    EXPECT_EQ(choose_after("scenes/0/audio", 1, [](P p) { std::swap(p.scenes[0], p.scenes[1]); }),
              std::vector<std::string>{"add_audio_clip 1 1"});

    // Gone records: nothing happens.
    EXPECT_TRUE(choose_after("scenes/0/layers/1", 2,
                             [](P p) { p.scenes[0].framebuffer_layers.erase(p.scenes[0].framebuffer_layers.begin() + 1); })
                    .empty());
    // Position 0 still holds a scene, "Outro", so an item that trusted its old position would
    // select the wrong one.
    EXPECT_TRUE(choose_after("scenes/0", 0, [](P p) { p.scenes.erase(p.scenes.begin()); }).empty());
    // A key whose time has changed counts as gone, even though its track and its position 0 are
    // still there.
    EXPECT_TRUE(choose_after("scenes/0/cameras/0/kf0", 1, [](P p) { p.scenes[0].camera_tracks[0].keyframes.write()[0].time = 0.5; })
                    .empty());
    EXPECT_TRUE(choose_after("scenes/0/lights/0/modifiers/0", 1, [](P p) { p.scenes[0].light_tracks[0].modifiers.clear(); })
                    .empty());
    EXPECT_TRUE(choose_after("resources/audio/1", 1, [](P p) { p.resources.audio_tracks.pop_back(); }).empty());
    // "mesh_ring" now sits at index 0, where "mesh_box" was, and must not be added in its place.
    EXPECT_TRUE(choose_after("scenes/0/objects", 0, [](P p) { p.resources.object_assets.erase(p.resources.object_assets.begin()); })
                    .empty());
    // The track keeps its position and its other fields. The changed id alone is enough to make
    // the item do nothing.
    EXPECT_TRUE(choose_after("scenes/0/objects/1", 1, [](P p) { p.scenes[0].object_tracks[1].id = "renamed"; }).empty());
}

TEST(explorer_menu, keyframe_and_modifier_deletions_are_one_edit_each) {
    // Without an edit runner the project changes in place.
    {
        explorer_rig r;
        std::vector<std::string> calls;
        record_callbacks(r.explorer, calls);
        // The braces give scene, track and item position, then the track kind. Removing key 0
        // leaves the camera with its 4 s key, which the checks below confirm by its time.
        EXPECT_TRUE(r.explorer.delete_keyframe({0, 0, 0, eg::explorer_track_kind::camera}));
        ASSERT_EQ(r.project.scenes[0].camera_tracks[0].keyframes.size(), 1u);
        EXPECT_EQ(r.project.scenes[0].camera_tracks[0].keyframes[0].time, 4.0);
        EXPECT_TRUE(r.explorer.delete_modifier({0, 0, 0, eg::explorer_track_kind::object}));
        EXPECT_TRUE(r.project.scenes[0].object_tracks[0].modifiers.empty());
        // Each successful deletion refreshes the editors first and then raises the refresh after
        // the edit, so two deletions leave four lines.
        EXPECT_EQ(calls, (std::vector<std::string>{"refresh_editors", "refresh_after_edit", "refresh_editors",
                                                   "refresh_after_edit"}));
        // Positions that name nothing remove nothing and refresh nothing.
        calls.clear();
        const std::string before = engine::write_project(r.project);
        // Position 1 held a key until the first deletion above; with one key left it is out of
        // range. The other calls try a missing scene, a missing track and a modifier position past
        // the end.
        EXPECT_FALSE(r.explorer.delete_keyframe({0, 0, 1, eg::explorer_track_kind::camera}));
        EXPECT_FALSE(r.explorer.delete_keyframe({2, 0, 0, eg::explorer_track_kind::light}));
        // The track does have a key 0, but this kind is refused here; the menu sends such
        // deletions to on_delete_postprocess_keyframe.
        EXPECT_FALSE(r.explorer.delete_keyframe({0, 0, 0, eg::explorer_track_kind::postprocess}));
        EXPECT_FALSE(r.explorer.delete_modifier({0, 3, 0, eg::explorer_track_kind::object}));
        EXPECT_FALSE(r.explorer.delete_modifier({0, 0, 2, eg::explorer_track_kind::light}));
        // Comparing the written form of the whole project catches a change in any record that is
        // written out, not just in the tracks named above.
        EXPECT_EQ(engine::write_project(r.project), before);
        EXPECT_TRUE(calls.empty());
    }
    // With one, the change runs through it with its kind, and a refused edit refreshes nothing.
    explorer_rig r;
    std::vector<std::string> calls;
    record_callbacks(r.explorer, calls);
    // The runner applies edits to this copy, so a change that bypassed the runner would show up in
    // r.project.
    engine::project copy = r.project;
    bool accept = true;
    r.explorer.on_edit_project = [&](engine::timeline_change_kind kind, const eg::ObjectExplorer::project_edit& edit) {
        calls.push_back(fmt::format("edit {}", engine::timeline_change_kind_name(kind)));
        // The kind is recorded before the decision, so refused edits leave a line too. With accept
        // false the edit itself is never run.
        return accept && edit(copy);
    };
    // The light has a single key and object track 2 has none, so in these two calls the runner
    // accepts but the edit finds nothing to remove and returns false.
    EXPECT_TRUE(r.explorer.delete_keyframe({0, 0, 1, eg::explorer_track_kind::light}) == false);
    EXPECT_TRUE(r.explorer.delete_keyframe({0, 2, 0, eg::explorer_track_kind::object}) == false);
    EXPECT_TRUE(r.explorer.delete_keyframe({0, 0, 1, eg::explorer_track_kind::object}));
    EXPECT_EQ(copy.scenes[0].object_tracks[0].keyframes.size(), 1u);
    EXPECT_EQ(r.project.scenes[0].object_tracks[0].keyframes.size(), 2u);
    accept = false;
    // Modifier 1 of the camera exists, so the false result here comes from the runner's refusal
    // and not from a bad position.
    EXPECT_FALSE(r.explorer.delete_modifier({0, 0, 1, eg::explorer_track_kind::camera}));
    // Four requests leave four edit lines, and just the third, the one that succeeded, is followed
    // by the two refreshes.
    EXPECT_EQ(calls, (std::vector<std::string>{"edit transform", "edit transform", "edit transform", "refresh_editors",
                                               "refresh_after_edit", "edit transform"}));
}

TEST(explorer_menu, a_right_click_opens_the_shared_menu_at_the_pointer) {
    explorer_rig r;
    // A bare node with nothing but an id is enough, because the menu is worked out from the id and
    // the project.
    tree_node node;
    node.id = "scenes/0/lights/0";
    r.explorer.handle_context_menu(node, 150.0f, 90.0f);
    EXPECT_TRUE(r.menu->visible);
    EXPECT_TRUE(r.menu->just_opened);
    EXPECT_EQ(r.menu->x, 150.0f);
    EXPECT_EQ(r.menu->anchor_y, 90.0f);
    EXPECT_EQ(labels_of(r.menu->items), (std::vector<std::string>{"Properties", "Remove From Scene"}));

    // A node without items leaves the shared menu as it was; so does a missing project.
    node.id = "scenes/0/environment";
    // The pointer is at 10 this time, so an x still at 150 and the two light items show that the
    // menu was not opened again.
    r.explorer.handle_context_menu(node, 10.0f, 10.0f);
    EXPECT_EQ(r.menu->x, 150.0f);
    EXPECT_EQ(r.menu->items.size(), 2u);
    // "scenes" gives "Add Scene" whenever there is a project, so the unchanged menu and the empty
    // item list come from the missing document alone.
    r.explorer.document = nullptr;
    node.id = "scenes";
    r.explorer.handle_context_menu(node, 10.0f, 10.0f);
    EXPECT_EQ(r.menu->items.size(), 2u);
    EXPECT_TRUE(r.explorer.menu_items("scenes").empty());
}

TEST(explorer_menu, edit_object_asset_opens_the_mesh_editor_when_no_one_takes_it) {
    explorer_rig r;
    eg::MeshEditor mesh(r.manager, r.manager.add_panel());
    r.explorer.mesh_editor = &mesh;
    // No callback is set yet, so the request goes to the mesh editor. Index 5 is past the two
    // object assets and must open nothing, while index 1 opens "mesh_ring".
    r.explorer.edit_object_asset(5);
    EXPECT_FALSE(mesh.object_open);
    r.explorer.edit_object_asset(1);
    EXPECT_TRUE(mesh.object_open);
    EXPECT_EQ(mesh.edited_object_id, "mesh_ring");

    std::vector<std::string> calls;
    // From here on on_edit_object_asset is set and takes the request, so asking for asset 0 leaves
    // the mesh editor on "mesh_ring" instead of switching it to "mesh_box".
    record_callbacks(r.explorer, calls);
    r.explorer.edit_object_asset(0);
    EXPECT_EQ(calls, std::vector<std::string>{"edit_object_asset 0"});
    EXPECT_EQ(mesh.edited_object_id, "mesh_ring");
}

}  // namespace
