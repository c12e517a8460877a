// The explorer's refresh after an edit writes only what changed into the view's nodes: after every edit of
// a table, and after undoing and redoing it, its tree, rows and selection equal those of an explorer that
// builds the whole tree afresh each time, with the same expanded flags stored by id.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/owned_pixels.h"
#include "engine/gui/explorer/explorer_rig.h"
#include "gui/gui_tree_view.h"

namespace {

using namespace explorer_test;

// Every node with its flag, texts and children, and every row with its depth: what the view shows.
void dump(const std::vector<tree_node>& list, int depth, std::string& out) {
    // Depth-first, a parent before its children, so a node in the wrong place changes the text
    // just as a wrong label does. The nested {} takes the padding width from depth * 2: depth 2
    // gives four spaces.
    for (const tree_node& n : list) {
        out += fmt::format("{:{}}{} {} | {} | {}\n", "", depth * 2, n.expanded ? '+' : '-', n.id, n.label, n.detail);
        dump(n.children, depth + 1, out);
    }
}

// A row's id is read through its node pointer, so a row left pointing at another node shows up
// here even when the nodes themselves are right. Row heights are not in the text; the second test
// looks at those.
std::string shown(const eg::ObjectExplorer& e) {
    std::string out;
    dump(e.tree->nodes, 0, out);
    out += "rows:\n";
    for (const auto& row : e.tree->rows) out += fmt::format("{} {} {}\n", row.depth, row.y, row.node->id);
    out += "selected: " + e.tree->selected_id + "\n";
    return out;
}

// What a user's click on a chevron does.
void toggle(eg::ObjectExplorer& e, const std::string& id) {
    // The order of the visit does not matter, since node ids are paths and the walk ends at the
    // first match. The pointers on the stack stay good because nothing adds or removes nodes
    // during the walk.
    std::vector<tree_node*> stack;
    for (tree_node& n : e.tree->nodes) stack.push_back(&n);
    while (!stack.empty()) {
        tree_node* n = stack.back();
        stack.pop_back();
        if (n->id == id) {
            n->expanded = !n->expanded;
            // The flag goes to two places: the node, for the rows of the tree as it stands, and
            // the map, which a later build reads by id. With only the node changed, the next whole
            // build would bring the old state back.
            e.tree->expanded_state[id] = n->expanded;
            e.tree->rebuild_rows();
            return;
        }
        for (tree_node& c : n->children) stack.push_back(&c);
    }
    ADD_FAILURE() << "no node " << id;
}

// A project with a third scene that shares the first one's keyframe lists, as a duplicate does.
engine::project three_scenes() {
    // The copy goes to the end, so the indexes of the other scenes stand. Its tracks keep the ids
    // they have in the first scene, and a later edit of scenes[0] must leave the copy's nodes as
    // they are.
    engine::project p = explorer_cases_project();
    engine::scene_record copy = p.scenes[0];
    copy.id = "intro_copy";
    copy.name = "Intro copy";
    p.scenes.push_back(copy);
    return p;
}

// The names map is passed beside the project because a newly built image changes the tree without
// any change to the project.
struct edit {
    const char* name;
    std::function<void(engine::project&, eg::ObjectExplorer::texture_name_map&)> apply;
};

using names_map = eg::ObjectExplorer::texture_name_map;

TEST(explorer_refresh, equals_a_whole_rebuild_after_every_edit_undo_and_redo) {
    // The names map is keyed by image address and keeps this pointer to the end of the test, so
    // the image has to outlive all the steps.
    core::owned_pixels built(64, 32);
    // The steps add up: each starts from the redone result of the one before, so their order
    // matters. keyframes[100] is there only after the long list is made, and the built image finds
    // tex_new only after that texture is added.
    const std::vector<edit> edits = {
        {"edit a keyframe's value",
         [](engine::project& p, names_map&) { p.scenes[0].camera_tracks[0].keyframes[0].position[0] = 3.5f; }},
        {"-0 over a keyframe's 0",
         [](engine::project& p, names_map&) { p.scenes[0].object_tracks[0].keyframes[1].rotation[1] = -0.0f; }},
        {"one key of a long list",
         [](engine::project& p, names_map&) {
             // Each new key is copied from the one just added, so the times climb by 0.25 and the
             // 200 keys span 50 seconds. The identity is cleared so that the copies do not carry
             // that of the key they came from.
             auto& keys = p.scenes[0].object_tracks[0].keyframes;
             for (int k = 0; k < 200; ++k) {
                 keys.push_back(keys.back());
                 keys.back().time += 0.25;
                 keys.back().identity = {};
             }
         }},
        {"its middle key's scale", [](engine::project& p, names_map&) {
             // Index 100 lies inside the run of keys added by the step before, with many unchanged
             // neighbours on both sides.
             p.scenes[0].object_tracks[0].keyframes[100].scale[2] = 0.125f;
         }},
        {"a light keyframe's colour",
         [](engine::project& p, names_map&) {
             // The resize makes sure keys[0] exists. A light key's text gives its kind, position,
             // direction and intensity but no colour, so this step changes the data and leaves the
             // text alone.
             auto& keys = p.scenes[0].light_tracks[0].keyframes;
             if (keys.empty()) keys.resize(1);
             keys[0].color = 0xFF102030u;
         }},
        {"move a keyframe in time",
         [](engine::project& p, names_map&) { p.scenes[0].object_tracks[0].keyframes[1].time = 3.25; }},
        {"deactivate a keyframe",
         [](engine::project& p, names_map&) { p.scenes[2].camera_tracks[0].keyframes[0].active = false; }},
        {"add a keyframe",
         [](engine::project& p, names_map&) {
             auto& keys = p.scenes[0].camera_tracks[0].keyframes;
             keys.push_back(keys.front());
             keys.back().time = 7.0;
         }},
        {"delete a keyframe",
         [](engine::project& p, names_map&) {
             // Key ids hold the index, not the key: once the first is gone, the old kf1 is shown
             // under the id kf0, and the last id disappears.
             auto& keys = p.scenes[2].object_tracks[0].keyframes;
             keys.erase(keys.begin());
         }},
        {"add a post-processing keyframe",
         [](engine::project& p, names_map&) {
             p.scenes[0].postprocess_tracks[0].keyframes.push_back(engine::postprocess_keyframe{});
         }},
        {"add a modifier",
         [](engine::project& p, names_map&) {
             engine::modifier m;
             m.id = "extra";
             p.scenes[0].light_tracks[0].modifiers.push_back(m);
         }},
        {"disable a modifier", [](engine::project& p, names_map&) { p.scenes[0].camera_tracks[0].modifiers[0].enabled = false; }},
        {"add a camera track",
         [](engine::project& p, names_map&) {
             // Put in front, the new track takes cameras/0 and pushes the old one to cameras/1, so
             // a track that did not change still gets new ids.
             engine::camera_track t = p.scenes[1].camera_tracks[0];
             t.id = "cam_extra";
             t.name = "Extra";
             p.scenes[1].camera_tracks.insert(p.scenes[1].camera_tracks.begin(), t);
         }},
        {"delete a light track",
         [](engine::project& p, names_map&) { p.scenes[0].light_tracks.erase(p.scenes[0].light_tracks.begin()); }},
        {"move an object track",
         [](engine::project& p, names_map&) {
             // The track that was given 200 keys goes to index 2, so both ids stay while the
             // number of children below each of them changes.
             std::swap(p.scenes[0].object_tracks[0], p.scenes[0].object_tracks[2]);
         }},
        {"rename a track", [](engine::project& p, names_map&) { p.scenes[2].object_tracks[1].name = "Renamed"; }},
        {"add a post-processing track",
         [](engine::project& p, names_map&) {
             p.scenes[1].postprocess_tracks.push_back(p.scenes[0].postprocess_tracks[0]);
         }},
        {"add a layer",
         [](engine::project& p, names_map&) {
             engine::framebuffer_layer l;
             l.id = "layer_new";
             p.scenes[1].framebuffer_layers.push_back(l);
         }},
        {"hide a layer", [](engine::project& p, names_map&) { p.scenes[0].framebuffer_layers[0].enabled = false; }},
        {"move a layer",
         [](engine::project& p, names_map&) {
             auto& layers = p.scenes[0].framebuffer_layers;
             std::swap(layers[0], layers[1]);
         }},
        {"delete a layer",
         [](engine::project& p, names_map&) {
             auto& layers = p.scenes[0].framebuffer_layers;
             layers.erase(layers.begin() + 1);
         }},
        {"add a clip",
         [](engine::project& p, names_map&) {
             engine::audio_track clip = p.scenes[0].audio_clips[0];
             clip.id = "clip_more";
             clip.clip_start_time = 2.0;
             p.scenes[1].audio_clips.push_back(clip);
         }},
        {"delete a clip",
         [](engine::project& p, names_map&) { p.scenes[0].audio_clips.erase(p.scenes[0].audio_clips.begin()); }},
        {"turn the sky off", [](engine::project& p, names_map&) { p.scenes[0].settings.sky_enabled = false; }},
        {"change a scene's span", [](engine::project& p, names_map&) { p.scenes[1].end_time = 20.0; }},
        {"add a texture",
         [](engine::project& p, names_map&) {
             p.resources.textures.push_back(p.resources.textures[0]);
             p.resources.textures.back().id = "tex_new";
         }},
        {"build a texture", [&built](engine::project&, names_map& n) { n[built.get()] = "tex_new"; }},
        {"delete a texture",
         [](engine::project& p, names_map&) { p.resources.textures.erase(p.resources.textures.begin()); }},
        {"rename a mesh the objects place",
         [](engine::project& p, names_map&) { p.resources.object_assets[0].name = "Crate"; }},
        {"add a mesh",
         [](engine::project& p, names_map&) {
             // A track whose asset is not in the resources shows the bare id, here missing_mesh.
             // Adding an asset with that id therefore reaches the texts inside a scene, though the
             // step touches only the resources.
             engine::object_asset a = p.resources.object_assets[0];
             a.id = "missing_mesh";
             a.name = "Found";
             p.resources.object_assets.push_back(a);
         }},
        {"delete a mesh",
         [](engine::project& p, names_map&) {
             p.resources.object_assets.erase(p.resources.object_assets.begin());
         }},
        {"rename the audio a clip plays",
         [](engine::project& p, names_map&) { p.resources.audio_tracks[0].name = "Anthem"; }},
        {"add audio",
         [](engine::project& p, names_map&) {
             p.resources.audio_tracks.push_back(p.resources.audio_tracks[1]);
             p.resources.audio_tracks.back().id = "audio_new";
         }},
        {"delete audio",
         [](engine::project& p, names_map&) { p.resources.audio_tracks.erase(p.resources.audio_tracks.begin()); }},
        {"add a scene",
         [](engine::project& p, names_map&) {
             engine::scene_record s;
             s.id = "added";
             s.name = "Added";
             p.scenes.push_back(s);
         }},
        {"insert a scene first",
         [](engine::project& p, names_map&) {
             // Every scene moves down one index while the expanded flags and the selection stay
             // with their paths: what was stored for scenes/0 now applies to the inserted scene.
             engine::scene_record s = p.scenes[1];
             s.id = "first";
             p.scenes.insert(p.scenes.begin(), s);
         }},
        {"duplicate a scene",
         [](engine::project& p, names_map&) {
             engine::scene_record s = p.scenes[1];
             s.id = "dup";
             p.scenes.insert(p.scenes.begin() + 2, s);
         }},
        {"move a scene up", [](engine::project& p, names_map&) { std::swap(p.scenes[2], p.scenes[3]); }},
        {"give a scene the id another had",
         [](engine::project& p, names_map&) {
             // The scene inserted first is at 0, and the duplicate, inserted at 2 and then swapped
             // with its neighbour, is at 3. So the two trade ids while their contents stay in
             // place, which a refresh matching scenes by id alone would confuse.
             p.scenes[0].id = "dup";
             p.scenes[3].id = "first";
         }},
        {"delete the first scene", [](engine::project& p, names_map&) { p.scenes.erase(p.scenes.begin()); }},
        {"delete every scene", [](engine::project& p, names_map&) { p.scenes.clear(); }},
    };

    // One explorer refreshes in place, the other builds the whole tree every time from a copy.
    explorer_rig inc;
    explorer_rig whole;
    inc.project = three_scenes();
    // Only the project and the names are copied across; each view keeps its own flags and
    // selection. A failed ASSERT returns from this lambda and not from the test, so the later
    // steps still run and report.
    const auto refresh = [&](const std::string& when) {
        inc.rebuild();
        whole.project = inc.project;
        whole.names = inc.names;
        // Without this the second explorer could refresh in place as well, and the comparison
        // would prove nothing.
        whole.explorer.forget_built_tree();
        whole.rebuild();
        ASSERT_EQ(shown(inc.explorer), shown(whole.explorer)) << when;
    };
    refresh("first build");
    // What the user opened, closed and selected, stored by id in both.
    for (eg::ObjectExplorer* e : {&inc.explorer, &whole.explorer}) {
        // These three nodes start expanded, so each toggle closes one. They have to come after the
        // first build, as toggle reports a failure for an id that is not in the tree.
        toggle(*e, "scenes/0/cameras/0");
        toggle(*e, "scenes/1/objects");
        toggle(*e, "resources/audio");
        // Once the scenes are deleted this id names no node; the two explorers must still agree on
        // the selection.
        e->tree->selected_id = "scenes/2/lights/0/kf0";
    }
    refresh("after the user's clicks");

    for (const edit& e : edits) {
        SCOPED_TRACE(e.name);
        // As the edit history keeps it: the project before the step, sharing what the step leaves alone;
        // undo and redo swap it with the live project.
        engine::project other = inc.project;
        // The undo below swaps projects only, so a change to the names stays. For the step that
        // builds a texture, undo and redo are thus refreshes with nothing changed.
        e.apply(inc.project, inc.names);
        refresh("edit");
        std::swap(inc.project, other);
        refresh("undo");
        // Swapping back leaves the edited project live, which the next step builds on.
        std::swap(inc.project, other);
        refresh("redo");
    }

    // Nodes the view was given by anyone else are replaced whole.
    inc.explorer.tree->set_nodes({});
    // The nodes are gone although the project is the same as at the last refresh, so comparing
    // projects alone would find nothing to write and leave the view empty.
    refresh("after set_nodes from elsewhere");
}

// A refresh that writes only texts (a key's value, a name) lays out no row: on a track of many keys that
// would walk every one of them. A refresh that adds a row lays them out again.
TEST(explorer_refresh, lays_out_the_rows_again_only_when_a_row_comes_or_goes) {
    explorer_rig r;
    r.project = three_scenes();
    r.rebuild();
    // A reference to the view's own list, so the checks after each rebuild read its present
    // contents.
    auto& rows = r.explorer.tree->rows;
    ASSERT_FALSE(rows.empty());
    const float height = rows.back().height;
    // A mark that a layout would wipe.
    rows.back().height = height + 1.0f;

    // Both values show in the tree, one in a key's detail and one in a scene's label, so the
    // refresh has texts to write while the number of rows stays the same.
    r.project.scenes[0].object_tracks[0].keyframes[1].position[0] = 4.5f;
    r.project.scenes[1].name = "Renamed";
    r.rebuild();
    EXPECT_EQ(rows.back().height, height + 1.0f) << "texts only: the rows stand";

    // The new key's row belongs to the first scene, far above the marked last row. The mark can go
    // only if the layout also covers the rows below the place of the change.
    auto& keys = r.project.scenes[0].object_tracks[0].keyframes;
    keys.push_back(keys.back());
    keys.back().time += 1.0;
    r.rebuild();
    EXPECT_EQ(rows.back().height, height) << "a row more: laid out again";
}

}  // namespace
