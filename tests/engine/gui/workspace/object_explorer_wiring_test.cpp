// The object explorer in the editor: its window placed and shown after the layout flag, closed through the
// flag, docked and toggled with the layout windows, its tree from the application's project, every callback
// reaching the workspace operation that does the work, and its own deletions one undo step each.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/owned_pixels.h"
#include "engine/gui/explorer/object_explorer.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "explorer_fixture_project.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

using u64 = std::uint64_t;
using strings = std::vector<std::string>;

// The other engineers' operations the explorer reaches, recorded.
struct explorer_workspace : recording_workspace {
    using recording_workspace::recording_workspace;
    // Each override below writes one line and calls no base version, so that line is its whole
    // effect here. The wiring table compares these lines as exact text, so changing a word or the
    // order of the arguments in a format string breaks the matching case.
    void record(std::string line) { calls.push_back(std::move(line)); }
    void delete_texture(u64 i) override { record(fmt::format("delete texture {}", i)); }
    void delete_object_asset(u64 i) override { record(fmt::format("delete object asset {}", i)); }
    void delete_audio_track(u64 i) override { record(fmt::format("delete audio track {}", i)); }
    void edit_scene_sky(u64 s) override { record(fmt::format("edit sky {}", s)); }
    void delete_postprocess_keyframe(u64 s, u64 t, u64 k) override {
        record(fmt::format("delete post key {} {} {}", s, t, k));
    }
    void add_camera_orbit_modifier(u64 s, u64 c) override { record(fmt::format("orbit {} {}", s, c)); }
    void place_object(u64 s, u64 a) override { record(fmt::format("place object {} {}", s, a)); }
    void place_object_in_current_scene(u64 a) override { record(fmt::format("place object here {}", a)); }
    void add_audio_at_playback_time(u64 a) override { record(fmt::format("audio at playhead {}", a)); }
    void add_audio_at_scene_start(u64 s, u64 a) override { record(fmt::format("audio at start {} {}", s, a)); }
    // The three track kinds share this one operation and are told apart by the number: the camera
    // callback passes 0, the light callback 1 and the object callback 2. Removing object track 1
    // of scene 0 therefore records "remove track 2 0 1".
    void remove_scene_track(std::int32_t kind, u64 s, u64 t) override {
        record(fmt::format("remove track {} {} {}", kind, s, t));
    }
    // The second argument is signed, as layers can be asked for on either side of zero; the table
    // passes 10 here and -20 to the procedural one.
    void add_texture_layer(u64 s, std::int32_t z) override { record(fmt::format("texture layer {} {}", s, z)); }
    void add_procedural_layer(u64 s, std::int32_t z) override { record(fmt::format("procedural layer {} {}", s, z)); }
    void delete_layer(u64 s, u64 l) override { record(fmt::format("delete layer {} {}", s, l)); }
    void duplicate_layer(u64 s, u64 l) override { record(fmt::format("duplicate layer {} {}", s, l)); }
    void move_layer(u64 s, u64 l, std::int32_t d) override { record(fmt::format("move layer {} {} {}", s, l, d)); }
    void toggle_layer(u64 s, u64 l) override { record(fmt::format("toggle layer {} {}", s, l)); }
    void isolate_layer(u64 s, u64 l) override { record(fmt::format("isolate layer {} {}", s, l)); }
    void show_all_layers(u64 s) override { record(fmt::format("show all layers {}", s)); }
    // The bool is formatted as a word, so opening object asset 1 with activation reads "open mesh
    // 1 true".
    void open_mesh_editor(u64 i, bool activate) override { record(fmt::format("open mesh {} {}", i, activate)); }
};

// The application with the recording editor object, its keyframe windows and the explorer made on a manager
// of the test's, on the explorer's fixture project with an empty history.
struct explorer_rig {
    // Members are destroyed in reverse order, so the manager and the controls it holds go before
    // the fixture and its application.
    engine::testing::editor_app_fixture fixture;
    velmar::gamedev::gui::gui_manager manager;
    // A plain pointer this rig does not delete; it is null until the constructor body has
    // installed the editor.
    explorer_workspace* w = nullptr;

    // The order of the steps matters. The editor is installed before anything goes through w, the
    // context menu exists before the explorer that takes it over, and the flag is set before the
    // window whose first visibility follows it. The explorer comes last, which is why its window
    // is the last control of the manager.
    explicit explorer_rig(const std::string& name, bool visible = true,
                          engine::project p = explorer_fixture_project())
        : fixture(name) {
        w = install_editor<explorer_workspace>(fixture, std::move(p));
        w->timeline_context_menu = manager.add_context_menu();
        w->setup_keyframe_editors(manager, nullptr);
        w->object_explorer_visible = visible;
        w->setup_object_explorer(manager, nullptr);
        // Drops whatever the setup recorded, so that a test sees only the calls its own action
        // caused.
        w->calls.clear();
    }
    // Valid only once setup_object_explorer has run, which the constructor sees to.
    eg::ObjectExplorer& explorer() { return *w->object_explorer; }
    engine::project& project() { return fixture.app->project(); }
    engine::edit_history& history() { return fixture.app->history(); }
};

// Checks the window as it stands straight after setup, before any layout pass has docked it, then
// closes it by calling its close handler directly.
TEST(explorer_wiring, the_window_is_placed_shown_after_its_flag_and_closed_through_it) {
    explorer_rig r("explorer_window");
    eg::ObjectExplorer& e = r.explorer();
    velmar::gamedev::gui::gui_panel* window = r.w->object_explorer_window();
    // Fatal on failure, because the lines after it read through the pointer.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, e.panel);
    EXPECT_EQ(window->x, 1600.0f);
    EXPECT_EQ(window->y, 60.0f);
    EXPECT_EQ(window->w, 300.0f);
    EXPECT_EQ(window->h, 260.0f);
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(r.manager.controls.back().get(), window);
    EXPECT_EQ(e.context_menu, r.w->timeline_context_menu);
    // The address is compared, not the content: the explorer must work on the application's own
    // project, so that an edit made elsewhere is there at its next refresh. The same holds for the
    // texture names below.
    EXPECT_EQ(e.document, &r.project());
    EXPECT_EQ(e.texture_names, &r.fixture.app->texture_ids());

    // The close button clears the flag, so the next "Toggle Object Explorer" shows it again.
    window->on_close();
    // The handler hides the window at once, without waiting for a layout pass, and clears the flag
    // as well. If only the window were hidden, the flag would still say shown and the next toggle
    // would turn it off instead of on.
    EXPECT_FALSE(window->visible);
    EXPECT_FALSE(r.w->object_explorer_visible);

    // A second rig with the flag false from the start shows that setup reads the flag rather than
    // showing the window every time.
    explorer_rig hidden("explorer_hidden", false);
    EXPECT_FALSE(hidden.w->object_explorer_window()->visible);
}

TEST(explorer_wiring, the_tree_shows_the_project_and_only_images_the_cache_still_holds) {
    explorer_rig r("explorer_refresh");
    // The editors' refresh rebuilds it (the recording workspace's own records the call instead).
    r.w->eg::editor_workspace::refresh_editors();
    const eg::ObjectExplorer& e = r.explorer();
    // Two top nodes are expected, with the scenes in the second; fatal, since the next lines index
    // into both.
    ASSERT_EQ(e.tree->nodes.size(), 2u);
    EXPECT_EQ(e.tree->nodes[1].label, "Scenes (2)");
    EXPECT_EQ(e.tree->nodes[1].children[0].label, "One");
    // The application's map may name an image the cache has dropped: it is never read.
    EXPECT_EQ(e.texture_lookup("tex_a"), nullptr);
    EXPECT_EQ(e.tree->nodes[0].children[0].children[0].detail, "Texture");
}

// One row of the table: raise fires a single explorer callback, observe turns what came of it into
// text, and that text must equal expected.
struct wiring_case {
    const char* name;
    // Takes the explorer as an argument because each case runs on a rig of its own, made after the
    // table.
    std::function<void(eg::ObjectExplorer&)> raise;
    // What the workspace shows afterwards: its recorded calls unless given.
    std::function<std::string(explorer_rig&)> observe;
    std::string expected;
};

// Joins the recorded calls with a bar, so two calls "a" and "b" read "a|b" and no call reads as
// the empty string. A case that uses it thus also fails on an extra call, and the cases with an
// index out of range expect the empty string to prove that nothing was reached.
std::string recorded(explorer_rig& r) {
    std::string out;
    for (const std::string& line : r.w->take_calls()) out += (out.empty() ? "" : "|") + line;
    return out;
}

// The last thing the workspace recorded: an inspector opening comes after the refreshes before it.
std::string last_call(explorer_rig& r) {
    const strings calls = r.w->take_calls();
    // The empty case is handled apart because back() on an empty vector is undefined; a callback
    // that did nothing then shows up as a plain mismatch.
    return calls.empty() ? std::string() : calls.back();
}

// Operations that the recording workspace overrides are checked by their recorded text. The others
// really run, and are checked by what they leave in the project or the workspace, mostly a count.
TEST(explorer_wiring, every_callback_reaches_its_operation) {
    using E = eg::ObjectExplorer&;
    using R = explorer_rig&;
    // Shared by the three scene cases. The fixture project has two scenes, so adding or
    // duplicating one gives 3 and deleting one gives 1.
    const auto scenes = [](R r) { return fmt::format("scenes {}", r.project().scenes.size()); };
    const wiring_case cases[] = {
        {"delete texture", [](E e) { e.on_delete_texture(1); }, recorded, "delete texture 1"},
        {"delete object asset", [](E e) { e.on_delete_object_asset(0); }, recorded, "delete object asset 0"},
        {"delete audio track", [](E e) { e.on_delete_audio_track(1); }, recorded, "delete audio track 1"},
        {"edit sky", [](E e) { e.on_edit_sky(1); }, recorded, "edit sky 1"},
        {"delete post key", [](E e) { e.on_delete_postprocess_keyframe(0, 0, 1); }, recorded, "delete post key 0 0 1"},
        {"orbit", [](E e) { e.on_add_orbit_modifier(0, 0); }, recorded, "orbit 0 0"},
        {"place object", [](E e) { e.on_add_object_with_asset(1, 0); }, recorded, "place object 1 0"},
        {"place object here", [](E e) { e.on_add_object_asset_to_active_scene(1); }, recorded, "place object here 1"},
        {"audio at playhead", [](E e) { e.on_add_audio_to_active_scene(0); }, recorded, "audio at playhead 0"},
        {"audio at start", [](E e) { e.on_add_audio_clip(1, 0); }, recorded, "audio at start 1 0"},
        {"remove camera", [](E e) { e.on_remove_camera(0, 0); }, recorded, "remove track 0 0 0"},
        {"remove light", [](E e) { e.on_remove_light(0, 0); }, recorded, "remove track 1 0 0"},
        {"remove object", [](E e) { e.on_remove_object(0, 1); }, recorded, "remove track 2 0 1"},
        {"texture layer", [](E e) { e.on_add_texture_layer(1, 10); }, recorded, "texture layer 1 10"},
        {"procedural layer", [](E e) { e.on_add_procedural_layer(1, -20); }, recorded, "procedural layer 1 -20"},
        {"delete layer", [](E e) { e.on_delete_layer(0, 2); }, recorded, "delete layer 0 2"},
        {"duplicate layer", [](E e) { e.on_duplicate_layer(0, 1); }, recorded, "duplicate layer 0 1"},
        {"move layer", [](E e) { e.on_move_layer(0, 1, -1); }, recorded, "move layer 0 1 -1"},
        {"toggle layer", [](E e) { e.on_toggle_layer(0, 1); }, recorded, "toggle layer 0 1"},
        {"isolate layer", [](E e) { e.on_isolate_layer(0, 2); }, recorded, "isolate layer 0 2"},
        {"show all layers", [](E e) { e.on_show_all_layers(0); }, recorded, "show all layers 0"},
        {"edit texture", [](E e) { e.on_edit_texture(1); }, recorded, "open texture 1"},
        {"edit audio", [](E e) { e.on_edit_audio(0); }, recorded, "open audio 0 true true"},
        {"edit object asset", [](E e) { e.on_edit_object_asset(1); }, recorded, "open mesh 1 true"},
        {"refresh editors", [](E e) { e.on_refresh_editors(); }, recorded, "editors"},
        {"select scene", [](E e) { e.on_select_scene(1); },
         [](R r) { return fmt::format("current {}", r.w->current_scene_index()); }, "current 1"},
        {"add scene", [](E e) { e.on_add_scene(); }, scenes, "scenes 3"},
        {"duplicate scene", [](E e) { e.on_duplicate_scene(0); }, scenes, "scenes 3"},
        {"delete scene", [](E e) { e.on_delete_scene(1); }, scenes, "scenes 1"},
        {"add camera", [](E e) { e.on_add_camera(1); },
         [](R r) { return fmt::format("cameras {}", r.project().scenes[1].camera_tracks.size()); }, "cameras 2"},
        {"add light", [](E e) { e.on_add_light(1); },
         [](R r) { return fmt::format("lights {}", r.project().scenes[1].light_tracks.size()); }, "lights 2"},
        {"add object", [](E e) { e.on_add_object(1); },
         [](R r) { return fmt::format("objects {}", r.project().scenes[1].object_tracks.size()); }, "objects 2"},
        {"add texture", [](E e) { e.on_add_texture(); },
         [](R r) {
             // Looks for the refresh anywhere in the joined calls, since its place among them does
             // not matter here. The bool prints as a word, giving "textures 4 true".
             return fmt::format("textures {} {}", r.project().resources.textures.size(), recorded(r).find("editors") != std::string::npos);
         },
         "textures 4 true"},
        {"add object asset", [](E e) { e.on_add_object_asset(); },
         [](R r) { return fmt::format("assets {}", r.project().resources.object_assets.size()); }, "assets 4"},
        {"add post track", [](E e) { e.on_add_postprocess_track(1); },
         [](R r) { return fmt::format("post {}", r.project().scenes[1].postprocess_tracks.size()); }, "post 2"},
        {"anchor layer",
         [](E e) {
             // Empties the scene's layers first, through the explorer's document, which is the
             // application's project itself. The callback then has to add the layer, and the
             // result must be exactly one.
             e.document->scenes[1].framebuffer_layers.clear();
             e.on_add_scene_anchor_layer(1);
         },
         [](R r) {
             // Also reads the current scene: adding the layer to scene 1 must make that scene the
             // current one.
             return fmt::format("layers {} current {}", r.project().scenes[1].framebuffer_layers.size(),
                                r.w->current_scene_index());
         },
         "layers 1 current 1"},
        {"anchor layer present", [](E e) { e.on_add_scene_anchor_layer(0); },
         [](R r) {
             // Scene 0 has its three layers already, so the callback must leave the count at 3 and
             // add no undo step.
             return fmt::format("layers {} steps {}", r.project().scenes[0].framebuffer_layers.size(), r.history().undo.size());
         },
         "layers 3 steps 0"},
        {"anchor layer out of range", [](E e) { e.on_add_scene_anchor_layer(2); }, recorded, ""},
        {"clip properties", [](E e) { e.on_edit_audio_clip(0, 0); }, last_call, "property 9 0 0 0"},
        {"remove clip", [](E e) { e.on_remove_audio_clip(0, 0); },
         [](R r) { return fmt::format("clips {}", r.project().scenes[0].audio_clips.size()); }, "clips 0"},
        {"camera key", [](E e) { e.on_edit_camera_keyframe("s1", 0, 1); },
         [](R r) {
             // Opening a key names the scene by its id but the track and key by index. The track
             // index sits in the slot of its kind, slot 0 for a camera here and slot 2 in the
             // object case below.
             return fmt::format("{} {} {} {} {}", r.w->keyframe_editing, r.w->keyframe_editor_kind, r.w->keyframe_scene_id,
                                r.w->keyframe_track_index[0], r.w->keyframe_index);
         },
         "true 0 s1 0 1"},
        {"light key", [](E e) { e.on_edit_light_keyframe("s1", 0, 0); },
         [](R r) { return fmt::format("{} {}", r.w->keyframe_editor_kind, r.w->keyframe_scene_id); }, "1 s1"},
        {"object key", [](E e) { e.on_edit_object_keyframe("s1", 1, 0); },
         [](R r) { return fmt::format("{} {}", r.w->keyframe_editor_kind, r.w->keyframe_track_index[2]); }, "2 1"},
        {"post key out of range", [](E e) { e.on_edit_postprocess_keyframe(0, 0, 2); }, recorded, ""},
        {"post key", [](E e) { e.on_edit_postprocess_keyframe(0, 0, 1); }, last_call, "property 13 0 0 1"},
        {"camera modifier", [](E e) { e.on_edit_camera_modifier(0, 0, 1); }, last_call, "property 5 0 0 1"},
        {"light modifier", [](E e) { e.on_edit_light_modifier(1, 0, 2); }, last_call, "property 6 1 0 2"},
        {"object modifier", [](E e) { e.on_edit_object_modifier(0, 1, 0); }, last_call, "property 7 0 1 0"},
        {"camera properties", [](E e) { e.on_camera_properties(0, 0); }, last_call, "property 2 0 0 0"},
        {"light properties", [](E e) { e.on_light_properties(1, 0); }, last_call, "property 3 1 0 0"},
        {"object properties", [](E e) { e.on_object_properties(0, 1); }, last_call, "property 4 0 1 0"},
        {"layer properties", [](E e) { e.on_layer_properties(0, 2); }, last_call, "property 11 0 2 0"},
    };
    for (const wiring_case& c : cases) {
        // A new rig for each case, so that the counts start from the fixture project and no case
        // sees another's edits. The pointer difference is the index of the case and gives each
        // fixture its own name; it works only because c is a reference into the array.
        explorer_rig r(fmt::format("explorer_wiring_{}", &c - cases));
        ASSERT_TRUE(c.raise) << c.name;
        c.raise(r.explorer());
        EXPECT_EQ(c.observe(r), c.expected) << c.name;
    }
}

// Deletes a keyframe and a modifier from a camera, a light and an object track through the
// explorer's own menu items, and takes each deletion back and forward again.
TEST(explorer_wiring, the_explorers_own_deletions_are_one_undo_step_each) {
    engine::project p = explorer_fixture_project();
    engine::modifier m;
    // One modifier goes on a track of each kind so that the "modifiers/0" rows exist. This happens
    // before the project is handed to the rig, so it leaves no step in the history.
    m.id = "spin";
    p.scenes[0].camera_tracks[0].modifiers.push_back(m);
    p.scenes[0].light_tracks[0].modifiers.push_back(m);
    p.scenes[0].object_tracks[0].modifiers.push_back(m);
    explorer_rig r("explorer_deletions", true, std::move(p));
    eg::ObjectExplorer& e = r.explorer();
    // Runs the menu item with the given label on the given tree row, as a click on it would.
    const auto choose = [&](const char* id, const char* label) {
        for (auto& item : e.menu_items(id)) {
            // Leaves right after the action, so the loop does not go on over items of a row that
            // has just been deleted.
            if (item.label == label) return item.action();
        }
        // Not fatal: the failure names the missing item, and the count check after the call fails
        // too.
        ADD_FAILURE() << "no item " << label << " on " << id;
    };
    // Each id is the path of a tree row, and count reads the list that row belongs to.
    // "scenes/0/cameras/0/kf1" is key 1 of the first camera track in the first scene, so its list
    // is that track's keyframes.
    const struct {
        const char* id;
        std::function<std::size_t(engine::project&)> count;
    } deletions[] = {
        {"scenes/0/cameras/0/kf1", [](engine::project& p) { return p.scenes[0].camera_tracks[0].keyframes.size(); }},
        {"scenes/0/lights/0/kf0", [](engine::project& p) { return p.scenes[0].light_tracks[0].keyframes.size(); }},
        {"scenes/0/objects/0/kf0", [](engine::project& p) { return p.scenes[0].object_tracks[0].keyframes.size(); }},
        {"scenes/0/cameras/0/modifiers/0", [](engine::project& p) { return p.scenes[0].camera_tracks[0].modifiers.size(); }},
        {"scenes/0/lights/0/modifiers/0", [](engine::project& p) { return p.scenes[0].light_tracks[0].modifiers.size(); }},
        {"scenes/0/objects/0/modifiers/0", [](engine::project& p) { return p.scenes[0].object_tracks[0].modifiers.size(); }},
    };
    // All deletions run on the same rig, and each pass ends with the redo, so they add up. The
    // paths stay valid because every row of the table shortens a different list.
    for (const auto& d : deletions) {
        const std::string before = text_of(r.project());
        const std::size_t count = d.count(r.project());
        // Taken afresh in each pass, as the steps of the earlier passes are still in the history.
        const std::size_t steps = r.history().undo.size();
        // Clears what the undo and redo of the pass before recorded; otherwise the first call
        // checked below could be one of theirs.
        r.w->calls.clear();
        choose(d.id, "Delete");
        EXPECT_EQ(d.count(r.project()), count - 1) << d.id;
        // Fatal, because with no new step the undo below would take back something else.
        ASSERT_EQ(r.history().undo.size(), steps + 1) << d.id;
        EXPECT_TRUE(r.history().has_unsaved_changes());
        // The editors and then the views after an edit are refreshed.
        const strings calls = r.w->take_calls();
        // Guards the front() on the next line, which is undefined on an empty vector.
        ASSERT_FALSE(calls.empty()) << d.id;
        EXPECT_EQ(calls.front(), "editors") << d.id;
        // Taken before the undo, as the state that the redo has to bring back. Comparing the whole
        // project as text also catches a change outside the list that was counted.
        const std::string after = text_of(r.project());
        ASSERT_TRUE(r.w->undo());
        EXPECT_EQ(text_of(r.project()), before) << d.id;
        ASSERT_TRUE(r.w->redo());
        EXPECT_EQ(text_of(r.project()), after) << d.id;
    }
}

// The layout pass is what applies the flag and the toggle to the window, so each change below is
// followed by one before the window is checked.
TEST(explorer_wiring, the_layout_shows_docks_and_hides_the_window_with_the_layout_windows) {
    explorer_rig r("explorer_layout");
    velmar::gamedev::gui::gui_panel& window = *r.w->object_explorer_window();
    r.w->layout_editor_panels();
    EXPECT_TRUE(window.visible);
    // Checks the right edge rather than x, so the window must touch the side of the 1920 wide view
    // whatever width the layout gives it.
    EXPECT_EQ(window.x + window.w, 1920.0f);
    EXPECT_EQ(window.y, 38.0f);
    // The tree fills the docked window.
    EXPECT_EQ(r.explorer().tree->w, window.w - 2.0f * window.padding);

    r.w->toggle_layout_windows();  // F1
    r.w->layout_editor_panels();
    EXPECT_FALSE(window.visible);
    // Brings the layout windows back, so that after the next layout only the cleared flag can be
    // what hides the explorer.
    r.w->toggle_layout_windows();
    // Sets the flag alone, without the close handler, so hiding the window is left to the layout
    // pass.
    r.w->object_explorer_visible = false;
    r.w->layout_editor_panels();
    EXPECT_FALSE(window.visible);
}

}  // namespace
}  // namespace workspace_test
