// Every block written with every field set to a value of its own, compared
// with the exact text, then read back. A reader and writer that swap two keys
// the same way, or a line written out of place, fail here even though a plain
// round trip would pass.

#include "engine/project/audio_track.h"
#include "engine/project/camera_track.h"
#include "engine/project/framebuffer_layer.h"
#include "engine/project/modifier.h"
#include "engine/project/object_track.h"
#include "engine/project/postprocess_track.h"
#include "engine/project/scene_settings_keyframe.h"
#include "engine/project/timeline_clip.h"

#include "engine/project/project_test_util.h"

#include <gtest/gtest.h>

namespace engine = velmar::gamedev::engine;
namespace pf = velmar::gamedev::engine::project_format;
using project_test::write_to;

namespace {

// The text must be exactly `expected`, and reading it back gives the record.
template <typename Reader, typename Writer, typename Record>
void expect_golden(Reader reader, Writer writer, const Record& record, const std::string& keyword,
                   const std::string& expected) {
    // A non-fatal check, so a wrong line from the writer does not hide the result of the reader
    // check that follows.
    EXPECT_EQ(write_to(writer, record), expected);
    // Reads the expected text and not what the writer has just produced. The reader is therefore
    // judged on its own, and a mistake shared by both sides cannot cancel out.
    const Record back = project_test::read_written(reader, expected, keyword);
    // Floats are compared without tolerance through the record's own ==. That works because the
    // values used in these tests are sums of powers of two, such as 0.375 or 0.0625, which short
    // decimal text holds exactly; a value like 0.1 would bring rounding into the comparison.
    EXPECT_TRUE(back == record) << expected;
}

// Fills a fixed array field in one line; N is deduced, so the same helper serves the three-value
// vectors and the two-value layer fields. The list may hold at most N values, as the loop checks
// no bound, and a shorter list leaves the remaining elements as they were.
template <std::size_t N>
void set(float (&to)[N], std::initializer_list<float> values) {
    std::size_t i = 0;
    for (float v : values) to[i++] = v;
}

// Builds a modifier with one effect inside it. The single floats climb by one from radius 4.5 to
// distort_phase 13.5, and the effect carries on from 14.5 to 29.5, so two swapped keys, or an
// effect value stored in its parent, change the text. A new field needs a value of its own here
// and a line in the expected text.
engine::modifier distinct_modifier() {
    engine::modifier m;
    m.id = "mod_1";
    m.name = "Spin";
    m.type = engine::modifier_type::pulse;
    m.loop = engine::modifier_loop::repeat_n;
    m.enabled = false;
    m.start_time = 1.5;
    m.duration = 2.25;
    m.repeat_count = 3;
    set(m.angular_velocity, {0.5f, 1.5f, 2.5f});
    set(m.center, {-1.0f, -2.0f, -3.0f});
    m.radius = 4.5f;
    m.angular_speed = 5.5f;
    m.height = 6.5f;
    m.channel = engine::modifier_channel::pitch;
    m.amplitude = 7.5f;
    m.frequency = 8.5f;
    m.phase = 9.5f;
    m.bias = 10.5f;
    // The word "pulse" now appears under both type and distorter, which are separate enums, so the
    // reader has to interpret the word by the key before it.
    m.distorter = engine::modifier_distorter::pulse;
    m.distort_amplitude = 11.5f;
    m.distort_frequency = 12.5f;
    m.distort_phase = 13.5f;

    // The effect shares many key names with the modifier around it, such as radius, phase and
    // enabled. The nested braces are what keeps them apart when the text is read.
    engine::modifier_effect e;
    e.id = "mod_1_effect";
    e.name = "Fx";
    e.type = engine::modifier_type::rotate_constant;
    // Differs from the parent's pitch channel, so the effect's channel cannot be taken from the
    // modifier unnoticed.
    e.channel = engine::modifier_channel::intensity;
    e.blend = engine::effect_blend::multiply;
    e.enabled = false;
    e.local_start = 0.75;
    e.duration = 1.25;
    e.loop = engine::modifier_loop::repeat_forever;
    e.repeat_count = 4;
    // Key and value are the same word here, giving the line "ease_in ease_in". A reader that took
    // the second word for the next key would lose its place.
    e.ease_in = engine::interpolation_mode::ease_in;
    e.ease_out = engine::interpolation_mode::ease_out;
    // The two durations differ, 0.125 and 0.375, so exchanging the ease-in and ease-out sides
    // would show.
    e.ease_in_duration = 0.125f;
    e.ease_out_duration = 0.375f;
    set(e.angular_velocity, {14.5f, 15.5f, 16.5f});
    set(e.center, {17.5f, 18.5f, 19.5f});
    e.radius = 20.5f;
    e.angular_speed = 21.5f;
    e.height = 22.5f;
    e.amplitude = 23.5f;
    e.frequency = 24.5f;
    e.phase = 25.5f;
    e.bias = 26.5f;
    e.distorter = engine::modifier_distorter::sine;
    e.distort_amplitude = 27.5f;
    e.distort_frequency = 28.5f;
    e.distort_phase = 29.5f;
    // push_back copies e, so the effect has to be complete by this point; a later change to e
    // would not reach the modifier.
    m.effects.push_back(e);
    return m;
}

}  // namespace

// Fixes the order of the lines as well as their values. The modifier starts at six spaces, its
// fields at eight and the effect's fields at ten, and the effect block follows the last modifier
// field. Whole floats are written without a decimal point, so -1.0f appears as "-1". The lambdas
// give the helper plain callables with one signature each.
TEST(BlockTextGolden, ModifierWithEffect) {
    expect_golden([](pf::tokenizer& t) { return pf::read_modifier(t); },
                  [](std::ostream& o, const engine::modifier& m) { pf::write_modifier(o, m); }, distinct_modifier(),
                  "modifier",
                  "      modifier {\n"
                  "        id \"mod_1\"\n"
                  "        name \"Spin\"\n"
                  "        type pulse\n"
                  "        loop repeat_n\n"
                  "        enabled false\n"
                  "        start_time 1.5\n"
                  "        duration 2.25\n"
                  "        repeat_count 3\n"
                  "        angular_velocity 0.5 1.5 2.5\n"
                  "        center -1 -2 -3\n"
                  "        radius 4.5\n"
                  "        angular_speed 5.5\n"
                  "        height 6.5\n"
                  "        channel pitch\n"
                  "        amplitude 7.5\n"
                  "        frequency 8.5\n"
                  "        phase 9.5\n"
                  "        bias 10.5\n"
                  "        distorter pulse\n"
                  "        distort_amplitude 11.5\n"
                  "        distort_frequency 12.5\n"
                  "        distort_phase 13.5\n"
                  "        effect {\n"
                  "          id \"mod_1_effect\"\n"
                  "          name \"Fx\"\n"
                  "          type rotate_constant\n"
                  "          channel intensity\n"
                  "          blend multiply\n"
                  "          enabled false\n"
                  "          local_start 0.75\n"
                  "          duration 1.25\n"
                  "          loop repeat_forever\n"
                  "          repeat_count 4\n"
                  "          ease_in ease_in\n"
                  "          ease_out ease_out\n"
                  "          ease_in_duration 0.125\n"
                  "          ease_out_duration 0.375\n"
                  "          angular_velocity 14.5 15.5 16.5\n"
                  "          center 17.5 18.5 19.5\n"
                  "          radius 20.5\n"
                  "          angular_speed 21.5\n"
                  "          height 22.5\n"
                  "          amplitude 23.5\n"
                  "          frequency 24.5\n"
                  "          phase 25.5\n"
                  "          bias 26.5\n"
                  "          distorter sine\n"
                  "          distort_amplitude 27.5\n"
                  "          distort_frequency 28.5\n"
                  "          distort_phase 29.5\n"
                  "        }\n"
                  "      }\n");
}

// Two keys in this block are not spelled like their fields: position is written as "pos" and
// near_z as "nearZ". Renaming a field must leave those words alone, or text already written in
// this form would no longer match.
TEST(BlockTextGolden, CameraTrack) {
    engine::camera_track t;
    t.id = "cam_1";
    t.name = "Main";
    t.interpolation = engine::interpolation_mode::smoothstep;
    engine::camera_keyframe k;
    k.time = 1.25;
    // Set against the usual state of a key: a default material_keyframe, for one, is written as
    // active true in the object track test. A reader that skipped this line could hide behind such
    // a default.
    k.active = false;
    set(k.position, {1.0f, 2.0f, 3.0f});
    set(k.target, {4.0f, 5.0f, 6.0f});
    k.yaw = 0.5f;
    // One negative angle between two positive ones checks that the sign survives both directions.
    k.pitch = -0.25f;
    k.roll = 0.125f;
    k.fov = 45.0f;
    k.near_z = 0.5f;
    t.keyframes.push_back(k);
    expect_golden([](pf::tokenizer& tok) { return pf::read_camera_track(tok); },
                  [](std::ostream& o, const engine::camera_track& c) { pf::write_camera_track(o, c); }, t,
                  "camera_track",
                  "    camera_track {\n"
                  "      id \"cam_1\"\n"
                  "      name \"Main\"\n"
                  "      interpolation smoothstep\n"
                  "      keyframe {\n"
                  "        time 1.25\n"
                  "        active false\n"
                  "        pos 1 2 3\n"
                  "        target 4 5 6\n"
                  "        yaw 0.5\n"
                  "        pitch -0.25\n"
                  "        roll 0.125\n"
                  "        fov 45\n"
                  "        nearZ 0.5\n"
                  "      }\n"
                  "    }\n");
}

// The light key writes "position" in full where the camera key writes "pos", so the two keyframe
// forms cannot share one list of key names.
TEST(BlockTextGolden, LightTrack) {
    engine::light_track t;
    t.id = "light_1";
    t.name = "Sun";
    t.interpolation = engine::interpolation_mode::hermite;
    engine::light_keyframe k;
    k.time = 2.5;
    k.active = false;
    k.type = engine::light_type::spotlight;
    set(k.position, {1.0f, 2.0f, 3.0f});
    set(k.direction, {0.25f, -0.5f, 0.75f});
    // The lowest byte is written first: 0x0A gives 10, 0x14 gives 20, 0x1E gives 30 and 0x28 gives
    // 40. Four different bytes make a reversed or shifted order visible.
    k.color = 0x281E140Au;  // 10 20 30 40
    k.intensity = 1.5f;
    k.radius = 6.5f;
    k.ambient = 0.25f;
    k.shininess = 16.0f;
    k.wrap = 0.375f;
    k.decay = 3.5f;
    k.casts_shadows = true;
    // inner_angle and outer_angle get different values, 0.125 and 0.625, so that exchanging the
    // two neighbouring keys fails the text check.
    k.inner_angle = 0.125f;
    k.outer_angle = 0.625f;
    t.keyframes.push_back(k);
    expect_golden([](pf::tokenizer& tok) { return pf::read_light_track(tok); },
                  [](std::ostream& o, const engine::light_track& l) { pf::write_light_track(o, l); }, t,
                  "light_track",
                  "    light_track {\n"
                  "      id \"light_1\"\n"
                  "      name \"Sun\"\n"
                  "      interpolation hermite\n"
                  "      keyframe {\n"
                  "        time 2.5\n"
                  "        active false\n"
                  "        type spotlight\n"
                  "        position 1 2 3\n"
                  "        direction 0.25 -0.5 0.75\n"
                  "        color 10 20 30 40\n"
                  "        intensity 1.5\n"
                  "        radius 6.5\n"
                  "        ambient 0.25\n"
                  "        shininess 16\n"
                  "        wrap 0.375\n"
                  "        decay 3.5\n"
                  "        casts_shadows true\n"
                  "        inner_angle 0.125\n"
                  "        outer_angle 0.625\n"
                  "      }\n"
                  "    }\n");
}

// Covers a track with its own material values, two material keys and one transform key. The
// expected text puts the track's fields first, then the material keys, then the transform keys.
TEST(BlockTextGolden, ObjectTrackWithMaterialAndTransformKeys) {
    engine::object_track t;
    t.id = "obj_1";
    t.name = "Box";
    t.mesh_asset_id = "mesh_1";
    t.interpolation = engine::interpolation_mode::ease_out;
    // The material fields exist both on the track and on each key. Most get different values in
    // the two places, for example alpha 128 here and 64 on the key, so a mix-up between the levels
    // shows.
    t.alpha = 128;
    t.unlit = true;
    t.glow_strength = 2.5f;
    t.double_sided = true;
    t.per_pixel_shading = false;
    t.shader_id = "bump";
    t.env_texture_id = "env_1";
    t.env_mix = 0.25f;
    t.bump_texture_id = "bump_1";
    t.bump_mix = 0.5f;
    t.bump_strength = 3.5f;
    t.caustics_enabled = true;
    t.caustics_texture_id = "c_1";
    t.caustics_mix = 0.75f;
    t.caustics_intensity = 4.5f;
    t.caustics_scale = 8.0f;
    // Negative here and positive on the key, so the sign is covered as well as the level the value
    // belongs to.
    t.caustics_speed = -2.5f;
    t.caustics_projection = "world_xy";

    // A key's caustics group is judged on the key's own values.
    engine::material_keyframe mk;
    mk.time = 0.5;
    mk.active = false;
    mk.alpha = 64;
    mk.unlit = false;
    mk.glow_strength = 0.5f;
    mk.double_sided = true;
    mk.per_pixel_shading = true;
    mk.shader_id = "env_mapped_reflection";
    // The env texture id is set but the bump and caustics texture ids are left empty on this key.
    // The expected text has a line for the first and none for the other two: an empty id is left
    // out, while the mix numbers are written regardless.
    mk.env_texture_id = "env_2";
    mk.env_mix = 0.125f;
    mk.bump_mix = 0.375f;
    mk.bump_strength = 1.5f;
    // The one caustics field set on this key. It is enough to bring out the group: enabled, mix,
    // intensity, scale and projection appear with their default values next to speed 0.25, and
    // only the empty texture id is missing.
    mk.caustics_speed = 0.25f;
    // The second key is left at its defaults and so writes no caustics lines and no empty ids,
    // even though the track itself has caustics enabled. Its time 0 comes after 0.5, and the text
    // keeps that order: the writer does not sort the keys by time.
    t.material_keyframes = {mk, engine::material_keyframe{}};

    // The three vectors of a transform key are written under the short names "pos", "rot" and
    // "scl". Their values differ, so exchanging two of them would change the text.
    engine::object_keyframe k;
    k.time = 3.5;
    k.active = false;
    set(k.position, {1.0f, 2.0f, 3.0f});
    set(k.rotation, {0.5f, 1.5f, 2.5f});
    set(k.scale, {2.0f, 3.0f, 4.0f});
    t.keyframes.push_back(k);

    expect_golden([](pf::tokenizer& tok) { return pf::read_object_track(tok); },
                  [](std::ostream& o, const engine::object_track& x) { pf::write_object_track(o, x); }, t,
                  "object_track",
                  "    object_track {\n"
                  "      id \"obj_1\"\n"
                  "      name \"Box\"\n"
                  "      mesh_asset_id \"mesh_1\"\n"
                  "      interpolation ease_out\n"
                  "      alpha 128\n"
                  "      unlit true\n"
                  "      glow_strength 2.5\n"
                  "      double_sided true\n"
                  "      per_pixel_shading false\n"
                  "      shader_id \"bump\"\n"
                  "      env_texture_id \"env_1\"\n"
                  "      env_mix 0.25\n"
                  "      bump_texture_id \"bump_1\"\n"
                  "      bump_mix 0.5\n"
                  "      bump_strength 3.5\n"
                  "      caustics_enabled true\n"
                  "      caustics_texture_id \"c_1\"\n"
                  "      caustics_mix 0.75\n"
                  "      caustics_intensity 4.5\n"
                  "      caustics_scale 8\n"
                  "      caustics_speed -2.5\n"
                  "      caustics_projection \"world_xy\"\n"
                  "      material_keyframe {\n"
                  "        time 0.5\n"
                  "        active false\n"
                  "        alpha 64\n"
                  "        unlit false\n"
                  "        glow_strength 0.5\n"
                  "        double_sided true\n"
                  "        per_pixel_shading true\n"
                  "        shader_id \"env_mapped_reflection\"\n"
                  "        env_texture_id \"env_2\"\n"
                  "        env_mix 0.125\n"
                  "        bump_mix 0.375\n"
                  "        bump_strength 1.5\n"
                  "        caustics_enabled false\n"
                  "        caustics_mix 1\n"
                  "        caustics_intensity 1\n"
                  "        caustics_scale 1\n"
                  "        caustics_speed 0.25\n"
                  "        caustics_projection \"uv\"\n"
                  "      }\n"
                  "      material_keyframe {\n"
                  "        time 0\n"
                  "        active true\n"
                  "        alpha 255\n"
                  "        unlit false\n"
                  "        glow_strength 1\n"
                  "        double_sided false\n"
                  "        per_pixel_shading false\n"
                  "        env_mix 1\n"
                  "        bump_mix 1\n"
                  "        bump_strength 1\n"
                  "      }\n"
                  "      keyframe {\n"
                  "        time 3.5\n"
                  "        active false\n"
                  "        pos 1 2 3\n"
                  "        rot 0.5 1.5 2.5\n"
                  "        scl 2 3 4\n"
                  "      }\n"
                  "    }\n");
}

// The layer and its key repeat nearly the same settings, so the key is given other values wherever
// that is possible, with enabled and postprocess_enabled the opposite way round. A value read into
// the wrong level then breaks the comparison.
TEST(BlockTextGolden, FramebufferLayerWithKeyframe) {
    engine::framebuffer_layer l;
    l.id = "fb_layer_1";
    l.name = "Logo";
    l.enabled = false;
    l.postprocess_enabled = true;
    // A negative order checks that z_order is handled as a signed number; the key below uses 7.
    l.z_order = -3;
    l.source_type = engine::framebuffer_layer_source_type::procedural_effect;
    l.source_asset_id = "tex_1";
    l.effect_id = "effect.tunnel";
    // Blend and filter modes are plain integers in the record but words in the text: 9 is written
    // as "screen", 3 on the key as "additive" and filter 0 as "nearest". The reader has to map
    // each word back to the same number.
    l.blend_mode = 9;
    l.filter_mode = 0;
    l.interpolation = engine::interpolation_mode::ease_in;
    l.opacity = 0.75f;
    set(l.position, {10.0f, -20.0f});
    set(l.scale, {1.5f, 2.5f});
    l.rotation_degrees = 45.0f;
    set(l.anchor, {0.25f, 0.125f});
    // A parameter carries its type in the text, here param "fit" string "cover". Naming
    // std::string fixes the type of the value, and with it the type word that is written.
    l.params = {{"fit", std::string("cover")}};
    engine::framebuffer_layer_keyframe k;
    k.time = 1.5;
    k.active = false;
    // enabled belongs to the state held by the key, while active above belongs to the key itself.
    // With one false and the other true, a reader that confused the two flags would be caught.
    k.state.enabled = true;
    k.state.postprocess_enabled = false;
    k.state.z_order = 7;
    k.state.blend_mode = 3;
    k.state.filter_mode = 0;
    k.state.opacity = 0.5f;
    set(k.state.position, {3.0f, 4.0f});
    set(k.state.scale, {0.5f, 0.25f});
    k.state.rotation_degrees = -90.0f;
    set(k.state.anchor, {1.0f, 0.0f});
    // An integer this time, written as param "crop_x" int 4, so the two parameters cover two type
    // words and both levels of the block.
    k.state.params = {{"crop_x", 4}};
    l.keyframes.push_back(k);
    expect_golden([](pf::tokenizer& tok) { return pf::read_framebuffer_layer(tok); },
                  [](std::ostream& o, const engine::framebuffer_layer& x) { pf::write_framebuffer_layer(o, x); }, l,
                  "framebuffer_layer",
                  "    framebuffer_layer {\n"
                  "      id \"fb_layer_1\"\n"
                  "      name \"Logo\"\n"
                  "      enabled false\n"
                  "      postprocess_enabled true\n"
                  "      z_order -3\n"
                  "      source_type procedural_effect\n"
                  "      source_asset_id \"tex_1\"\n"
                  "      effect_id \"effect.tunnel\"\n"
                  "      blend_mode screen\n"
                  "      filter_mode nearest\n"
                  "      interpolation ease_in\n"
                  "      opacity 0.75\n"
                  "      position 10 -20\n"
                  "      scale 1.5 2.5\n"
                  "      rotation_degrees 45\n"
                  "      anchor 0.25 0.125\n"
                  "      param \"fit\" string \"cover\"\n"
                  "      keyframe {\n"
                  "        time 1.5\n"
                  "        active false\n"
                  "        enabled true\n"
                  "        postprocess_enabled false\n"
                  "        z_order 7\n"
                  "        blend_mode additive\n"
                  "        filter_mode nearest\n"
                  "        opacity 0.5\n"
                  "        position 3 4\n"
                  "        scale 0.5 0.25\n"
                  "        rotation_degrees -90\n"
                  "        anchor 1 0\n"
                  "        param \"crop_x\" int 4\n"
                  "      }\n"
                  "    }\n");
}

// Each level gets a value that no other field of the key uses, among them a negative one and
// 0.0625 with its four decimals. Any two exchanged keys therefore change the text, and rounding to
// three places would too.
TEST(BlockTextGolden, PostprocessKeyframe) {
    engine::postprocess_track t;
    t.id = "post_1";
    t.name = "Post Processing";
    t.interpolation = engine::interpolation_mode::step;
    engine::postprocess_keyframe k;
    k.time = 0.25;
    k.active = false;
    k.fake_phong_intensity = 0.5f;
    k.bloom_intensity = 1.5f;
    k.blur_level = 2.5f;
    k.zoom_blur_level = 0.125f;
    k.twirl_level = -0.75f;
    k.wave_level = 0.625f;
    k.image_displacement_level = 0.375f;
    k.vhs_glitch_level = 0.875f;
    k.fade_level = 0.0625f;
    // Written as three numbers, lowest byte first, so 0xFF030201 becomes "1 2 3" and the top byte
    // does not appear. Since the record must compare equal after reading, the reader has to fill
    // that byte with 0xFF again; another top byte here could not survive the round trip.
    k.fade_color = 0xFF030201u;
    t.keyframes.push_back(k);
    expect_golden([](pf::tokenizer& tok) { return pf::read_postprocess_track(tok); },
                  [](std::ostream& o, const engine::postprocess_track& x) { pf::write_postprocess_track(o, x); }, t,
                  "postprocess_track",
                  "    postprocess_track {\n"
                  "      id \"post_1\"\n"
                  "      name \"Post Processing\"\n"
                  "      interpolation step\n"
                  "      keyframe {\n"
                  "        time 0.25\n"
                  "        active false\n"
                  "        fake_phong_intensity 0.5\n"
                  "        bloom_intensity 1.5\n"
                  "        blur_level 2.5\n"
                  "        zoom_blur_level 0.125\n"
                  "        twirl_level -0.75\n"
                  "        wave_level 0.625\n"
                  "        image_displacement_level 0.375\n"
                  "        vhs_glitch_level 0.875\n"
                  "        fade_level 0.0625\n"
                  "        fade_color 1 2 3\n"
                  "      }\n"
                  "    }\n");
}

// The settings sit in k.values, but the text shows no inner block: time and active stand at the
// same indent as the settings and come before them.
TEST(BlockTextGolden, SceneSettingsKeyframeWithSky) {
    engine::scene_settings_keyframe k;
    k.time = 4.5;
    k.active = false;
    // A reference, so the assignments below fill the key itself. A copy would leave k.values at
    // its defaults and the expected text would not match.
    engine::scene_settings& s = k.values;
    s.shading_model = engine::shading_model::lambert;
    s.fake_phong_intensity = 0.5f;
    // active_lighting is true and shadows false, so two neighbouring flags that were exchanged
    // would be noticed.
    s.active_lighting = true;
    s.shadows = false;
    s.shadow_type = engine::shadow_type::shadow_volume;
    s.shadow_map_resolution = 512;
    s.fog_enabled = true;
    // All four bytes are written here, lowest first, as "1 2 3 4", unlike the postprocess
    // fade_color, which leaves out its top byte.
    s.fog_color = 0x04030201u;
    s.fog_start = 2.5f;
    s.fog_end = 7.5f;
    s.sky_enabled = true;
    s.sky_source = "cubemap";
    s.sky_render_mode = "procedural_cached";
    // The panorama id is written although sky_source says "cubemap", and the six face ids are
    // written beside it. The writer does not drop ids that the chosen source might not need.
    s.sky_texture_id = "pano";
    // The array order is positive before negative for x, y and z in turn, and each element has a
    // key of its own, so "nx" must appear under sky_cubemap_negative_x_id. Reordering the array or
    // the keys alone would put faces on the wrong side.
    s.sky_cubemap_ids = {"px", "nx", "py", "ny", "pz", "nz"};
    s.sky_rotation_degrees = 90.0f;
    s.sky_exposure = 2.5f;
    s.sky_intensity = 1.5f;
    // Again two neighbouring flags with opposite values, so that environment and ambient cannot be
    // exchanged unnoticed.
    s.sky_affects_environment = true;
    s.sky_affects_ambient = false;
    s.sky_time_of_day = 18.5f;
    s.sky_haze = 0.5f;
    // Style mode and seed are whole numbers among floats; 3 and 42 differ, so neither can stand in
    // for the other.
    s.sky_style_mode = 3;
    s.sky_seed = 42;
    s.sky_star_density = 0.75f;
    s.sky_galactic_intensity = 0.25f;
    s.sky_cloud_coverage = 0.375f;
    s.sky_cloud_scale = 4.5f;
    s.sky_cloud_detail = 6.5f;
    s.sky_cloud_variance = 1.25f;
    s.sky_cloud_dome_enabled = true;
    s.sky_cloud_dome_radius = 250.0f;
    s.sky_cloud_dome_parallax = 0.125f;
    expect_golden([](pf::tokenizer& tok) { return pf::read_scene_settings_keyframe(tok); },
                  [](std::ostream& o, const engine::scene_settings_keyframe& x) {
                      pf::write_scene_settings_keyframe(o, x);
                  },
                  k, "scene_settings_keyframe",
                  "    scene_settings_keyframe {\n"
                  "      time 4.5\n"
                  "      active false\n"
                  "      shading_model lambert\n"
                  "      fake_phong_intensity 0.5\n"
                  "      active_lighting true\n"
                  "      shadows false\n"
                  "      shadow_type shadow_volume\n"
                  "      shadow_map_resolution 512\n"
                  "      fog_enabled true\n"
                  "      fog_color 1 2 3 4\n"
                  "      fog_start 2.5\n"
                  "      fog_end 7.5\n"
                  "      sky_enabled true\n"
                  "      sky_source \"cubemap\"\n"
                  "      sky_render_mode \"procedural_cached\"\n"
                  "      sky_texture_id \"pano\"\n"
                  "      sky_cubemap_positive_x_id \"px\"\n"
                  "      sky_cubemap_negative_x_id \"nx\"\n"
                  "      sky_cubemap_positive_y_id \"py\"\n"
                  "      sky_cubemap_negative_y_id \"ny\"\n"
                  "      sky_cubemap_positive_z_id \"pz\"\n"
                  "      sky_cubemap_negative_z_id \"nz\"\n"
                  "      sky_rotation_degrees 90\n"
                  "      sky_exposure 2.5\n"
                  "      sky_intensity 1.5\n"
                  "      sky_affects_environment true\n"
                  "      sky_affects_ambient false\n"
                  "      sky_time_of_day 18.5\n"
                  "      sky_haze 0.5\n"
                  "      sky_style_mode 3\n"
                  "      sky_seed 42\n"
                  "      sky_star_density 0.75\n"
                  "      sky_galactic_intensity 0.25\n"
                  "      sky_cloud_coverage 0.375\n"
                  "      sky_cloud_scale 4.5\n"
                  "      sky_cloud_detail 6.5\n"
                  "      sky_cloud_variance 1.25\n"
                  "      sky_cloud_dome_enabled true\n"
                  "      sky_cloud_dome_radius 250\n"
                  "      sky_cloud_dome_parallax 0.125\n"
                  "    }\n");
}

// source_id and target_id hold different object ids, and loop and enabled have opposite values,
// because these neighbouring pairs are the easiest to exchange by mistake.
TEST(BlockTextGolden, TimelineClip) {
    engine::timeline_clip c;
    c.id = "animation_clip_1";
    c.source_id = "obj_1";
    c.target_id = "obj_2";
    c.name = "Borrow";
    c.clip_start_time = 1.5;
    c.clip_end_time = 4.5;
    c.source_offset = 0.25;
    // A whole double loses its decimal point like a float does: 2.0 is written as "2" and has to
    // be read back as the same value.
    c.playback_speed = 2.0;
    c.blend_weight = 0.75f;
    c.blend_mode = engine::clip_blend_mode::multiply;
    c.loop = true;
    c.enabled = false;
    expect_golden([](pf::tokenizer& tok) { return pf::read_timeline_clip(tok); },
                  [](std::ostream& o, const engine::timeline_clip& x) {
                      // The block keyword is an argument of this writer, unlike the other writers
                      // here, so the caller decides the word before the brace. The same word has
                      // to go to the helper below.
                      pf::write_timeline_clip(o, "animation_clip", x);
                  },
                  c, "animation_clip",
                  "    animation_clip {\n"
                  "      id \"animation_clip_1\"\n"
                  "      source_id \"obj_1\"\n"
                  "      target_id \"obj_2\"\n"
                  "      name \"Borrow\"\n"
                  "      clip_start_time 1.5\n"
                  "      clip_end_time 4.5\n"
                  "      source_offset 0.25\n"
                  "      playback_speed 2\n"
                  "      blend_weight 0.75\n"
                  "      blend_mode multiply\n"
                  "      loop true\n"
                  "      enabled false\n"
                  "    }\n");
}

// The id says "audio_clip_1", yet the block is written under the keyword audio_track; id and
// keyword are independent of each other.
TEST(BlockTextGolden, AudioClipWithControlKeyframe) {
    engine::audio_track a;
    a.id = "audio_clip_1";
    a.source_audio_id = "audio_1";
    a.name = "Beat";
    a.path = "music/beat.ogg";
    a.clip_start_time = 1.5;
    a.clip_end_time = 9.5;
    a.source_offset = 0.25;
    a.playback_speed = 1.25;
    a.gain = 0.5f;
    a.pan = -0.25f;
    a.eq_low_gain = 1.5f;
    a.eq_mid_gain = 2.5f;
    // The one negative equaliser gain; a sign lost in writing or reading would show up in this
    // line.
    a.eq_high_gain = -3.5f;
    a.loop = true;
    a.enabled = false;
    // A control key repeats the offset, gain, pan and equaliser fields of its track with other
    // values, for example gain 0.125 against 0.5, so the two levels cannot be confused.
    engine::audio_control_keyframe k;
    k.time = 2.0;
    k.source_offset = 0.75;
    k.gain = 0.125f;
    k.pan = 0.375f;
    k.eq_low_gain = 4.5f;
    k.eq_mid_gain = 5.5f;
    k.eq_high_gain = 6.5f;
    // In this block active is the last line of the key, whereas the other keyframes write it
    // straight after time. The expected text pins that difference down.
    k.active = false;
    a.control_keyframes.push_back(k);
    // The extra argument 2 goes with a block that starts at four spaces, its fields at six and the
    // control key's fields at eight. Changing the argument means changing the indentation of the
    // expected text as well.
    expect_golden([](pf::tokenizer& tok) { return pf::read_audio_track(tok); },
                  [](std::ostream& o, const engine::audio_track& x) { pf::write_audio_track(o, x, 2); }, a,
                  "audio_track",
                  "    audio_track {\n"
                  "      id \"audio_clip_1\"\n"
                  "      source_audio_id \"audio_1\"\n"
                  "      name \"Beat\"\n"
                  "      path \"music/beat.ogg\"\n"
                  "      clip_start_time 1.5\n"
                  "      clip_end_time 9.5\n"
                  "      source_offset 0.25\n"
                  "      playback_speed 1.25\n"
                  "      gain 0.5\n"
                  "      pan -0.25\n"
                  "      eq_low_gain 1.5\n"
                  "      eq_mid_gain 2.5\n"
                  "      eq_high_gain -3.5\n"
                  "      loop true\n"
                  "      enabled false\n"
                  "      control_keyframe {\n"
                  "        time 2\n"
                  "        source_offset 0.75\n"
                  "        gain 0.125\n"
                  "        pan 0.375\n"
                  "        eq_low_gain 4.5\n"
                  "        eq_mid_gain 5.5\n"
                  "        eq_high_gain 6.5\n"
                  "        active false\n"
                  "      }\n"
                  "    }\n");
}
