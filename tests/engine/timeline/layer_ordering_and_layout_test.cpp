/*
 * Checks two steps that come before framebuffer layers are drawn: sorting them around the scene
 * and placing an image in the target. Ordering evaluates the scene's layers once and returns them
 * with two lists of indices, below and above the scene layer. Layout turns position, scale,
 * rotation and parameters into a pixel rectangle, a clip range and flags. The layout tests share a
 * 1000 by 500 target and a 100 by 50 image, so their numbers can be compared with each other.
 */
#include "engine/timeline/image_layer_layout.h"
#include "engine/timeline/layer_ordering.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

namespace e = velmar::gamedev::engine;
namespace pb = velmar::gamedev::engine::playback;

// Source 0 marks the scene layer, whose z order splits the others into two sides. The single key
// keeps its default time, and the tests evaluate at 0 s.
e::framebuffer_layer layer(const std::string& id, int z, int source = e::framebuffer_layer_source_type::image,
                           float opacity = 1.0f, bool enabled = true) {
    e::framebuffer_layer l;
    l.id = id;
    l.source_type = source;
    e::framebuffer_layer_keyframe k;
    k.state.z_order = z;
    k.state.opacity = opacity;
    k.state.enabled = enabled;
    l.keyframes = {k};
    return l;
}

// Each side holds indices into the layers of the same result, so the two must not come from
// different calls. The names come out in drawing order.
std::vector<std::string> ids(const pb::ordered_framebuffer_layers& o, const std::vector<std::uint64_t>& side) {
    std::vector<std::string> out;
    for (std::uint64_t i : side) out.push_back(o.layers[i].id);
    return out;
}

using names = std::vector<std::string>;

TEST(LayerOrdering, EqualZDrawsAboveTheSceneAndEachSideIsStable) {
    e::scene_record scene;
    scene.framebuffer_layers = {layer("two", 2), layer("one", 1), layer("scene", 1, 0), layer("neg", -1),
                                layer("one_b", 1), layer("neg_b", -3)};
    // The scene layer has z 1, so one goes above it although it is listed earlier. Equal z keeps
    // list order, which puts one before one_b.
    const auto o = pb::order_framebuffer_layers(scene, 0.0);
    EXPECT_EQ(o.scene_layer_order, 1);
    // The count includes the scene layer itself, which appears on neither side.
    EXPECT_EQ(o.layers.size(), 6u);
    EXPECT_EQ(ids(o, o.below_scene), (names{"neg_b", "neg"}));
    EXPECT_EQ(ids(o, o.above_scene), (names{"one", "one_b", "two"}));
}

TEST(LayerOrdering, WithoutASceneLayerTheSplitIsAtZero) {
    e::scene_record scene;
    scene.framebuffer_layers = {layer("a", 0), layer("b", -2), layer("c", 3),
                                layer("hidden_scene", 7, 0, 1.0f, false)};
    // The disabled scene layer's z of 7 is not used; with it, a and c would fall below the scene.
    const auto o = pb::order_framebuffer_layers(scene, 0.0);
    EXPECT_EQ(o.scene_layer_order, 0);
    EXPECT_EQ(ids(o, o.below_scene), (names{"b"}));
    EXPECT_EQ(ids(o, o.above_scene), (names{"a", "c"}));
}

TEST(LayerOrdering, FaintOrDisabledLayersStayInTheListButAreNotDrawn) {
    e::scene_record scene;
    e::framebuffer_layer unkeyed;
    unkeyed.id = "unkeyed";
    scene.framebuffer_layers = {layer("faint", 1, 1, 0.0001f), layer("visible", 1, 2, 0.00011f), unkeyed,
                                layer("off_key", 1, 1, 1.0f, false)};
    const auto o = pb::order_framebuffer_layers(scene, 0.0);
    // The indices count evaluated layers, so the two that dropped out take up no slot. An opacity
    // of 0.0001 is evaluated but not drawn, while 0.00011 is.
    EXPECT_EQ(ids(o, {0, 1}), (names{"faint", "visible"}));
    EXPECT_EQ(o.layers.size(), 2u);  // no keyframes or a disabled key: not evaluated at all
    EXPECT_TRUE(o.below_scene.empty());
    EXPECT_EQ(ids(o, o.above_scene), (names{"visible"}));
}

e::framebuffer_layer image_layer(const std::string& fit, float x = 0.0f, float y = 0.0f, float sx = 1.0f,
                                 float sy = 1.0f) {
    e::framebuffer_layer l;
    // An empty text leaves the parameter out altogether, which is how the row without a fit is
    // made.
    if (!fit.empty()) l.params.push_back({"fit", fit});
    l.position[0] = x;
    l.position[1] = y;
    l.scale[0] = sx;
    l.scale[1] = sy;
    return l;
}

// Position is a fraction of the target, and scaling keeps the centre. For stretch at half scale
// the width is 500, so x is (1000 - 500) / 2 + 0.1 * 1000 = 350. Target and image are both 2:1,
// which is why fit and fill give the same rectangle here.
TEST(ImageLayout, FitModesPlaceTheImage) {
    struct row {
        const char* what;
        e::framebuffer_layer layer;
        pb::image_layer_layout expected;
    };
    // A size never drops below 1 pixel here: at scale 0 the image starts at 49.5, and rounding
    // outwards gives the clip 49 to 51. The low clip edge is limited only from below and the high
    // one only from above, so an image off the target leaves a reversed range such as 2000 to 1000
    // and no area.
    const row rows[] = {
        {"fit", image_layer("fit"), {0, 0, 1000, 500, 0, 0, 1000, 500, 500, 250, false, false, true}},
        {"original at the centre", image_layer("original", 0.5f, 0.5f),
         {500, 250, 600, 300, 500, 250, 100, 50, 550, 275, false, false, true}},
        {"no fit reads original", image_layer("", 0.5f, 0.5f),
         {500, 250, 600, 300, 500, 250, 100, 50, 550, 275, false, false, true}},
        {"unknown text reads original", image_layer("zoom", 0.5f, 0.5f),
         {500, 250, 600, 300, 500, 250, 100, 50, 550, 275, false, false, true}},
        {"stretch", image_layer("stretch", 0.1f, 0.1f, 0.5f, 0.5f),
         {0, 0, 1000, 500, 350, 175, 500, 250, 600, 300, false, false, true}},
        {"fill", image_layer("fill"), {0, 0, 1000, 500, 0, 0, 1000, 500, 500, 250, false, false, true}},
        {"tile", image_layer("tile", 0.0f, 0.0f, 2.0f, 2.0f),
         {0, 0, 1000, 500, -50, -25, 200, 100, 50, 25, true, false, true}},
        {"scale 0", image_layer("original", 0.0f, 0.0f, 0.0f, -0.0f),
         {49, 24, 51, 26, 49.5f, 24.5f, 1, 1, 50, 25, false, false, true}},
        {"outside the target", image_layer("original", 2.0f, 0.0f),
         {2000, 0, 1000, 50, 2000, 0, 100, 50, 2050, 25, false, false, false}},
        {"left of the target", image_layer("original", -0.5f, 0.0f),
         {0, 0, -400, 50, -500, 0, 100, 50, -450, 25, false, false, false}},
    };
    for (const row& r : rows) {
        EXPECT_EQ(pb::compute_image_layer_layout(1000, 500, 100, 50, r.layer), r.expected) << r.what;
    }
}

TEST(ImageLayout, RatiosLoopRotationAndEmptySizes) {
    auto l = image_layer("original");
    // The ratios replace the image's size by a share of the target: 0.5 * 1000 = 500 wide and 1 *
    // 500 = 500 high. An int counts as a number too.
    l.params.push_back({"layout_base_width_ratio", 0.5f});
    l.params.push_back({"layout_base_height_ratio", 1});
    auto out = pb::compute_image_layer_layout(1000, 500, 100, 50, l);
    EXPECT_EQ(out.width, 500.0f);
    EXPECT_EQ(out.height, 500.0f);

    // Ratios count only for "original" and "tile", and only when both are > 0.
    l.params[0].value = std::string("fit");
    EXPECT_EQ(pb::compute_image_layer_layout(1000, 500, 100, 50, l).width, 1000.0f);
    // The height ratio is text, not a number, so it does not count. The width ratio alone has no
    // effect, and the image keeps its 100 pixels.
    auto half = image_layer("tile");
    half.params.push_back({"layout_base_width_ratio", 0.5f});
    half.params.push_back({"layout_base_height_ratio", std::string("1")});
    EXPECT_EQ(pb::compute_image_layer_layout(1000, 500, 100, 50, half).width, 100.0f);

    struct loop_row {
        e::parameter param;
        bool loop;
    };
    // Floats act as if rounded, 0.6 on and 0.4 off, and text does not switch looping on.
    for (const loop_row& r : {loop_row{{"loop_transform", 1}, true}, loop_row{{"loop_transform", 0}, false},
                              loop_row{{"loop_transform", 0.6f}, true}, loop_row{{"loop_transform", 0.4f}, false},
                              loop_row{{"loop_transform", std::string("1")}, false}}) {
        auto lp = image_layer("original", 0.5f, 0.5f);
        lp.params.push_back(r.param);
        out = pb::compute_image_layer_layout(1000, 500, 100, 50, lp);
        EXPECT_EQ(out.loop, r.loop);
        // A looping image can show anywhere in the target, so the clip starts at 0 rather than at
        // the image's own edge, 500.
        EXPECT_EQ(out.clip_x0, r.loop ? 0 : 500);
    }

    auto rot = image_layer("original", 0.5f, 0.5f);
    // The limit for counting as rotated lies between 0.001 and 0.002 degrees. Once rotated, the
    // clip reaches the target's edge at 1000 instead of stopping at 600, since turned corners
    // leave the upright rectangle.
    rot.rotation_degrees = 0.002f;
    out = pb::compute_image_layer_layout(1000, 500, 100, 50, rot);
    EXPECT_TRUE(out.rotated);
    EXPECT_EQ(out.clip_x1, 1000);
    rot.rotation_degrees = -0.001f;
    EXPECT_FALSE(pb::compute_image_layer_layout(1000, 500, 100, 50, rot).rotated);

    const pb::image_layer_layout zero{};
    // An empty or negative size on either the target or the image gives the all-zero layout, even
    // though the layer is still set to rotate.
    EXPECT_EQ(pb::compute_image_layer_layout(0, 500, 100, 50, rot), zero);
    EXPECT_EQ(pb::compute_image_layer_layout(1000, 500, 100, -3, rot), zero);
}

TEST(ImageLayout, HostilePositionsNeverReachAnUnclampedConversion) {
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 3e38f, -3e38f};
    // Each value is used for both position and scale. 3e38 is finite, but 1000 times it exceeds
    // the range of a float.
    for (float v : values) {
        auto l = image_layer("original", v, v, v, v);
        const auto out = pb::compute_image_layer_layout(1000, 500, 100, 50, l);
        EXPECT_GE(out.clip_x0, 0);
        EXPECT_LE(out.clip_x1, 1000);
        // The edges are in order only when there is an area; without one the clip may be reversed,
        // while the two bounds above still hold.
        if (out.has_area) {
            EXPECT_LT(out.clip_x0, out.clip_x1);
        }
    }
}

}  // namespace
