/*
 * Checks how scene settings and their keyframes turn into project text and back. Small lambdas
 * wrap the reader and writer so that the shared test helpers can call them. Sky settings are
 * tested separately as well, because their lines are saved as one block, and only when some sky
 * value differs from its default. Unknown enum numbers and the messages for bad text are covered
 * too.
 */
#include "engine/project/scene_settings.h"
#include "engine/project/scene_settings_keyframe.h"

#include "engine/project/project_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine = velmar::gamedev::engine;
namespace pf = velmar::gamedev::engine::project_format;
using project_test::read_from;
using project_test::write_to;

namespace {

const auto read_key = [](pf::tokenizer& t) { return pf::read_scene_settings_keyframe(t); };
const auto write_key = [](std::ostream& o, const engine::scene_settings_keyframe& k) {
    pf::write_scene_settings_keyframe(o, k);
};

std::string sky_text(const engine::scene_settings& s) {
    std::ostringstream out;
    pf::write_sky_settings(out, s, 0);
    return out.str();
}

// The two {} stand for the enabled flag and the seed, which expected_sky fills in. Lines for the
// texture and cubemap ids are absent here because they are written only when an id is set.
const char* const all_sky_lines_without_ids =
    "sky_enabled {}\n"
    "sky_source \"procedural\"\n"
    "sky_render_mode \"procedural_live\"\n"
    "sky_rotation_degrees 0\n"
    "sky_exposure 1\n"
    "sky_intensity 1\n"
    "sky_affects_environment false\n"
    "sky_affects_ambient false\n"
    "sky_time_of_day 12\n"
    "sky_haze 0.2\n"
    "sky_style_mode 0\n"
    "sky_seed {}\n"
    "sky_star_density 0.35\n"
    "sky_galactic_intensity 0\n"
    "sky_cloud_coverage 0\n"
    "sky_cloud_scale 3\n"
    "sky_cloud_detail 5\n"
    "sky_cloud_variance 0.65\n"
    "sky_cloud_dome_enabled false\n"
    "sky_cloud_dome_radius 100\n"
    "sky_cloud_dome_parallax 1\n";

std::string expected_sky(const char* enabled, const char* seed) {
    std::string s = all_sky_lines_without_ids;
    // Each find returns the first {} still left, so the flag must be filled in before the seed.
    // With the two lines swapped, the seed would land after sky_enabled.
    s.replace(s.find("{}"), 2, enabled);
    s.replace(s.find("{}"), 2, seed);
    return s;
}

}  // namespace

TEST(SceneSettings, DefaultKeyframeText) {
    EXPECT_EQ(write_to(write_key, engine::scene_settings_keyframe{}),
              "    scene_settings_keyframe {\n"
              "      time 0\n"
              "      active true\n"
              "      shading_model phong_vertex\n"
              "      fake_phong_intensity 1\n"
              "      active_lighting false\n"
              "      shadows false\n"
              "      shadow_type shadow_map\n"
              "      shadow_map_resolution 1024\n"
              "      fog_enabled false\n"
              "      fog_color 120 130 140 255\n"
              "      fog_start 5\n"
              "      fog_end 15\n"
              "    }\n");
}

TEST(SceneSettings, SkyLinesOnlyWhenSomethingDiffers) {
    engine::scene_settings s;
    EXPECT_EQ(sky_text(s), "");
    s.sky_enabled = true;
    EXPECT_EQ(sky_text(s), expected_sky("true", "0"));
    s = {};
    s.sky_seed = 1;
    EXPECT_EQ(sky_text(s), expected_sky("false", "1"));
    s = {};
    // NaN compares unequal to every number, so it counts as differing from the default 0.2. Only
    // the presence of text is checked, not how NaN is spelled.
    s.sky_haze = std::nanf("");
    EXPECT_NE(sky_text(s), "");
    s = {};
    // Index 3 is saved as the negative_y face. Id lines go between sky_render_mode and
    // sky_rotation_degrees, and the five unset faces add none.
    s.sky_cubemap_ids[3] = "down";
    s.sky_texture_id = "pano";
    const std::string text = sky_text(s);
    EXPECT_NE(text.find("sky_render_mode \"procedural_live\"\nsky_texture_id \"pano\"\n"
                        "sky_cubemap_negative_y_id \"down\"\nsky_rotation_degrees 0\n"),
              std::string::npos);

    // 0.2 read from text is the default; 0.2000001 is not.
    EXPECT_EQ(sky_text(read_from(read_key, "{ sky_haze 0.2 }").values), "");
    // Floats near 0.2 lie about 0.000000015 apart, so 0.2000001 is stored as another float and
    // brings the block back.
    EXPECT_NE(sky_text(read_from(read_key, "{ sky_haze 0.2000001 }").values), "");
}

TEST(SceneSettings, KeyframeReadsSettingsDefaultsAndValues) {
    const engine::scene_settings_keyframe k = read_from(read_key, "{ time 4 }");
    EXPECT_EQ(k.values, engine::scene_settings{});
    EXPECT_EQ(k.values.shading_model, 3);
    // Each colour component keeps only its low byte: 300 becomes 44 (0x2C) and -1 becomes 255
    // (0xFF). The first component goes to the lowest byte and the fourth to the highest, which
    // gives 0xFF00002C.
    const engine::scene_settings_keyframe c = read_from(
        read_key, "{ fog_color 300 0 0 -1 shading_model Lambert shadow_type shadow_volume active false "
                  "sky_cubemap_positive_z_id front sky_source cubemap sky_style_mode 5 }");
    EXPECT_EQ(c.values.fog_color, 0xFF00002Cu);
    EXPECT_EQ(c.values.shading_model, 0);
    EXPECT_EQ(c.values.shadow_type, 2);
    EXPECT_FALSE(c.active);
    EXPECT_EQ(c.values.sky_cubemap_ids[4], "front");
    EXPECT_EQ(c.values.sky_source, "cubemap");
    EXPECT_EQ(c.values.sky_style_mode, 5);
}

TEST(SceneSettings, KeyframeRoundTrips) {
    engine::scene_settings_keyframe k;
    k.time = 7.125;
    k.active = false;
    engine::scene_settings& s = k.values;
    s.shading_model = 4;
    s.fake_phong_intensity = 0.3f;
    s.active_lighting = s.shadows = s.fog_enabled = true;
    s.shadow_type = 0;
    s.shadow_map_resolution = 2048;
    s.fog_color = 0x80102030u;
    s.fog_start = 1.5f;
    s.fog_end = 99.9f;
    s.sky_enabled = true;
    s.sky_source = "equirectangular";
    s.sky_render_mode = "procedural_cached";
    s.sky_texture_id = "tex \"pano\"";
    // Each face gets a different id, so two faces swapped between writing and reading would not
    // compare equal.
    for (int i = 0; i < 6; ++i) s.sky_cubemap_ids[static_cast<std::size_t>(i)] = "face" + std::to_string(i);
    s.sky_rotation_degrees = 45.5f;
    s.sky_time_of_day = 23.99f;
    s.sky_style_mode = 2;
    s.sky_seed = -7;
    s.sky_cloud_dome_enabled = true;
    s.sky_cloud_dome_radius = 10000.0f;
    project_test::expect_round_trip(read_key, write_key, k, "scene_settings_keyframe");
    project_test::expect_round_trip(read_key, write_key, engine::scene_settings_keyframe{}, "scene_settings_keyframe");

    // Odd enum values write the fallback texts.
    engine::scene_settings_keyframe odd;
    // The 4 used above survives a round trip, but 5 is saved as default_model and -1 as none, so
    // the text does not keep these numbers.
    odd.values.shading_model = 5;
    odd.values.shadow_type = -1;
    const std::string text = write_to(write_key, odd);
    EXPECT_NE(text.find("shading_model default_model\n"), std::string::npos);
    EXPECT_NE(text.find("shadow_type none\n"), std::string::npos);
}

TEST(SceneSettings, KeyframeErrors) {
    // A colour needs four numbers, so after 1 2 3 the closing brace is met where the fourth should
    // be. The seed takes 1.5e3 without an error, despite the point and exponent.
    project_test::expect_read_errors(read_key, {
        {"{ texture_ref x }", "Unexpected scene settings keyframe token 'texture_ref'"},
        {"{ time 1", "Unexpected EOF inside scene settings keyframe"},
        {"{ sky_seed 1.5e3 }", "<no error>"},
        {"{ fog_color 1 2 3 }", "line 1: fog_color expects a whole number, found '}'"},
        {"{ sky_exposure high }", "line 1: sky_exposure expects a number, found 'high'"},
    });
}
