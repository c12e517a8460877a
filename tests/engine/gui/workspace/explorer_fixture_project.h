#pragma once

#include <string>

#include "engine/project/project.h"

namespace workspace_test {

// A project with two scenes and every kind of record the explorer shows.
//
// Resources: textures tex_a "Bricks", tex_b "Sky", tex_c "Noise"; meshes crate "Crate" (shader "bump",
// parameter "texture" = "tex_b"), rock "Rock" ("texture" = the number 7), empty "" (no name, shader
// "default"); audio tracks audio_1 "Intro", audio_2 "Theme", audio_3 "Outro".
//
// Scene s1 "One", 0 to 10 s, textures tex_b, tex_a, tex_b: camera cam_1 (keys at 0 s from (0, 3, -8)
// looking at (0, 1, 0) and at 5 s), light lamp_1, objects obj_1 "Crate 1" and obj_2 "Rock 1", layers
// fb_layer_1 "3D Scene" (z 0), fb_layer_2 "Stars" (image, z 10, with a keyframe and a modifier) and
// fb_layer_3 unnamed (procedural, z 20), post-processing track pp_1 (keys at 1 and 4 s), audio clip
// clip_1 of audio_2, an animation clip from obj_1 to obj_2 and a settings keyframe.
// Scene s2 "Two", 10 to 20 s, textures tex_b, tex_c, tex_b: camera cam_2 without keyframes, light
// lamp_2, object obj_1 "Rock 1", layer fb_layer_1 "3D Scene", post-processing track pp_1 (key at 12 s)
// and audio clip clip_1 of audio_1.
inline velmar::gamedev::engine::project explorer_fixture_project() {
    namespace engine = velmar::gamedev::engine;
    engine::project p;
    p.name = "Explorer";
    p.settings.default_render_width = 640;
    p.settings.default_render_height = 360;

    const auto texture = [](const char* id, const char* name) {
        engine::texture_asset t;
        t.id = id;
        t.name = name;
        t.params = {{"template_id", std::string("tex.checker")}, {"width", 8}, {"height", 8}};
        return t;
    };
    p.resources.textures = {texture("tex_a", "Bricks"), texture("tex_b", "Sky"), texture("tex_c", "Noise")};

    const auto mesh = [](const char* id, const char* name, const char* shader, engine::parameter_list params) {
        engine::object_asset a;
        a.id = id;
        a.name = name;
        a.shader_id = shader;
        a.params = {{"template_id", std::string("mesh.primitive.cube")}};
        a.params.insert(a.params.end(), params.begin(), params.end());
        return a;
    };
    p.resources.object_assets = {mesh("crate", "Crate", "bump", {{"texture", std::string("tex_b")}}),
                                 mesh("rock", "Rock", "", {{"texture", 7}}), mesh("empty", "", "default", {})};

    const auto audio = [](const char* id, const char* name) {
        engine::audio_track a;
        a.id = id;
        a.name = name;
        a.path = std::string(id) + ".wav";
        return a;
    };
    p.resources.audio_tracks = {audio("audio_1", "Intro"), audio("audio_2", "Theme"), audio("audio_3", "Outro")};

    const auto object = [](const char* id, const char* name, const char* mesh_id, double time) {
        engine::object_track t;
        t.id = id;
        t.name = name;
        t.mesh_asset_id = mesh_id;
        engine::object_keyframe k;
        k.time = time;
        t.keyframes.push_back(k);
        return t;
    };
    const auto layer = [](const char* id, const char* name, std::int32_t source, std::int32_t z) {
        engine::framebuffer_layer l;
        l.id = id;
        l.name = name;
        l.source_type = source;
        l.z_order = z;
        return l;
    };
    const auto postprocess = [](std::initializer_list<double> times) {
        engine::postprocess_track t;
        t.id = "pp_1";
        t.name = "Post Processing";
        for (double time : times) {
            engine::postprocess_keyframe k;
            k.time = time;
            t.keyframes.push_back(k);
        }
        return t;
    };
    const auto clip = [](const char* source_id, double end) {
        engine::audio_track c;
        c.id = "clip_1";
        c.source_audio_id = source_id;
        c.name = source_id;
        c.path = std::string(source_id) + ".wav";
        c.clip_end_time = end;
        return c;
    };

    engine::scene_record s1;
    s1.id = "s1";
    s1.name = "One";
    s1.end_time = 10.0;
    s1.texture_refs = {"tex_b", "tex_a", "tex_b"};
    engine::camera_track cam;
    cam.id = "cam_1";
    cam.name = "Camera 1";
    engine::camera_keyframe ck;
    ck.position[1] = 3.0f;
    ck.position[2] = -8.0f;
    ck.target[1] = 1.0f;
    cam.keyframes.push_back(ck);
    ck.time = 5.0;
    cam.keyframes.push_back(ck);
    s1.camera_tracks.push_back(cam);
    engine::light_track lamp;
    lamp.id = "lamp_1";
    lamp.name = "Light 1";
    lamp.keyframes.push_back(engine::light_keyframe{});
    s1.light_tracks.push_back(lamp);
    s1.object_tracks = {object("obj_1", "Crate 1", "crate", 0.0), object("obj_2", "Rock 1", "rock", 0.0)};
    engine::framebuffer_layer stars = layer("fb_layer_2", "Stars", engine::framebuffer_layer_source_type::image, 10);
    stars.source_asset_id = "tex_a";
    stars.opacity = 0.5f;
    stars.params = {{"fit", std::string("cover")}};
    engine::framebuffer_layer_keyframe stars_key;
    stars_key.time = 2.0;
    stars_key.state = static_cast<const engine::framebuffer_layer_state&>(stars);
    stars.keyframes.push_back(stars_key);
    engine::modifier twinkle;
    twinkle.id = "twinkle";
    twinkle.name = "Twinkle";
    stars.modifiers.push_back(twinkle);
    engine::framebuffer_layer effect = layer("fb_layer_3", "", engine::framebuffer_layer_source_type::procedural_effect, 20);
    effect.effect_id = "effect.tunnel";
    s1.framebuffer_layers = {layer("fb_layer_1", "3D Scene", engine::framebuffer_layer_source_type::scene_3d, 0),
                             stars, effect};
    s1.postprocess_tracks = {postprocess({1.0, 4.0})};
    s1.audio_clips = {clip("audio_2", 8.0)};
    engine::timeline_clip borrowed;
    borrowed.id = "anim_1";
    borrowed.source_id = "obj_1";
    borrowed.target_id = "obj_2";
    borrowed.clip_end_time = 4.0;
    s1.animation_clips = {borrowed};
    engine::scene_settings_keyframe sk;
    sk.time = 3.0;
    s1.settings_keyframes.push_back(sk);

    engine::scene_record s2;
    s2.id = "s2";
    s2.name = "Two";
    s2.start_time = 10.0;
    s2.end_time = 20.0;
    s2.texture_refs = {"tex_b", "tex_c", "tex_b"};
    engine::camera_track bare;
    bare.id = "cam_2";
    bare.name = "Camera 2";
    s2.camera_tracks.push_back(bare);
    engine::light_track lamp2;
    lamp2.id = "lamp_2";
    lamp2.keyframes.push_back(engine::light_keyframe{});
    s2.light_tracks.push_back(lamp2);
    s2.object_tracks = {object("obj_1", "Rock 1", "rock", 10.0)};
    s2.framebuffer_layers = {layer("fb_layer_1", "3D Scene", engine::framebuffer_layer_source_type::scene_3d, 0)};
    s2.postprocess_tracks = {postprocess({12.0})};
    s2.audio_clips = {clip("audio_1", 5.0)};

    p.scenes = {s1, s2};
    return p;
}

}  // namespace workspace_test
