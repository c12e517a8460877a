/*
 * Runs create, move and delete keyframe commands on a small in-memory project and checks what they
 * leave behind. A test builds the project with keyed_project, addresses a track through ref,
 * applies the command with run, and then reads the result's message or the tracks themselves. The
 * cases cover refusals, the 0.001 s tolerance that matches a time to an existing key, the source
 * of a new key's values, and the clamping and sorting of moved keys. Several tests run commands in
 * sequence on one project, so their later expectations depend on the state the earlier steps left.
 */
#include "editing_fixture.h"

#include "engine/editing/keyframe_commands.h"

#include <cmath>
#include <limits>
#include <vector>

namespace velmar::gamedev::engine {
namespace {

using editing_test::ref;
using editing_test::run;
using tk = timeline_target_kind;

// The x position serves as a label: after a copy or a move, a test can tell from it which original
// key the values came from.
camera_keyframe cam_key(double t, float x) {
    camera_keyframe k;
    k.time = t;
    k.position[0] = x;
    return k;
}

// One scene "s" (start 2) with camera "cam" keyed at 1 and 3, an unnamed light, an object
// "obj", a layer "layer" and no post-processing track.
project keyed_project() {
    project p;
    scene_record s = editing_test::scene("s", 2, 12);
    camera_track cam;
    cam.id = "cam";
    // Starts as step so that a command that switches the track to linear shows up in the tests;
    // the same holds for the object track and the layer below.
    cam.interpolation = interpolation_mode::step;
    cam.keyframes = {cam_key(1.0, 10.0f), cam_key(3.0, 30.0f)};
    s.camera_tracks.push_back(cam);
    light_track light;  // no id: light_0
    light_keyframe lk;
    lk.time = 0.0;
    // Differs from the other numbers in the project so that a light key created later can be
    // recognised as a copy of this one.
    lk.intensity = 4.0f;
    light.keyframes = {lk};
    s.light_tracks.push_back(light);
    object_track obj;
    obj.id = "obj";
    obj.interpolation = interpolation_mode::step;
    s.object_tracks.push_back(obj);
    framebuffer_layer layer;
    layer.id = "layer";
    // The layer has values but no keys, so its first created key has to take opacity and
    // parameters from here.
    layer.opacity = 0.25f;
    layer.interpolation = interpolation_mode::step;
    layer.params = {{"effect_speed", 2.0f}};
    s.framebuffer_layers.push_back(layer);
    p.scenes.push_back(s);
    // The scene has no post-processing track. These two project settings are what the first key of
    // an automatically created track is expected to carry.
    p.settings.bloom_intensity = 0.75f;
    p.settings.post_blur_level = 0.5f;
    return p;
}

// Keeps the list order, so comparing the result with a literal checks the sorting as well as the
// times.
std::vector<double> times(const std::vector<camera_keyframe>& keys) {
    std::vector<double> out;
    for (const auto& k : keys) out.push_back(k.time);
    return out;
}

TEST(KeyframeCommands, MessagesAndRefusals) {
    const double nan = std::nan("");
    struct row {
        const char* what;
        timeline_command command;
        std::string message;
    };
    // Most rows break one thing in an otherwise valid command, and the exact text shows which
    // check answered. In the tolerance row the light's key is at 0 and the move asks for 0.001, a
    // distance equal to the tolerance, so no key matches. Settings keys follow a different rule:
    // there the same distance does match, as the settings test below shows.
    const row rows[] = {
        {"unknown scene", make_create_keyframe_command(ref("zz", "cam", tk::camera), 1), 
         "No target scene 'zz' for keyframe command"},
        {"texture target", make_create_keyframe_command(ref("s", "t", tk::texture), 1),
         "Unsupported keyframe target kind 'texture'"},
        {"empty target kind", make_delete_keyframe_command(ref("s", "t", tk::none), 1),
         "Unsupported keyframe target kind 'unknown'"},
        {"create, unknown track", make_create_keyframe_command(ref("s", "nope", tk::light), 1),
         "No target track 'nope' for create_keyframe"},
        {"create, unknown layer", make_create_keyframe_command(ref("s", "nope", tk::framebuffer_layer), 1),
         "No framebuffer layer 'nope' for create_keyframe"},
        {"move, unknown track", make_move_keyframe_command(ref("s", "nope", tk::framebuffer_layer), 1, 2),
         "No target track 'nope' for move_keyframe"},
        {"delete, unknown track", make_delete_keyframe_command(ref("s", "nope", tk::object), 1),
         "No target track 'nope' for delete_keyframe"},
        {"move at exactly the tolerance (strict)", make_move_keyframe_command(ref("s", "light_0", tk::light), 0.001, 2),
         "No movable keyframe at 0.001 for 'light_0'"},
        {"delete nothing", make_delete_keyframe_command(ref("s", "cam", tk::camera), 2),
         "No removable keyframe at 2.000 for 'cam'"},
        {"settings move without a key", make_move_keyframe_command(ref("s", "", tk::scene), 4, 5),
         "No scene settings keyframe at 4.000"},
        {"NaN time", make_create_keyframe_command(ref("s", "cam", tk::camera), nan), "Keyframe time must be finite"},
        {"infinite destination", make_move_keyframe_command(ref("s", "cam", tk::camera), 1,
                                                             std::numeric_limits<double>::infinity()),
         "Keyframe time must be finite"},
        {"post key, empty item id, no track", make_create_keyframe_command(ref("s", "", tk::postprocess), 1),
         "No target postprocess track '' for create_keyframe"},
    };
    for (const row& r : rows) {
        // A new project per row keeps one row's outcome from influencing the next.
        project p = keyed_project();
        // The project's text form stands in for a field-by-field comparison, so a partial write
        // before the refusal would also be caught.
        const std::string before = editing_test::text_of(p);
        const timeline_command_result result = run(p, r.command);
        EXPECT_FALSE(result.ok) << r.what;
        EXPECT_EQ(result.message, r.message) << r.what;
        EXPECT_EQ(editing_test::text_of(p), before) << r.what << ": a refusal changes nothing";
    }
}

TEST(KeyframeCommands, CreateCopiesTheNearestKeyTheFirstOnATie) {
    project p = keyed_project();
    // Read before the command runs, because the insertion changes the list and the old first key
    // has to be recognised afterwards by its identity.
    const std::uint64_t first = p.scenes[0].camera_tracks[0].keyframes[0].identity.value();
    // 2.0 is exactly 1 s from both existing keys, which forces the tie rule to decide.
    const timeline_command_result r = run(p, make_create_keyframe_command(ref("s", "cam", tk::camera), 2.0));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.change_kind, timeline_change_kind::transform);
    const auto& keys = p.scenes[0].camera_tracks[0].keyframes;
    EXPECT_EQ(times(keys), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(keys[1].position[0], 10.0f) << "equally near 1 and 3: the first in the list wins";
    // Together with the next check this separates copying values from copying the key: the source
    // keeps its identity and the new key gets another one.
    EXPECT_EQ(keys[0].identity.value(), first);
    EXPECT_NE(keys[1].identity.value(), first) << "a new key, not the one whose values it took";
    EXPECT_TRUE(keys[1].active);
    // The track had two keys and step interpolation before. Adding a key changes the whole track's
    // mode, not just the new segment.
    EXPECT_EQ(p.scenes[0].camera_tracks[0].interpolation, interpolation_mode::linear) << "step becomes linear";
}

TEST(KeyframeCommands, CreateWithinToleranceOnlySetsTheActiveFlag) {
    // Covers both sides of the key at 1.0 and the edge of the tolerance. In doubles 1.001 - 1.0
    // comes out slightly below 0.001, so this last time matches even under a strict comparison,
    // unlike 0.001 measured from 0 in the refusal table.
    for (const double t : {1.0005, 0.9995, 1.001}) {
        project p = keyed_project();
        // The inactive variant is used because its effect on a matched key is visible: the flag
        // ends up false while time and count stay the same.
        ASSERT_TRUE(run(p, make_create_inactive_keyframe_command(ref("s", "cam", tk::camera), t)).ok);
        const auto& keys = p.scenes[0].camera_tracks[0].keyframes;
        EXPECT_EQ(times(keys), (std::vector<double>{1.0, 3.0})) << t;
        EXPECT_FALSE(keys[0].active) << t;
        // The switch from step to linear belongs to adding a key, so a create that ends as a flag
        // change must leave the mode alone.
        EXPECT_EQ(p.scenes[0].camera_tracks[0].interpolation, interpolation_mode::step) << "no key added: " << t;
    }
}

TEST(KeyframeCommands, NewKeysStartFromTheKindsDefaults) {
    project p = keyed_project();
    // The object track has no key to copy from, so the new key has to start from defaults; a scale
    // of 1 rather than 0 shows they are usable ones.
    ASSERT_TRUE(run(p, make_create_keyframe_command(ref("s", "obj", tk::object), 1.0)).ok);
    const object_track& obj = p.scenes[0].object_tracks[0];
    ASSERT_EQ(obj.keyframes.size(), 1u);
    EXPECT_EQ(obj.keyframes[0].scale[0], 1.0f);
    EXPECT_EQ(obj.interpolation, interpolation_mode::step) << "one key: still step";
    // The second key is the point where interpolation starts to matter, and the track turns linear
    // here rather than at the first key.
    ASSERT_TRUE(run(p, make_create_keyframe_command(ref("s", "obj", tk::object), 2.0)).ok);
    EXPECT_EQ(p.scenes[0].object_tracks[0].interpolation, interpolation_mode::linear);

    // Two keys are added because that is the count at which the object track above changed its
    // mode; the layer must not.
    ASSERT_TRUE(run(p, make_create_keyframe_command(ref("s", "layer", tk::framebuffer_layer), 1.0)).ok);
    ASSERT_TRUE(run(p, make_create_keyframe_command(ref("s", "layer", tk::framebuffer_layer), 2.0)).ok);
    const framebuffer_layer& layer = p.scenes[0].framebuffer_layers[0];
    ASSERT_EQ(layer.keyframes.size(), 2u);
    EXPECT_EQ(layer.keyframes[0].state.opacity, 0.25f) << "the layer's own values";
    EXPECT_EQ(layer.keyframes[0].state.params, layer.params);
    EXPECT_EQ(layer.interpolation, interpolation_mode::step) << "layers keep their interpolation";

    // The unnamed light is reached through the fallback id light_0. Its existing key at 0 is the
    // nearest one, so the key at 5 sorts behind it and copies its intensity of 4.
    ASSERT_TRUE(run(p, make_create_keyframe_command(ref("s", "light_0", tk::light), 5.0)).ok);
    EXPECT_EQ(p.scenes[0].light_tracks[0].keyframes[1].intensity, 4.0f);
}

TEST(KeyframeCommands, PostProcessingTargetGetsADefaultTrackFirst) {
    project p = keyed_project();
    // The scene starts at 2, so the automatically created track gets its default key at 2.0. The
    // requested 2.0005 is 0.0005 s away, within the tolerance, and therefore matches that key
    // instead of adding a second one.
    ASSERT_TRUE(run(p, make_create_keyframe_command(ref("s", "pp_main", tk::postprocess), 2.0005)).ok);
    ASSERT_EQ(p.scenes[0].postprocess_tracks.size(), 1u);
    const postprocess_track& pp = p.scenes[0].postprocess_tracks[0];
    // The new track takes the id the command asked for. An empty id cannot name a track, which is
    // why the refusal table expects that case to fail.
    EXPECT_EQ(pp.id, "pp_main");
    EXPECT_EQ(pp.name, "Post Processing");
    EXPECT_EQ(pp.interpolation, interpolation_mode::linear);
    ASSERT_EQ(pp.keyframes.size(), 1u) << "within 0.001 s of the scene start: the default key is matched";
    EXPECT_EQ(pp.keyframes[0].time, 2.0);
    EXPECT_EQ(pp.keyframes[0].bloom_intensity, 0.75f);
    EXPECT_EQ(pp.keyframes[0].blur_level, 0.5f);

    // Now the track exists and 5.0 is far from its key at 2.0, so this create adds a key to it
    // instead of making another track.
    ASSERT_TRUE(run(p, make_create_keyframe_command(ref("s", "pp_main", tk::postprocess), 5.0)).ok);
    const postprocess_track& after = p.scenes[0].postprocess_tracks[0];
    ASSERT_EQ(after.keyframes.size(), 2u);
    EXPECT_EQ(after.keyframes[1].bloom_intensity, 0.75f) << "sampled at the time";

    // A scene that starts before the timeline: the default key at 0 s, where a key may stand.
    project early = keyed_project();
    // A default key placed at the scene start would land at -1. It is expected at 0 instead, and
    // the create at 3.0 is far enough away not to match it.
    early.scenes[0].start_time = -1.0;
    ASSERT_TRUE(run(early, make_create_keyframe_command(ref("s", "pp_main", tk::postprocess), 3.0)).ok);
    ASSERT_EQ(early.scenes[0].postprocess_tracks.size(), 1u);
    EXPECT_EQ(early.scenes[0].postprocess_tracks[0].keyframes.at(0).time, 0.0);
}

TEST(KeyframeCommands, SettingsKeysOverwriteInPlaceAndMoveNoEarlierThanZero) {
    project p = keyed_project();
    // The scene's own value of 7 and the 99 written into the key below are kept apart so that a
    // later sample reveals which of the two it used.
    p.scenes[0].settings.fog_start = 7.0f;
    const auto settings = ref("s", "", tk::scene);
    ASSERT_TRUE(run(p, make_create_keyframe_command(settings, 1.0)).ok);
    p.scenes[0].settings_keyframes[0].values.fog_start = 99.0f;
    // 1.0005 is within the tolerance of the key at 1.0, so the list stays at one key. Unlike a
    // track key, a matched settings key also moves to the requested time.
    ASSERT_TRUE(run(p, make_create_inactive_keyframe_command(settings, 1.0005)).ok);
    ASSERT_EQ(p.scenes[0].settings_keyframes.size(), 1u);
    EXPECT_EQ(p.scenes[0].settings_keyframes[0].time, 1.0005) << "takes the new time";
    EXPECT_FALSE(p.scenes[0].settings_keyframes[0].active);

    // Time 0 is well before the key at 1.0005, so this adds a key, which sorts to the front. Its
    // fog start has to be the scene's 7, not the 99 written earlier.
    ASSERT_TRUE(run(p, make_create_keyframe_command(settings, 0.0)).ok);
    ASSERT_EQ(p.scenes[0].settings_keyframes.size(), 2u);
    EXPECT_EQ(p.scenes[0].settings_keyframes[0].values.fog_start, 7.0f) << "sampled before the first key";
    // The key is at 0 and 0.001 still finds it, whereas a light key at the same distance was
    // refused. The destination of -2 is clamped, so the key ends where it started and the move
    // still succeeds.
    ASSERT_TRUE(run(p, make_move_keyframe_command(settings, 0.001, -2.0)).ok) << "inclusive tolerance";
    EXPECT_EQ(p.scenes[0].settings_keyframes[0].time, 0.0) << "a negative time would not save";
    ASSERT_TRUE(run(p, make_delete_keyframe_command(settings, 0.0)).ok);
    ASSERT_TRUE(run(p, make_delete_keyframe_command(settings, 1.0005)).ok);
    EXPECT_TRUE(p.scenes[0].settings_keyframes.empty());
}

TEST(KeyframeCommands, MoveClampsAtZeroAndSorts) {
    project p = keyed_project();
    const auto cam = ref("s", "cam", tk::camera);
    // The key at 3 carries x = 30. Clamped from -2 to 0 it passes the key at 1, so the list is
    // reordered to 0, 1.
    ASSERT_TRUE(run(p, make_move_keyframe_command(cam, 3.0, -2.0)).ok);
    EXPECT_EQ(times(p.scenes[0].camera_tracks[0].keyframes), (std::vector<double>{0.0, 1.0}));
    // Moves the same key back past its neighbour. The times become 1 and 1.5, and the positions 10
    // and 30 below prove that the values travelled with the key instead of staying at their index.
    ASSERT_TRUE(run(p, make_move_keyframe_command(cam, 0.0, 1.5)).ok);
    const auto& keys = p.scenes[0].camera_tracks[0].keyframes;
    EXPECT_EQ(times(keys), (std::vector<double>{1.0, 1.5}));
    EXPECT_EQ(keys[0].position[0], 10.0f);
    EXPECT_EQ(keys[1].position[0], 30.0f);

    ASSERT_TRUE(run(p, make_delete_keyframe_command(cam, 1.0)).ok);
    ASSERT_TRUE(run(p, make_delete_keyframe_command(cam, 1.5)).ok);
    EXPECT_TRUE(p.scenes[0].camera_tracks[0].keyframes.empty());
    // Neither moves nor deletes touch the interpolation mode, not even when the last key goes.
    EXPECT_EQ(p.scenes[0].camera_tracks[0].interpolation, interpolation_mode::step);
}

// A key moved onto a time its track already holds (to the microsecond, as validation keys them) would make a
// project that does not save: the move is refused and nothing changes. Clamping at zero counts.
TEST(KeyframeCommands, MoveOntoATakenTimeIsRefused) {
    struct row {
        const char* what;
        timeline_command command;
        std::string message;
    };
    const auto cam = ref("s", "cam", tk::camera);
    const auto settings = ref("s", "", tk::scene);
    // In the second row 1.0000004 differs from 1 by 0.4 microseconds and so falls on the same
    // microsecond. In the third, -3 is first clamped to 0 and then collides with the key there;
    // the message names the clamped time, not the typed one.
    const row rows[] = {
        {"onto the other key", make_move_keyframe_command(cam, 3.0, 1.0), "Another keyframe already has time 1.000s."},
        {"within a microsecond of it", make_move_keyframe_command(cam, 3.0, 1.0000004),
         "Another keyframe already has time 1.000s."},
        {"before zero onto a key at zero", make_move_keyframe_command(cam, 1.0, -3.0),
         "Another keyframe already has time 0.000s."},
        {"settings key onto another", make_move_keyframe_command(settings, 4.0, 6.0),
         "Another keyframe already has time 6.000s."},
    };
    for (const row& r : rows) {
        project p = keyed_project();
        // Appended behind the key at 3, so the list is out of time order when the command runs;
        // the taken time has to be found anyway.
        p.scenes[0].camera_tracks[0].keyframes.write().push_back(cam_key(0.0, 5.0f));
        scene_settings_keyframe a;
        a.time = 4.0;
        scene_settings_keyframe b;
        b.time = 6.0;
        p.scenes[0].settings_keyframes = {a, b};
        const std::string before = editing_test::text_of(p);
        const timeline_command_result result = run(p, r.command);
        EXPECT_FALSE(result.ok) << r.what;
        EXPECT_EQ(result.message, r.message) << r.what;
        EXPECT_EQ(editing_test::text_of(p), before) << r.what;
    }
    // Its own time is no collision.
    project p = keyed_project();
    // 3.0000002 is the same microsecond as the key's current 3.0, so the collision check has to
    // leave out the key being moved.
    EXPECT_TRUE(run(p, make_move_keyframe_command(cam, 3.0, 3.0000002)).ok);
}

}  // namespace
}  // namespace velmar::gamedev::engine
