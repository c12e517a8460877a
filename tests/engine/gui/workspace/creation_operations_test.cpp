/*
 * Tests what the workspace creates in a project: textures, audio, meshes, layers, tracks and
 * objects, and the id repair made when the property editor opens. Each test builds a rig on the
 * small project or a changed copy, calls the workspace directly, and reads the project, the undo
 * history and the recorded calls. One creation may add several things, such as a 3D layer with a
 * camera or a mesh with an object, and all of them must form a single undo step. Tracks and layers
 * start with one key at the start of their scene, but not before 0 s.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "validation_issues.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

using strings = std::vector<std::string>;

// Returns the first parameter of that name, or null when there is none. The pointer leads into the
// list, so it is good only while the list stays unchanged.
const engine::parameter* param(const engine::parameter_list& list, const char* name) {
    for (const engine::parameter& p : list) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

// Each creation is one step: undone and redone exactly, and the project reads as changed.
TEST(editor_creation, every_creation_is_one_undoable_step_that_marks_the_project_unsaved) {
    struct creation {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each gets the
        // workspace of the fresh rig made for its case.
        void (*run)(recording_workspace&);
    } cases[] = {
        {"texture", [](recording_workspace& w) { w.add_texture(); }},
        {"texture file", [](recording_workspace& w) { w.add_texture_from_file("pictures/picture.png"); }},
        {"audio file", [](recording_workspace& w) { w.add_audio_from_file("sounds/beat.wav"); }},
        {"mesh", [](recording_workspace& w) { w.add_mesh(); }},
        {"3D layer", [](recording_workspace& w) { w.ensure_scene_3d_layer(1); }},
        {"camera", [](recording_workspace& w) { w.add_camera(1); }},
        {"light", [](recording_workspace& w) { w.add_light(1); }},
        {"object", [](recording_workspace& w) { w.add_object(1); }},
        {"post track", [](recording_workspace& w) { w.add_postprocess_track(1); }},
    };
    for (const creation& c : cases) {
        SCOPED_TRACE(c.name);
        rig r("ws-create");
        // Sets the saved point at the untouched project, so the change flag must turn on with the
        // creation and off again with its undo.
        r.history().mark_saved();
        expect_one_undoable_step(r, [&] { c.run(*r.w); });
        EXPECT_TRUE(r.history().has_unsaved_changes());
        // An undo of an earlier edit no longer drops what was created after it silently: the creation is
        // undone first, as its own step.
        ASSERT_TRUE(r.w->undo());
        EXPECT_FALSE(r.history().has_unsaved_changes());
    }
}

TEST(editor_creation, resources_take_ids_and_names_from_their_list) {
    rig r("ws-resources");
    EXPECT_EQ(r.w->add_texture(), 1u);
    // A reference into the textures list, to be used only before the next texture is added, since
    // growing the list may move its elements.
    const engine::texture_asset& t = r.project().resources.textures[1];
    EXPECT_EQ(t.id, "texture_1");
    // The id and the name count differently: texture_1 was still free, while the name gives the
    // place in the list, and this is the second texture.
    EXPECT_EQ(t.name, "Texture 2");
    ASSERT_NE(param(t.params, "template_id"), nullptr);
    EXPECT_EQ(std::get<std::string>(param(t.params, "template_id")->value), "texture.procedural.checkerboard");
    EXPECT_EQ(std::get<std::int32_t>(param(t.params, "width")->value), 512);

    EXPECT_EQ(r.w->add_texture_from_file("pictures/picture.png"), 2u);
    EXPECT_EQ(r.project().resources.textures[2].name, "picture");
    EXPECT_EQ(r.project().resources.textures[2].format, engine::texture_format::rgba8);
    EXPECT_EQ(std::get<std::string>(param(r.project().resources.textures[2].params, "path")->value),
              "pictures/picture.png");
    // The path ends in a slash and so has no file name to take. The name falls back to the counted
    // form, here for the fourth texture.
    r.w->add_texture_from_file("pictures/");
    EXPECT_EQ(r.project().resources.textures[3].name, "Texture 4");

    EXPECT_EQ(r.w->add_audio_from_file("sounds/beat.wav"), 1u);
    // The small project already holds audio_1, so the new track gets the next number.
    EXPECT_EQ(r.project().resources.audio_tracks[1].id, "audio_2");
    EXPECT_EQ(r.project().resources.audio_tracks[1].name, "beat");

    r.w->take_calls();
    // Cleared first, so that the flag found set below comes from add_mesh and not from the
    // creations above.
    r.app().runtime_sync_pending = false;
    r.w->add_mesh();
    const engine::object_asset& mesh = r.project().resources.object_assets.back();
    EXPECT_EQ(mesh.id, "mesh_1");
    EXPECT_EQ(mesh.name, "Cube 2");
    EXPECT_EQ(mesh.source_kind, engine::object_source_kind::recipe);
    EXPECT_EQ(mesh.recipe.source.primitive, "cube");
    EXPECT_EQ(mesh.shader_id, "default");
    EXPECT_EQ(r.w->take_calls(), strings{"editors"});
    EXPECT_TRUE(r.app().runtime_sync_pending && r.app().full_rebuild_wanted);
}

TEST(editor_creation, tracks_come_with_a_3d_layer_and_their_first_key) {
    engine::project p = small_project();
    engine::framebuffer_layer image;
    image.id = "img";
    image.source_type = engine::framebuffer_layer_source_type::image;
    p.scenes[1].framebuffer_layers.push_back(image);
    // The two values have different homes: the phong intensity is a setting of the scene, the
    // bloom a setting of the project. The first key of a post track has to gather both, as checked
    // at the end.
    p.scenes[1].settings.fake_phong_intensity = 3.0f;
    p.settings.bloom_intensity = 1.5f;
    rig r("ws-tracks", p);
    // With a near plane of 0 the runtime camera is not taken as a view to copy, so the new key
    // gets the default position and a fov of 60.
    r.runtime().camera.near = 0.0f;
    r.w->add_camera(1);
    const engine::scene_record& s = r.project().scenes[1];
    ASSERT_EQ(s.framebuffer_layers.size(), 2u);  // an image layer is no 3D layer
    const engine::framebuffer_layer& layer = s.framebuffer_layers[1];
    EXPECT_EQ(layer.id, "fb_layer_1");
    EXPECT_EQ(layer.name, "3D Scene");
    ASSERT_EQ(layer.keyframes.size(), 1u);
    // Key times are timeline times, so the first key stands at 10 s, where s2 starts, and not at
    // 0.
    EXPECT_EQ(layer.keyframes[0].time, 10.0);
    ASSERT_EQ(s.camera_tracks.size(), 1u);
    EXPECT_EQ(s.camera_tracks[0].id, "cam_1");
    EXPECT_EQ(s.camera_tracks[0].name, "Camera 1");
    const engine::camera_keyframe& ck = s.camera_tracks[0].keyframes.at(0);
    EXPECT_EQ(ck.time, 10.0);
    EXPECT_EQ(ck.position[1], 2.0f);
    EXPECT_EQ(ck.position[2], 4.0f);
    EXPECT_EQ(ck.fov, 60.0f);

    // A positive near plane makes the runtime camera count, and the second camera's key copies its
    // position, fov and near plane.
    r.runtime().camera.near = 0.5f;
    r.runtime().camera.fov = 40.0f;
    r.runtime().camera.position = {1.0f, 2.0f, 3.0f};
    r.w->add_camera(1);
    const engine::camera_keyframe& from_view = r.project().scenes[1].camera_tracks[1].keyframes.at(0);
    EXPECT_EQ(from_view.fov, 40.0f);
    EXPECT_EQ(from_view.near_z, 0.5f);
    EXPECT_EQ(from_view.position[0], 1.0f);
    EXPECT_FALSE(r.w->ensure_scene_3d_layer(1));  // never a second one
    // There is no scene 5. The call reports false, just as it does when the layer is already
    // there.
    EXPECT_FALSE(r.w->ensure_scene_3d_layer(5));

    r.w->add_light(1);
    const engine::scene_record& lit = r.project().scenes[1];
    EXPECT_TRUE(lit.settings.active_lighting);
    // at() throws when the track or the key is missing, which the test framework reports as a
    // failure, where plain indexing would be undefined.
    const engine::light_keyframe& lk = lit.light_tracks.at(0).keyframes.at(0);
    EXPECT_EQ(lit.light_tracks[0].name, "Light 1");
    EXPECT_EQ(lk.position[1], 2.0f);
    EXPECT_EQ(lk.radius, 8.0f);
    EXPECT_TRUE(lk.casts_shadows);

    r.w->add_postprocess_track(1);
    r.w->add_postprocess_track(1);
    const auto& posts = r.project().scenes[1].postprocess_tracks;
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].id, "postprocess_1");
    // Post tracks may share a name, but the ids must differ. Nothing keeps a scene from having two
    // of them.
    EXPECT_EQ(posts[1].id, "postprocess_2");
    EXPECT_EQ(posts[1].name, "Post Processing");
    EXPECT_EQ(posts[0].keyframes.at(0).fake_phong_intensity, 3.0f);
    EXPECT_EQ(posts[0].keyframes.at(0).bloom_intensity, 1.5f);
    // Everything above was created in scene 1, and that scene is the current one at the end.
    EXPECT_EQ(r.app().current_scene(), 1u);
}

// A scene may start before 0 s, where no key may stand: what is created in it takes its first key at 0 s,
// and the project validates as it did.
TEST(editor_creation, a_scene_that_starts_before_the_timeline_gets_first_keys_at_zero) {
    struct creation {
        const char* name;
        void (*run)(recording_workspace&);
        double (*first_key)(const engine::scene_record&);  // of what was created
    };
    // Shared by the three layer cases. It captures nothing, so it converts to the function pointer
    // in the table.
    const auto last_layer = [](const engine::scene_record& s) { return s.framebuffer_layers.back().keyframes.at(0).time; };
    const creation cases[] = {
        {"3D layer", [](recording_workspace& w) { w.ensure_scene_3d_layer(1); }, last_layer},
        {"texture layer", [](recording_workspace& w) { w.add_texture_layer(1, 0); }, last_layer},
        {"procedural layer", [](recording_workspace& w) { w.add_procedural_layer(1, 1); }, last_layer},
        {"camera", [](recording_workspace& w) { w.add_camera(1); },
         [](const engine::scene_record& s) { return s.camera_tracks.back().keyframes.at(0).time; }},
        {"light", [](recording_workspace& w) { w.add_light(1); },
         [](const engine::scene_record& s) { return s.light_tracks.back().keyframes.at(0).time; }},
        {"object", [](recording_workspace& w) { w.add_object(1); },
         [](const engine::scene_record& s) { return s.object_tracks.back().keyframes.at(0).time; }},
        {"placed mesh", [](recording_workspace& w) { w.place_object(1, 0); },
         [](const engine::scene_record& s) { return s.object_tracks.back().keyframes.at(0).time; }},
        {"post track", [](recording_workspace& w) { w.add_postprocess_track(1); },
         [](const engine::scene_record& s) { return s.postprocess_tracks.back().keyframes.at(0).time; }},
    };
    engine::project p = small_project();
    // Moves s2 to start before 0 s. The first key then belongs at the larger of -1 and 0, which is
    // 0.
    p.scenes[1].start_time = -1.0;
    for (const creation& c : cases) {
        SCOPED_TRACE(c.name);
        rig r("ws-early", p);
        // The moved scene may bring issues of its own, so only those that appear after the
        // creation count.
        const std::set<std::string> issues_before = issue_texts(r.project());
        expect_one_undoable_step(r, [&] { c.run(*r.w); });
        const engine::scene_record& s = r.project().scenes[1];
        // The key has to give way, not the scene: its start must still be -1 after the creation.
        ASSERT_EQ(s.start_time, -1.0);
        EXPECT_EQ(c.first_key(s), 0.0);
        // Looks at all layers in each case, because a track or an object may bring a 3D layer
        // along, whose key must obey the same limit.
        for (const engine::framebuffer_layer& l : s.framebuffer_layers)
            for (const engine::framebuffer_layer_keyframe& k : l.keyframes) EXPECT_GE(k.time, 0.0) << l.id;
        const std::vector<std::string> new_issues = issues_added(issues_before, r.project());
        EXPECT_TRUE(new_issues.empty()) << ::testing::PrintToString(new_issues);
    }
}

TEST(editor_creation, an_object_without_meshes_brings_a_cube) {
    engine::project p = small_project();
    p.resources.object_assets.clear();
    rig r("ws-object", p);
    // The cube and the object that uses it come as one step, so a single undo removes both.
    expect_one_undoable_step(r, [&] { r.w->add_object(1); });
    ASSERT_EQ(r.project().resources.object_assets.size(), 1u);
    EXPECT_EQ(r.project().resources.object_assets[0].id, "mesh_1");
    // The name counts the list, which was emptied above, so this is "Cube 1" where the small
    // project gives "Cube 2".
    EXPECT_EQ(r.project().resources.object_assets[0].name, "Cube 1");
    const engine::object_track& obj = r.project().scenes[1].object_tracks.at(0);
    EXPECT_EQ(obj.id, "obj_1");
    EXPECT_EQ(obj.name, "Object 1");
    EXPECT_EQ(obj.mesh_asset_id, "mesh_1");
    EXPECT_EQ(obj.shader_id, "default");
    EXPECT_EQ(obj.keyframes.at(0).time, 10.0);
    // There is no scene 9, so nothing is created and the history keeps its one step.
    r.w->add_object(9);
    EXPECT_EQ(r.history().undo.size(), 1u);
}

TEST(editor_creation, the_property_editor_repairs_ids_as_a_step_only_when_needed) {
    rig r("ws-property");
    // With the property editor off, the request is dropped: no window call and no repair.
    r.w->property_editor = false;
    r.w->open_property_editor({9, 1, 0, 0, ""});
    EXPECT_TRUE(r.w->take_calls().empty());

    r.w->property_editor = true;
    // Written straight into the project and not through the history. With this id named nothing
    // needs repair, so opening must leave the history empty.
    r.project().scenes[0].light_tracks[0].modifiers[0].id = "flicker";
    r.w->open_property_editor({9, 1, 0, 0, ""});
    EXPECT_EQ(r.w->take_calls(), strings{"property 9 1 0 0"});
    EXPECT_TRUE(r.history().undo.empty());

    r.project().scenes[1].id = "s1";  // two scenes share an id
    r.w->open_property_editor({5, 0, 0, 0, ""});
    // The repair comes first and refreshes the rows and editors. Only then does the property
    // window open, so it sees the new ids.
    EXPECT_EQ(r.w->take_calls(), (strings{"rows", "editors", "property 5 0 0 0"}));
    EXPECT_EQ(r.history().undo.size(), 1u);
    // The second of the two scenes is the one renamed. The test asks only that its id is no longer
    // s1, not which id it gets.
    EXPECT_NE(r.project().scenes[1].id, "s1");
}

}  // namespace
}  // namespace workspace_test
