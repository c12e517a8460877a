// Editing a row's key at a time: which keyframe window or property editor kind opens, on which record, with
// which focus key; inclusive and strict time matches; a procedural key never falls back to the window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/timeline/keyframe_editor_base.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace tk = velmar::gamedev::gui;

// The small project with ids made unique (so opening the property editor adds no step), scene settings keys at
// 2.001 and 7 s, a layer "fx" (keys 1 and 3 s, a modifier from 5 s), a bare layer "plain", a post-processing
// track "post" (keys 1 and 6 s) and a third automation key of "music" 0.001 s after its scene's start.
engine::project keyed_project() {
    engine::project p = small_project();
    engine::scene_record& s1 = p.scenes[0];
    engine::scene_settings_keyframe sk;
    sk.time = 2.001;
    s1.settings_keyframes.push_back(sk);
    sk.time = 7.0;
    s1.settings_keyframes.push_back(sk);
    engine::framebuffer_layer fx;
    fx.id = "fx";
    engine::framebuffer_layer_keyframe lk;
    lk.time = 1.0;
    fx.keyframes.push_back(lk);
    lk.time = 3.0;
    fx.keyframes.push_back(lk);
    engine::modifier pulse;
    pulse.id = "pulse";
    pulse.start_time = 5.0;
    fx.modifiers.push_back(pulse);
    s1.framebuffer_layers.push_back(fx);
    engine::framebuffer_layer plain;
    plain.id = "plain";
    s1.framebuffer_layers.push_back(plain);
    engine::postprocess_track post;
    post.id = "post";
    engine::postprocess_keyframe pk;
    pk.time = 1.0;
    post.keyframes.push_back(pk);
    pk.time = 6.0;
    post.keyframes.push_back(pk);
    s1.postprocess_tracks.push_back(post);
    engine::audio_control_keyframe ak;
    ak.time = 0.001;
    auto& music_keys = p.scenes[1].audio_clips[0].control_keyframes;
    music_keys.insert(music_keys.begin(), ak);
    p.normalize_ids();
    return p;
}

// The three windows made by the editor object on a manager of the test's own.
struct keyed_rig : rig {
    tk::gui_manager manager;

    explicit keyed_rig(const std::string& name) : rig(name, keyed_project()) {
        w->setup_keyframe_editors(manager, nullptr);
    }

    // What one edit opened: "window <kind> <scene id> <track> <key>", "property <kind> <scene> <item> <sub>
    // '<focus>'", or "nothing". Starts from a closed state.
    std::string edit(const eg::timeline_entry& row, float t, const std::string& focus) {
        w->reset_editing_state();
        w->calls.clear();
        w->property_focus_key.clear();
        w->eg::editor_workspace::edit_keyframe_at(row, t, focus);
        std::string out;
        for (const std::string& call : w->take_calls()) {
            if (!out.empty()) out += "; ";
            out += call.rfind("property ", 0) == 0 ? call + " '" + w->property_focus_key + "'" : call;
        }
        if (w->keyframe_editing) {
            const std::size_t kind = static_cast<std::size_t>(w->keyframe_editor_kind);
            out += fmt::format("window {} {} {} {}", kind, w->keyframe_scene_id, w->keyframe_track_index[kind],
                               w->keyframe_index);
            EXPECT_TRUE(w->keyframe_editors[kind]->panel()->visible);
        }
        return out.empty() ? "nothing" : out;
    }
};

TEST(edit_keyframe_at, opens_the_window_or_property_editor_of_the_row) {
    keyed_rig r("ws-edit-at");
    struct edit_case {
        const char* row;
        float t;
        const char* focus;
        const char* opened;
    };
    const std::vector<edit_case> cases = {
        // Scene settings: inclusive 0.001 in double precision, with the focus key.
        {"s1/scene_range", 2.0f, "fog", "property 14 0 0 0 'fog'"},
        {"s1/scene_range", 7.0f, "", "property 14 0 0 1 ''"},
        {"s1/scene_range", 3.0f, "fog", "nothing"},
        // Camera: the nearest key, the first of two equally near; its modifier at a procedural key.
        {"s1/cam", 3.4f, "fov", "window 0 s1 0 0"},
        {"s1/cam", 3.5f, "", "window 0 s1 0 0"},
        {"s1/cam", 4.6f, "", "window 0 s1 0 1"},
        {"s1/cam", 4.0f, "fov", "property 5 0 0 0 ''"},
        {"s1/lamp", 0.0f, "", "window 1 s1 0 0"},
        {"s1/lamp", 4.0f, "", "property 6 0 0 0 ''"},
        {"s1/ball", 9.0f, "", "window 2 s1 1 0"},
        {"s1/box", 2.0f, "", "property 7 0 0 0 ''"},
        // Material channel: the nearest material key, with the focus key.
        {"s1/box/material", 2.9f, "material.alpha", "property 15 0 0 1 'material.alpha'"},
        // Layers: the nearest layer key without focus, the modifier at a procedural key, nothing without keys.
        {"s1/fx", 2.6f, "layer.opacity", "property 12 0 0 1 ''"},
        {"s1/fx", 5.0f, "", "property 8 0 0 0 ''"},
        {"s1/plain", 1.0f, "", "nothing"},
        {"s1/post", 5.0f, "post.blur_level", "property 13 0 0 1 'post.blur_level'"},
        // Audio: the clip itself, or an automation key strictly within 0.001 s of the time in the scene
        // (clamped at its start).
        {"s2/music", 15.0f, "audio.gain", "property 9 1 0 0 ''"},
        {"s2/music/automation", 12.0005f, "audio.gain", "property 10 1 0 1 'audio.gain'"},
        {"s2/music/automation", 9.0f, "", "nothing"},
        {"s2/music/automation", 10.0005f, "", "property 10 1 0 0 ''"},
        {"s2/music/automation", 14.0f, "", "nothing"},
    };
    for (const edit_case& c : cases) EXPECT_EQ(r.edit(r.row(c.row), c.t, c.focus), c.opened) << c.row << " at " << c.t;
    // A row of a kind that names no keyframes.
    for (const eg::timeline_entry& row : r.widget.rows) {
        if (row.kind == static_cast<std::int32_t>(eg::timeline_entry_kind::texture)) {
            EXPECT_EQ(r.edit(row, 1.0f, ""), "nothing") << row.id;
        }
    }
    EXPECT_TRUE(r.history().undo.empty()) << "opening writes nothing";
}

TEST(edit_keyframe_at, a_procedural_key_without_its_modifier_opens_nothing) {
    keyed_rig r("ws-edit-at-procedural");
    const eg::timeline_entry cam = r.row("s1/cam");
    const eg::timeline_entry fx = r.row("s1/fx");
    // The rows still show the modifiers' keys; the modifiers moved since.
    r.project().scenes[0].camera_tracks[0].modifiers[0].start_time = 4.5;
    r.project().scenes[0].framebuffer_layers[0].modifiers[0].start_time = 5.5;
    EXPECT_EQ(r.edit(cam, 4.0f, ""), "nothing");
    EXPECT_EQ(r.edit(fx, 5.0f, ""), "nothing");
}

TEST(edit_keyframe_at, a_gone_record_opens_nothing_and_a_later_scene_of_the_id_is_searched) {
    keyed_rig r("ws-edit-at-gone");
    const eg::timeline_entry cam = r.row("s1/cam");
    const eg::timeline_entry fx = r.row("s1/fx");
    r.project().scenes[0].camera_tracks.clear();
    EXPECT_EQ(r.edit(cam, 2.0f, ""), "nothing");
    eg::timeline_entry elsewhere = cam;
    elsewhere.scene_id = "nowhere";
    EXPECT_EQ(r.edit(elsewhere, 2.0f, ""), "nothing");

    // Two scenes answering to one id: the first without the layer is passed over (opening the property
    // editor then makes the ids unique, one step).
    r.project().scenes[1].id = "s1";
    r.project().scenes[1].framebuffer_layers = r.project().scenes[0].framebuffer_layers;
    r.project().scenes[0].framebuffer_layers.clear();
    EXPECT_EQ(r.edit(fx, 1.2f, ""), "rows; editors; property 12 1 0 0 ''");
}

}  // namespace
}  // namespace workspace_test
