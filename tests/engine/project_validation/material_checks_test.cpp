/*
 * Runs check_object_track_material on small hand-built projects and compares the issues it
 * appends, order included, with expected text. The tables pair a change to a default track or
 * keyframe with the lines it should cause; rock_issues applies the change, calls the check and
 * passes the issues to issue_lines, which flattens them into strings. track_line and key_line
 * spell out the same column layout by hand, so a change to that layout has to be repeated in them.
 * The last test bypasses these helpers because it needs a scene and a track without ids or names.
 */
#include "engine/project_validation/material_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/project/project.h"
#include "engine/project_validation/issue_lines.h"

namespace velmar::gamedev::engine::project_validation {
namespace {

using validation_test::issue_lines;
using lines = std::vector<std::string>;

// NaN compares false against any bound, so a range check written as "below minimum or above
// maximum" would let it pass. The cases using it pin down that such values are refused.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// The track "Rock" (id t1) in scene "Intro" (id s1).
std::string track_line(const std::string& detail) {
    // After the message come scene id, scene name, track kind, track id, track name, channel and
    // time. A finding on the track itself leaves the channel empty and shows "-" for the time.
    return "Scene 'Intro' object track 'Rock' " + detail + " | s1 | Intro | object | t1 | Rock |  | -";
}

// The time is taken as text and appears both in the message and in the last column, so a case
// states the exact formatting it expects instead of repeating the conversion of the code under
// test.
std::string key_line(const std::string& time, const std::string& detail, const std::string& channel) {
    return "Scene 'Intro' object track 'Rock' material keyframe at " + time + " " + detail +
           " | s1 | Intro | object | t1 | Rock | " + channel + " | " + time;
}

// Parameters keep the order in which they are listed. An empty value still adds a parameter, which
// the env_texture case needs to show that an empty entry is passed over in favour of the next one.
object_asset asset_with(std::initializer_list<std::pair<const char*, const char*>> params) {
    object_asset asset;
    asset.id = "rock_mesh";
    for (const auto& [name, value] : params) asset.params.push_back({name, std::string(value)});
    return asset;
}

// Issues of the track "Rock" (id t1) in scene "Intro" (id s1) after the change,
// in a project holding the texture "tex".
lines rock_issues(const std::function<void(object_track&)>& change, const object_asset* asset) {
    project document;
    document.resources.textures.resize(1);
    document.resources.textures[0].id = "tex";
    scene_record scene;
    scene.id = "s1";
    scene.name = "Intro";
    object_track track;
    track.id = "t1";
    track.name = "Rock";
    // The change runs after the ids and names are set and before the check, so a case starts from
    // record defaults and sets just the fields it is about.
    change(track);
    std::vector<issue> issues;
    check_object_track_material(document, scene, track, asset, issues);
    return issue_lines(issues);
}

// An empty asset makes the test pass a null pointer to the check, which is different from passing
// an asset that has no parameters.
struct material_case {
    const char* name;
    std::function<void(object_track&)> change;
    std::optional<object_asset> asset;
    lines expected;
};

// Expected lists are compared whole, so an extra issue fails a case just as a missing one does,
// and an empty list demands that nothing is reported.
TEST(MaterialChecks, TrackValuesTexturesAndAssetFallbacks) {
    const std::vector<material_case> cases = {
        {"record defaults", [](object_track&) {}, std::nullopt, {}},
        {"range bounds pass",
         [](object_track& t) {
             // The limits themselves are accepted: 64 for the scale, 8 for the intensity, -16 for
             // the speed. Negative zero equals zero, so it passes as non-negative. The lower end
             // of the scale is the exception, as the next case shows: 0 is refused although the
             // message reads 0..64.
             t.caustics_scale = 64.0f;
             t.caustics_intensity = 8.0f;
             t.caustics_speed = -16.0f;
             t.glow_strength = -0.0f;
             t.env_mix = 0.0f;
             t.shader_id = "env_mapped_reflection";
             t.caustics_projection = "world_xy";
         },
         std::nullopt,
         {}},
        {"caustics scale 0 fails with the 0..64 text",
         [](object_track& t) { t.caustics_scale = 0.0f; },
         std::nullopt,
         {track_line("caustics_scale must be finite and within 0..64")}},
        {"empty caustics projection",
         [](object_track& t) { t.caustics_projection.clear(); },
         std::nullopt,
         {track_line("has unsupported caustics projection ''")}},
        {"every value row at once, caustics off",
         [](object_track& t) {
             // Each value breaks its own rule, either by being non-finite or by lying just outside
             // the range, such as 16.5 against 16 or -0.1 against 0. All ten issues must appear,
             // so one finding may not stop the later checks, and leaving caustics off does not
             // excuse the caustics values.
             t.shader_id = "Bump";
             t.glow_strength = nan_f;
             t.env_mix = 1.5f;
             t.bump_mix = -0.1f;
             t.bump_strength = inf_f;
             t.caustics_mix = nan_f;
             t.caustics_intensity = 8.5f;
             t.caustics_scale = 65.0f;
             t.caustics_speed = 16.5f;
             t.caustics_projection = "world_yz";
         },
         std::nullopt,
         {track_line("references unknown shader 'Bump'"), track_line("glow_strength must be finite and non-negative"),
          track_line("env_mix must be finite and within 0..1"), track_line("bump_mix must be finite and within 0..1"),
          track_line("bump_strength must be finite and non-negative"),
          track_line("caustics_mix must be finite and within 0..1"),
          track_line("caustics_intensity must be finite and within 0..8"),
          track_line("caustics_scale must be finite and within 0..64"),
          track_line("caustics_speed must be finite and within -16..16"),
          track_line("has unsupported caustics projection 'world_yz'")}},
        {"missing textures, the caustics one also with caustics off",
         [](object_track& t) {
             // The bump id names the one texture in the project, so it must stay silent between
             // the two missing ones.
             t.env_texture_id = "env_gone";
             t.bump_texture_id = "tex";
             t.caustics_texture_id = "caustics_gone";
         },
         std::nullopt,
         {track_line("references missing environment texture 'env_gone'"),
          track_line("references missing caustics texture 'caustics_gone'")}},
        {"bump shader falls back to the asset's texture",
         [](object_track& t) { t.shader_id = "bump"; },
         asset_with({{"texture", "tex_gone"}}),
         {track_line("references missing bump texture 'tex_gone'")}},
        {"the asset's bump texture comes before its texture",
         [](object_track& t) { t.shader_id = "bump"; },
         asset_with({{"texture", "tex_gone"}, {"bump_texture", "tex"}}),
         {}},
        {"env shader falls back to env_texture, then texture",
         [](object_track& t) { t.shader_id = "env_mapped_reflection"; },
         asset_with({{"env_texture", ""}, {"texture", "sky_gone"}}),
         {track_line("references missing environment texture 'sky_gone'")}},
        {"a track texture id of its own takes no fallback",
         [](object_track& t) {
             // The track's own id resolves, so the asset's missing "sky_gone" must not be looked
             // at; a fallback here would show up as an extra issue.
             t.shader_id = "env_mapped_reflection";
             t.env_texture_id = "tex";
         },
         asset_with({{"env_texture", "sky_gone"}}),
         {}},
        {"fallbacks follow the shader",
         [](object_track& t) { t.shader_id = "default"; },
         asset_with({{"texture", "tex_gone"}}),
         {}},
        {"without an asset there is no fallback", [](object_track& t) { t.shader_id = "bump"; }, std::nullopt, {}},
        {"caustics on, no id, no asset",
         [](object_track& t) { t.caustics_enabled = true; },
         std::nullopt,
         {track_line("enables caustics without a caustics texture")}},
        {"caustics take no fallback to the plain texture",
         [](object_track& t) { t.caustics_enabled = true; },
         asset_with({{"texture", "tex"}}),
         {track_line("enables caustics without a caustics texture")}},
        {"caustics from the asset's caustics texture",
         [](object_track& t) { t.caustics_enabled = true; },
         asset_with({{"caustics_texture", "water_gone"}}),
         {track_line("references missing caustics texture 'water_gone'")}},
        {"caustics with a present texture id",
         [](object_track& t) {
             t.caustics_enabled = true;
             // With caustics on and an id that resolves, neither the "without a caustics texture"
             // issue nor the missing one may appear.
             t.caustics_texture_id = "tex";
         },
         std::nullopt,
         {}},
    };
    for (const material_case& c : cases) {
        // The pointer refers to the asset stored inside the case, which lives until the loop is
        // done. The name is printed on failure because all cases share this one line.
        EXPECT_EQ(rock_issues(c.change, c.asset ? &*c.asset : nullptr), c.expected) << c.name;
    }
}

struct keyframe_case {
    const char* name;
    std::function<void(material_keyframe&)> change;
    lines expected;
};

// Every keyframe issue carries the keyframe's time and the name of the field at fault as its
// channel, and the cases check both columns.
TEST(MaterialChecks, KeyframesCarryTheirTimeAndFieldChannel) {
    const std::vector<keyframe_case> cases = {
        {"plain keyframe", [](material_keyframe&) {}, {}},
        {"env mix at 2.5",
         [](material_keyframe& k) {
             k.time = 2.5;
             k.env_mix = 1.5f;
         },
         {key_line("2.5", "env_mix must be finite and within 0..1", "env_mix")}},
        {"whole seconds and tenths print in their shortest form",
         [](material_keyframe& k) {
             // The time is a double, yet it must print as "2" and not as "2.0" or with padded
             // digits; the next case asks the same of 0.1, which has no exact binary form.
             k.time = 2.0;
             k.shader_id = "phong";
         },
         {key_line("2", "references unknown shader 'phong'", "shader_id")}},
        {"a tenth",
         [](material_keyframe& k) {
             k.time = 0.1;
             k.caustics_scale = -1.0f;
         },
         {key_line("0.1", "caustics_scale must be finite and within 0..64", "caustics_scale")}},
        {"NaN time: the time issue, then the value issues at that time",
         [](material_keyframe& k) {
             // A time issue belongs to no field, so its channel stays empty. The bad time does not
             // end the checks: the glow value is still reported, with "nan" as its time.
             k.time = std::numeric_limits<double>::quiet_NaN();
             k.glow_strength = -1.0f;
         },
         {key_line("nan", "time must be finite", ""),
          key_line("nan", "glow_strength must be finite and non-negative", "glow_strength")}},
        {"missing environment and bump textures",
         [](material_keyframe& k) {
             // The shader stays at its default here, so these two ids are looked up whatever the
             // shader is. The caustics id differs, since the next case shows it ignored while
             // caustics are off.
             k.env_texture_id = "env_gone";
             k.bump_texture_id = "bump_gone";
         },
         {key_line("0", "references missing environment texture 'env_gone'", "env_texture_id"),
          key_line("0", "references missing bump texture 'bump_gone'", "bump_texture_id")}},
        {"a missing caustics texture counts only with caustics on",
         [](material_keyframe& k) { k.caustics_texture_id = "water_gone"; },
         {}},
        {"caustics on without an id: reported as missing, with an empty id",
         [](material_keyframe& k) { k.caustics_enabled = true; },
         {key_line("0", "references missing caustics texture ''", "caustics_texture_id")}},
        {"keyframes take no asset fallback", [](material_keyframe& k) { k.shader_id = "bump"; }, {}},
    };
    // Both parameters name textures the project lacks. If keyframes did fall back to the asset,
    // the "bump" case would report "tex_gone" and the case without a caustics id would name
    // "water_gone" instead of an empty id.
    const object_asset asset = asset_with({{"texture", "tex_gone"}, {"caustics_texture", "water_gone"}});
    for (const keyframe_case& c : cases) {
        // Wraps the keyframe change as a track change so that rock_issues can be reused. The rest
        // of the track keeps its defaults, which yield no issues, so whatever is reported comes
        // from the keyframe.
        const auto one_keyframe = [&](object_track& track) {
            track.material_keyframes.resize(1);
            c.change(track.material_keyframes[0]);
        };
        EXPECT_EQ(rock_issues(one_keyframe, &asset), c.expected) << c.name;
    }
}

// Labels fall back from name to id to "<unnamed>". The location's track name column follows the
// same fallback, while the scene's name column stays empty.
TEST(MaterialChecks, UnnamedSceneAndTrackLabels) {
    scene_record scene;
    object_track track;
    track.glow_strength = -1.0f;
    std::vector<issue> issues;
    check_object_track_material(project{}, scene, track, nullptr, issues);
    track.id = "t9";
    // The second call appends to the same list, so the expected text holds both results in call
    // order: first without an id, then with "t9" standing in for the name.
    check_object_track_material(project{}, scene, track, nullptr, issues);
    EXPECT_EQ(issue_lines(issues),
              (lines{"Scene '<unnamed>' object track '<unnamed>' glow_strength must be finite and non-negative |  |  | "
                     "object |  | <unnamed> |  | -",
                     "Scene '<unnamed>' object track 't9' glow_strength must be finite and non-negative |  |  | object "
                     "| t9 | t9 |  | -"}));
}

}  // namespace
}  // namespace velmar::gamedev::engine::project_validation
