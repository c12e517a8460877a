// The inspector's values written into each of the sixteen record kinds: conversions and clamps, the
// keyframe time rule and its refusals, the layer's rebase, blend propagation and first-frame snap, the
// orbit target, and the record found again by its ids.
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "editing_fixture.h"
#include "engine/editing/property_values_apply.h"
#include "engine/project/property_target.h"

namespace velmar::gamedev::engine {
namespace {

using values = gui::property_editor_values;
using target_ref = gui::property_editor_target_ref;
using editing_test::text_of;
using pvalue = decltype(parameter::value);

// Default keys at these times, in this order.
template <typename Key>
std::vector<Key> keys_at(std::initializer_list<double> times) {
    // The times keep the order they were given in; nothing is sorted here, which the fixture uses
    // to build a layer whose keys are deliberately out of order.
    std::vector<Key> out;
    for (const double t : times) {
        Key k;
        k.time = t;
        out.push_back(k);
    }
    return out;
}

// Scene "s1" from 2 to 12 s holds one record of every kind, its keyframes out of reach of the first frame
// unless a test moves them; "s2" is empty and has an empty span.
project fixture() {
    project p;
    texture_asset tex;
    tex.id = "tex_a";
    tex.name = "Checker";
    // The existing values matter as evidence: a width of 256 and the path old.png show whether an
    // apply left a parameter alone or overwrote it.
    tex.params = {{"template_id", std::string("tex.checker")}, {"width", 256}, {"path", std::string("old.png")}};
    p.resources.textures = {tex};
    object_asset mesh;
    mesh.id = "mesh_a";
    mesh.params = {{"template_id", std::string("mesh.primitive.cube")}, {"texture", std::string("tex_a")}};
    p.resources.object_assets = {mesh};

    scene_record s = editing_test::scene("s1", 2.0, 12.0, "One");
    camera_track cam;
    cam.id = "cam";
    cam.keyframes = keys_at<camera_keyframe>({2.0, 5.0});
    // A marker for the orbit test: a target x of 9 that turns into something else proves the apply
    // wrote to the camera's keys.
    for (camera_keyframe& k : cam.keyframes) k.target[0] = 9.0f;
    // The same modifier is copied into all four kinds of owner, so the modifier tests can address
    // item 0, sub 0 whatever the kind.
    modifier orb;
    orb.id = "orb";
    cam.modifiers.push_back(orb);
    s.camera_tracks.push_back(cam);
    light_track lamp;
    lamp.id = "lamp";
    lamp.modifiers.push_back(orb);
    s.light_tracks.push_back(lamp);
    object_track box;
    box.id = "box";
    box.mesh_asset_id = "mesh_a";
    // In the lists made here with two keys, the first can be moved past the second within the
    // scene's 2 to 12 s. The sorting test relies on that.
    box.material_keyframes = keys_at<material_keyframe>({3.0, 6.0});
    box.modifiers.push_back(orb);
    s.object_tracks.push_back(box);
    framebuffer_layer layer;
    layer.id = "layer";
    layer.source_type = framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = "effect.tunnel";
    // The layer and both its keys share blend mode 3. A layer apply writes the blend mode from the
    // interpolation value, so tests that are not about blending send 3 to keep it unchanged.
    layer.blend_mode = 3;
    layer.params = {{"effect_speed", 2.0f}, {"fit", std::string("fill")}};
    // Index 0 is the later key and index 1 the earlier one. Tests that address a key by index
    // before any sorting have to account for this.
    layer.keyframes = keys_at<framebuffer_layer_keyframe>({7.0, 3.0});
    for (framebuffer_layer_keyframe& k : layer.keyframes) {
        k.state.blend_mode = 3;
        // Position 1 and scale 0.5 differ from the layer's own values, so the tests can tell a
        // shifted or scaled key from one that was overwritten with the layer's values.
        k.state.position[0] = 1.0f;
        k.state.scale[0] = 0.5f;
    }
    layer.modifiers.push_back(orb);
    s.framebuffer_layers.push_back(layer);
    postprocess_track post;
    post.id = "post";
    post.name = "Post";
    post.keyframes = keys_at<postprocess_keyframe>({3.0, 8.0});
    s.postprocess_tracks.push_back(post);
    s.settings_keyframes = keys_at<scene_settings_keyframe>({3.0, 9.0});
    audio_track music;
    music.id = "music";
    // A double that a float cannot hold: narrowed to 32 bits it becomes 1.0. The audio test uses
    // it to check that an untouched row does not cost the stored time its precision.
    music.clip_start_time = 1.0000000001;
    music.clip_end_time = 8.0;
    music.control_keyframes = keys_at<audio_control_keyframe>({1.0, 4.0});
    s.audio_clips.push_back(music);

    scene_record empty = editing_test::scene("s2", 20.0, 20.0, "Two");
    // The scene starts and ends at 20, which leaves no range to clamp a key time into. The time
    // rule test needs exactly this case.
    empty.settings_keyframes = keys_at<scene_settings_keyframe>({20.0});
    p.scenes = {s, empty};
    return p;
}

// Values addressed by position (unbound), named "N" so that names never matter unless a test says so.
values at(std::int32_t kind, std::size_t scene, std::size_t item, std::size_t sub = 0) {
    values v;
    v.target.kind = kind;
    v.target.scene_index = scene;
    v.target.item_index = item;
    v.target.sub_index = sub;
    // The id is a filler; the audio test checks that an apply leaves the record's own id as it
    // was.
    v.id = "id";
    v.name = "N";
    return v;
}

// Values for the record as an opened inspector binds it (ids and keyframe time).
values bound_at(const project& p, std::int32_t kind, std::size_t scene, std::size_t item, std::size_t sub = 0) {
    values v = at(kind, scene, item, sub);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one. On a failed bind the test goes on with the target as it
    // stands.
    EXPECT_TRUE(bind_property_target(p, v.target));
    return v;
}

// Goes by position, not by id. After a scene is inserted in front it returns that new scene, so
// the last part of the bound-target test uses scenes[1] instead.
scene_record& s1(project& p) { return p.scenes[0]; }

TEST(property_values_apply, texture_rows_and_parameters) {
    struct row {
        const char* what;
        // A row prepares the values with one function and judges the texture with another, so the
        // apply and its general checks are written once, in the loop.
        std::function<void(values&)> set;
        std::function<void(const texture_asset&)> check;
    };
    const std::vector<row> rows = {
        {"a zero size and an empty path leave both, the template is always written",
         [](values& v) {
             // The empty template is sent on purpose: unlike the empty path and the zero width, it
             // does replace what is stored.
             v.primary = "";
             v.width = 0;
         },
         [](const texture_asset& t) {
             // The fallback "?" tells a parameter stored as an empty string from one that is
             // missing, which an empty fallback would hide.
             EXPECT_EQ(parameter_string(t.params, "template_id", "?"), "");
             EXPECT_EQ(parameter_int(t.params, "width", 0), 256);
             EXPECT_EQ(parameter_string(t.params, "path", ""), "old.png");
             EXPECT_EQ(t.name, "N");
         }},
        {"a size and a path given",
         [](values& v) {
             v.primary = "tex.noise";
             v.secondary = "new.png";
             v.width = 512;
             v.height = 128;
         },
         [](const texture_asset& t) {
             EXPECT_EQ(parameter_string(t.params, "template_id", ""), "tex.noise");
             EXPECT_EQ(parameter_string(t.params, "path", ""), "new.png");
             EXPECT_EQ(parameter_int(t.params, "width", 0), 512);
             // The fixture's texture has no height, so here the apply has to add a parameter
             // instead of replacing one.
             EXPECT_EQ(parameter_int(t.params, "height", 0), 128);
         }},
        {"parameter rows win over the fixed rows and keep their own type",
         [](values& v) {
             v.primary = "tex.checker";
             v.width = 512;
             // Width is sent twice, as the fixed 512 and as a parameter row of 64.5. The row has
             // to win, which means it is written after the fixed value.
             v.params = {{"width", 64.5f}, {"cells", 8}};
         },
         [](const texture_asset& t) {
             // std::get throws if the variant holds another type, so this also proves that the
             // integer 256 was replaced by a float and that 64.5 was not cut to 64.
             EXPECT_EQ(std::get<float>(find_parameter(t.params, "width")->value), 64.5f);
             EXPECT_EQ(parameter_int(t.params, "cells", 0), 8);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        project p = fixture();
        values v = at(0, 0, 0);
        r.set(v);
        const property_apply_outcome out = apply_property_values(p, v);
        ASSERT_TRUE(out.result.ok) << out.result.message;
        EXPECT_FALSE(out.sync_runtime) << "a texture is rebuilt, not the runtime";
        r.check(p.resources.textures[0]);
    }
}

TEST(property_values_apply, mesh_asset_and_track_names) {
    project p = fixture();
    values v = at(1, 0, 0);
    v.primary = "mesh.primitive.torus";
    // An empty texture leaves the mesh asset's reference in place, whereas the texture test above
    // shows an empty template id being written. The two fields must not be treated alike.
    v.secondary = "";
    property_apply_outcome out = apply_property_values(p, v);
    ASSERT_TRUE(out.result.ok);
    EXPECT_TRUE(out.sync_runtime);
    EXPECT_EQ(parameter_string(p.resources.object_assets[0].params, "template_id", ""), "mesh.primitive.torus");
    EXPECT_EQ(parameter_string(p.resources.object_assets[0].params, "texture", ""), "tex_a") << "empty keeps it";

    // Interpolation indices 1..6 are kept, anything else is step; no runtime rebuild for either track.
    for (const auto& [index, expected] : std::vector<std::pair<int, int>>{{3, 3}, {6, 6}, {7, 0}, {-1, 0}}) {
        // Kinds 2 and 3 are the camera and the light track. The project is kept across the rows,
        // so index 7 is applied over a stored 6: the expected 0 shows that an unknown index is
        // written as step and not ignored.
        for (std::int32_t kind : {2, 3}) {
            v = at(kind, 0, 0);
            v.name = "Renamed";
            v.interpolation = index;
            out = apply_property_values(p, v);
            ASSERT_TRUE(out.result.ok);
            EXPECT_FALSE(out.sync_runtime);
        }
        EXPECT_EQ(s1(p).camera_tracks[0].interpolation, expected);
        EXPECT_EQ(s1(p).light_tracks[0].interpolation, expected);
        EXPECT_EQ(s1(p).light_tracks[0].name, "Renamed");
    }
}

TEST(property_values_apply, object_track_material_clamps) {
    struct row {
        const char* name;
        // Uses the parameter's own value type, so a row can send a float, an integer or a string
        // and cover the conversion together with the clamp.
        pvalue shown;
        std::function<float(const object_track&)> field;
        float expected;
    };
    const auto f = [](float v) { return pvalue{v}; };
    // Read as limits: the mixes stay in 0 to 1, bump strength has a lower bound of 0 and passes
    // 300, caustics intensity stops at 8, its scale lies in 0.001 to 64, and its speed stops at
    // -16 going down. The last three rows are about types: an integer 3 is converted, the text "3"
    // is not parsed and gives 0, and a NaN ends as 0 instead of passing through the clamp.
    const std::vector<row> rows = {
        {"env_mix", f(1.5f), [](const object_track& t) { return t.env_mix; }, 1.0f},
        {"env_mix", f(-0.5f), [](const object_track& t) { return t.env_mix; }, 0.0f},
        {"bump_mix", f(0.25f), [](const object_track& t) { return t.bump_mix; }, 0.25f},
        {"bump_strength", f(-3.0f), [](const object_track& t) { return t.bump_strength; }, 0.0f},
        {"bump_strength", f(300.0f), [](const object_track& t) { return t.bump_strength; }, 300.0f},
        {"caustics_mix", f(2.0f), [](const object_track& t) { return t.caustics_mix; }, 1.0f},
        {"caustics_intensity", f(9.0f), [](const object_track& t) { return t.caustics_intensity; }, 8.0f},
        {"caustics_scale", f(0.0f), [](const object_track& t) { return t.caustics_scale; }, 0.001f},
        {"caustics_scale", f(65.0f), [](const object_track& t) { return t.caustics_scale; }, 64.0f},
        {"caustics_speed", f(-17.0f), [](const object_track& t) { return t.caustics_speed; }, -16.0f},
        {"caustics_speed", pvalue{std::int32_t{3}}, [](const object_track& t) { return t.caustics_speed; }, 3.0f},
        {"caustics_speed", pvalue{std::string("3")}, [](const object_track& t) { return t.caustics_speed; }, 0.0f},
        {"caustics_speed", f(std::numeric_limits<float>::quiet_NaN()), [](const object_track& t) { return t.caustics_speed; }, 0.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        project p = fixture();
        values v = at(4, 0, 0);
        v.params = {{r.name, r.shown}};
        ASSERT_TRUE(apply_property_values(p, v).result.ok);
        EXPECT_EQ(r.field(s1(p).object_tracks[0]), r.expected);
    }

    project p = fixture();
    values v = at(4, 0, 0);
    v.primary = "mesh_b";
    v.secondary = "bump";
    // Alpha is clamped to a byte, 300 to 255, and the negative glow is raised to 0.
    v.alpha = 300;
    v.glow = -2.0f;
    v.interpolation = 5;
    // The flags are positional: for an object track they are unlit, double-sided and per-pixel
    // shading, in that order. The middle one is false so that a shifted index would fail the
    // checks below.
    v.flags = {true, false, true};
    // Each row carries a type that its field has to interpret: a float for a flag, text for the
    // projection, and a number where a texture id is expected.
    v.params = {{"caustics_enabled", 2.7f}, {"caustics_projection", std::string("world_xz")}, {"env_texture_id", 4}};
    const property_apply_outcome out = apply_property_values(p, v);
    ASSERT_TRUE(out.result.ok);
    EXPECT_TRUE(out.sync_runtime);
    const object_track& t = s1(p).object_tracks[0];
    EXPECT_EQ(t.mesh_asset_id, "mesh_b");
    EXPECT_EQ(t.shader_id, "bump");
    EXPECT_EQ(t.alpha, 255);
    EXPECT_EQ(t.glow_strength, 0.0f);
    EXPECT_EQ(t.interpolation, 5);
    EXPECT_TRUE(t.unlit);
    EXPECT_FALSE(t.double_sided);
    EXPECT_TRUE(t.per_pixel_shading);
    EXPECT_TRUE(t.caustics_enabled) << "a float flag is truncated, 2 is on";
    EXPECT_EQ(t.caustics_projection, "world_xz");
    EXPECT_EQ(t.env_texture_id, "") << "a number is no texture id";
}

TEST(property_values_apply, orbit_modifier_points_the_camera_keys_at_its_centre) {
    project p = fixture();
    values v = at(5, 0, 0, 0);
    // A sine modifier is sent with a centre as well, so the unchanged target of 9 shows that the
    // type decides, not the presence of the centre parameters.
    v.primary = "sine";
    v.params = {{"center_x", 4.0f}};
    ASSERT_TRUE(apply_property_values(p, v).result.ok);
    EXPECT_EQ(s1(p).camera_tracks[0].keyframes[0].target[0], 9.0f) << "only an orbit moves the targets";

    v.primary = "orbit";
    v.params = {{"center_x", 4.0f}, {"center_y", -1.0f}, {"center_z", 2.5f}};
    const property_apply_outcome out = apply_property_values(p, v);
    ASSERT_TRUE(out.result.ok);
    EXPECT_TRUE(out.sync_runtime);
    // Both camera keys have to take the centre, not just the one nearest to some time; a single
    // key left at 9 would make the view swing between two targets.
    for (const camera_keyframe& k : s1(p).camera_tracks[0].keyframes) {
        EXPECT_EQ(k.target[0], 4.0f);
        EXPECT_EQ(k.target[1], -1.0f);
        EXPECT_EQ(k.target[2], 2.5f);
    }
    // The other owners' modifiers: written, no targets to move.
    for (std::int32_t kind : {6, 7, 8}) {
        // Kinds 6, 7 and 8 are the modifiers of the light, the object and the layer, as the three
        // checks after the loop show.
        values m = at(kind, 0, 0, 0);
        m.name = "Orbiter";
        m.primary = "orbit";
        ASSERT_TRUE(apply_property_values(p, m).result.ok);
    }
    EXPECT_EQ(s1(p).light_tracks[0].modifiers[0].type, modifier_type::orbit);
    EXPECT_EQ(s1(p).object_tracks[0].modifiers[0].name, "Orbiter");
    EXPECT_EQ(s1(p).framebuffer_layers[0].modifiers[0].type, modifier_type::orbit);
}

TEST(property_values_apply, audio_clip_values_and_their_32_bit_rows) {
    struct row {
        const char* what;
        parameter_list params;
        std::function<void(const audio_track&)> check;
    };
    // The stored start is 1.0000000001. In the first row a start of 5 shifts the automation keys
    // by 3.9999999999, so 1 and 4 become 4.9999999999 and 7.9999999999; hence the comparison with
    // a tolerance of 1e-9.
    const std::vector<row> rows = {
        {"a later start keeps the end, speed 0 the least speed",
         {{"clip_start_time", 5.0f}, {"playback_speed", 0.0f}},
         [](const audio_track& c) {
             EXPECT_EQ(c.clip_start_time, 5.0);
             EXPECT_EQ(c.clip_end_time, 8.0);
             EXPECT_EQ(c.playback_speed, 0.001);
             ASSERT_EQ(c.control_keyframes.size(), 2u);
             EXPECT_NEAR(c.control_keyframes[0].time, 5.0, 1e-9) << "the keys move with the start";
             EXPECT_NEAR(c.control_keyframes[1].time, 8.0, 1e-9);
         }},
        {"a row equal to the narrowed stored time keeps the exact double",
         {{"clip_start_time", static_cast<float>(1.0000000001)}, {"gain", 2.0f}},
         [](const audio_track& c) {
             // The row sends 1.0f, which equals the stored time once that is narrowed to a float.
             // It counts as untouched, because writing it back would round the stored value to
             // 1.0.
             EXPECT_EQ(c.clip_start_time, 1.0000000001);
             EXPECT_EQ(c.gain, 2.0f);
         }},
        {"negative start, offset and gain are raised to 0, pan clamped, equaliser unclamped",
         {{"clip_start_time", -1.0f}, {"source_offset", -2.0f}, {"gain", -1.0f}, {"pan", -3.0f},
          {"eq_low_gain", -40.0f}, {"eq_high_gain", 30}},
         [](const audio_track& c) {
             EXPECT_EQ(c.clip_start_time, 0.0);
             // The automation keys went with the start; the first, a hair before it, stops at 0.
             ASSERT_EQ(c.control_keyframes.size(), 2u);
             // The shift is -1.0000000001, which would put the key from 1 at -0.0000000001. Such a
             // rounding-sized overshoot is clamped, while the larger one in the test further down
             // is refused.
             EXPECT_EQ(c.control_keyframes[0].time, 0.0);
             EXPECT_NEAR(c.control_keyframes[1].time, 3.0, 1e-9);
             EXPECT_EQ(c.source_offset, 0.0);
             EXPECT_EQ(c.gain, 0.0f);
             EXPECT_EQ(c.pan, -1.0f);
             EXPECT_EQ(c.eq_low_gain, -40.0f);
             // The equaliser row was sent as the integer 30 and is converted to a float, like the
             // other numeric rows.
             EXPECT_EQ(c.eq_high_gain, 30.0f);
         }},
        {"flags",
         {{"loop", 1}, {"enabled", 0.0f}},
         [](const audio_track& c) {
             // Flags accept numbers of either kind: the integer 1 switches looping on and the
             // float 0 switches the clip off.
             EXPECT_TRUE(c.loop);
             EXPECT_FALSE(c.enabled);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        project p = fixture();
        values v = at(9, 0, 0);
        v.name = "Music";
        v.primary = "audio_1";
        v.secondary = "theme.wav";
        v.params = r.params;
        const property_apply_outcome out = apply_property_values(p, v);
        ASSERT_TRUE(out.result.ok) << out.result.message;
        EXPECT_TRUE(out.sync_runtime);
        const audio_track& clip = s1(p).audio_clips[0];
        EXPECT_EQ(clip.id, "music") << "an apply never changes the id";
        // For an audio clip the two general text values mean the source id and the file path, in
        // this order.
        EXPECT_EQ(clip.source_audio_id, "audio_1");
        EXPECT_EQ(clip.path, "theme.wav");
        r.check(clip);
    }
}

// An end at or before the start would make the clip open (it would play to the scene's end): refused with
// its reason and nothing written. The open end 0 stays open under a new start, and may be typed.
TEST(property_values_apply, a_clip_end_not_after_its_start_is_refused_and_the_open_end_kept) {
    struct row {
        const char* what;
        double stored_end;
        parameter_list params;
        std::string refusal;  // empty: applied
        // Meaningful in the rows without a refusal; the refused rows are judged by the unchanged
        // project text instead.
        double end;           // stored after an apply
    };
    // Both numbers are filled in per row. fmt::runtime is needed below because fmt otherwise
    // checks format strings at compile time, and this one is a std::string.
    const std::string reason = "End {}s must be after Start {}s, or 0 for no end";
    // Where one value is typed, it is compared with the stored other one: a typed end of 0.5 is
    // held against the stored start of 1. Where both are typed, the new pair counts, so 6 and 4
    // are compared with each other and not with the stored 1 and 8.
    const std::vector<row> rows = {
        {"a start past the stored end", 8.0, {{"clip_start_time", 15.0f}},
         fmt::format(fmt::runtime(reason), "8", "15"), 0.0},
        {"a start at the stored end", 8.0, {{"clip_start_time", 8.0f}},
         fmt::format(fmt::runtime(reason), "8", "8"), 0.0},
        {"an end typed before the start", 8.0, {{"clip_end_time", 0.5f}},
         fmt::format(fmt::runtime(reason), "0.5", "1"), 0.0},
        {"an end below 0", 8.0, {{"clip_end_time", -3.0f}},
         fmt::format(fmt::runtime(reason), "-3", "1"), 0.0},
        {"both typed, the end first", 8.0, {{"clip_start_time", 6.0f}, {"clip_end_time", 4.0f}},
         fmt::format(fmt::runtime(reason), "4", "6"), 0.0},
        {"an open end stays open under a later start", 0.0, {{"clip_start_time", 5.0f}}, "", 0.0},
        {"the open end typed", 8.0, {{"clip_end_time", 0.0f}}, "", 0.0},
        {"an end after the start", 8.0, {{"clip_start_time", 3.0f}, {"clip_end_time", 9.0f}}, "", 9.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        project p = fixture();
        // Replaces the fixture's 1.0000000001 with a round number, so the expected messages can
        // name the start as 1.
        s1(p).audio_clips[0].clip_start_time = 1.0;
        s1(p).audio_clips[0].clip_end_time = r.stored_end;
        s1(p).audio_clips[0].name = "Music";
        // Taken after the row's own changes to the clip, so the comparison covers the apply alone.
        const std::string before = text_of(p);
        values v = at(9, 0, 0);
        v.name = "Music";
        v.params = r.params;
        const property_apply_outcome out = apply_property_values(p, v);
        // The refusal text doubles as the expected outcome: an empty one means the apply has to
        // succeed, and the message has to be empty too.
        EXPECT_EQ(out.result.ok, r.refusal.empty());
        EXPECT_EQ(out.result.message, r.refusal);
        if (!r.refusal.empty()) {
            EXPECT_EQ(text_of(p), before);
            continue;
        }
        EXPECT_EQ(s1(p).audio_clips[0].clip_end_time, r.end);
    }
    // A range a file holds already is not judged when only something else changes.
    project p = fixture();
    // This end lies before the start, a pair that would be refused if it were typed. The values
    // sent carry no row for either time, so the rename has to go through.
    s1(p).audio_clips[0].clip_end_time = 0.5;
    values v = at(9, 0, 0);
    v.name = "Renamed";
    const property_apply_outcome out = apply_property_values(p, v);
    EXPECT_TRUE(out.result.ok) << out.result.message;
    EXPECT_EQ(s1(p).audio_clips[0].name, "Renamed");
}

TEST(property_values_apply, a_clip_start_that_would_move_a_key_before_the_scene_is_refused) {
    project p = fixture();
    // A key at 0.5 lies before the clip's start of about 1. Moving the start to 0 shifts it to
    // about -0.5, too far to pass as rounding, so the apply is refused as a whole instead of
    // clamping this key and distorting its distance to the next.
    s1(p).audio_clips[0].control_keyframes[0].time = 0.5;
    const std::string before = text_of(p);
    values v = at(9, 0, 0);
    v.name = "Music";
    v.primary = "audio_1";
    v.secondary = "theme.wav";
    v.params = {{"clip_start_time", 0.0f}};
    const property_apply_outcome out = apply_property_values(p, v);
    EXPECT_FALSE(out.result.ok);
    // The message names the clip and the time the key would have had, so the user can see by how
    // much the start has to be raised.
    EXPECT_EQ(out.result.message, "Moving audio clip 'Music' would place a key at -0.500s, before the scene starts");
    EXPECT_EQ(text_of(p), before);
}

TEST(property_values_apply, keyframe_time_rule) {
    struct row {
        const char* what;
        std::size_t scene;
        double typed;
        // The time expected in the list after the rule was applied; where it differs from the
        // typed one, the value was clamped.
        double stored;
    };
    // Scene s1 spans 2..12; s2 starts and ends at 20.
    const std::vector<row> rows = {
        {"inside the span", 0, 4.5, 4.5},
        {"before the start", 0, -1.0, 2.0},
        {"after the end", 0, 40.0, 12.0},
        {"empty span keeps any time from 0", 1, 33.0, 33.0},
        {"empty span turns negative into 0", 1, -4.0, 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        project p = fixture();
        // Kind 14 is a settings key, a kind that exists in both scenes of the fixture.
        values v = at(14, r.scene, 0, 0);
        v.time = r.typed;
        ASSERT_TRUE(apply_property_values(p, v).result.ok);
        const auto& keys = p.scenes[r.scene].settings_keyframes;
        // The key is looked for by its time, not at index 0, because the list is sorted after the
        // write: moved from 3 to 12 it ends up behind the key at 9.
        bool found = false;
        for (const scene_settings_keyframe& k : keys) found = found || k.time == r.stored;
        EXPECT_TRUE(found);
    }
    // Audio automation keys count from the scene's start and are only kept from 0.
    project p = fixture();
    values v = at(10, 0, 0, 1);
    // 50 is far beyond both the clip and the scene, and it is stored as typed: these keys have no
    // upper bound.
    v.time = 50.0;
    ASSERT_TRUE(apply_property_values(p, v).result.ok);
    EXPECT_EQ(s1(p).audio_clips[0].control_keyframes[1].time, 50.0);
    // The same key is still at index 1, now at 50 s. From there -3 is raised to 0, which places it
    // before the key at 1, so the result is read at index 0.
    v = at(10, 0, 0, 1);
    v.time = -3.0;
    ASSERT_TRUE(apply_property_values(p, v).result.ok);
    EXPECT_EQ(s1(p).audio_clips[0].control_keyframes[0].time, 0.0) << "re-sorted to the front";
}

TEST(property_values_apply, a_taken_keyframe_time_is_refused_after_the_clamp) {
    struct row {
        std::int32_t kind;
        std::size_t sub;
        double typed;
        // The time that is already occupied once the clamp has run. The message is built from this
        // value, so for a clamped row it differs from the typed one.
        double taken;
    };
    // Each key is moved onto its neighbour; the last two reach it only through the clamp.
    const std::vector<row> rows = {
        {10, 1, 1.0, 1.0}, {12, 0, 3.0, 3.0}, {13, 1, 3.0, 3.0}, {14, 0, 9.0, 9.0}, {15, 0, 6.0, 6.0},
        {12, 1, 99.0, 12.0}, {10, 1, -1.0, 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        project p = fixture();
        // These two lines put a neighbour at the clamped time for the last two rows. No other row
        // uses 12 or 0, so the taken time is enough to select them.
        if (r.taken == 12.0) s1(p).framebuffer_layers[0].keyframes[0].time = 12.0;
        if (r.taken == 0.0) s1(p).audio_clips[0].control_keyframes[0].time = 0.0;
        const std::string before = text_of(p);
        values v = at(r.kind, 0, 0, r.sub);
        v.time = r.typed;
        const property_apply_outcome out = apply_property_values(p, v);
        EXPECT_FALSE(out.result.ok);
        // For the row that typed 99 this expects 12.000, which fixes the order of the steps: clamp
        // first, then look for a collision.
        EXPECT_EQ(out.result.message, fmt::format("Another keyframe already has time {:.3f}s.", r.taken));
        EXPECT_FALSE(out.sync_runtime);
        EXPECT_EQ(text_of(p), before) << "nothing written";
    }
    project p = fixture();
    values v = at(13, 0, 0, 0);
    // An infinite time is refused, not pulled to the scene's end like the 40 or the 99 above; the
    // finiteness check has to come before the clamp would hide it.
    v.time = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(apply_property_values(p, v).result.ok);
}

TEST(property_values_apply, keyframe_lists_are_stable_sorted_after_the_write) {
    project p = fixture();
    // The layer's keys start out of order (7, 3): any apply to one of them sorts them, a moved key included.
    values v = at(12, 0, 0, 0);
    // Moves the key at index 0 from 7 to 10. Sorting then puts the untouched key at 3 in front of
    // it, so the written key is checked at index 1.
    v.time = 10.0;
    // For a layer key the first flag is active and the second is post-processing. They are set to
    // opposite values so that a mix-up would show.
    v.flags = {false, true, false};
    v.interpolation = 3;
    const property_apply_outcome out = apply_property_values(p, v);
    ASSERT_TRUE(out.result.ok) << out.result.message;
    EXPECT_TRUE(out.sync_runtime);
    const auto& keys = s1(p).framebuffer_layers[0].keyframes;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].time, 3.0);
    EXPECT_EQ(keys[1].time, 10.0);
    EXPECT_FALSE(keys[1].active);
    EXPECT_FALSE(keys[1].state.enabled) << "a key's enabled state follows its active flag";
    EXPECT_TRUE(keys[1].state.postprocess_enabled);
    // The written key is at index 1 by now, but an unbound target is not updated. A caller that
    // keeps editing through it would reach the other key.
    EXPECT_EQ(out.target.sub_index, 0u) << "unbound: the target is where it was sent";

    // In these three lists the second keys are at 8, 9 and 6, so moving the first key to 11 passes
    // its neighbour in all of them and still lies inside the scene.
    for (std::int32_t kind : {13, 14, 15}) {
        SCOPED_TRACE(kind);
        values k = bound_at(p, kind, 0, 0, 0);
        k.time = 11.0;
        const property_apply_outcome moved = apply_property_values(p, k);
        ASSERT_TRUE(moved.result.ok) << moved.result.message;
        EXPECT_EQ(moved.target.sub_index, 1u) << "a bound target follows its key past the neighbour";
        // The target also takes over the new time, so that a following apply through it looks for
        // the key at 11 and not at its former 3.
        EXPECT_EQ(moved.target.keyframe_time, 11.0);
    }
    EXPECT_EQ(s1(p).postprocess_tracks[0].keyframes[1].time, 11.0);
    EXPECT_EQ(s1(p).settings_keyframes[1].time, 11.0);
    EXPECT_EQ(s1(p).object_tracks[0].material_keyframes[1].time, 11.0);
}

TEST(property_values_apply, postprocess_keyframe_values) {
    project p = fixture();
    // Made inactive beforehand so that the check further down proves that applying values to a key
    // switches it on.
    s1(p).postprocess_tracks[0].keyframes[0].active = false;
    values v = at(13, 0, 0, 0);
    // An empty name is replaced by the default label for this kind of track. Other records may
    // keep an empty name, as the last test shows for a camera.
    v.name = "";
    // The key's own time, so the time rule and the sorting leave it at index 0.
    v.time = 3.0;
    // Although the target is a key, name and interpolation belong to its track, so the apply
    // writes to two records at once.
    v.interpolation = 4;
    // Values outside the range probe one limit per field: phong 6 becomes 5, blur 9 becomes 8, and
    // twirl stops at -1 where the strengths stop at 0. Zoom blur and fade level lie inside and
    // have to arrive unchanged.
    v.params = {{"fake_phong_intensity", 6.0f}, {"bloom_intensity", -1.0f}, {"blur_level", 9.0f},
                {"zoom_blur_level", 0.5f},       {"twirl_level", -2.0f},    {"wave_level", 2.0f},
                {"image_displacement_level", 2.0f}, {"vhs_glitch_level", -1.0f}, {"fade_level", 0.25f},
                {"fade_r", 254.5f},              {"fade_g", -4},            {"fade_b", 300}};
    const property_apply_outcome out = apply_property_values(p, v);
    ASSERT_TRUE(out.result.ok) << out.result.message;
    EXPECT_TRUE(out.sync_runtime);
    const postprocess_track& t = s1(p).postprocess_tracks[0];
    EXPECT_EQ(t.name, "Post Processing");
    EXPECT_EQ(t.interpolation, 4);
    const postprocess_keyframe& k = t.keyframes[0];
    EXPECT_TRUE(k.active);
    EXPECT_EQ(k.fake_phong_intensity, 5.0f);
    EXPECT_EQ(k.bloom_intensity, 0.0f);
    EXPECT_EQ(k.blur_level, 8.0f);
    EXPECT_EQ(k.zoom_blur_level, 0.5f);
    EXPECT_EQ(k.twirl_level, -1.0f);
    EXPECT_EQ(k.wave_level, 1.0f);
    EXPECT_EQ(k.image_displacement_level, 1.0f);
    EXPECT_EQ(k.vhs_glitch_level, 0.0f);
    EXPECT_EQ(k.fade_level, 0.25f);
    // Red is the lowest byte, then green, blue and alpha. The fade red of 254.5 ends as 255, while
    // the scene settings test below expects 10 from a fog green of 10.9, so the two colours do not
    // convert fractions in the same way.
    EXPECT_EQ(k.fade_color, 0xFFFF00FFu) << "red 255 from 254.5, green 0, blue 255, alpha kept";
}

TEST(property_values_apply, scene_settings_keyframe_values) {
    struct row {
        const char* name;
        pvalue shown;
        // Returns a double so that integers, floats, flags and colour bytes can share one table;
        // the values compared here are exact in both float and double.
        std::function<double(const scene_settings&)> field;
        double expected;
    };
    using v_t = pvalue;
    // Most rows send a value outside a field's range and expect the nearest limit. Some have to
    // pass unchanged: a rotation of 900 degrees is not wrapped or clamped, and a fog end of 1 is
    // accepted. The shadow resolution and the cloud detail are raised to 1, not 0. The fog rows
    // cut single bytes out of the packed colour, red from the lowest and green from the next.
    const std::vector<row> rows = {
        {"shading_model", v_t{4}, [](const scene_settings& s) { return s.shading_model; }, 4},
        {"shading_model", v_t{3}, [](const scene_settings& s) { return s.shading_model; }, 3},
        {"shading_model", v_t{9}, [](const scene_settings& s) { return s.shading_model; }, 4},
        {"shadow_type", v_t{2}, [](const scene_settings& s) { return s.shadow_type; }, 2},
        {"shadow_type", v_t{-1}, [](const scene_settings& s) { return s.shadow_type; }, 0},
        {"shadow_map_resolution", v_t{0}, [](const scene_settings& s) { return s.shadow_map_resolution; }, 1},
        {"fake_phong_intensity", v_t{-1.0f}, [](const scene_settings& s) { return s.fake_phong_intensity; }, 0},
        {"fog_start", v_t{-1.0f}, [](const scene_settings& s) { return s.fog_start; }, 0},
        {"fog_end", v_t{1.0f}, [](const scene_settings& s) { return s.fog_end; }, 1},
        {"fog_r", v_t{300}, [](const scene_settings& s) { return s.fog_color & 0xFFu; }, 255},
        {"fog_g", v_t{10.9f}, [](const scene_settings& s) { return (s.fog_color >> 8) & 0xFFu; }, 10},
        {"sky_style_mode", v_t{6}, [](const scene_settings& s) { return s.sky_style_mode; }, 5},
        {"sky_time_of_day", v_t{25.0f}, [](const scene_settings& s) { return s.sky_time_of_day; }, 24},
        {"sky_rotation_degrees", v_t{900.0f}, [](const scene_settings& s) { return s.sky_rotation_degrees; }, 900},
        {"sky_exposure", v_t{9.0f}, [](const scene_settings& s) { return s.sky_exposure; }, 8},
        {"sky_intensity", v_t{-1.0f}, [](const scene_settings& s) { return s.sky_intensity; }, 0},
        {"sky_haze", v_t{2.0f}, [](const scene_settings& s) { return s.sky_haze; }, 1},
        {"sky_seed", v_t{70000}, [](const scene_settings& s) { return s.sky_seed; }, 65535},
        {"sky_galactic_intensity", v_t{9.0f}, [](const scene_settings& s) { return s.sky_galactic_intensity; }, 8},
        {"sky_cloud_coverage", v_t{2.0f}, [](const scene_settings& s) { return s.sky_cloud_coverage; }, 1},
        {"sky_cloud_scale", v_t{0.0f}, [](const scene_settings& s) { return s.sky_cloud_scale; }, 0.25},
        {"sky_cloud_detail", v_t{0.0f}, [](const scene_settings& s) { return s.sky_cloud_detail; }, 1},
        {"sky_cloud_variance", v_t{3.0f}, [](const scene_settings& s) { return s.sky_cloud_variance; }, 2},
        {"sky_star_density", v_t{2.0f}, [](const scene_settings& s) { return s.sky_star_density; }, 1},
        {"sky_cloud_dome_radius", v_t{0.0f}, [](const scene_settings& s) { return s.sky_cloud_dome_radius; }, 1},
        {"sky_cloud_dome_parallax", v_t{2.0f}, [](const scene_settings& s) { return s.sky_cloud_dome_parallax; }, 1},
        {"sky_affects_ambient", v_t{1}, [](const scene_settings& s) { return s.sky_affects_ambient; }, 1},
        {"shadows", v_t{1}, [](const scene_settings& s) { return s.shadows; }, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        project p = fixture();
        values v = at(14, 0, 0, 0);
        // Sending the key's own time keeps it at index 0, where the result is read.
        v.time = 3.0;
        v.params = {{r.name, r.shown}};
        ASSERT_TRUE(apply_property_values(p, v).result.ok);
        EXPECT_EQ(r.field(s1(p).settings_keyframes[0].values), r.expected);
    }

    // One text value covers two stored fields, the source of the sky and how it is rendered. The
    // struct lists what is sent and what both fields should hold afterwards.
    struct sky {
        const char* primary;
        const char* source;
        const char* mode;
    };
    // "procedural_cached" sets both fields at once, to a procedural source and cached rendering.
    // "cubemap" sets the source and puts the mode back to live rendering. An unknown word changes
    // neither, so the last row expects exactly the values prepared below.
    for (const sky& s : std::vector<sky>{{"procedural_cached", "procedural", "procedural_cached"},
                                         {"cubemap", "cubemap", "procedural_live"},
                                         {"nonsense", "equirectangular", "procedural_cached"}}) {
        SCOPED_TRACE(s.primary);
        project p = fixture();
        // This refers to the key inside the project, not to a copy, so the assignments below
        // prepare the state the apply starts from.
        scene_settings& before = s1(p).settings_keyframes[0].values;
        before.sky_source = "equirectangular";
        before.sky_render_mode = "procedural_cached";
        // No cubemap faces are sent, so the stored one has to survive, whatever source is chosen.
        before.sky_cubemap_ids[0] = "face";
        // Four different bytes, so that a byte that was lost or swapped while the colour was
        // repacked would be noticed.
        before.fog_color = 0x11223344u;
        s1(p).settings_keyframes[0].active = false;
        values v = at(14, 0, 0, 0);
        v.time = 3.0;
        v.primary = s.primary;
        v.secondary = "";
        ASSERT_TRUE(apply_property_values(p, v).result.ok);
        const scene_settings_keyframe& k = s1(p).settings_keyframes[0];
        EXPECT_EQ(k.values.sky_source, s.source);
        EXPECT_EQ(k.values.sky_render_mode, s.mode);
        EXPECT_EQ(k.values.sky_texture_id, "");
        EXPECT_EQ(k.values.sky_cubemap_ids[0], "face");
        EXPECT_EQ(k.values.fog_color, 0x11223344u) << "unsent fog bytes and alpha stay";
        EXPECT_TRUE(k.active);
    }
}

TEST(property_values_apply, material_keyframe_values_go_through_the_object_track) {
    project p = fixture();
    // Sub 1 is the material key at 6, and the same time is sent below, so the key keeps its place
    // behind the one at 3.
    values v = at(15, 0, 0, 1);
    v.time = 6.0;
    v.primary = "";
    // The lower end of the alpha clamp; the object track test covers the upper one with 300.
    v.alpha = -5;
    v.glow = 3.5f;
    // The second flag is the double-sided one, as in the flags of the object track.
    v.flags = {false, true, false};
    v.params = {{"caustics_intensity", 20.0f}, {"env_mix", 0.5f}};
    const property_apply_outcome out = apply_property_values(p, v);
    ASSERT_TRUE(out.result.ok) << out.result.message;
    EXPECT_TRUE(out.sync_runtime);
    // The kind of change is reported as material, whereas an apply to a camera track reports
    // transform.
    EXPECT_EQ(out.result.change_kind, timeline_change_kind::material);
    const material_keyframe& k = s1(p).object_tracks[0].material_keyframes[1];
    EXPECT_EQ(k.shader_id, "") << "no shader chosen over none stored: nothing written";
    EXPECT_EQ(k.alpha, 0);
    EXPECT_EQ(k.glow_strength, 3.5f);
    EXPECT_TRUE(k.double_sided);
    EXPECT_EQ(k.caustics_intensity, 8.0f);
    EXPECT_EQ(k.env_mix, 0.5f);
    EXPECT_TRUE(k.active);
}

// ---- The layer ----

TEST(property_values_apply, layer_rebase_moves_the_keys_by_the_change_of_the_base) {
    project p = fixture();
    values v = at(11, 0, 0);
    // The stored blend mode sent back unchanged, so that the rebase is the only thing this apply
    // does to the keys.
    v.interpolation = 3;
    // Scale is sent in percent, so 200 is stored as 2. The base position goes from 0 to 5, a
    // change of 5 that turns the keys' 1 into 6. The base scale goes from 1 to 2, a ratio of 2
    // that turns their 0.5 into 1.
    v.params = {{"position_x", 5.0f}, {"scale_x", 200.0f}};
    const property_apply_outcome out = apply_property_values(p, v);
    ASSERT_TRUE(out.result.ok);
    EXPECT_TRUE(out.sync_runtime);
    const framebuffer_layer& l = s1(p).framebuffer_layers[0];
    EXPECT_EQ(l.position[0], 5.0f);
    EXPECT_EQ(l.scale[0], 2.0f);
    for (const framebuffer_layer_keyframe& k : l.keyframes) {
        EXPECT_EQ(k.state.position[0], 6.0f) << "shifted by the base's change";
        EXPECT_EQ(k.state.scale[0], 1.0f) << "scaled by the base's ratio";
        // The vertical scale was not sent, so its keys must not be recomputed; a multiplication by
        // a ratio could alter the last bits even where the result should be the same.
        EXPECT_EQ(k.state.scale[1], 1.0f) << "an unchanged component keeps its bits";
    }
}

TEST(property_values_apply, layer_blend_mode_reaches_the_keys_only_when_they_all_had_it) {
    struct row {
        const char* what;
        // The first key keeps the fixture's 3, which is also the layer's mode, so this value alone
        // decides whether the keys agree.
        std::int32_t second_key_blend;
        std::int32_t new_index;
        std::int32_t first_expected;
        std::int32_t second_expected;
    };
    // In the second row the layer changes from 3 to 5 while its keys hold 3 and 4. The 4 was set
    // on its own, so the keys are treated as individually chosen and even the one that matched
    // stays at 3. The last row keeps the layer's mode, so there is no change to pass on.
    const std::vector<row> rows = {
        {"all keys share the layer's mode: all follow", 3, 5, 5, 5},
        {"one key differs: none follows", 4, 5, 3, 4},
        {"the mode unchanged: nothing moves", 4, 3, 3, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        project p = fixture();
        s1(p).framebuffer_layers[0].keyframes[1].state.blend_mode = r.second_key_blend;
        values v = at(11, 0, 0);
        v.interpolation = r.new_index;
        ASSERT_TRUE(apply_property_values(p, v).result.ok);
        const framebuffer_layer& l = s1(p).framebuffer_layers[0];
        EXPECT_EQ(l.keyframes[0].state.blend_mode, r.first_expected);
        EXPECT_EQ(l.keyframes[1].state.blend_mode, r.second_expected);
    }
}

// The key on the scene's first frame takes what the apply changed on the layer (the opacity), and keeps
// its own position, scale and parameters, which differ from the layer's.
TEST(property_values_apply, layer_key_on_the_first_frame_takes_what_the_apply_changed) {
    // The scene start varies as well, because the first frame is measured from it, or from 0 where
    // the scene starts earlier.
    struct row {
        double scene_start;
        double earliest;
        bool snapped;
    };
    // A scene that starts before 0 s has its new layers' first key at 0 s.
    for (const row& r : std::vector<row>{
             {2.0, 2.01, true}, {2.0, 2.0, true}, {2.0, 2.02, false}, {2.0, 1.99, true}, {-1.0, 0.0, true}}) {
        SCOPED_TRACE(testing::Message() << r.scene_start << " " << r.earliest);
        project p = fixture();
        s1(p).start_time = r.scene_start;
        framebuffer_layer& l = s1(p).framebuffer_layers[0];
        l.keyframes[1].time = r.earliest;  // the second in the list is the earliest
        // The snap must copy values without switching the key on; applying to the key itself would
        // do that.
        l.keyframes[1].active = false;
        values v = at(11, 0, 0);
        v.interpolation = 3;
        // Opacity is sent in percent, so 40 is stored as 0.4, the value the last check of the loop
        // looks for.
        v.alpha = 40;
        v.params = {{"rotation_degrees", 30.0f}};
        ASSERT_TRUE(apply_property_values(p, v).result.ok);
        const framebuffer_layer_keyframe& k = s1(p).framebuffer_layers[0].keyframes[1];
        EXPECT_EQ(k.time, r.earliest);
        EXPECT_FALSE(k.active);
        // Compares two truths: the key shares the layer's opacity exactly when the row expects a
        // snap, so one line checks both outcomes.
        EXPECT_EQ(k.state.opacity == s1(p).framebuffer_layers[0].opacity, r.snapped);
        EXPECT_EQ(k.state.position[0], 1.0f);
        EXPECT_EQ(k.state.scale[0], 0.5f);
        // The layer has parameters of its own and the key has none. An empty list here shows that
        // the snap did not copy the whole layer state into the key.
        EXPECT_TRUE(k.state.params.empty());
        EXPECT_NE(s1(p).framebuffer_layers[0].keyframes[0].state.opacity, 0.4f) << "the later key is not snapped";
    }
}

TEST(property_values_apply, layer_source_by_type) {
    project p = fixture();
    values v = at(11, 0, 0);
    v.interpolation = 3;
    v.primary = "effect.tunnel";
    // The layer has no effect_texture_id parameter of its own, so the chosen texture is stored as
    // the layer's source asset. The next test covers the layer that does have one.
    v.params = {{"effect_texture_id", std::string("tex_a")}};
    ASSERT_TRUE(apply_property_values(p, v).result.ok);
    const framebuffer_layer& l = s1(p).framebuffer_layers[0];
    EXPECT_EQ(l.source_asset_id, "tex_a");
    EXPECT_EQ(parameter_float(l.params, "effect_speed", 0.0f), 2.0f) << "the same effect keeps its parameters";
    EXPECT_EQ(parameter_string(l.params, "fit", ""), "fill") << "no fit sent keeps the layer's own";

    // An empty choice ends as effect.tunnel. The stored effect is changed to another one first, so
    // that this is a real change of effect and the old parameters have to go.
    v.primary = "";
    s1(p).framebuffer_layers[0].effect_id = "effect.plasma";
    ASSERT_TRUE(apply_property_values(p, v).result.ok);
    EXPECT_EQ(s1(p).framebuffer_layers[0].effect_id, "effect.tunnel");
    EXPECT_EQ(find_parameter(s1(p).framebuffer_layers[0].params, "effect_speed"), nullptr)
        << "another effect drops the old one's parameters";

    // For an image layer the primary value is the asset id itself. The values still carry the
    // effect texture tex_a from before, which must not win over tex_b.
    s1(p).framebuffer_layers[0].source_type = framebuffer_layer_source_type::image;
    v.primary = "tex_b";
    ASSERT_TRUE(apply_property_values(p, v).result.ok);
    EXPECT_EQ(s1(p).framebuffer_layers[0].source_asset_id, "tex_b");

    // A 3D scene layer has no source to choose, so tex_c must be ignored and both fields keep what
    // the earlier steps stored.
    s1(p).framebuffer_layers[0].source_type = framebuffer_layer_source_type::scene_3d;
    v.primary = "tex_c";
    ASSERT_TRUE(apply_property_values(p, v).result.ok);
    EXPECT_EQ(s1(p).framebuffer_layers[0].source_asset_id, "tex_b");
    EXPECT_EQ(s1(p).framebuffer_layers[0].effect_id, "effect.tunnel");
}

// The effect reads its texture from the layer's (or key's) own id where it holds one, else from the source.
TEST(property_values_apply, an_effect_texture_goes_where_the_effect_reads_it) {
    project p = fixture();
    framebuffer_layer& layer = s1(p).framebuffer_layers[0];
    layer.source_asset_id = "tex_a";
    // Source and parameter both start as tex_a, so after the apply it is clear which of the two
    // places received tex_b.
    set_parameter(layer.params, "effect_texture_id", std::string("tex_a"));
    values v = at(11, 0, 0);
    v.interpolation = layer.blend_mode;
    v.primary = layer.effect_id;
    v.params = {{"effect_texture_id", std::string("tex_b")}};
    ASSERT_TRUE(apply_property_values(p, v).result.ok);
    EXPECT_EQ(parameter_string(s1(p).framebuffer_layers[0].params, "effect_texture_id", ""), "tex_b");
    EXPECT_EQ(s1(p).framebuffer_layers[0].source_asset_id, "tex_a") << "the source the effect does not read stays";

    // Index 1 is the key at 3, which comes second because the fixture lists 7 first. It gets its
    // own texture id for the same reason as the layer above.
    framebuffer_layer_keyframe& key = s1(p).framebuffer_layers[0].keyframes.write()[1];
    set_parameter(key.state.params, "effect_texture_id", std::string("tex_a"));
    values k = at(12, 0, 0, 1);
    k.time = key.time;
    k.interpolation = key.state.blend_mode;
    k.params = {{"effect_texture_id", std::string("tex_c")}};
    // Copied out before the apply. The key list is sorted by then, so the reference may no longer
    // name the same key and the index has changed.
    const double time = key.time;
    ASSERT_TRUE(apply_property_values(p, k).result.ok);
    const auto& keys = s1(p).framebuffer_layers[0].keyframes;
    // After sorting, the key at 3 comes first, so it is searched for by its unchanged time instead
    // of by the index it was addressed with.
    const auto written = std::find_if(keys.begin(), keys.end(), [&](const auto& w) { return w.time == time; });
    // Stops the test here if the key is missing, because the next line would otherwise dereference
    // the end iterator.
    ASSERT_NE(written, keys.end());
    EXPECT_EQ(parameter_string(written->state.params, "effect_texture_id", ""), "tex_c");
}

TEST(property_values_apply, layer_default_size_follows_the_project_settings) {
    project p = fixture();
    // The two settings have to equal the size sent below. A size that merely repeats the project's
    // default is not stored, so the layer goes on following the settings when they change.
    p.settings.default_render_width = 800;
    p.settings.default_render_height = 600;
    for (std::int32_t kind : {11, 12}) {
        // Sub 1 matters for kind 12 alone, where it is the layer key at 3. The time below is that
        // key's own, and after the sort it stands first, which is why keyframes[0] is read at the
        // end.
        values v = at(kind, 0, 0, 1);
        v.time = 3.0;
        v.interpolation = 3;
        v.params = {{"framebuffer_width", 800}, {"framebuffer_height", 600}};
        ASSERT_TRUE(apply_property_values(p, v).result.ok);
    }
    const framebuffer_layer& l = s1(p).framebuffer_layers[0];
    EXPECT_EQ(find_parameter(l.params, "framebuffer_width"), nullptr) << "the shown output size is no size of its own";
    EXPECT_EQ(find_parameter(l.keyframes[0].state.params, "framebuffer_height"), nullptr);
}

// ---- Finding the record ----

TEST(property_values_apply, a_bound_target_follows_its_record_and_refuses_a_gone_one) {
    project p = fixture();
    values v = bound_at(p, 13, 0, 0, 1);  // the post key at 8 s
    // The key's present time, so the apply changes the blur and does not move the key.
    v.time = 8.0;
    v.params = {{"blur_level", 2.0f}};
    // Another key moves in front: the key is now second... then first after a re-sort.
    s1(p).postprocess_tracks[0].keyframes[0].time = 10.0;
    // The order becomes 8, 10, so the bound key is now at index 0 while the target still says 1.
    // Going by index would write the blur into the key at 10; the check on the second key below
    // would catch that.
    std::stable_sort(s1(p).postprocess_tracks[0].keyframes.begin(), s1(p).postprocess_tracks[0].keyframes.end(),
                     [](const postprocess_keyframe& a, const postprocess_keyframe& b) { return a.time < b.time; });
    property_apply_outcome out = apply_property_values(p, v);
    ASSERT_TRUE(out.result.ok);
    EXPECT_EQ(s1(p).postprocess_tracks[0].keyframes[0].time, 8.0);
    EXPECT_EQ(s1(p).postprocess_tracks[0].keyframes[0].blur_level, 2.0f);
    EXPECT_EQ(s1(p).postprocess_tracks[0].keyframes[1].blur_level, 0.0f);

    // A scene inserted in front: the record is found in its scene by the scene's id.
    values layer = bound_at(p, 11, 0, 0);
    layer.name = "Found";
    layer.interpolation = 3;
    // All scene indices shift by one, and the target bound before still holds index 0. From here
    // on the original scene is scenes[1].
    p.scenes.insert(p.scenes.begin(), editing_test::scene("s0", 0.0, 1.0));
    out = apply_property_values(p, layer);
    ASSERT_TRUE(out.result.ok);
    // The outcome returns the corrected index, so a caller can go on with a target that points to
    // the right scene.
    EXPECT_EQ(out.target.scene_index, 1u);
    EXPECT_EQ(p.scenes[1].framebuffer_layers[0].name, "Found");

    // Gone: the layer deleted, a key deleted, a modifier deleted, a texture deleted.
    const auto refuses = [&p](const values& gone) {
        // Compares the whole project, so a refusal that had written into some neighbouring record
        // would fail as well.
        const std::string before = text_of(p);
        const property_apply_outcome r = apply_property_values(p, gone);
        EXPECT_FALSE(r.result.ok);
        EXPECT_EQ(r.result.message, "The inspected item no longer exists.");
        EXPECT_EQ(text_of(p), before);
    };
    // These targets are bound while their records still exist, since binding is expected to
    // succeed; the deletions follow afterwards. The settings key is the one at 9.
    values key = bound_at(p, 14, 1, 0, 1);
    values mod = bound_at(p, 7, 1, 0, 0);
    values tex = bound_at(p, 0, 0, 0);
    p.scenes[1].framebuffer_layers.clear();
    // The key at 3 remains in the list. A lookup that settled for the closest remaining key would
    // change that one instead of refusing.
    p.scenes[1].settings_keyframes.pop_back();
    p.scenes[1].object_tracks[0].modifiers.clear();
    p.resources.textures.clear();
    refuses(layer);
    refuses(key);
    refuses(mod);
    refuses(tex);
    refuses(at(4, 0, 5));   // unbound, out of range
    // The sixteen kinds are numbered 0 to 15, so 16 and -1 are the first values outside on either
    // side.
    refuses(at(16, 0, 0));  // no such kind
    refuses(at(-1, 0, 0));
}

TEST(property_values_apply, an_unchanged_record_reports_no_change) {
    project p = fixture();
    values v = at(2, 0, 0);
    // The camera track in the fixture has no name, so the "N" that the helper fills in would count
    // as a change and has to be cleared.
    v.name = "";
    v.interpolation = 1;
    const property_apply_outcome out = apply_property_values(p, v);
    EXPECT_TRUE(out.result.ok);
    // Success and change are reported separately: an apply that finds nothing to write is not a
    // failure. The kind of change is filled in even then.
    EXPECT_FALSE(out.result.changed);
    EXPECT_EQ(out.result.change_kind, timeline_change_kind::transform);
}

}  // namespace
}  // namespace velmar::gamedev::engine
