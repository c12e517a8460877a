#pragma once

#include "engine/project/project.h"

namespace explorer_test {

namespace engine = velmar::gamedev::engine;

// Two scenes and every record kind the object explorer shows, with each case its texts and menus tell
// apart (inactive keys, disabled modifiers, hidden and unnamed layers, missing assets, a scene without id).
// Resources: textures "tex_wood" ("Wood") and "tex_sky" (unnamed); object assets "mesh_box" ("Box") and
// "mesh_ring" (unnamed); audio "audio_theme" ("Theme") and "audio_hit" (unnamed).
// Scene 0 "intro" ("Intro", 0 to 8 s, sky on): camera "cam_main" (keys 0 s and 4 s, the second inactive;
// an orbit and a disabled shake modifier), light "light_key" (a spot key at 1 s, a rotate modifier),
// objects "obj_box" (asset "mesh_box", keys 0 s and 2 s, a sine modifier), "obj_stray" (a missing asset)
// and "obj_bare" (no asset); layers "layer_3d", an unnamed hidden image layer "layer_logo" and a
// procedural "layer_fx"; clips "clip_theme" (unnamed, plays "audio_theme") and "clip_hit" ("Hit!",
// disabled); an unnamed post-processing track "post_main" (keys 0 s and 6 s, the second inactive).
// Scene 1 (no id, "Outro", 8 to 16 s): camera "cam_end" with a key at 9 s and a clip with neither id,
// name nor source.
inline engine::project explorer_cases_project() {
    engine::project p;
    p.name = "Explorer";
    p.resources.textures = {{"tex_wood", "Wood", {{"template_id", std::string("tex.checker")}}, 0},
                            {"tex_sky", "", {{"template_id", std::string("tex.checker")}}, 0}};
    engine::object_asset box;
    box.id = "mesh_box";
    box.name = "Box";
    box.params = {{"template_id", std::string("mesh.primitive.cube")}};
    engine::object_asset ring = box;
    ring.id = "mesh_ring";
    ring.name = "";
    p.resources.object_assets = {box, ring};
    engine::audio_track theme;
    theme.id = "audio_theme";
    theme.name = "Theme";
    theme.path = "missing_theme.wav";
    engine::audio_track hit = theme;
    hit.id = "audio_hit";
    hit.name = "";
    p.resources.audio_tracks = {theme, hit};

    engine::scene_record intro;
    intro.id = "intro";
    intro.name = "Intro";
    intro.end_time = 8.0;
    intro.settings.sky_enabled = true;
    intro.settings.sky_style_mode = 2;
    engine::scene_settings_keyframe sky_key;
    sky_key.time = 1.0;
    intro.settings_keyframes.push_back(sky_key);

    engine::camera_track cam;
    cam.id = "cam_main";
    cam.name = "Main Cam";
    engine::camera_keyframe ck;
    ck.position[1] = 1.0f;
    ck.position[2] = 5.0f;
    cam.keyframes.push_back(ck);
    ck.time = 4.0;
    ck.active = false;
    cam.keyframes.push_back(ck);
    engine::modifier orbit;
    orbit.id = "cam_main_modifier_1";
    orbit.name = "Camera Orbit";
    orbit.type = engine::modifier_type::orbit;
    orbit.radius = 4.0f;
    orbit.angular_speed = 0.75f;
    orbit.height = 2.0f;
    cam.modifiers.push_back(orbit);
    engine::modifier shake;
    shake.id = "cam_shake";
    shake.type = engine::modifier_type::shake;
    shake.enabled = false;
    cam.modifiers.push_back(shake);
    intro.camera_tracks.push_back(cam);

    engine::light_track light;
    light.id = "light_key";
    light.name = "Key";
    engine::light_keyframe lk;
    lk.time = 1.0;
    lk.type = engine::light_type::spotlight;
    lk.position[0] = 1.0f;
    lk.position[1] = 2.0f;
    lk.position[2] = 3.0f;
    lk.intensity = 1.5f;
    light.keyframes.push_back(lk);
    engine::modifier spin;
    spin.id = "light_spin";
    spin.name = "Spin";
    spin.type = engine::modifier_type::rotate_constant;
    spin.angular_velocity[1] = 1.5f;
    light.modifiers.push_back(spin);
    intro.light_tracks.push_back(light);

    engine::object_track obj;
    obj.id = "obj_box";
    obj.name = "Box 1";
    obj.mesh_asset_id = "mesh_box";
    engine::object_keyframe ok;
    obj.keyframes.push_back(ok);
    ok.time = 2.0;
    ok.position[0] = 1.25f;
    ok.rotation[1] = 0.5f;
    ok.scale[2] = 2.0f;
    obj.keyframes.push_back(ok);
    engine::modifier bob;
    bob.id = "bob";
    bob.name = "Bob";
    bob.amplitude = 0.5f;
    bob.frequency = 2.0f;
    obj.modifiers.push_back(bob);
    intro.object_tracks.push_back(obj);
    engine::object_track stray;
    stray.id = "obj_stray";
    stray.name = "Stray";
    stray.mesh_asset_id = "missing_mesh";
    intro.object_tracks.push_back(stray);
    engine::object_track bare;
    bare.id = "obj_bare";
    bare.name = "Bare";
    intro.object_tracks.push_back(bare);

    engine::framebuffer_layer scene_layer;
    scene_layer.id = "layer_3d";
    scene_layer.name = "3D";
    scene_layer.source_type = engine::framebuffer_layer_source_type::scene_3d;
    intro.framebuffer_layers.push_back(scene_layer);
    engine::framebuffer_layer logo;
    logo.id = "layer_logo";
    logo.source_type = engine::framebuffer_layer_source_type::image;
    logo.z_order = 10;
    logo.enabled = false;
    intro.framebuffer_layers.push_back(logo);
    engine::framebuffer_layer fx;
    fx.id = "layer_fx";
    fx.name = "Glow";
    fx.source_type = engine::framebuffer_layer_source_type::procedural_effect;
    fx.z_order = -20;
    fx.opacity = 0.5f;
    intro.framebuffer_layers.push_back(fx);

    engine::audio_track clip_theme;
    clip_theme.id = "clip_theme";
    clip_theme.source_audio_id = "audio_theme";
    clip_theme.path = "missing_theme.wav";
    clip_theme.clip_end_time = 8.0;
    intro.audio_clips.push_back(clip_theme);
    engine::audio_track clip_hit = clip_theme;
    clip_hit.id = "clip_hit";
    clip_hit.name = "Hit!";
    clip_hit.source_audio_id = "audio_hit";
    clip_hit.clip_start_time = 1.0;
    clip_hit.clip_end_time = 2.0;
    clip_hit.enabled = false;
    intro.audio_clips.push_back(clip_hit);

    engine::postprocess_track post;
    post.id = "post_main";
    engine::postprocess_keyframe pk;
    pk.blur_level = 0.25f;
    post.keyframes.push_back(pk);
    pk.time = 6.0;
    pk.active = false;
    post.keyframes.push_back(pk);
    intro.postprocess_tracks.push_back(post);

    engine::scene_record outro;
    outro.name = "Outro";
    outro.start_time = 8.0;
    outro.end_time = 16.0;
    engine::camera_track end_cam;
    end_cam.id = "cam_end";
    end_cam.name = "End Cam";
    engine::camera_keyframe end_key;
    end_key.time = 9.0;
    end_cam.keyframes.push_back(end_key);
    outro.camera_tracks.push_back(end_cam);
    engine::audio_track loose;
    loose.clip_start_time = 0.5;
    loose.clip_end_time = 1.5;
    outro.audio_clips.push_back(loose);

    p.scenes = {intro, outro};
    return p;
}

}  // namespace explorer_test
