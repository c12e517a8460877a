/*
 * Checks how framebuffer layers and postprocess tracks are read from project text and written
 * back. Small lambdas wrap each reader and writer so the shared helpers can run them on a string
 * or a stream. The readers start at the opening brace, while the writers put the block's name in
 * front, so the helpers that read written text back are also given that name. Exact texts pin down
 * field order, indentation and defaults; round trips show that no value is lost; error tables fix
 * the messages for bad input.
 */
#include "engine/project/framebuffer_layer.h"
#include "engine/project/postprocess_track.h"

#include "engine/project/project_test_util.h"

#include <gtest/gtest.h>

namespace engine = velmar::gamedev::engine;
namespace pf = velmar::gamedev::engine::project_format;
using project_test::read_from;
using project_test::write_to;

namespace {

const auto read_layer = [](pf::tokenizer& t) { return pf::read_framebuffer_layer(t); };
const auto write_layer = [](std::ostream& o, const engine::framebuffer_layer& l) { pf::write_framebuffer_layer(o, l); };
const auto read_post = [](pf::tokenizer& t) { return pf::read_postprocess_track(t); };
const auto write_post = [](std::ostream& o, const engine::postprocess_track& t) { pf::write_postprocess_track(o, t); };

}  // namespace

TEST(FramebufferLayer, EmptyBlockDefaultsAndText) {
    // A block without fields must equal a default-constructed layer, so a default changed in only
    // one of the two places fails here. The written text leaves out the asset id, effect id,
    // params, keyframes and modifiers while they are empty.
    const engine::framebuffer_layer l = read_from(read_layer, "{}");
    EXPECT_EQ(l, engine::framebuffer_layer{});
    EXPECT_TRUE(l.enabled);
    EXPECT_EQ(l.source_type, 1);
    EXPECT_EQ(l.filter_mode, 1);
    EXPECT_EQ(write_to(write_layer, l),
              "    framebuffer_layer {\n"
              "      id \"\"\n"
              "      name \"\"\n"
              "      enabled true\n"
              "      postprocess_enabled true\n"
              "      z_order 0\n"
              "      source_type image\n"
              "      blend_mode normal\n"
              "      filter_mode bilinear\n"
              "      interpolation linear\n"
              "      opacity 1\n"
              "      position 0 0\n"
              "      scale 1 1\n"
              "      rotation_degrees 0\n"
              "      anchor 0.5 0.5\n"
              "    }\n");
}

TEST(FramebufferLayer, EnumTextsAndFallbacks) {
    struct Case {
        const char* text;
        int source_type;
        int blend_mode;
        int filter_mode;
    };
    // Unknown names do not fail: "Image" with a capital reads as 1 and "Normal2" as 0. For the
    // filter, "linear" gives 1, the mode that is written as "bilinear". Rows without a filter_mode
    // show its default.
    const Case cases[] = {
        {"{ source_type Image filter_mode linear }", 1, 0, 1},
        {"{ source_type scene_3d blend_mode linear_dodge_add filter_mode nearest }", 0, 11, 0},
        {"{ source_type procedural_effect blend_mode hard_mix }", 2, 19, 1},
        {"{ blend_mode Normal2 }", 1, 0, 1},
    };
    for (const Case& c : cases) {
        const engine::framebuffer_layer l = read_from(read_layer, c.text);
        EXPECT_EQ(l.source_type, c.source_type) << c.text;
        EXPECT_EQ(l.blend_mode, c.blend_mode) << c.text;
        EXPECT_EQ(l.filter_mode, c.filter_mode) << c.text;
    }
    // Numbers outside the tables are written as fallback names, so they do not survive: 40, 7 and
    // -2 come back as 0, 1 and 1. That is why this case compares single fields and does not expect
    // a full round trip.
    engine::framebuffer_layer odd;
    odd.blend_mode = 40;
    odd.filter_mode = 7;
    odd.source_type = -2;
    const engine::framebuffer_layer back = project_test::read_written(read_layer, write_to(write_layer, odd), "framebuffer_layer");
    EXPECT_EQ(back.blend_mode, 0);
    EXPECT_EQ(back.filter_mode, 1);
    EXPECT_EQ(back.source_type, 1);
}

TEST(FramebufferLayer, KeyframesParamsAndModifiers) {
    // The fields come in mixed order on purpose. "fit" is given twice and both entries are kept in
    // order, the second with its own type, so a param list is not a map with unique keys.
    const engine::framebuffer_layer l = read_from(
        read_layer,
        "{ param fit string cover keyframe { time 1 opacity 0.25 param crop_x int 4 } param fit int 2 "
        "modifier { id m } effect_id \"effect.tunnel\" source_asset_id tex_1 }");
    ASSERT_EQ(l.params.size(), 2u);
    EXPECT_EQ(l.params[1], (engine::parameter{"fit", 2}));
    ASSERT_EQ(l.keyframes.size(), 1u);
    const engine::framebuffer_layer_keyframe& k = l.keyframes[0];
    EXPECT_EQ(k.state.opacity, 0.25f);
    EXPECT_TRUE(k.active);
    EXPECT_TRUE(k.state.enabled);
    EXPECT_EQ(k.state.filter_mode, 1);
    EXPECT_EQ(k.state.anchor[1], 0.5f);
    // The key holds only its own param. The layer's "fit" entries are not passed down to it.
    EXPECT_EQ(k.state.params, (engine::parameter_list{{"crop_x", 4}}));
    const std::string text = write_to(write_layer, l);
    // The writer has a fixed order whatever the input had: the asset id comes before the effect
    // id, although it was read after it. Likewise keyframes are written before modifiers.
    EXPECT_NE(text.find("      source_asset_id \"tex_1\"\n      effect_id \"effect.tunnel\"\n"), std::string::npos);
    EXPECT_NE(text.find("        anchor 0.5 0.5\n        param \"crop_x\" int 4\n      }\n"), std::string::npos);
    EXPECT_NE(text.find("      anchor 0.5 0.5\n      param \"fit\" string \"cover\"\n      param \"fit\" int 2\n"
                        "      keyframe {\n"),
              std::string::npos);
    EXPECT_LT(text.find("keyframe {"), text.find("modifier {"));
    project_test::expect_round_trip(read_layer, write_layer, l, "framebuffer_layer");
}

TEST(FramebufferLayer, RoundTripsEveryField) {
    engine::framebuffer_layer l;
    l.id = "fb_layer_1";
    l.name = "Overlay";
    l.enabled = false;
    l.postprocess_enabled = false;
    // The lowest int, written as a subtraction because its positive counterpart does not fit an
    // int.
    l.z_order = -2147483647 - 1;
    l.source_type = 2;
    l.blend_mode = 27;
    l.filter_mode = 0;
    l.interpolation = 4;
    l.opacity = 0.7f;
    l.position[0] = -12.5f;
    l.scale[1] = 1e-6f;
    l.rotation_degrees = 359.99f;
    l.anchor[0] = 0.0f;
    l.params = {{"framebuffer_width", 320}, {"speed", 1.1f}};
    engine::framebuffer_layer_keyframe k;
    // Needs ten digits. At the six digits of plain %g it would be written as 2 and the round trip
    // would fail.
    k.time = 2.000000001;
    k.active = false;
    k.state.blend_mode = 1;
    k.state.filter_mode = 0;
    k.state.z_order = 3;
    k.state.scale[0] = 2.0f;
    l.keyframes = {k, engine::framebuffer_layer_keyframe{}};
    l.modifiers.resize(2);
    project_test::expect_round_trip(read_layer, write_layer, l, "framebuffer_layer");
}

TEST(FramebufferLayer, Errors) {
    // "position" takes two numbers, so the brace is found where the second is due. A keyframe
    // cannot hold another keyframe or a source_type, and "time" belongs to keyframes only. The
    // last z_order is one above the largest int.
    project_test::expect_read_errors(read_layer, {
        {"{ position 10 }", "line 1: position expects a number, found '}'"},
        {"{ keyframe { keyframe { } } }", "Unexpected framebuffer_layer keyframe token 'keyframe'"},
        {"{ keyframe { source_type image } }", "Unexpected framebuffer_layer keyframe token 'source_type'"},
        {"{ keyframe { time 1", "Unexpected EOF inside framebuffer_layer keyframe"},
        {"{ time 1 }", "Unexpected framebuffer_layer token 'time'"},
        {"{ id x", "Unexpected EOF inside framebuffer_layer"},
        {"{ param x vec3 1 }", "Unsupported parameter type 'vec3'"},
        {"{ z_order 2147483648 }", "line 1: z_order expects a whole number in range, found '2147483648'"},
    });
}

TEST(PostprocessTrack, KeyframeDefaultsAndText) {
    // Only the time is given, so the other lines of the written text show the defaults. The
    // default fade colour is opaque black, and its alpha byte is not written.
    const engine::postprocess_track t = read_from(read_post, "{ keyframe { time 1 } }");
    ASSERT_EQ(t.keyframes.size(), 1u);
    EXPECT_EQ(t.keyframes[0].fade_color, 0xFF000000u);
    EXPECT_EQ(write_to(write_post, t),
              "    postprocess_track {\n"
              "      id \"\"\n"
              "      name \"\"\n"
              "      interpolation linear\n"
              "      keyframe {\n"
              "        time 1\n"
              "        active true\n"
              "        fake_phong_intensity 1\n"
              "        bloom_intensity 0.5\n"
              "        blur_level 0\n"
              "        zoom_blur_level 0\n"
              "        twirl_level 0\n"
              "        wave_level 0\n"
              "        image_displacement_level 0\n"
              "        vhs_glitch_level 0\n"
              "        fade_level 0\n"
              "        fade_color 0 0 0\n"
              "      }\n"
              "    }\n");
}

TEST(PostprocessTrack, FadeColourClampsAndRoundTrip) {
    // Here components are clamped, unlike in parse_color, which keeps the low eight bits: 300
    // becomes 255 and -5 becomes 0. With red in the low byte, 255, 0 and 128 pack to 0xFF8000FF.
    // The bloom value 9 is kept as it is, and the key at time 3 stays before the one at time 1,
    // since reading does not sort.
    const engine::postprocess_track t =
        read_from(read_post, "{ keyframe { fade_color 300 -5 128 bloom_intensity 9 time 3 } keyframe { time 1 } }");
    EXPECT_EQ(t.keyframes[0].fade_color, 0xFF8000FFu);
    EXPECT_EQ(t.keyframes[0].bloom_intensity, 9.0f);
    EXPECT_EQ(t.keyframes[1].time, 1.0);
    EXPECT_NE(write_to(write_post, t).find("fade_color 255 0 128\n"), std::string::npos);
    project_test::expect_round_trip(read_post, write_post, t, "postprocess_track");

    engine::postprocess_track full;
    full.id = "post_1";
    full.name = "Post Processing";
    full.interpolation = 5;
    engine::postprocess_keyframe k;
    k.time = 0.1;
    k.active = false;
    k.twirl_level = -1.0f;
    k.wave_level = 0.3f;
    k.vhs_glitch_level = 1.0f;
    k.fade_level = 0.999f;
    // Stands for red 48, green 32 and blue 16. The alpha byte has to be 0xFF for the round trip to
    // hold, because the text carries three components and reading fills in full alpha.
    k.fade_color = 0xFF102030u;
    full.keyframes.push_back(k);
    project_test::expect_round_trip(read_post, write_post, full, "postprocess_track");
}

TEST(PostprocessTrack, Errors) {
    // fade_color reads exactly three numbers, so a fourth is taken for the next key and refused as
    // one. "{ name" ends before its value and is reported as an early end of the track, not as an
    // empty name.
    project_test::expect_read_errors(read_post, {
        {"{ keyframe { fade_color 1 2 3 4 } }", "Unexpected postprocess keyframe token '4'"},
        {"{ modifier { } }", "Unexpected postprocess_track token 'modifier'"},
        {"{ keyframe {", "Unexpected EOF inside postprocess keyframe"},
        {"{ name", "Unexpected EOF inside postprocess_track"},
        {"{ keyframe { fade_color 1 x 3 } }", "line 1: fade_color expects a whole number, found 'x'"},
    });
}
