/*
 * Checks the overlay that outlines 2D framebuffer layers on a finished frame and returns one
 * caption for each outline. A test puts layers into the fixture's scene, draws at time 1.0, then
 * reads both the returned labels and single pixels of the frame. The frame starts opaque black, so
 * a pixel of another colour was touched by the overlay. The tests cover colours and captions,
 * agreement with the size the playback code gives an effect, and the cases where nothing may be
 * drawn.
 */
#include "engine/app/layer_bounds_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/effect_cache.h"
#include "engine/playback/frame_fakes.h"
#include "engine/project/parameter.h"
#include "engine/project/scene_record.h"

namespace velmar::gamedev::engine {
namespace {

using playback::test::image_layer;
using playback::test::keyed;
using playback::test::scene_layer;

// A 40x20 framebuffer over a 20x10 render: every render pixel is 2x2 framebuffer pixels.
struct overlay_fixture {
    core::owned_pixels frame{40, 20};
    assets::resource_manager resources;
    scene_record scene;

    overlay_fixture() {
        playback::test::fill(*frame, 0, 0, 0, 255);
        playback::test::store_solid(resources, "tex", 4, 2, 255, 255, 255);
    }
    // Nothing here refills the frame between calls, so a test that needs a blank frame must draw
    // once per fixture.
    std::vector<layer_bounds_label> draw() {
        return draw_layer_bounds_overlay(frame.get(), scene, 1.0, 20, 10, &resources);
    }
    std::vector<int> at(int x, int y) { return playback::test::rgba(*frame, x, y); }
    bool black(int x, int y) { return at(x, y) == std::vector<int>{0, 0, 0, 255}; }
};

TEST(LayerBoundsOverlay, OutlinesEach2dLayerInItsColourAndNamesIt) {
    overlay_fixture f;
    framebuffer_layer below = image_layer("under", "tex", -1, false, "stretch");
    below.name.clear();  // captioned by its id
    framebuffer_layer effect;
    effect.id = "fx";
    effect.name = "Glow";
    effect.z_order = 2;
    effect.source_type = framebuffer_layer_source_type::procedural_effect;
    set_parameter(effect.params, "fit", std::string("original"));
    set_parameter(effect.params, "framebuffer_width", std::int32_t{10});
    set_parameter(effect.params, "framebuffer_height", 5.0f);  // a float size counts as an integer
    f.scene.framebuffer_layers = {scene_layer(0, false), below, keyed(effect)};

    const std::vector<layer_bounds_label> labels = f.draw();
    ASSERT_EQ(labels.size(), 2u) << "the 3D layer is not outlined";
    EXPECT_EQ(labels[0].text, "under z=-1");
    EXPECT_EQ((std::vector<int>{labels[0].r, labels[0].g, labels[0].b}), (std::vector<int>{80, 180, 255}));
    // The stretched layer starts at 0,0, so its caption sits 5 in from the outline's corner on
    // both axes.
    EXPECT_EQ(labels[0].x, 5);
    EXPECT_EQ(labels[0].y, 5);
    EXPECT_EQ(labels[1].text, "Glow z=2");
    EXPECT_EQ((std::vector<int>{labels[1].r, labels[1].g, labels[1].b}), (std::vector<int>{255, 220, 80}));

    // The stretched layer's outline runs along the framebuffer's edges (the far ones clamped in).
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {39, 0}, {39, 19}, {0, 19}, {20, 19}}) {
        // The render corner 20,10 doubles to 40,20, one past the last pixel at 39,19. Without the
        // clamp the right and bottom edges would fall outside the frame.
        EXPECT_FALSE(f.black(x, y)) << x << "," << y;
    }
    // Row 19 lies below the effect's box, which ends at framebuffer y 10, so this pixel carries
    // the colour of the stretched layer alone.
    const std::vector<int> corner = f.at(0, 19);
    EXPECT_GT(corner[2], corner[0]) << "blue below z 0";
    // The 10x5 effect sits at the top-left: its right edge at render x 10, framebuffer x 20.
    EXPECT_FALSE(f.black(20, 4));
    const std::vector<int> edge = f.at(20, 4);
    EXPECT_GT(edge[0], edge[2]) << "yellow from z 0 up";
    EXPECT_TRUE(f.black(21, 4));
    // Framebuffer 10,14 is inside the stretched outline and below the effect's box, so a filled
    // rectangle would show here.
    EXPECT_TRUE(f.black(10, 14)) << "inside the outlines nothing is drawn";
}

TEST(LayerBoundsOverlay, AFloatFramebufferSizeIsReadAsTheEffectRendersIt) {
    // 9.6 renders 10 pixels wide (half away from zero); the outline must end where the picture does.
    for (const float stored : {9.6f, 9.5f, 10.4f}) {
        SCOPED_TRACE(stored);
        overlay_fixture f;
        framebuffer_layer effect;
        effect.id = "fx";
        effect.source_type = framebuffer_layer_source_type::procedural_effect;
        set_parameter(effect.params, "fit", std::string("original"));
        set_parameter(effect.params, "framebuffer_width", stored);
        set_parameter(effect.params, "framebuffer_height", 5.0f);
        core::owned_pixels target{20, 10};
        // Ties the overlay to the playback code: both must turn the same stored float into the
        // same width, or the outline would leave the picture.
        EXPECT_EQ(playback::compute_layer_output_size(effect, target.get()).width, 10);
        f.scene.framebuffer_layers = {keyed(effect)};
        ASSERT_EQ(f.draw().size(), 1u);
        EXPECT_FALSE(f.black(20, 4)) << "right edge at render x 10";
        // Render x 9 doubles to framebuffer x 18, where a truncated width would have put the right
        // edge.
        EXPECT_TRUE(f.black(18, 4)) << "not at render x 9";
    }
}

TEST(LayerBoundsOverlay, SkipsHiddenDisabledAndOffScreenLayers) {
    overlay_fixture f;
    // At 1000,1000 the image lies far outside the 20x10 render, so it must give neither an outline
    // nor a caption.
    framebuffer_layer off = image_layer("off", "tex", 0, false, "original", 1000.0f, 1000.0f);
    framebuffer_layer disabled = image_layer("disabled", "tex", 0, false, "stretch");
    // The flag is cleared on the layer and on its keyframe, so this case does not tell which of
    // the two hides it.
    disabled.enabled = false;
    disabled.keyframes[0].state.enabled = false;
    framebuffer_layer unkeyed = image_layer("unkeyed", "tex", 0, false, "stretch");
    unkeyed.keyframes.clear();
    f.scene.framebuffer_layers = {off, disabled, unkeyed};
    EXPECT_TRUE(f.draw().empty());
    // Walks all 800 pixels, since a stray line could be drawn even when no label is returned.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) ASSERT_TRUE(f.black(x, y)) << x << "," << y;
    }
    // Nothing to draw on, or no render size: nothing at all.
    f.scene.framebuffer_layers = {image_layer("a", "tex", 0, false, "stretch")};
    // A render width of 0 leaves no scale from render to framebuffer pixels, so the call must
    // return early with no labels.
    EXPECT_TRUE(draw_layer_bounds_overlay(f.frame.get(), f.scene, 1.0, 0, 10, &f.resources).empty());
    core::pixel_data none{};
    EXPECT_TRUE(draw_layer_bounds_overlay(&none, f.scene, 1.0, 20, 10, &f.resources).empty());
}

}  // namespace
}  // namespace velmar::gamedev::engine
