/*
 * Checks the text form of object tracks and timeline clips, including their default output, their
 * error messages and what survives a write and a read. The small lambdas adapt the project_format
 * functions to one shape, so the shared helpers can run either record type through the same steps.
 * Readers begin at the opening brace; the helpers that read back written text are also given the
 * keyword that precedes it. Several tests pin deliberate losses, such as wrapped alpha values and
 * unknown modes that fall back to 0.
 */
#include "engine/project/object_track.h"
#include "engine/project/timeline_clip.h"

#include "engine/project/project_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine = velmar::gamedev::engine;
namespace pf = velmar::gamedev::engine::project_format;
using project_test::read_from;
using project_test::write_to;

namespace {

const auto read_obj = [](pf::tokenizer& t) { return pf::read_object_track(t); };
const auto write_obj = [](std::ostream& o, const engine::object_track& t) { pf::write_object_track(o, t); };
const auto read_clip = [](pf::tokenizer& t) { return pf::read_timeline_clip(t); };
// Animation and material clips share one struct, one writer and one reader. The keyword passed
// here is the difference between the two lambdas.
const auto write_anim = [](std::ostream& o, const engine::timeline_clip& c) {
    pf::write_timeline_clip(o, "animation_clip", c);
};
const auto write_mat = [](std::ostream& o, const engine::timeline_clip& c) {
    pf::write_timeline_clip(o, "material_clip", c);
};

// Matches whole lines including their indentation, since a newline is required on both sides. The
// first line of a text therefore never matches. The argument may itself contain newlines to test
// consecutive lines.
bool has_line(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
}

}  // namespace

// Pins which lines appear for an untouched material: the shader, texture and caustics lines are
// absent, while the others are written even at their defaults.
TEST(ObjectTrack, DefaultMaterialLeavesOptionalLinesOut) {
    engine::object_track t;
    t.id = "obj_1";
    EXPECT_EQ(write_to(write_obj, t),
              "    object_track {\n"
              "      id \"obj_1\"\n"
              "      name \"\"\n"
              "      mesh_asset_id \"\"\n"
              "      interpolation linear\n"
              "      alpha 255\n"
              "      unlit false\n"
              "      glow_strength 1\n"
              "      double_sided false\n"
              "      per_pixel_shading false\n"
              "      env_mix 1\n"
              "      bump_mix 1\n"
              "      bump_strength 1\n"
              "    }\n");
    project_test::expect_round_trip(read_obj, write_obj, t, "object_track");
}

// Changing a single caustics field brings out the whole group, including the fields still at their
// defaults. The empty texture id is the exception and stays out. NaN is a useful case because it
// compares unequal even to itself, so it has to count as changed.
TEST(ObjectTrack, CausticsGroupIsWrittenWhole) {
    struct Case {
        const char* what;
        void (*change)(engine::material_fields&);
    };
    const Case cases[] = {
        {"speed", [](engine::material_fields& m) { m.caustics_speed = 0.5f; }},
        {"projection", [](engine::material_fields& m) { m.caustics_projection = "world_xz"; }},
        {"nan scale", [](engine::material_fields& m) { m.caustics_scale = std::nanf(""); }},
        {"enabled", [](engine::material_fields& m) { m.caustics_enabled = true; }},
    };
    for (const Case& c : cases) {
        engine::object_track t;
        // The track itself binds to material_fields&, so the change lands directly in its own
        // material values.
        c.change(t);
        const std::string text = write_to(write_obj, t);
        EXPECT_TRUE(has_line(text, t.caustics_enabled ? "      caustics_enabled true" : "      caustics_enabled false"))
            << c.what;
        EXPECT_FALSE(has_line(text, "      caustics_texture_id \"\"")) << c.what;
        EXPECT_TRUE(has_line(text, "      caustics_projection \"" + t.caustics_projection + "\"")) << c.what;
        // The pattern stops before the scale value because that value differs between the cases.
        EXPECT_NE(text.find("      caustics_mix 1\n      caustics_intensity 1\n      caustics_scale "), std::string::npos);
    }
}

TEST(ObjectTrack, MaterialKeysAndInterleavedBlocks) {
    // Alpha keeps the low eight bits, so 300 becomes 300 - 256 = 44 and -1 becomes 255. Keys stay
    // in file order and are not sorted by time: the transform key at time 2 remains first, with
    // the default scale of 1. Blocks of different kinds may be mixed freely on input, while output
    // groups them by kind.
    const engine::object_track t = read_from(read_obj,
                                             "{ alpha 300 keyframe { time 2 } material_keyframe { time 1 alpha 128 } "
                                             "modifier { } keyframe { time 1 scl 2 2 2 } material_keyframe { alpha -1 } "
                                             "shader_id bump bump_texture_id \"tex 1\" }");
    EXPECT_EQ(t.alpha, 44);
    EXPECT_EQ(t.shader_id, "bump");
    ASSERT_EQ(t.material_keyframes.size(), 2u);
    EXPECT_EQ(t.material_keyframes[0].alpha, 128);
    EXPECT_TRUE(t.material_keyframes[0].active);
    EXPECT_EQ(t.material_keyframes[0].glow_strength, 1.0f);
    EXPECT_EQ(t.material_keyframes[1].alpha, 255);
    ASSERT_EQ(t.keyframes.size(), 2u);
    EXPECT_EQ(t.keyframes[0].scale[1], 1.0f);
    EXPECT_EQ(t.keyframes[1].scale[1], 2.0f);
    EXPECT_EQ(t.modifiers.size(), 1u);
    const std::string text = write_to(write_obj, t);
    EXPECT_TRUE(has_line(text, "      alpha 44"));
    EXPECT_TRUE(has_line(text, "      bump_texture_id \"tex 1\""));
    // All material keys, then modifiers, then transform keys.
    EXPECT_LT(text.rfind("material_keyframe {"), text.find("modifier {"));
    // The leading spaces keep this search from matching inside material_keyframe.
    EXPECT_LT(text.find("modifier {"), text.find("      keyframe {"));
    EXPECT_TRUE(has_line(text, "      material_keyframe {\n        time 1\n        active true\n        alpha 128"));
    project_test::expect_round_trip(read_obj, write_obj, t, "object_track");
}

TEST(ObjectTrack, RoundTripsEveryField) {
    engine::object_track t;
    t.id = "obj_2";
    t.name = "Ring";
    t.mesh_asset_id = "mesh_1";
    t.interpolation = 9;  // written "step", reads as 0
    t.alpha = 7;
    t.unlit = t.double_sided = t.per_pixel_shading = true;
    t.env_texture_id = "env";
    t.caustics_texture_id = "c";
    t.caustics_intensity = 8.0f;
    engine::material_keyframe mk;
    mk.time = 0.1;
    mk.active = false;
    mk.shader_id = "env_mapped_reflection";
    mk.caustics_projection = "world_xy";
    t.material_keyframes.push_back(mk);
    engine::object_keyframe k;
    // At the default stream precision of six digits this would be written as 1.5708 and the
    // equality check below would fail, so the writer has to print more digits.
    k.rotation[2] = 1.5707964f;
    k.active = false;
    t.keyframes.push_back(k);
    const engine::object_track back = project_test::read_written(read_obj, write_to(write_obj, t), "object_track");
    EXPECT_EQ(back.interpolation, 0);
    // The out-of-range interpolation does not survive the trip, so the original is set to the
    // value read back before the two are compared.
    t.interpolation = 0;
    EXPECT_EQ(back, t);
    project_test::expect_round_trip(read_obj, write_obj, t, "object_track");
}

// Transform keys are reported as object keyframe, with a space, and material keys as
// material_keyframe. The scl case shows that three numbers are required. In the last case alpha
// accepts 1.5.5, so the first error comes from unlit.
TEST(ObjectTrack, Errors) {
    project_test::expect_read_errors(read_obj, {
        {"{ material 1 }", "Unexpected object_track token 'material'"},
        {"{ id x", "Unexpected EOF inside object_track"},
        {"{ material_keyframe { time 1", "Unexpected EOF inside material_keyframe"},
        {"{ material_keyframe { pos 1 2 3 } }", "Unexpected material_keyframe token 'pos'"},
        {"{ keyframe { alpha 1 } }", "Unexpected object keyframe token 'alpha'"},
        {"{ keyframe { scl 1 2 } }", "line 1: scl expects a number, found '}'"},
        {"{ keyframe {", "Unexpected EOF inside object keyframe"},
        {"{ alpha 1.5.5 unlit maybe }", "line 1: unlit expects true or false, found 'maybe'"},
    });
}

TEST(TimelineClip, DefaultTextAndRoundTrip) {
    EXPECT_EQ(write_to(write_mat, engine::timeline_clip{}),
              "    material_clip {\n"
              "      id \"\"\n"
              "      source_id \"\"\n"
              "      target_id \"\"\n"
              "      name \"\"\n"
              "      clip_start_time 0\n"
              "      clip_end_time 0\n"
              "      source_offset 0\n"
              "      playback_speed 1\n"
              "      blend_weight 1\n"
              "      blend_mode replace\n"
              "      loop false\n"
              "      enabled true\n"
              "    }\n");
    engine::timeline_clip c;
    c.id = "animation_clip_1";
    c.source_id = "obj_1";
    c.target_id = "obj_2";
    c.name = "Borrow";
    c.clip_start_time = 2.0;
    // The end lies before the start and the speed below is negative; both must come back
    // unchanged, so reading and writing neither reorder nor reject them.
    c.clip_end_time = 1e-9;
    c.source_offset = 0.25;
    c.playback_speed = -1.5;
    c.blend_weight = 0.333f;
    c.loop = true;
    c.enabled = false;
    for (int mode : {1, 2}) {
        c.blend_mode = mode;
        project_test::expect_round_trip(read_clip, write_anim, c, "animation_clip");
        project_test::expect_round_trip(read_clip, write_mat, c, "material_clip");
    }
    // A mode outside the known range is written as replace. Reading is case-sensitive, so Additive
    // gives 0, and when the key is repeated the last one wins, which gives 1 for additive.
    c.blend_mode = 5;
    EXPECT_TRUE(has_line(write_to(write_anim, c), "      blend_mode replace"));
    EXPECT_EQ(read_from(read_clip, "{ blend_mode Additive }").blend_mode, 0);
    EXPECT_EQ(read_from(read_clip, "{ blend_mode multiply blend_mode additive }").blend_mode, 1);
}

// The reader is not told which clip keyword came before the brace, so its messages say
// timeline_clip for both kinds. Flags must be spelled true or false, and 1e400 is refused because
// it exceeds the range of a double.
TEST(TimelineClip, ErrorsNameTheRecordNotTheWord) {
    project_test::expect_read_errors(read_clip, {
        {"{ clip_start 1 }", "Unexpected timeline_clip token 'clip_start'"},
        {"{ id a", "Unexpected EOF inside timeline_clip"},
        {"{ loop 0 }", "line 1: loop expects true or false, found '0'"},
        {"{ playback_speed 1e400 }", "line 1: playback_speed expects a number in range, found '1e400'"},
    });
}
