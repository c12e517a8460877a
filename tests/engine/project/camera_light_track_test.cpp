/*
 * Checks the text form of camera and light tracks in both directions. A block is tokenized and
 * parsed into a track, a track is written as an indented block, and round trips send a filled
 * track through both steps and compare the result. The last test pins the wording of parse errors,
 * since a message names the block, the key or the line at fault.
 */
#include "engine/project/camera_track.h"

#include "engine/project/project_test_util.h"

#include <gtest/gtest.h>

namespace engine = velmar::gamedev::engine;
namespace pf = velmar::gamedev::engine::project_format;
using project_test::read_from;
using project_test::write_to;

namespace {

// Lambdas turn the read and write functions into values the shared helpers can take as arguments.
// The readers start at the opening brace, after the block keyword, which is why the test texts
// begin with '{'.
const auto read_cam = [](pf::tokenizer& t) { return pf::read_camera_track(t); };
const auto write_cam = [](std::ostream& o, const engine::camera_track& c) { pf::write_camera_track(o, c); };
const auto read_light = [](pf::tokenizer& t) { return pf::read_light_track(t); };
const auto write_light = [](std::ostream& o, const engine::light_track& c) { pf::write_light_track(o, c); };

}  // namespace

TEST(CameraTrack, DefaultsAndExactText) {
    const engine::camera_track empty = read_from(read_cam, "{}");
    EXPECT_EQ(empty, engine::camera_track{});
    // Id, name and interpolation are written even when nothing was set, while an empty keyframe
    // list leaves no trace in the text.
    EXPECT_EQ(write_to(write_cam, empty), "    camera_track {\n      id \"\"\n      name \"\"\n      interpolation linear\n    }\n");

    const engine::camera_track t = read_from(read_cam, "{ keyframe { time 2.5 } }");
    ASSERT_EQ(t.keyframes.size(), 1u);
    EXPECT_EQ(t.keyframes[0].fov, 60.0f);
    EXPECT_EQ(t.keyframes[0].near_z, 0.1f);
    EXPECT_TRUE(t.keyframes[0].active);
    // The whole text is compared, so key order, indentation and number format are all fixed here.
    // The float 0.1f has to print as 0.1, not as its longer exact value.
    EXPECT_EQ(write_to(write_cam, t),
              "    camera_track {\n"
              "      id \"\"\n"
              "      name \"\"\n"
              "      interpolation linear\n"
              "      keyframe {\n"
              "        time 2.5\n"
              "        active true\n"
              "        pos 0 0 0\n"
              "        target 0 0 0\n"
              "        yaw 0\n"
              "        pitch 0\n"
              "        roll 0\n"
              "        fov 60\n"
              "        nearZ 0.1\n"
              "      }\n"
              "    }\n");
}

TEST(CameraTrack, KeyOrderRepeatsAndFileOrder) {
    const engine::camera_track t = read_from(
        read_cam, "{ keyframe { nearZ 0.5 time 3 fov 10 fov 20 } keyframe { time 1 } interpolation Linear }");
    // The capitalised name is accepted and gives 0.
    EXPECT_EQ(t.interpolation, 0);
    ASSERT_EQ(t.keyframes.size(), 2u);
    // Keyframes stay in file order and are not sorted by time: 3 comes before 1. Inside a keyframe
    // the keys may come in any order, and a repeated key overwrites, so fov ends at 20.
    EXPECT_EQ(t.keyframes[0].time, 3.0);
    EXPECT_EQ(t.keyframes[0].near_z, 0.5f);
    EXPECT_EQ(t.keyframes[0].fov, 20.0f);
    EXPECT_EQ(t.keyframes[1].time, 1.0);
}

TEST(CameraTrack, RoundTrips) {
    engine::camera_track t;
    t.id = "cam_1";
    t.name = "Camera 1";
    t.interpolation = 6;
    engine::camera_keyframe k;
    // Six significant digits, the stream default, would print this as 1 and lose the difference on
    // reading back.
    k.time = 1.0000001;
    k.position[0] = 1.5f;
    k.target[2] = -3.25f;
    k.yaw = 0.7853982f;
    k.active = false;
    t.keyframes = {k, engine::camera_keyframe{}};
    t.modifiers.resize(1);
    t.modifiers[0].id = "cam_1_modifier_1";
    project_test::expect_round_trip(read_cam, write_cam, t, "camera_track");
    // A modifier sits before the keyframes, one level deeper.
    const std::string text = write_to(write_cam, t);
    // A missing modifier would make the first find return npos, the largest value, and fail the
    // comparison.
    EXPECT_LT(text.find("      modifier {\n"), text.find("      keyframe {\n"));
}

TEST(LightTrack, TypesColoursAndRoundTrip) {
    const engine::light_track t = read_from(
        read_light, "{ keyframe { type Point } keyframe { type cone } keyframe { type spotlight color 255 128 0 255 } "
                    "keyframe { type directional } }");
    ASSERT_EQ(t.keyframes.size(), 4u);
    EXPECT_EQ(t.keyframes[0].type, 0);
    // An unknown type name is no error, unlike an unknown key: cone reads as 0, the same as point.
    EXPECT_EQ(t.keyframes[1].type, 0);
    EXPECT_EQ(t.keyframes[2].type, 2);
    // Red lands in the lowest byte and alpha in the highest: 255 128 0 255 becomes FF, 80, 00, FF
    // from low to high.
    EXPECT_EQ(t.keyframes[2].color, 0xFF0080FFu);
    EXPECT_EQ(t.keyframes[3].type, 1);
    const std::string text = write_to(write_light, t);
    EXPECT_NE(text.find("        type spotlight\n        position 0 0 0\n        direction 0 -1 0\n"
                        "        color 255 128 0 255\n"),
              std::string::npos);
    project_test::expect_round_trip(read_light, write_light, t, "light_track");

    engine::light_track full;
    full.id = "light_1";
    engine::light_keyframe k;
    k.type = 7;  // written as point
    k.casts_shadows = true;
    k.inner_angle = 0.1f;
    k.shininess = 64.5f;
    full.keyframes.push_back(k);
    // The equality round trip cannot serve here, because type 7 comes back as 0.
    const engine::light_track back = project_test::read_written(read_light, write_to(write_light, full), "light_track");
    EXPECT_EQ(back.keyframes[0].type, 0);
    EXPECT_TRUE(back.keyframes[0].casts_shadows);
    EXPECT_EQ(back.keyframes[0].shininess, 64.5f);
}

TEST(CameraLightTracks, Errors) {
    project_test::expect_read_errors(read_cam, {
        {"{ id x", "Unexpected EOF inside camera_track"},
        {"{ keyframes { } }", "Unexpected camera_track token 'keyframes'"},
        {"{ keyframe {", "Unexpected EOF inside camera keyframe"},
        {"{ keyframe", "Expected '{' at line 1, got ''"},
        {"{ keyframe { nearz 1 } }", "Unexpected camera keyframe token 'nearz'"},
        {"{ keyframe { active 1 } }", "line 1: active expects true or false, found '1'"},
        {"{ modifier { x } }", "Unexpected modifier token 'x'"},
        {"{\n\n keyframe\n x }", "Expected '{' at line 4, got 'x'"},
    });
    // A colour needs four numbers, so with three given the closing brace is taken as the fourth
    // and reported.
    project_test::expect_read_errors(read_light, {
        {"{ name", "Unexpected EOF inside light_track"},
        {"{ pos 1 }", "Unexpected light_track token 'pos'"},
        {"{ keyframe { color 1 2 3 } }", "line 1: color expects a whole number, found '}'"},
        {"{ keyframe { pos 1 2 3 } }", "Unexpected light keyframe token 'pos'"},
        {"{ keyframe { time 1", "Unexpected EOF inside light keyframe"},
    });
}
