#pragma once

#include <string>

#include "engine/project/project.h"

namespace timeline_test {

namespace engine = velmar::gamedev::engine;

// One project with every row kind. Scene 0 ("Intro", no id, 2 s to 12 s, crossfades of 2 s in and out):
// a settings keyframe, a camera without id (keys at 2, 5 and a modifier at 3), a light "sun" with one key,
// an object "box" with two keyframes, a disabled modifier and two material keyframes, animation and
// material clips without ids, a layer without a name, a post track without a name, a texture reference
// and an audio clip "music" with two automation keys. Scene 1 ("Outro", id "outro") has only its sky on.
inline engine::project fixture_project() {
    engine::project p;
    engine::scene_record s;
    s.name = "Intro";
    s.start_time = 2.0;
    s.end_time = 12.0;
    s.transition_in_type = engine::scene_transition_type::crossfade;
    s.transition_in_duration = 2.0;
    s.transition_out_type = engine::scene_transition_type::crossfade;
    s.transition_out_duration = 2.0;
    engine::scene_settings_keyframe sk;
    sk.time = 4.0;
    s.settings_keyframes.push_back(sk);

    engine::camera_track cam;
    cam.name = "Cam A";
    engine::camera_keyframe ck;
    ck.time = 5.0;
    cam.keyframes.push_back(ck);
    ck.time = 2.0;
    ck.active = false;
    cam.keyframes.push_back(ck);
    engine::modifier m;
    m.start_time = 3.0;
    cam.modifiers.push_back(m);
    s.camera_tracks.push_back(cam);

    engine::light_track light;
    light.id = "sun";
    light.name = "Sun";
    engine::light_keyframe lk;
    lk.time = 6.0;
    light.keyframes.push_back(lk);
    s.light_tracks.push_back(light);

    engine::object_track box;
    box.id = "box";
    box.name = "Box";
    engine::object_keyframe ok;
    ok.time = 3.0;
    box.keyframes.push_back(ok);
    ok.time = 9.0;
    box.keyframes.push_back(ok);
    engine::modifier off;
    off.id = "wobble";
    off.enabled = false;
    off.start_time = 9.0;
    box.modifiers.push_back(off);
    engine::material_keyframe mk;
    mk.time = 4.0;
    box.material_keyframes.push_back(mk);
    mk.time = 8.0;
    box.material_keyframes.push_back(mk);
    s.object_tracks.push_back(box);

    engine::timeline_clip anim;
    anim.clip_start_time = 1.0;
    anim.clip_end_time = 3.0;
    s.animation_clips.push_back(anim);
    engine::timeline_clip mat;
    mat.name = "Glow";
    mat.clip_start_time = 2.0;
    mat.clip_end_time = 2.0;  // open: runs to the scene's end
    s.material_clips.push_back(mat);

    s.framebuffer_layers.emplace_back();
    s.postprocess_tracks.emplace_back();
    s.texture_refs.push_back("wood");

    engine::audio_track music;
    music.id = "music";
    music.name = "Music";
    music.clip_start_time = 0.5;
    music.clip_end_time = 8.0;
    engine::audio_control_keyframe ak;
    ak.time = 1.0;
    music.control_keyframes.push_back(ak);
    ak.time = 3.0;
    music.control_keyframes.push_back(ak);
    s.audio_clips.push_back(music);
    p.scenes.push_back(s);

    engine::scene_record outro;
    outro.id = "outro";
    outro.name = "Outro";
    outro.start_time = 12.0;
    outro.end_time = 20.0;
    outro.settings.sky_enabled = true;
    p.scenes.push_back(outro);
    return p;
}

}  // namespace timeline_test
