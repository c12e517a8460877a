/*
 * Builds one fixed project in memory for tests to look records up in. Assets are made first, then
 * the tracks, clips and layers that name them by id string, then the scene, and last the project.
 * Each record is filled in as a local and then added to its parent list by value, so a field set
 * after that step would not reach the project. Ids such as "tex_checker" and "mesh_cube" are
 * repeated as plain strings, so renaming an asset means changing each use of it.
 */
#pragma once

#include "engine/project/project.h"

#include <string>
#include <utility>

namespace project_test {

namespace eng = velmar::gamedev::engine;

// Sets the id and name and leaves the rest at the defaults. An empty name is fine: the light,
// object and layer modifiers below have one.
inline eng::modifier make_modifier(std::string id, std::string name) {
    eng::modifier m;
    m.id = std::move(id);
    m.name = std::move(name);
    return m;
}

// A small project holding one or two records of every kind the editor shows:
// scene 1 ("main") carries the tracks, clips, layers and keyframes, each list
// with a second entry so a record has a neighbour to be confused with.
inline eng::project every_record_project() {
    eng::project p;
    p.settings.default_render_width = 1280;
    p.settings.default_render_height = 720;

    eng::texture_asset checker{"tex_checker", "Checker", {}, 0};
    // Width and height differ, so code that swaps the two gives a visibly different result.
    checker.params = {{"template_id", std::string("texture.procedural.checkerboard")},
                      {"width", 256},
                      {"height", 128},
                      {"grid_cells", 4}};
    // Has no name, which leaves the id as the only text to show for it. The scale has six
    // decimals, so a reader that rounds to fewer changes the value.
    eng::texture_asset marble{"tex_marble", "", {}, 0};
    marble.params = {{"template_id", std::string("texture.procedural.marble_tileable")}, {"base_scale", 0.123456f}};
    p.resources.textures = {checker, marble};

    eng::object_asset cube;
    cube.id = "mesh_cube";
    cube.name = "Cube";
    cube.params = {{"template_id", std::string("mesh.primitive.cube")}, {"texture", std::string("tex_checker")}};
    eng::object_asset torus;
    torus.id = "mesh_torus";
    torus.params = {{"template_id", std::string("mesh.primitive.torus")}};
    p.resources.object_assets = {cube, torus};

    // The same type serves twice: here as a project asset with a file path, further down as a
    // scene clip that points back here through source_audio_id.
    eng::audio_track theme;
    theme.id = "audio_theme";
    theme.name = "Theme";
    theme.path = "audio/theme.wav";
    p.resources.audio_tracks = {theme};

    eng::scene_record intro;  // an empty id: known as "scene_0"
    intro.name = "Intro";
    eng::scene_record s;
    s.id = "main";
    s.name = "Main";
    s.start_time = 10.0;
    s.end_time = 40.0;

    // Declaring the key inside the loop makes a new one per pass. Reusing one local would add
    // copies of it, which for camera keys means a shared identity.
    for (double t : {1.0, 2.0}) {
        eng::scene_settings_keyframe k;
        k.time = t;
        s.settings_keyframes.push_back(k);
    }
    // Ids below a track are derived from its own, as in "cam_a_m1" and "cam_a_m2", so no modifier
    // id occurs twice in the scene.
    for (const char* id : {"cam_a", "cam_b"}) {
        eng::camera_track c;
        c.id = id;
        c.name = std::string(id) + " name";
        c.interpolation = 3;
        c.modifiers = {make_modifier(std::string(id) + "_m1", "Orbit"), make_modifier(std::string(id) + "_m2", "Wave")};
        s.camera_tracks.push_back(c);
    }
    for (const char* id : {"light_a", "light_b"}) {
        eng::light_track l;
        l.id = id;
        l.name = id;
        l.modifiers = {make_modifier(std::string(id) + "_m1", ""), make_modifier(std::string(id) + "_m2", "")};
        s.light_tracks.push_back(l);
    }
    for (const char* id : {"obj_a", "obj_b"}) {
        eng::object_track o;
        o.id = id;
        o.name = std::string(id) + " name";
        o.mesh_asset_id = "mesh_cube";
        o.shader_id = "bump";
        o.bump_texture_id = "tex_marble";
        o.alpha = 200;
        o.glow_strength = 0.123456f;
        o.modifiers = {make_modifier(std::string(id) + "_m1", ""), make_modifier(std::string(id) + "_m2", "")};
        // The keys use another shader and texture than the track ("bump", "tex_marble"), so a
        // value read from the wrong place is noticed.
        for (double t : {0.5, 1.5}) {
            eng::material_keyframe k;
            k.time = t;
            k.shader_id = "env_mapped_reflection";
            k.env_texture_id = "tex_checker";
            k.env_mix = 0.123456f;
            o.material_keyframes.push_back(k);
        }
        s.object_tracks.push_back(o);
    }
    for (const char* id : {"clip_a", "clip_b"}) {
        eng::audio_track c;
        c.id = id;
        c.name = std::string(id) + " name";
        c.source_audio_id = "audio_theme";
        c.clip_end_time = 8.0;
        for (double t : {0.25, 2.5}) {
            eng::audio_control_keyframe k;
            k.time = t;
            k.gain = 0.75f;
            c.control_keyframes.push_back(k);
        }
        s.audio_clips.push_back(c);
    }

    eng::framebuffer_layer scene_layer;
    scene_layer.id = "layer_scene";
    scene_layer.name = "3D";
    scene_layer.source_type = eng::framebuffer_layer_source_type::scene_3d;
    eng::framebuffer_layer image_layer;
    image_layer.id = "layer_image";
    image_layer.name = "Logo";
    image_layer.source_type = eng::framebuffer_layer_source_type::image;
    image_layer.source_asset_id = "tex_checker";
    image_layer.opacity = 0.456f;
    image_layer.modifiers = {make_modifier("layer_image_m1", ""), make_modifier("layer_image_m2", "")};
    image_layer.params = {{"crop_x", 64}, {"alpha_key_r", 200}, {"alpha_key_g", 100}, {"alpha_key_b", 50},
                          {"alpha_key_enabled", 1}};
    eng::framebuffer_layer effect_layer;
    effect_layer.id = "layer_fx";
    effect_layer.name = "Tunnel";
    effect_layer.source_type = eng::framebuffer_layer_source_type::procedural_effect;
    effect_layer.effect_id = "effect.tunnel";
    effect_layer.position[0] = 0.123456f;
    effect_layer.modifiers = {make_modifier("layer_fx_m1", ""), make_modifier("layer_fx_m2", "")};
    // Each key takes its state from the layer as it stands here, so values the keys should carry
    // must be set on the layer before this loop.
    for (double t : {0.0, 1.0}) {
        eng::framebuffer_layer_keyframe k;
        k.time = t;
        k.state = effect_layer;
        effect_layer.keyframes.push_back(k);
    }
    s.framebuffer_layers = {scene_layer, image_layer, effect_layer};

    for (const char* id : {"pp_a", "pp_b"}) {
        eng::postprocess_track pp;
        pp.id = id;
        for (double t : {0.0, 3.0}) {
            eng::postprocess_keyframe k;
            k.time = t;
            // Red sits in the low byte: 0xC8 is 200, 0x64 is 100 and 0x32 is 50, below a full
            // alpha byte. The image layer's alpha key uses the same three numbers.
            k.fade_color = 0xFF3264C8u;  // (200, 100, 50)
            pp.keyframes.push_back(k);
        }
        s.postprocess_tracks.push_back(pp);
    }

    // The order matters: the scene without an id must stay at index 0 to be "scene_0", which puts
    // "main" at index 1.
    p.scenes = {intro, s};
    return p;
}

}  // namespace project_test
