/*
 * Checks how property edits on keyframes reach a project: which key a row and a time pick out, how
 * values are clamped, rounded or refused, and what lands in the undo history. A shared project
 * builder, hand-made timeline rows and small reader functions feed tables of cases, and each case
 * runs against a rig that holds the project, the timeline widget and the workspace. Edits enter
 * either through the widget's handlers, which also refresh, or through the workspace setters,
 * whose result tells whether the edit found its target. Tables that reuse one rig undo each step
 * before the next case, so every case starts from the same stored values. The later tests follow a
 * value menu from opening to a delayed choice, and the opening of editors from timeline keys.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/gui_context_menu.h"
#include "gui/gui_test_util.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace toolkit = velmar::gamedev::gui;
using strings = std::vector<std::string>;

// The small project with a key of every class exactly 0.001 s after 0: material keys 0.001, 1 and 3 on "box";
// automation keys 0, 2 and 6 s after the start (10 s) of "s2"; light keys 0.001 and 1 on "lamp"; a
// post-processing track "pp" with keys 0.001 and 2; scene settings keys 0.001 and 5 on "s1"; a second texture
// with a name. The edited keys hold values that every case of the tables changes.
engine::project value_project() {
    // The positions of the keys matter as much as their times: the readers below fetch the edited
    // keys by fixed index, so a key added before one of them would silently make them read another
    // key.
    engine::project p = small_project();
    engine::texture_asset named = engine::testing::checker("tex_b");
    named.name = "Bricks";
    p.resources.textures.push_back(named);
    // The reference stays valid for the whole function because no scene is added to or removed
    // from the project after this point.
    engine::scene_record& s1 = p.scenes[0];
    auto& materials = s1.object_tracks[0].material_keyframes;
    // A copy of the first material key, so the early key differs from it in time alone. Putting it
    // in front moves the key at 3 s to index 2 and keeps the list in time order.
    engine::material_keyframe early = materials.front();
    early.time = 0.001;
    materials.insert(materials.begin(), early);
    // Still the key at 3 s, since the insertion was at the front. Alpha 100 differs from the 128,
    // 255 and 0 that the number table expects, so each of those edits is a real change; the 0.5
    // for env_mix is written again later to show that an equal value makes no step.
    materials.back().alpha = 100;
    materials.back().env_mix = 0.5f;
    engine::light_keyframe lk;
    lk.time = 0.001;
    lk.color = 0x80102030u;
    s1.light_tracks[0].keyframes.insert(s1.light_tracks[0].keyframes.begin(), lk);
    // Red is the lowest byte, so this colour holds red 48, green 32, blue 16 and alpha 255. The
    // table's results 13, 255 and 0 each differ from the byte they replace, and the full alpha
    // shows whether a colour edit leaks into the fourth byte.
    s1.light_tracks[0].keyframes.back().color = 0xFF102030u;
    s1.light_tracks[0].modifiers[0].id = "flicker";  // no id to repair when the property editor opens
    engine::postprocess_track pp;
    pp.id = "pp";
    engine::postprocess_keyframe pk;
    pk.time = 0.001;
    pp.keyframes.push_back(pk);
    // The list holds its own copy of the first key, so the same variable can be given a new time
    // and added again.
    pk.time = 2.0;
    pp.keyframes.push_back(pk);
    s1.postprocess_tracks.push_back(pp);
    engine::scene_settings_keyframe sk;
    sk.time = 0.001;
    s1.settings_keyframes.push_back(sk);
    sk.time = 5.0;
    // Set after the first settings key was copied into the list, so these two values belong to the
    // key at 5 s alone. Seed 7 differs from the 65535, 0 and 42 that the edits store.
    sk.values.shading_model = engine::shading_model::default_model;
    sk.values.sky_seed = 7;
    s1.settings_keyframes.push_back(sk);
    auto& controls = p.scenes[1].audio_clips[0].control_keyframes;
    engine::audio_control_keyframe first = controls.front();
    // Automation keys are timed from the start of their scene, so 0.0 here means 10 s on the
    // timeline. The insertion makes the key at 2 s the second one, where its reader expects it.
    first.time = 0.0;
    controls.insert(controls.begin(), first);
    return p;
}

// Builds a row by hand for scene "s1", without asking the widget. The channel text goes in twice,
// as a constructor argument and as the row's channel, and the flag marks the row as a channel row.
// The item is the track's id, or empty for the scene settings, which belong to no track.
eg::timeline_entry channel_row(eg::timeline_entry_kind kind, const std::string& item, const std::string& channel) {
    eg::timeline_entry row("s1", "One", item, channel, static_cast<std::int32_t>(kind), "Scenes");
    row.channel = channel;
    row.is_channel = true;
    return row;
}

// The row of a class: the material and automation rows come from the widget, the others are channel rows
// such as the strip's property table offers.
eg::timeline_entry row_of(rig& r, const std::string& which) {
    // Rows from the widget are looked up by their path, so they exist only if the rig's project
    // has that scene, item and channel.
    if (which == "material") return r.row("s1/box/material");
    if (which == "automation") return r.row("s2/music/automation");
    if (which == "light") return channel_row(eg::timeline_entry_kind::light, "lamp", "light.color");
    if (which == "post") return channel_row(eg::timeline_entry_kind::postprocess, "pp", "post.levels");
    if (which == "scene") return channel_row(eg::timeline_entry_kind::scene, "", "scene.settings");
    if (which == "camera") return r.row("s1/cam");
    // Records a failure without ending the test, and the empty row returned after it lets the
    // caller go on. A mistyped class name in a table therefore shows up as this message, probably
    // followed by others.
    ADD_FAILURE() << "no row class " << which;
    return {};
}

// The keyframes the tables edit: material 3 s, automation 2 s after the scene's start (12 s on the
// timeline), light 1 s, post-processing 2 s, settings 5 s.
const engine::material_keyframe& mat(const engine::project& p) {
    // Looked up again at each call, and right only while the list has its three keys. The menu
    // test that deletes the key at 1 s reads the list directly for that reason.
    return p.scenes[0].object_tracks[0].material_keyframes[2];
}
const engine::audio_control_keyframe& ctl(const engine::project& p) {
    // Index 1 because the builder put a key at the scene's start in front of this one.
    return p.scenes[1].audio_clips[0].control_keyframes[1];
}
const engine::light_keyframe& lit(const engine::project& p) { return p.scenes[0].light_tracks[0].keyframes[1]; }
const engine::postprocess_keyframe& post(const engine::project& p) {
    return p.scenes[0].postprocess_tracks[0].keyframes[1];
}
// Returns the values inside the key, without its time, since the scene properties of the tables
// all live there.
const engine::scene_settings& set(const engine::project& p) { return p.scenes[0].settings_keyframes[1].values; }
// Byte 0 is red, 1 green, 2 blue and 3 alpha: for 0xFF102030, i = 1 shifts by 8 and keeps 0x20,
// which is 32. The index must stay within 0 to 3, as a shift by 32 bits or more is undefined for
// this type.
double byte_of(std::uint32_t rgba, int i) { return static_cast<double>((rgba >> (8 * i)) & 0xFFu); }

// These are timeline times, as the handlers expect them. Automation is the one class where that
// differs from the stored time: the key at 2 s in a scene starting at 10 s is asked for at 12 s.
// Every name not listed gets the time of the settings key.
float key_time(const std::string& which) {
    if (which == "material") return 3.0f;
    if (which == "automation") return 12.0f;
    if (which == "light") return 1.0f;
    if (which == "post") return 2.0f;
    return 5.0f;
}

using reader = double (*)(const engine::project&);

// One edit and what it must leave behind. The reader is a plain function pointer, so the lambdas
// in the tables must not capture anything. It returns a double because a float or a 32-bit integer
// converts to it without loss, which allows an exact comparison.
struct number_case {
    const char* row;
    const char* property;
    float value;
    double expected;
    reader read;
};

// Each case must add exactly one step to the history, and undoing that step must bring back the
// whole project text, not just the edited field.
TEST(inspector_values, numbers_take_their_field_clamp_and_rounding_as_one_undoable_step) {
    // Alpha arrives as a fraction and is stored as a byte: 0.5 * 255 = 127.5 becomes 128, and 1.7
    // stops at 255. Colour components arrive as byte values already, so 12.5 becomes 13. Halves go
    // up, as 2.5 to 3 shows, and rounding comes before the limits: a shadow map resolution of 0.4
    // rounds to 0 and is then raised to 1. The sky rotation keeps 720 and -1000 as given. Blue
    // appears twice, the second time to read alpha, which must still be 255.
    const number_case cases[] = {
        {"material", "material.alpha", 0.5f, 128, [](const engine::project& p) { return static_cast<double>(mat(p).alpha); }},
        {"material", "material.alpha", 1.7f, 255, [](const engine::project& p) { return static_cast<double>(mat(p).alpha); }},
        {"material", "material.alpha", -3.0f, 0, [](const engine::project& p) { return static_cast<double>(mat(p).alpha); }},
        {"material", "material.env_mix", 1.5f, 1, [](const engine::project& p) { return double{mat(p).env_mix}; }},
        {"material", "material.bump_mix", -0.5f, 0, [](const engine::project& p) { return double{mat(p).bump_mix}; }},
        {"material", "material.bump_strength", -1.0f, 0,
         [](const engine::project& p) { return double{mat(p).bump_strength}; }},
        {"material", "material.glow_strength", 20.0f, 20,
         [](const engine::project& p) { return double{mat(p).glow_strength}; }},
        {"automation", "audio.gain", 3.0f, 2, [](const engine::project& p) { return double{ctl(p).gain}; }},
        {"automation", "audio.pan", -4.0f, -1, [](const engine::project& p) { return double{ctl(p).pan}; }},
        {"automation", "audio.eq_low_gain", -13.0f, -12,
         [](const engine::project& p) { return double{ctl(p).eq_low_gain}; }},
        {"automation", "audio.eq_mid_gain", 5.5f, 5.5, [](const engine::project& p) { return double{ctl(p).eq_mid_gain}; }},
        {"automation", "audio.eq_high_gain", 20.0f, 12,
         [](const engine::project& p) { return double{ctl(p).eq_high_gain}; }},
        {"light", "light.color.r", 12.5f, 13, [](const engine::project& p) { return byte_of(lit(p).color, 0); }},
        {"light", "light.color.g", 300.0f, 255, [](const engine::project& p) { return byte_of(lit(p).color, 1); }},
        {"light", "light.color.b", -5.0f, 0, [](const engine::project& p) { return byte_of(lit(p).color, 2); }},
        {"light", "light.color.b", -5.0f, 255, [](const engine::project& p) { return byte_of(lit(p).color, 3); }},
        {"post", "post.fake_phong_intensity", 6.0f, 5,
         [](const engine::project& p) { return double{post(p).fake_phong_intensity}; }},
        {"post", "post.bloom_intensity", -1.0f, 0, [](const engine::project& p) { return double{post(p).bloom_intensity}; }},
        {"post", "post.blur_level", 9.0f, 8, [](const engine::project& p) { return double{post(p).blur_level}; }},
        {"post", "post.zoom_blur_level", 2.0f, 1, [](const engine::project& p) { return double{post(p).zoom_blur_level}; }},
        {"post", "post.twirl_level", -2.0f, -1, [](const engine::project& p) { return double{post(p).twirl_level}; }},
        {"post", "post.wave_level", 0.25f, 0.25, [](const engine::project& p) { return double{post(p).wave_level}; }},
        {"post", "post.image_displacement_level", 3.0f, 1,
         [](const engine::project& p) { return double{post(p).image_displacement_level}; }},
        {"post", "post.vhs_glitch_level", 0.5f, 0.5, [](const engine::project& p) { return double{post(p).vhs_glitch_level}; }},
        {"post", "post.fade_level", 1.5f, 1, [](const engine::project& p) { return double{post(p).fade_level}; }},
        {"post", "post.fade_color.r", 99.5f, 100, [](const engine::project& p) { return byte_of(post(p).fade_color, 0); }},
        {"scene", "scene.fake_phong_intensity", 7.0f, 5,
         [](const engine::project& p) { return double{set(p).fake_phong_intensity}; }},
        {"scene", "scene.shadow_map_resolution", 0.4f, 1,
         [](const engine::project& p) { return static_cast<double>(set(p).shadow_map_resolution); }},
        {"scene", "scene.shadow_map_resolution", 2047.5f, 2048,
         [](const engine::project& p) { return static_cast<double>(set(p).shadow_map_resolution); }},
        // Beyond the 32-bit range the rounded number counts as 0, then the minimum applies.
        {"scene", "scene.shadow_map_resolution", 1e10f, 1,
         [](const engine::project& p) { return static_cast<double>(set(p).shadow_map_resolution); }},
        {"scene", "scene.fog_start", -1.0f, 0, [](const engine::project& p) { return double{set(p).fog_start}; }},
        {"scene", "scene.fog_end", 250.0f, 250, [](const engine::project& p) { return double{set(p).fog_end}; }},
        {"scene", "scene.sky_style_mode", 7.0f, 5, [](const engine::project& p) { return static_cast<double>(set(p).sky_style_mode); }},
        {"scene", "scene.sky_style_mode", 2.5f, 3, [](const engine::project& p) { return static_cast<double>(set(p).sky_style_mode); }},
        {"scene", "scene.sky_time_of_day", 30.0f, 24, [](const engine::project& p) { return double{set(p).sky_time_of_day}; }},
        {"scene", "scene.sky_rotation_degrees", 720.0f, 720,
         [](const engine::project& p) { return double{set(p).sky_rotation_degrees}; }},
        {"scene", "scene.sky_rotation_degrees", -1000.0f, -1000,
         [](const engine::project& p) { return double{set(p).sky_rotation_degrees}; }},
        {"scene", "scene.sky_exposure", 9.0f, 8, [](const engine::project& p) { return double{set(p).sky_exposure}; }},
        {"scene", "scene.sky_intensity", -1.0f, 0, [](const engine::project& p) { return double{set(p).sky_intensity}; }},
        {"scene", "scene.sky_haze", 2.0f, 1, [](const engine::project& p) { return double{set(p).sky_haze}; }},
        {"scene", "scene.sky_seed", 70000.4f, 65535, [](const engine::project& p) { return static_cast<double>(set(p).sky_seed); }},
        {"scene", "scene.sky_seed", -2.0f, 0, [](const engine::project& p) { return static_cast<double>(set(p).sky_seed); }},
        {"scene", "scene.sky_seed", 41.5f, 42, [](const engine::project& p) { return static_cast<double>(set(p).sky_seed); }},
        {"scene", "scene.sky_galactic_intensity", 9.0f, 8,
         [](const engine::project& p) { return double{set(p).sky_galactic_intensity}; }},
        {"scene", "scene.sky_cloud_coverage", 1.5f, 1,
         [](const engine::project& p) { return double{set(p).sky_cloud_coverage}; }},
        {"scene", "scene.sky_cloud_scale", 0.1f, 0.25, [](const engine::project& p) { return double{set(p).sky_cloud_scale}; }},
        {"scene", "scene.sky_cloud_detail", 0.0f, 1, [](const engine::project& p) { return double{set(p).sky_cloud_detail}; }},
        {"scene", "scene.sky_cloud_variance", 3.0f, 2,
         [](const engine::project& p) { return double{set(p).sky_cloud_variance}; }},
        {"scene", "scene.sky_star_density", -1.0f, 0, [](const engine::project& p) { return double{set(p).sky_star_density}; }},
        {"scene", "scene.sky_cloud_dome_radius", 1e6f, 10000,
         [](const engine::project& p) { return double{set(p).sky_cloud_dome_radius}; }},
        {"scene", "scene.sky_cloud_dome_parallax", 0.5f, 0.5,
         [](const engine::project& p) { return double{set(p).sky_cloud_dome_parallax}; }},
        {"scene", "scene.fog_color.b", 7.0f, 7, [](const engine::project& p) { return byte_of(set(p).fog_color, 2); }},
        // The sky switches get a number field in the strip: the nearest of 0 and 1.
        {"scene", "scene.sky_enabled", 1.0f, 1, [](const engine::project& p) { return static_cast<double>(set(p).sky_enabled); }},
        {"scene", "scene.sky_cloud_dome_enabled", 0.7f, 1,
         [](const engine::project& p) { return static_cast<double>(set(p).sky_cloud_dome_enabled); }},
    };
    rig r("ws-inspector-numbers", value_project());
    r.w->real_inspector = true;
    // Taken once before the loop, because every pass has to end in this same state.
    const std::string untouched = text_of(r.project());
    for (const number_case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} {}", c.row, c.property, c.value));
        const eg::timeline_entry row = row_of(r, c.row);
        // Through the widget's handler: the edit, then the refresh.
        expect_one_undoable_step(r, [&] { r.widget.on_numeric_value_edit(row, key_time(c.row), c.property, c.value); });
        EXPECT_EQ(c.read(r.project()), c.expected);
        // Stops the test on failure, since the remaining cases would otherwise start from a
        // project that still holds this edit.
        ASSERT_TRUE(r.w->undo());
        EXPECT_EQ(text_of(r.project()), untouched);
    }
}

// These cases call the workspace setters directly, because their result is what separates a
// refused edit from an accepted one.
TEST(inspector_values, edits_that_cannot_apply_write_nothing) {
    rig r("ws-inspector-refused", value_project());
    r.w->real_inspector = true;
    const std::string before = text_of(r.project());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct refused {
        const char* row;
        float t;
        const char* property;
        float value;
    };
    // The refusals fall into groups: a time with no key near it (12.5 s is 2.5 s into the scene,
    // whose nearest key is at 2 s), a property unknown or of another row class, a value that is
    // not finite, a colour without one of its r, g and b components, and a property that is a
    // switch or a choice rather than a number. The sky switches of the number test are accepted as
    // numbers, but audio.active is not. The camera row takes no number here at all.
    const refused cases[] = {
        {"material", 2.0f, "material.alpha", 0.5f},  // no key there: never a new one
        {"material", 3.0f, "material.unknown", 0.5f},
        {"material", 3.0f, "material.alpha", nan},
        {"scene", 5.0f, "scene.sky_rotation_degrees", inf},
        {"scene", 5.0f, "scene.sky_rotation_degrees", -inf},
        {"scene", 5.0f, "scene.fog_color", 10.0f},  // a colour without its component
        {"scene", 5.0f, "material.alpha", 0.5f},
        {"scene", 5.0f, "scene.shading_model", 2.0f},
        {"light", 1.0f, "light.color", 10.0f},
        {"light", 1.0f, "light.color.a", 10.0f},
        {"light", 1.0f, "light.intensity", 2.0f},
        {"post", 2.0f, "post.fade_color", 10.0f},
        {"post", 2.0f, "scene.fog_start", 1.0f},
        {"automation", 12.0f, "audio.active", 0.0f},
        {"automation", 12.5f, "audio.gain", 0.5f},
        {"camera", 2.0f, "camera.fov", 50.0f},
    };
    // No undo is needed between cases, since a refused edit leaves nothing to take back. The
    // checks after the last call cover all of them together.
    for (const refused& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} {}", c.row, c.property, c.value));
        EXPECT_FALSE(r.w->set_inspector_number_at(row_of(r, c.row), c.t, c.property, c.value));
    }
    // The setters for flags and choices are just as strict: a number property is no flag, and a
    // property of another row class is refused even when the time hits a key of the row.
    EXPECT_FALSE(r.w->set_inspector_flag_at(row_of(r, "automation"), 12.0f, "audio.gain", true));
    EXPECT_FALSE(r.w->set_inspector_flag_at(row_of(r, "scene"), 5.0f, "material.unlit", true));
    EXPECT_FALSE(r.w->set_inspector_flag_at(row_of(r, "light"), 1.0f, "scene.shadows", true));
    EXPECT_FALSE(r.w->set_inspector_choice_at(row_of(r, "scene"), 5.0f, "material.shader_id", "bump"));
    EXPECT_FALSE(r.w->set_inspector_choice_at(row_of(r, "material"), 3.0f, "scene.shading_model", "lambert"));
    EXPECT_FALSE(r.w->set_inspector_choice_at(row_of(r, "automation"), 12.0f, "material.shader_id", "bump"));

    // A row whose record is gone (another scene, another track) finds nothing.
    eg::timeline_entry other = row_of(r, "material");
    // The row is a copy, so changing its ids leaves the widget's own rows alone. The record is
    // searched for by scene and item id together, and "box" under "s2" leads nowhere although the
    // time and the property are valid.
    other.scene_id = "s2";
    EXPECT_FALSE(r.w->set_inspector_number_at(other, 3.0f, "material.alpha", 0.5f));
    eg::timeline_entry gone = row_of(r, "post");
    // The project's one post-processing track has the id "pp", so this id matches none, and the
    // edit must not fall back to the track that does exist.
    gone.item_id = "postprocess_0";
    EXPECT_FALSE(r.w->set_inspector_number_at(gone, 2.0f, "post.blur_level", 1.0f));

    // Three separate traces of a write are ruled out: a history step, the mark for unsaved
    // changes, and a change in the project text. An edit that wrote equal values could leave the
    // first two without the third.
    EXPECT_TRUE(r.history().undo.empty());
    EXPECT_FALSE(r.history().has_unsaved_changes());
    EXPECT_EQ(text_of(r.project()), before);
}

// Asking at 0 for a key at 0.001 makes the distance exactly the tolerance. A strict comparison
// (distance < 0.001) misses the key, an inclusive one finds it. The keys sit next to 0 on purpose:
// near 1 s, subtracting the times would round and the distance would no longer be exactly 0.001.
TEST(inspector_values, the_key_tolerance_is_strict_on_material_and_automation_rows_only) {
    struct tolerance_case {
        const char* row;
        const char* property;
        bool matches;
    };
    // Each row class has a key exactly 0.001 s after 0 (automation: its key at the scene's start, 10 s).
    const tolerance_case cases[] = {
        {"material", "material.env_mix", false},
        {"light", "light.color.r", true},
        {"post", "post.blur_level", true},
        {"scene", "scene.fog_start", true},
    };
    for (const tolerance_case& c : cases) {
        SCOPED_TRACE(c.row);
        // A new rig for each case keeps the history empty at the start, so its size after the edit
        // is 1 for a match and 0 for a miss.
        rig r("ws-inspector-tolerance", value_project());
        r.w->real_inspector = true;
        EXPECT_EQ(r.w->set_inspector_number_at(row_of(r, c.row), 0.0f, c.property, 0.5f), c.matches);
        EXPECT_EQ(r.history().undo.size(), c.matches ? 1u : 0u);
    }

    rig r("ws-inspector-automation-time", value_project());
    r.w->real_inspector = true;
    // Writing through this reference changes key times without a history step. It is also read
    // after the edits, so it relies on an edit changing the key in place and not replacing the
    // list.
    auto& keys = r.project().scenes[1].audio_clips[0].control_keyframes;
    keys[0].time = 0.001;
    // 10 s on the timeline is 0 s into the scene, exactly 0.001 away from the moved key, and the
    // next key is 2 s off, so nothing matches.
    EXPECT_FALSE(r.w->set_inspector_number_at(row_of(r, "automation"), 10.0f, "audio.gain", 0.5f));
    // Back at exactly 0, the key can be found again. The time of 4 s used next lies 6 s before the
    // scene, and that negative offset counts as 0, which hits this key.
    keys[0].time = 0.0;
    // Before the scene's start: the key at the start.
    EXPECT_TRUE(r.w->set_inspector_number_at(row_of(r, "automation"), 4.0f, "audio.gain", 0.5f));
    EXPECT_EQ(keys[0].gain, 0.5f);
    // 1 s into a scene that starts at 10 s.
    keys[1].time = 1.0;
    EXPECT_TRUE(r.w->set_inspector_number_at(row_of(r, "automation"), 11.0f, "audio.pan", 0.25f));
    EXPECT_EQ(keys[1].pan, 0.25f);
}

// A value changes the key exactly when it changes a stored bit: the stored 0.5 again is no step, 0 over -0 and
// -0 over 0 are one each.
TEST(inspector_values, a_value_changes_the_key_exactly_when_it_changes_a_stored_bit) {
    rig r("ws-inspector-same", value_project());
    r.w->real_inspector = true;
    // Written straight into the project so that the history is still empty when the edits begin.
    r.project().scenes[0].settings_keyframes[1].values.fog_start = -0.0f;
    const std::string before = text_of(r.project());
    // The result is true although nothing changes: it says that the key and the property were
    // found, not that a step was made. The empty history and the equal text show that the write
    // was left out.
    EXPECT_TRUE(r.w->set_inspector_number_at(row_of(r, "material"), 3.0f, "material.env_mix", 0.5f));
    EXPECT_TRUE(r.history().undo.empty());
    EXPECT_EQ(text_of(r.project()), before);
    EXPECT_TRUE(r.w->set_inspector_number_at(row_of(r, "scene"), 5.0f, "scene.fog_start", 0.0f));
    // The sign bit has to be read, because 0 and -0 compare as equal and an ordinary comparison
    // would pass with either one stored.
    EXPECT_FALSE(std::signbit(set(r.project()).fog_start));
    EXPECT_EQ(r.history().undo.size(), 1u);
    EXPECT_TRUE(r.w->set_inspector_number_at(row_of(r, "scene"), 5.0f, "scene.fog_start", -0.0f));
    EXPECT_TRUE(std::signbit(set(r.project()).fog_start));
    EXPECT_EQ(r.history().undo.size(), 2u);
}

// The same shape as the number cases, with the flag read as 1 or 0 so that both tables can share
// one reader type.
struct flag_case {
    const char* row;
    const char* property;
    bool value;
    reader read;
};

TEST(inspector_values, flags_are_set_as_one_undoable_step) {
    // Each value must be the opposite of what the key holds, or no step would be made. Hence
    // audio.active, which is on in the project, is switched off while the others are switched on.
    const flag_case cases[] = {
        {"material", "material.unlit", true, [](const engine::project& p) { return static_cast<double>(mat(p).unlit); }},
        {"material", "material.double_sided", true, [](const engine::project& p) { return static_cast<double>(mat(p).double_sided); }},
        {"material", "material.per_pixel_shading", true,
         [](const engine::project& p) { return static_cast<double>(mat(p).per_pixel_shading); }},
        {"automation", "audio.active", false, [](const engine::project& p) { return static_cast<double>(ctl(p).active); }},
        {"scene", "scene.active_lighting", true, [](const engine::project& p) { return static_cast<double>(set(p).active_lighting); }},
        {"scene", "scene.shadows", true, [](const engine::project& p) { return static_cast<double>(set(p).shadows); }},
        {"scene", "scene.fog_enabled", true, [](const engine::project& p) { return static_cast<double>(set(p).fog_enabled); }},
        {"scene", "scene.sky_enabled", true, [](const engine::project& p) { return static_cast<double>(set(p).sky_enabled); }},
        {"scene", "scene.sky_affects_environment", true,
         [](const engine::project& p) { return static_cast<double>(set(p).sky_affects_environment); }},
        {"scene", "scene.sky_affects_ambient", true,
         [](const engine::project& p) { return static_cast<double>(set(p).sky_affects_ambient); }},
        {"scene", "scene.sky_cloud_dome_enabled", true,
         [](const engine::project& p) { return static_cast<double>(set(p).sky_cloud_dome_enabled); }},
    };
    rig r("ws-inspector-flags", value_project());
    r.w->real_inspector = true;
    for (const flag_case& c : cases) {
        SCOPED_TRACE(c.property);
        const eg::timeline_entry row = row_of(r, c.row);
        expect_one_undoable_step(r, [&] { r.widget.on_bool_value_edit(row, key_time(c.row), c.property, c.value); });
        EXPECT_EQ(c.read(r.project()), c.value ? 1.0 : 0.0);
        // Puts the flag back before the next case, so no case depends on a flag set by an earlier
        // one.
        ASSERT_TRUE(r.w->undo());
    }
}

struct choice_case {
    const char* row;
    const char* property;
    const char* value;
    const char* expected;  // the stored text, or the number for the scene's choices
};

TEST(inspector_values, choices_store_their_text_or_their_number) {
    // An empty shader id is stored as "default", while texture ids are stored as given. The
    // scene's choices are stored as numbers: lambert to phong_pixel give 1 to 4. A name that is
    // not known is still accepted and gets a fallback: "toon" is stored as 3, the same as
    // phong_vertex, and "soft" as 0, the same as none.
    const choice_case cases[] = {
        {"material", "material.shader_id", "", "default"},
        {"material", "material.shader_id", "bump", "bump"},
        {"material", "material.env_texture_id", "tex_b", "tex_b"},
        {"material", "material.bump_texture_id", "tex_a", "tex_a"},
        {"scene", "scene.shading_model", "lambert", "1"},
        {"scene", "scene.shading_model", "gouraud", "2"},
        {"scene", "scene.shading_model", "phong_vertex", "3"},
        {"scene", "scene.shading_model", "phong_pixel", "4"},
        {"scene", "scene.shading_model", "toon", "3"},
        {"scene", "scene.shadow_type", "none", "0"},
        {"scene", "scene.shadow_type", "shadow_volume", "2"},
        {"scene", "scene.shadow_type", "soft", "0"},
    };
    // Turns text and number fields alike into text, so one comparison serves the whole table. Any
    // property without a branch of its own is read as the shadow type, so a new property in the
    // table needs a new branch here.
    const auto stored = [](const engine::project& p, const std::string& property) -> std::string {
        if (property == "material.shader_id") return mat(p).shader_id;
        if (property == "material.env_texture_id") return mat(p).env_texture_id;
        if (property == "material.bump_texture_id") return mat(p).bump_texture_id;
        if (property == "scene.shading_model") return std::to_string(set(p).shading_model);
        return std::to_string(set(p).shadow_type);
    };
    rig r("ws-inspector-choices", value_project());
    for (const choice_case& c : cases) {
        SCOPED_TRACE(fmt::format("{} '{}'", c.property, c.value));
        const eg::timeline_entry row = row_of(r, c.row);
        // The setter is called directly here, without a menu; the menu tests below cover the way
        // from a click to this write.
        expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->set_inspector_choice_at(row, key_time(c.row), c.property, c.value)); });
        EXPECT_EQ(stored(r.project(), c.property), c.expected);
        ASSERT_TRUE(r.w->undo());
    }
    // The empty texture id is a choice of its own ("Texture: none").
    r.project().scenes[0].object_tracks[0].material_keyframes[2].env_texture_id = "tex_a";
    // Unlike the shader id, the empty text is kept as it is and clears the texture that was set
    // just before.
    EXPECT_TRUE(r.w->set_inspector_choice_at(row_of(r, "material"), 3.0f, "material.env_texture_id", ""));
    EXPECT_EQ(mat(r.project()).env_texture_id, "");
}

TEST(inspector_value_menu, lists_the_choices_of_each_property_in_order) {
    struct menu_case {
        const char* row;
        const char* property;
        strings labels;
    };
    // The labels carry the order as well as the wording. A texture with a name shows the name
    // followed by its id in brackets, one without a name shows its id alone, and "none" comes
    // first.
    const menu_case cases[] = {
        {"material", "material.shader_id", {"Shader: default", "Shader: env_mapped_reflection", "Shader: bump"}},
        {"material", "material.env_texture_id", {"Texture: none", "Texture: tex_a", "Texture: Bricks (tex_b)"}},
        {"material", "material.bump_texture_id", {"Texture: none", "Texture: tex_a", "Texture: Bricks (tex_b)"}},
        {"scene",
         "scene.shading_model",
         {"Shading: lambert", "Shading: gouraud", "Shading: phong_vertex", "Shading: phong_pixel"}},
        {"scene", "scene.shadow_type", {"Shadows: none", "Shadows: shadow_map", "Shadows: shadow_volume"}},
    };
    rig r("ws-value-menu", value_project());
    r.w->real_inspector = true;
    // Without the menu control nothing opens and nothing fails.
    r.widget.on_string_value_menu(row_of(r, "material"), 3.0f, "material.shader_id", 10.0f, 20.0f);

    toolkit::gui_context_menu menu;
    // The workspace keeps a pointer to a menu that the test owns. It is set only now, after the
    // call above has shown that a missing menu is tolerated.
    r.w->timeline_context_menu = &menu;
    for (const menu_case& c : cases) {
        SCOPED_TRACE(c.property);
        // Hidden again before each call, so the check that it is visible proves that this call
        // opened it and not the one before.
        menu.visible = false;
        r.widget.on_string_value_menu(row_of(r, c.row), key_time(c.row), c.property, 30.0f, 40.0f);
        EXPECT_EQ(menu_labels(menu), c.labels);
        EXPECT_TRUE(menu.visible && menu.just_opened && menu.front_requested);
        EXPECT_EQ(menu.anchor_x, 30.0f);
        EXPECT_EQ(menu.y, 40.0f);
    }
    // Another property has no choices: the open menu stays as it was.
    menu.visible = false;
    r.widget.on_string_value_menu(row_of(r, "scene"), 5.0f, "scene.fog_start", 1.0f, 2.0f);
    EXPECT_FALSE(menu.visible);
    // The three items are those of the shadow type, the last case of the table, so the ignored
    // call has not cleared or refilled the list either.
    EXPECT_EQ(menu.items.size(), 3u);

    // Without textures, "Texture: none" is the only choice.
    r.project().resources.textures.clear();
    r.widget.on_string_value_menu(row_of(r, "material"), 3.0f, "material.bump_texture_id", 1.0f, 2.0f);
    EXPECT_EQ(menu_labels(menu), (strings{"Texture: none"}));
    EXPECT_TRUE(r.history().undo.empty());
}

// The menu opened from the strip's handler, then chosen from with the pointer frames later. The choice writes
// the key the strip named, found again by its record's id and its time after another edit moved it.
TEST(inspector_value_menu, a_choice_made_frames_later_writes_the_key_it_was_opened_for) {
    rig r("ws-value-menu-script", value_project());
    r.w->real_inspector = true;
    toolkit::gui_context_menu menu;
    r.w->timeline_context_menu = &menu;
    gui_test::ui_driver ui(400, 300);
    // Items are counted from 0: with the shader menu open, item 2 is "Shader: bump", and with the
    // shadow menu open it is "Shadows: shadow_volume".
    const auto choose = [&](std::size_t item) { choose_menu_item(ui, menu, item); };

    r.widget.on_string_value_menu(row_of(r, "material"), 3.0f, "material.shader_id", 50.0f, 60.0f);
    // Before the choice, the key at 1 s goes: the key at 3 s is now the second of two.
    ASSERT_TRUE(r.w->delete_keyframe_at(row_of(r, "material"), 1.0f));
    // The deletion was called directly and not through a widget handler, so the refresh that
    // belongs to an edit has to be asked for here.
    r.w->refresh_after_edit();
    const std::string before = text_of(r.project());
    // Empties the call log, so that the later check sees just the refresh caused by the choice.
    r.w->take_calls();
    choose(2);
    EXPECT_FALSE(menu.visible);
    const auto& keys = r.project().scenes[0].object_tracks[0].material_keyframes;
    // Must hold before the indexed reads below, which would run past the end of a shorter list.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].shader_id, "bump");
    EXPECT_EQ(keys[0].shader_id, "");
    // One step for the deletion and one for the choice; opening the menu adds none.
    EXPECT_EQ(r.history().undo.size(), 2u);
    // The choice refreshes by itself, once and in this order, although no handler of the strip is
    // running any more when it is made.
    EXPECT_EQ(r.w->take_calls(), (strings{"rows", "editors", "stats"}));
    ASSERT_TRUE(r.w->undo());
    // Undoing takes back the choice alone: the text is the one saved after the deletion, so the
    // key at 1 s stays deleted.
    EXPECT_EQ(text_of(r.project()), before);

    // Opened on the settings key at 5 s; the key is deleted before the choice: nothing is written.
    r.widget.on_string_value_menu(row_of(r, "scene"), 5.0f, "scene.shadow_type", 50.0f, 60.0f);
    // Removes the key behind the open menu's back and without a history step. The settings key
    // left over is at 0.001 s, far from 5 s, and must not be taken in its place.
    r.project().scenes[0].settings_keyframes.pop_back();
    const std::string without_key = text_of(r.project());
    const std::size_t steps = r.history().undo.size();
    choose(2);
    EXPECT_EQ(r.history().undo.size(), steps);
    EXPECT_EQ(text_of(r.project()), without_key);
}

TEST(timeline_key_edit, opens_the_keyframe_window_or_the_modifier_in_the_property_editor) {
    rig r("ws-key-edit", value_project());
    const eg::timeline_entry cam = r.row("s1/cam");
    // The number of keys stands for "not found", as no valid index reaches it. The loop then keeps
    // the last index of each kind, and the assertions after it stop the test if the camera row
    // lacks either kind, before the indices are used.
    std::uint64_t procedural = cam.key_times.size();
    std::uint64_t plain = cam.key_times.size();
    for (std::uint64_t i = 0; i < cam.key_times.size(); ++i) {
        if (cam.is_procedural_key(i)) procedural = i;
        else plain = i;
    }
    ASSERT_LT(procedural, cam.key_times.size());
    ASSERT_LT(plain, cam.key_times.size());
    r.w->edit_timeline_key(cam, cam.key_times.size());  // beyond the keys: nothing
    r.w->edit_timeline_key(cam, plain);
    r.w->edit_timeline_key(cam, procedural);
    // One log shows both results in call order: the plain key opens the keyframe window at its
    // time, the procedural key opens the property editor, and the index past the end leaves no
    // entry.
    EXPECT_EQ(r.w->take_calls(),
              (strings{fmt::format("edit s1/cam {:.3f} ''", cam.key_times[plain]), "property 5 0 0 0"}));

    // The modifier is named by its key id: with the name gone, nothing opens.
    eg::timeline_entry renamed = cam;
    // Changes the id in the copied row only. The key is still procedural and its index still
    // valid, so the failed search for the name is the one thing that can keep the editor shut.
    renamed.key_ids[procedural] = "modifier:gone";
    r.w->edit_timeline_key(renamed, procedural);
    // A procedural key on a scene row opens nothing either.
    eg::timeline_entry scene = row_of(r, "scene");
    // The hand-made row starts without keys, so the added one has index 0. Its id is in the same
    // form as a modifier's key id, which leaves the kind of row as the reason that nothing opens.
    scene.add_key(1.0f, "modifier:wobble", true, false);
    r.w->edit_timeline_key(scene, 0);
    EXPECT_TRUE(r.w->take_calls().empty());

    const eg::timeline_entry box = r.row("s1/box");
    // Opens every procedural key of the object row. The single entry expected afterwards also
    // means that the row has just one such key that leads to a modifier.
    for (std::uint64_t i = 0; i < box.key_times.size(); ++i) {
        if (box.is_procedural_key(i)) r.w->edit_timeline_key(box, i);
    }
    EXPECT_EQ(r.w->take_calls(), (strings{"property 7 0 0 0"}));
}

}  // namespace
}  // namespace workspace_test
