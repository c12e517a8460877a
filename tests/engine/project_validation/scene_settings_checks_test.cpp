/*
 * Tests the checks on a scene's settings, on its settings keyframes and on the levels of a
 * postprocess keyframe. Most tests flatten the issues into text lines with issue_lines and compare
 * the whole list, so wording, location, channel, time and order all count. Tables of named cases
 * start from default values, change a few fields and run in a loop. Sky texture cases also depend
 * on the textures held by the project document. A keyframe's sky textures are checked through
 * check_scene_settings, its plain values through check_settings_keyframe_values, and each path has
 * its own test.
 */
#include "engine/project_validation/scene_settings_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/project/project.h"
#include "engine/project_validation/issue_lines.h"

namespace velmar::gamedev::engine::project_validation {
namespace {

using validation_test::issue_lines;

// NaN makes every ordered comparison false, so a bound check written as "too small or too large"
// would let it through. Cases using it pin down which rows must reject it explicitly.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// Expected line of an issue on the scene "Intro" (id s1) itself.
std::string scene_line(const std::string& detail, const std::string& channel, const std::string& time = "-") {
    // The columns are message, scene id, scene name, three blanks, channel and time. The blanks
    // are filled for issues on a keyframe, and "-" marks an issue that has no time.
    return "Scene 'Intro' settings " + detail + " | s1 | Intro |  |  |  | " + channel + " | " + time;
}

// The field name serves both as the start of the message and, after "scene.", as the channel. Rows
// with other wording, such as the shared fog rows, go through scene_line directly.
std::string range_line(const std::string& field, const std::string& bounds) {
    return scene_line(field + " must be finite and within " + bounds, "scene." + field);
}

// Settings stay at their defaults, which the "defaults" case shows to raise no issue, so whatever
// a case reports comes from its own change.
scene_record intro_scene() {
    scene_record scene;
    scene.id = "s1";
    scene.name = "Intro";
    return scene;
}

// A negative size means the parameter is left out, not stored as a negative number. With (-1, 64)
// the texture gets a height but no width.
texture_asset sized_texture(const std::string& id, int width, int height) {
    texture_asset texture;
    texture.id = id;
    if (width >= 0) texture.params.push_back({"width", width});
    if (height >= 0) texture.params.push_back({"height", height});
    return texture;
}

// The change edits default settings in place. The lines are the complete expected output in order,
// so an empty list means the settings must pass.
struct settings_case {
    const char* name;
    std::function<void(scene_settings&)> change;
    std::vector<std::string> lines;
};

// Each case's change on the settings of scene "Intro", checked against the document.
void expect_cases(const std::vector<settings_case>& cases, const project& document) {
    for (const settings_case& c : cases) {
        // A new scene for each case keeps one case's edits from leaking into the next.
        scene_record scene = intro_scene();
        c.change(scene.settings);
        std::vector<issue> issues;
        check_scene_settings(scene, document, issues);
        // EXPECT lets the remaining cases run after a mismatch, and the case name tells which row
        // of the table failed.
        EXPECT_EQ(issue_lines(issues), c.lines) << c.name;
    }
}

TEST(SceneSettingsChecks, ValueRowsOfTheScenesOwnSettings) {
    // Passing cases sit next to failing ones to fix each limit: resolution 1 passes and 0 fails,
    // and style 5 passes while 6 and -1 fail. Negative zero compares equal to zero, so it counts
    // as non-negative. The sky strings must match exactly: a capital letter or an empty string is
    // unsupported, not replaced by a default.
    const std::vector<settings_case> cases = {
        {"defaults", [](scene_settings&) {}, {}},
        {"NaN fog start: only the finite row",
         [](scene_settings& s) {
             // With fog on, the row comparing start and end is active too. Comparisons with NaN
             // are false, so neither that row nor the non-negative one fires, and a single line
             // remains.
             s.fog_enabled = true;
             s.fog_start = nan_f;
         },
         {scene_line("fog_start and fog_end must be finite", "scene.fog_start")}},
        {"negative fog end",
         [](scene_settings& s) { s.fog_end = -1.0f; },
         {scene_line("fog_start and fog_end must be non-negative", "scene.fog_start")}},
        {"-inf fog start is neither finite nor non-negative",
         [](scene_settings& s) { s.fog_start = -inf_f; },
         {scene_line("fog_start and fog_end must be finite", "scene.fog_start"),
          scene_line("fog_start and fog_end must be non-negative", "scene.fog_start")}},
        {"fog start equal to end, fog enabled",
         [](scene_settings& s) {
             // The end must be strictly greater than the start, so 4 and 4 fail. The next case
             // uses the same values with fog off and passes, which shows that this row depends on
             // fog_enabled.
             s.fog_enabled = true;
             s.fog_start = s.fog_end = 4.0f;
         },
         {scene_line("fog_end must be greater than fog_start when fog is enabled", "scene.fog_end")}},
        {"fog start equal to end, fog disabled", [](scene_settings& s) { s.fog_start = s.fog_end = 4.0f; }, {}},
        {"negative zero fake phong passes", [](scene_settings& s) { s.fake_phong_intensity = -0.0f; }, {}},
        {"NaN fake phong",
         [](scene_settings& s) { s.fake_phong_intensity = nan_f; },
         {scene_line("fake_phong_intensity must be finite and non-negative", "scene.fake_phong_intensity")}},
        {"shadow map resolution 1 passes", [](scene_settings& s) { s.shadow_map_resolution = 1; }, {}},
        {"shadow map resolution 0",
         [](scene_settings& s) { s.shadow_map_resolution = 0; },
         {scene_line("shadow_map_resolution must be positive", "scene.shadow_map_resolution")}},
        {"sky source spelled with a capital",
         [](scene_settings& s) { s.sky_source = "Cubemap"; },
         {scene_line("sky_source 'Cubemap' is unsupported", "scene.sky_source")}},
        {"empty render mode",
         [](scene_settings& s) { s.sky_render_mode.clear(); },
         {scene_line("sky_render_mode '' is unsupported", "scene.sky_render_mode")}},
        {"cached render mode passes", [](scene_settings& s) { s.sky_render_mode = "procedural_cached"; }, {}},
        {"range bounds pass",
         [](scene_settings& s) {
             // These values lie exactly on a lower or upper bound, so the ranges include their
             // ends: 0.25 passes here while 0.2 fails in the next case, and 10000 passes while
             // 10001 fails.
             s.sky_cloud_scale = 0.25f;
             s.sky_cloud_dome_radius = 10000.0f;
             s.sky_exposure = 8.0f;
             s.sky_time_of_day = 0.0f;
             s.sky_style_mode = 5;
         },
         {}},
        {"cloud scale below its bound",
         [](scene_settings& s) { s.sky_cloud_scale = 0.2f; },
         {range_line("sky_cloud_scale", "0.25..32")}},
        {"dome radius above its bound",
         [](scene_settings& s) { s.sky_cloud_dome_radius = 10001.0f; },
         {range_line("sky_cloud_dome_radius", "1..10000")}},
        {"NaN exposure", [](scene_settings& s) { s.sky_exposure = nan_f; }, {range_line("sky_exposure", "0..8")}},
        {"infinite time of day",
         [](scene_settings& s) { s.sky_time_of_day = inf_f; },
         {range_line("sky_time_of_day", "0..24")}},
        {"style 6",
         [](scene_settings& s) { s.sky_style_mode = 6; },
         {scene_line("sky_style_mode must be within 0..5", "scene.sky_style_mode")}},
        {"style -1",
         [](scene_settings& s) { s.sky_style_mode = -1; },
         {scene_line("sky_style_mode must be within 0..5", "scene.sky_style_mode")}},
        {"every row at once, in table order, sky disabled",
         [](scene_settings& s) {
             // Breaks each row once to fix the order of the output. A row that is moved, dropped
             // or made to stop the later ones changes the list.
             s.fake_phong_intensity = -1.0f;
             s.shadow_map_resolution = -4;
             s.fog_enabled = true;
             // The pair sets off three rows at once: the end is not finite, both are negative, and
             // -inf is not greater than -3. An infinity is needed here because NaN would silence
             // the last two comparisons for its field.
             s.fog_start = -3.0f;
             s.fog_end = -inf_f;
             // Turning the sky off does not silence the rows on its strings and ranges. It does
             // matter for texture lookups, which have their own test below.
             s.sky_enabled = false;
             s.sky_source = "hdr";
             s.sky_render_mode = "live";
             s.sky_exposure = -1.0f;
             s.sky_intensity = 9.0f;
             s.sky_time_of_day = 25.0f;
             s.sky_haze = 2.0f;
             // NaN must count as outside 0..1, although it is neither below 0 nor above 1.
             s.sky_star_density = nan_f;
             s.sky_cloud_coverage = -0.5f;
             s.sky_cloud_scale = 33.0f;
             // 0.5 would pass the 0..1 rows, but the range for detail starts at 1, so it is too
             // low here.
             s.sky_cloud_detail = 0.5f;
             s.sky_cloud_variance = 2.5f;
             s.sky_cloud_dome_radius = 0.0f;
             s.sky_cloud_dome_parallax = 1.5f;
             s.sky_style_mode = 99;
         },
         {scene_line("fake_phong_intensity must be finite and non-negative", "scene.fake_phong_intensity"),
          scene_line("shadow_map_resolution must be positive", "scene.shadow_map_resolution"),
          scene_line("fog_start and fog_end must be finite", "scene.fog_start"),
          scene_line("fog_start and fog_end must be non-negative", "scene.fog_start"),
          scene_line("fog_end must be greater than fog_start when fog is enabled", "scene.fog_end"),
          scene_line("sky_source 'hdr' is unsupported", "scene.sky_source"),
          scene_line("sky_render_mode 'live' is unsupported", "scene.sky_render_mode"),
          range_line("sky_exposure", "0..8"), range_line("sky_intensity", "0..8"),
          range_line("sky_time_of_day", "0..24"), range_line("sky_haze", "0..1"),
          range_line("sky_star_density", "0..1"), range_line("sky_cloud_coverage", "0..1"),
          range_line("sky_cloud_scale", "0.25..32"), range_line("sky_cloud_detail", "1..8"),
          range_line("sky_cloud_variance", "0..2"), range_line("sky_cloud_dome_radius", "1..10000"),
          range_line("sky_cloud_dome_parallax", "0..1"),
          scene_line("sky_style_mode must be within 0..5", "scene.sky_style_mode")}},
    };
    // No case in this table turns the sky on, so no texture is looked up and an empty project is
    // enough.
    expect_cases(cases, project{});
}

// The scene has neither id nor name. The placeholder appears in the message text alone, while the
// id and name columns of the location stay empty.
TEST(SceneSettingsChecks, UnnamedSceneUsesPlaceholderInPrefix) {
    scene_record scene;
    scene.settings.shadow_map_resolution = 0;
    std::vector<issue> issues;
    check_scene_settings(scene, project{}, issues);
    EXPECT_EQ(
        issue_lines(issues),
        std::vector<std::string>{"Scene '<unnamed>' settings shadow_map_resolution must be positive |  |  |  |  |  | "
                                 "scene.shadow_map_resolution | -"});
}

// Passes through to scene_line. The time argument lets the keyframe test reuse the sky texture
// messages with "2" or "nan" in the last column.
std::string sky_line(const std::string& detail, const char* channel, const std::string& time = "-") {
    return scene_line(detail, channel, time);
}

// Texture checks need both an enabled sky and a source that uses images. An equirectangular sky
// needs one texture, a cubemap six faces. An unassigned id and an id that resolves to nothing give
// different messages.
TEST(SceneSettingsChecks, SkyTexturesOfEnabledImageSkies) {
    constexpr const char* faces = "scene.sky_cubemap_texture_ids";
    constexpr const char* equirect = "scene.sky_texture_id";
    // The position in the array is the face index used in messages and it counts from zero, so an
    // empty sixth entry is reported as face 5.
    const auto cubemap = [](scene_settings& s, std::array<std::string, 6> ids) {
        s.sky_enabled = true;
        s.sky_source = "cubemap";
        s.sky_cubemap_ids = std::move(ids);
    };
    const std::vector<settings_case> cases = {
        {"disabled equirectangular sky without a texture; its ranges still count",
         [](scene_settings& s) {
             // sky_enabled keeps its default, so the absent texture id goes unreported, yet the
             // haze of 3 still breaks its 0..1 range.
             s.sky_source = "equirectangular";
             s.sky_haze = 3.0f;
         },
         {range_line("sky_haze", "0..1")}},
        {"equirectangular without a texture id",
         [](scene_settings& s) {
             s.sky_enabled = true;
             s.sky_source = "equirectangular";
         },
         {sky_line("requires a sky_texture_id for equirectangular source", equirect)}},
        {"equirectangular with a missing texture",
         [](scene_settings& s) {
             s.sky_enabled = true;
             s.sky_source = "equirectangular";
             s.sky_texture_id = "gone";
         },
         {sky_line("references missing sky texture 'gone'", equirect)}},
        {"equirectangular with a present texture",
         [](scene_settings& s) {
             s.sky_enabled = true;
             s.sky_source = "equirectangular";
             s.sky_texture_id = "sq256";
         },
         {}},
        {"procedural sky ignores a missing texture id",
         [](scene_settings& s) {
             // The source is left at its default, which does not use this id, so a stale id that
             // resolves to nothing is harmless.
             s.sky_enabled = true;
             s.sky_texture_id = "gone";
         },
         {}},
        {"mixed face sizes and an unassigned face",
         [&](scene_settings& s) {
             // Face 0 sets the reference size of 256x256. Face 2 is 128x128 and differs. Face 4 is
             // 256x128, so it first fails the match and then the square test, giving two lines.
             // Face 5 is empty. Faces are handled in index order, and a bad face does not stop the
             // later ones.
             cubemap(s, {"sq256", "sq256", "sq128", "sq256", "wide", ""});
         },
         {sky_line("cubemap faces must use matching dimensions", faces),
          sky_line("cubemap faces must use matching dimensions", faces),
          sky_line("cubemap face 'wide' must be square", faces), sky_line("cubemap face 5 is not assigned", faces)}},
        {"a face without a size is skipped and the next face sets the reference",
         [&](scene_settings& s) {
             // "no_width" has no full size, so it raises nothing and cannot be the reference. Face
             // 1 then sets 128x128, which the other sized faces match. The missing texture at face
             // 3 is reported without affecting the comparison.
             cubemap(s, {"no_width", "sq128", "sq128", "gone", "sq128", "sq128"});
         },
         {sky_line("references missing cubemap texture 'gone'", faces)}},
        {"a non-square first face is the reference the others must match",
         [&](scene_settings& s) {
             // The reference becomes 256x128 even though that face is itself rejected as not
             // square. The five "wide" faces match it and fail the square test alone, while the
             // 256x256 face at index 2 is square but fails the match.
             cubemap(s, {"wide", "wide", "sq256", "wide", "wide", "wide"});
         },
         {sky_line("cubemap face 'wide' must be square", faces), sky_line("cubemap face 'wide' must be square", faces),
          sky_line("cubemap faces must use matching dimensions", faces),
          sky_line("cubemap face 'wide' must be square", faces), sky_line("cubemap face 'wide' must be square", faces),
          sky_line("cubemap face 'wide' must be square", faces)}},
    };
    // "gone" is left out on purpose, so cases can use it as an id that does not resolve. "wide"
    // shares its width with "sq256", so a mismatch between them rests on the height.
    project document;
    document.resources.textures = {sized_texture("sq256", 256, 256), sized_texture("sq128", 128, 128),
                                   sized_texture("wide", 256, 128), sized_texture("no_width", -1, 64)};
    expect_cases(cases, document);
}

// check_scene_settings also goes through the settings keyframes and runs the texture checks on
// their values, putting the keyframe time in the last column.
TEST(SceneSettingsChecks, SettingsKeyframesGetSkyTextureChecksAtTheirTimeWhateverTheTime) {
    scene_record scene = intro_scene();
    scene_settings_keyframe at_two;
    at_two.time = 2.0;
    at_two.values.sky_enabled = true;
    at_two.values.sky_source = "equirectangular";
    at_two.values.sky_exposure = 9.0f;  // values are the driver's keyframe step, not this one
    // Copies the enabled equirectangular sky, so the two keyframes differ in time and texture id.
    // The first has no id and the second has one that does not resolve.
    scene_settings_keyframe at_nan = at_two;
    // A NaN time does not suppress the texture check and is printed as "nan". The value check in
    // the next test behaves differently.
    at_nan.time = std::nan("");
    at_nan.values.sky_texture_id = "gone";
    scene.settings_keyframes = {at_two, at_nan};
    std::vector<issue> issues;
    check_scene_settings(scene, project{}, issues);
    EXPECT_EQ(issue_lines(issues),
              (std::vector<std::string>{
                  sky_line("requires a sky_texture_id for equirectangular source", "scene.sky_texture_id", "2"),
                  sky_line("references missing sky texture 'gone'", "scene.sky_texture_id", "nan")}));
}

TEST(SceneSettingsChecks, SettingsKeyframeValuesCarryTheKeyframeTime) {
    scene_record scene = intro_scene();
    scene_settings_keyframe key;
    key.time = 2.0;
    key.values.sky_exposure = 9.0f;
    // Set after the exposure but reported before it, since the order of issues follows the table
    // of rows and not the edits.
    key.values.fog_start = nan_f;
    std::vector<issue> issues;
    check_settings_keyframe_values(scene, key, issues);
    // Keyframe issues fill the three columns that stay blank for the scene's own settings. The
    // time shows up in two forms: "2.000s" in the message and "2" in the last column.
    const std::string at = " | s1 | Intro | scene_settings | scene_settings | Scene Settings | ";
    EXPECT_EQ(
        issue_lines(issues),
        (std::vector<std::string>{
            "Scene 'Intro' settings keyframe 2.000s fog_start and fog_end must be finite" + at + "scene.fog_start | 2",
            "Scene 'Intro' settings keyframe 2.000s sky_exposure must be finite and within 0..8" + at +
                "scene.sky_exposure | 2"}));

    // The key still holds the two bad values that were reported at time 2. With a time that is not
    // finite, the value rows are skipped altogether.
    for (double time : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        key.time = time;
        // Starts from an empty list, so that finding it empty afterwards says something about this
        // call alone.
        issues.clear();
        check_settings_keyframe_values(scene, key, issues);
        EXPECT_TRUE(issues.empty()) << time;
    }
}

struct level_case {
    const char* name;
    std::function<void(postprocess_keyframe&)> change;
    std::vector<std::string> channels;  // of the issues, in order
};

// Compares the channels alone, which is enough to show which levels fail and in what order.
// Wording and location are covered by the test after it.
TEST(PostprocessKeyframeChecks, LevelRowsInTableOrder) {
    const std::vector<level_case> cases = {
        {"defaults", [](postprocess_keyframe&) {}, {}},
        {"bounds pass",
         [](postprocess_keyframe& k) {
             // Values on the edge of what is allowed: both ends of -1..1 count as inside, and
             // negative zero is not negative. Bloom at 1000 passes because that level must merely
             // be finite and non-negative.
             k.twirl_level = -1.0f;
             k.wave_level = 1.0f;
             k.fade_level = 1.0f;
             k.vhs_glitch_level = 0.0f;
             k.image_displacement_level = 1.0f;
             k.blur_level = -0.0f;
             k.bloom_intensity = 1000.0f;
         },
         {}},
        {"wave just above one", [](postprocess_keyframe& k) { k.wave_level = 1.01f; }, {"wave_level"}},
        {"twirl below minus one", [](postprocess_keyframe& k) { k.twirl_level = -1.5f; }, {"twirl_level"}},
        {"negative zoom blur", [](postprocess_keyframe& k) { k.zoom_blur_level = -0.001f; }, {"zoom_blur_level"}},
        {"infinite bloom", [](postprocess_keyframe& k) { k.bloom_intensity = inf_f; }, {"bloom_intensity"}},
        {"every level NaN: wave follows the VHS glitch",
         [](postprocess_keyframe& k) {
             // Each of the nine levels must be reported once. The assignment names wave before the
             // VHS glitch, but the expected list puts it after, so the check's own order decides.
             k.fake_phong_intensity = k.bloom_intensity = k.blur_level = k.zoom_blur_level = k.twirl_level =
                 k.wave_level = k.image_displacement_level = k.vhs_glitch_level = k.fade_level = nan_f;
         },
         {"fake_phong_intensity", "bloom_intensity", "blur_level", "zoom_blur_level", "twirl_level",
          "image_displacement_level", "vhs_glitch_level", "wave_level", "fade_level"}},
        {"every level out of range",
         [](postprocess_keyframe& k) {
             // All values are finite, so this exercises the bounds and not the finiteness test.
             // The first four levels fail from below with -2, the others from above, for example
             // 1.5 against a limit of 1.
             k.fake_phong_intensity = k.bloom_intensity = k.blur_level = k.zoom_blur_level = -2.0f;
             k.twirl_level = k.wave_level = 2.0f;
             k.image_displacement_level = k.vhs_glitch_level = k.fade_level = 1.5f;
         },
         {"fake_phong_intensity", "bloom_intensity", "blur_level", "zoom_blur_level", "twirl_level",
          "image_displacement_level", "vhs_glitch_level", "wave_level", "fade_level"}},
    };
    const scene_record scene = intro_scene();
    postprocess_track track;
    track.id = "pp1";
    track.name = "Grade";
    const std::string prefix = "Scene 'Intro' postprocess track 'Grade'";
    for (const level_case& c : cases) {
        postprocess_keyframe key;
        c.change(key);
        std::vector<issue> issues;
        // The time is a separate argument, so the key's own time can stay at its default. It does
        // not affect the channels compared here.
        check_postprocess_keyframe(key, scene, track, prefix, 0.5, issues);
        std::vector<std::string> channels;
        for (const issue& found : issues) channels.push_back(found.location.channel);
        EXPECT_EQ(channels, c.channels) << c.name;
    }
}

TEST(PostprocessKeyframeChecks, MessageAndLocationOfOneLevel) {
    const scene_record scene = intro_scene();
    postprocess_track track;
    track.id = "pp1";
    // The caller's prefix is repeated unchanged at the start of the message, so the empty quotes
    // stay even though the track has an id.
    const std::string prefix = "Scene 'Intro' postprocess track ''";
    postprocess_keyframe key;
    key.time = 1.25;
    // Picks one level from each kind of row. Bloom has no upper limit and its message says
    // "non-negative", while twirl is limited on both sides and its message names -1..1.
    key.bloom_intensity = -0.5f;
    key.twirl_level = 1.5f;
    std::vector<issue> issues;
    check_postprocess_keyframe(key, scene, track, prefix, key.time, issues);
    // An unnamed track is named by its id in the location.
    EXPECT_EQ(issue_lines(issues),
              (std::vector<std::string>{
                  "Scene 'Intro' postprocess track '' keyframe 1.250s: bloom_intensity must be finite and "
                  "non-negative | s1 | Intro | postprocess | pp1 | pp1 | bloom_intensity | 1.25",
                  "Scene 'Intro' postprocess track '' keyframe 1.250s: twirl_level must be finite and within -1..1 "
                  "| s1 | Intro | postprocess | pp1 | pp1 | twirl_level | 1.25"}));
}

}  // namespace
}  // namespace velmar::gamedev::engine::project_validation
