/*
 * Checks how an image layer is drawn onto a target, mostly with tiny pictures whose texel values
 * encode their column and row, so an expected byte can be worked out by hand. A typical test
 * builds a source, sets layer fields and named parameters, calls draw_image_framebuffer_layer and
 * then reads back target bytes and the stats counts. Where no hand-made value is practical, two
 * routes to the same picture are compared instead: different thread counts, or the plain-row loop
 * against the general one. Thread count and the plain-row switch outlive a single draw, so tests
 * that change them use a scope or put the value back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "effects_test_util.h"
#include "engine/effects/framebuffer_blend.h"
#include "engine/effects/image_framebuffer_layer.h"
#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::bytes_of;
using test::fill;
using test::pixel;

// A layer stretched over the whole target, nearest sampling.
framebuffer_layer stretched_layer() {
    framebuffer_layer layer;
    // Nearest sampling hands over whole source bytes, so tests can expect exact column values such
    // as 10 or 20 with no interpolation between them.
    layer.filter_mode = 0;
    set_parameter(layer.params, "fit", std::string("stretch"));
    return layer;
}

// An image whose column x is (x * 10, row * 10, 200, 255).
core::owned_pixels column_image(int w, int h) {
    // The products are cut to a byte, so columns stay distinct and rising only up to x = 25 (250);
    // x = 26 would wrap to 4. The widest picture made here has 16 columns, ending at 150.
    core::owned_pixels image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = pixel(*image, x, y);
            p[0] = static_cast<std::uint8_t>(x * 10);
            p[1] = static_cast<std::uint8_t>(y * 10);
            p[2] = 200;
            p[3] = 255;
        }
    }
    return image;
}

// Returns ints so that a failed comparison prints numbers rather than characters. The index
// assumes tightly packed rows of four bytes per pixel, and the cast widens y before the
// multiplication.
std::vector<int> red_row(const core::pixel_data& image, int y) {
    std::vector<int> out;
    for (int x = 0; x < image.width; ++x) out.push_back(image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4]);
    return out;
}

TEST(SampleLayerTexture, NearestBilinearAndEdges) {
    core::owned_pixels image = column_image(4, 2);
    EXPECT_EQ(sample_layer_texture(*image, 1.0f, 0.0f, true).r, 30);   // bilinear at u = 1: last column exactly
    EXPECT_EQ(sample_layer_texture(*image, 1.0f, 0.0f, false).r, 30);  // nearest at u = 1 too
    // Texel centres sit at half positions: u = 0.5 over 4 columns gives 0.5 * 4 - 0.5 = 1.5, the
    // mean of reds 10 and 20. The next check does the same down the rows: 0.5 * 2 - 0.5 = 0.5, the
    // mean of greens 0 and 10.
    EXPECT_EQ(sample_layer_texture(*image, 0.5f, 1.0f, true).r, 15);   // halfway between columns 1 and 2
    EXPECT_EQ(sample_layer_texture(*image, 0.5f, 0.5f, true).g, 5);
    // A coordinate far below 0 lands on the first column, and a NaN must still yield a texel. Red
    // is equal in both rows, so this does not pin down which row a NaN picks.
    EXPECT_EQ(sample_layer_texture(*image, -3.0f, NAN, false).r, 0);
    core::owned_pixels narrow = column_image(1, 3);  // one pixel wide: nearest
    EXPECT_EQ(sample_layer_texture(*narrow, 0.5f, 0.5f, true).g, 10);
    // A picture without pixels has nothing to read, so the sampler must answer with a clear texel.
    core::owned_pixels none;
    EXPECT_EQ(sample_layer_texture(*none, 0.5f, 0.5f, true).a, 0);
}

TEST(ImageLayer, OpacityZeroSkipsTheWholeTarget) {
    core::owned_pixels target(6, 5);
    core::owned_pixels source = column_image(2, 2);
    framebuffer_layer layer = stretched_layer();
    layer.opacity = 0.0f;
    framebuffer_layer_render_stats stats;
    draw_image_framebuffer_layer(target.get(), *source, layer, &stats, nullptr, nullptr);
    // The early way out still accounts for the full target, 6 x 5 = 30 pixels, as skipped, and the
    // blend time stays exactly 0.
    EXPECT_EQ(stats.skipped_pixels, 30u);
    EXPECT_EQ(stats.dirty_pixels, 0u);
    EXPECT_EQ(stats.image_blend_ms, 0.0);
    EXPECT_EQ(target->pixels[0], 0);
}

TEST(ImageLayer, CropRectangles) {
    core::owned_pixels source = column_image(8, 1);
    struct crop_case {
        const char* what;
        std::vector<parameter> params;
        std::vector<int> expected;
    };
    // Source and target are both 8 wide, so a crop of n columns repeats each of them 8 / n times.
    // A crop reaching past the edge is cut to what remains: crop_x 7 with width 4 leaves column 7
    // alone, and crop_u 0.75 with crop_w 0.5 leaves a quarter, columns 6 and 7. The crop_x and
    // crop_width values are in pixels, crop_u and crop_w are fractions of the picture.
    const crop_case cases[] = {
        {"no crop", {}, {0, 10, 20, 30, 40, 50, 60, 70}},
        {"crop_width 4: the left half", {{"crop_width", 4}}, {0, 0, 10, 10, 20, 20, 30, 30}},
        {"crop_x 7, width 4: one column", {{"crop_x", 7}, {"crop_width", 4}}, {70, 70, 70, 70, 70, 70, 70, 70}},
        {"crop_x -3 counts as 0 (pixel crop from width)", {{"crop_x", -3}, {"crop_width", 2}}, {0, 0, 0, 0, 10, 10, 10, 10}},
        {"crop_w 0.5 from crop_u 0.75: su 0.25", {{"crop_w", 0.5f}, {"crop_u", 0.75f}}, {60, 60, 60, 60, 70, 70, 70, 70}},
        {"crop_u as a float 0.5", {{"crop_u", 0.5f}}, {40, 40, 50, 50, 60, 60, 70, 70}},
    };
    for (const crop_case& c : cases) {
        // A fresh target per case keeps pixels of an earlier crop from passing for the current
        // one.
        core::owned_pixels target(8, 1);
        framebuffer_layer layer = stretched_layer();
        for (const parameter& p : c.params) layer.params.push_back(p);
        draw_image_framebuffer_layer(target.get(), *source, layer, nullptr, nullptr, nullptr);
        EXPECT_EQ(red_row(*target, 0), c.expected) << c.what;
    }
}

TEST(ImageLayer, ColourKeyRemovesMatchingPixels) {
    core::owned_pixels source(4, 1);
    // Pixel 1 differs from the key by 5 in red alone, which makes it the probe for the tolerance;
    // the last pixel is far from the key in all three colours.
    const std::uint8_t colours[4][4] = {{255, 0, 255, 255}, {250, 0, 255, 255}, {255, 0, 255, 255}, {1, 2, 3, 255}};
    for (int x = 0; x < 4; ++x) {
        for (int c = 0; c < 4; ++c) pixel(*source, x, 0)[c] = colours[x][c];
    }
    core::owned_pixels target(4, 1);
    fill(*target, 9, 9, 9, 255);
    framebuffer_layer layer = stretched_layer();
    set_parameter(layer.params, "alpha_key_enabled", 1);
    // Green is left unset and must count as 0, or the two magenta pixels would not match. The
    // unset tolerance must likewise be below 5, since red 250 survives the first draw.
    set_parameter(layer.params, "alpha_key_r", 255);
    set_parameter(layer.params, "alpha_key_b", 400);  // clamped to 255
    framebuffer_layer_render_stats stats;
    draw_image_framebuffer_layer(target.get(), *source, layer, &stats, nullptr, nullptr);
    EXPECT_EQ(red_row(*target, 0), (std::vector<int>{9, 250, 9, 1}));
    EXPECT_EQ(stats.blended_pixels, 2u);
    // Keyed pixels count as skipped, not blended, and leave the target's 9 in place.
    EXPECT_EQ(stats.skipped_pixels, 2u);
    // A tolerance of 5 takes the near-magenta pixel too.
    set_parameter(layer.params, "alpha_key_tolerance", 5);
    // The first draw left 250 and 1 behind, so the target is refilled; otherwise a removed pixel
    // would show 250 instead of 9. The difference of exactly 5 must match, so the tolerance is
    // inclusive.
    fill(*target, 9, 9, 9, 255);
    draw_image_framebuffer_layer(target.get(), *source, layer, nullptr, nullptr, nullptr);
    EXPECT_EQ(red_row(*target, 0), (std::vector<int>{9, 9, 9, 1}));
}

TEST(ImageLayer, AlphaSourceLuminanceReplacesTheAlpha) {
    core::owned_pixels source(2, 1);
    fill(*source, 200, 100, 50, 255);
    core::owned_pixels mask(2, 1);
    fill(*mask, 0, 0, 0, 255);  // opaque black
    std::uint8_t* white = pixel(*mask, 1, 0);
    white[0] = white[1] = white[2] = 255;
    white[3] = 128;  // luminance 255 x alpha 128 / 255 -> 128
    core::owned_pixels target(2, 1);
    fill(*target, 0, 0, 0, 255);
    framebuffer_layer layer = stretched_layer();
    draw_image_framebuffer_layer(target.get(), *source, layer, nullptr, nullptr, mask.get());
    EXPECT_EQ(pixel(*target, 0, 0)[0], 0);  // alpha 0: untouched
    // 200 * 128 / 255 = 100.4, which rounds to 100 over the black target.
    EXPECT_EQ(pixel(*target, 1, 0)[0], 100);  // 200 at coverage 128 / 255
    set_parameter(layer.params, "alpha_source_invert", 1);
    fill(*target, 0, 0, 0, 255);
    draw_image_framebuffer_layer(target.get(), *source, layer, nullptr, nullptr, mask.get());
    EXPECT_EQ(pixel(*target, 0, 0)[0], 200);  // inverted black: 255
    // The inversion applies to the luminance before the mask's own alpha is multiplied in: (255 -
    // 255) * 128 / 255 = 0. Inverting the finished coverage would give 255 - 128 = 127 and a red
    // of about 100 here.
    EXPECT_EQ(pixel(*target, 1, 0)[0], 0);    // inverted white: 0
}

TEST(ImageLayer, WarpThresholdsAndPinchClamp) {
    core::owned_pixels source = column_image(16, 16);
    // Renders onto a new target with the extra parameters added and returns all its bytes, so two
    // warps can be compared as whole pictures.
    const auto draw = [&](std::vector<parameter> extra) {
        core::owned_pixels target(16, 16);
        framebuffer_layer layer = stretched_layer();
        for (const parameter& p : extra) layer.params.push_back(p);
        draw_image_framebuffer_layer(target.get(), *source, layer, nullptr, nullptr, nullptr);
        return bytes_of(*target);
    };
    const auto plain = draw({});
    // A twirl this small must count as no warp at all, giving the very bytes of the plain draw.
    // The next check makes sure a real twirl does change the picture, so the equality means
    // something.
    EXPECT_EQ(draw({{"warp_twirl_degrees", 0.0001f}}), plain);
    EXPECT_NE(draw({{"warp_twirl_degrees", 20.0f}}), plain);
    // Comparing a value past the limit with the limit itself shows where the clamp sits: -0.9 for
    // the pinch, and 720 degrees for the twirl below.
    EXPECT_EQ(draw({{"warp_pinch_strength", -5.0f}}), draw({{"warp_pinch_strength", -0.9f}}));
    EXPECT_EQ(draw({{"warp_twirl_degrees", 5000.0f}}), draw({{"warp_twirl_degrees", 720.0f}}));
    // Pinch 1 scales by r / 0.7071 towards the middle: pixel (1, 0) at u 0.094 samples
    // u 0.144, column 2 instead of 1.
    const auto pinched = draw({{"warp_pinch_strength", 1.0f}});
    // Byte 4 is the red of pixel (1, 0), as each pixel takes four bytes.
    EXPECT_EQ(plain[4], 10);
    EXPECT_EQ(pinched[4], 20);
    // Twirl 90 at the centre: the exact middle of an even image still samples itself.
    EXPECT_EQ(draw({{"warp_twirl_degrees", 90.0f}})[(8 * 16 + 8) * 4], plain[(8 * 16 + 8) * 4]);
}

TEST(ImageLayer, OcclusionByTheSceneDepth) {
    core::owned_pixels source(2, 2);
    fill(*source, 200, 0, 0, 255);
    // Row by row, the values belong to (0, 0), (1, 0), (0, 1) and (1, 1). Depth 1 and 9.9e7 count
    // as scene in front of the layer, while 1e9 and infinity count as empty background, so the
    // limit lies between 9.9e7 and 1e9.
    core::float_data depth{2, 2, {1.0f, 1e9f, INFINITY, 9.9e7f}};
    framebuffer_layer layer = stretched_layer();
    set_parameter(layer.params, "occlude_by_scene", 1);
    core::owned_pixels target(2, 2);
    draw_image_framebuffer_layer(target.get(), *source, layer, nullptr, &depth, nullptr);
    EXPECT_EQ((std::vector<int>{pixel(*target, 0, 0)[0], pixel(*target, 1, 0)[0], pixel(*target, 0, 1)[0],
                                pixel(*target, 1, 1)[0]}),
              (std::vector<int>{0, 200, 200, 0}));
    // The depth is 3 x 2 against a 2 x 2 target. Its zeros would hide the layer if they were used,
    // so a drawn 200 shows that a depth of another size is ignored.
    core::float_data other{3, 2, core::float_values(6, 0.0f)};
    core::owned_pixels unoccluded(2, 2);
    draw_image_framebuffer_layer(unoccluded.get(), *source, layer, nullptr, &other, nullptr);
    EXPECT_EQ(pixel(*unoccluded, 0, 0)[0], 200);
}

TEST(ImageLayer, EveryBlendModeIsPickedOncePerLayer) {
    core::owned_pixels source(4, 4);
    core::owned_pixels base(4, 4);
    test::fill_pattern(*source, 11);
    test::fill_pattern(*base, 12);
    for (int mode = 0; mode < 28; ++mode) {
        core::owned_pixels target(4, 4);
        // Each mode starts from the same backdrop, 4 x 4 pixels of 4 bytes = 64 bytes.
        std::copy(base->pixels, base->pixels + 64, target->pixels);
        framebuffer_layer layer = stretched_layer();
        layer.blend_mode = mode;
        layer.opacity = 0.8f;
        draw_image_framebuffer_layer(target.get(), *source, layer, nullptr, nullptr, nullptr);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const std::uint8_t* s = pixel(*source, x, y);
                const std::uint8_t* d = pixel(*base, x, y);
                renderer::color_u8 expected = {d[0], d[1], d[2], d[3]};
                // Source and target have the same size, so target pixel (x, y) takes texel (x, y)
                // and the one-pixel blend can serve as the reference. Clear texels are not blended
                // in any mode and must leave the backdrop as it was.
                if (s[3] != 0) expected = blend_framebuffer_pixel(mode, {s[0], s[1], s[2], s[3]}, expected, 0.8f, x, y);
                const std::uint8_t* got = pixel(*target, x, y);
                EXPECT_EQ((renderer::color_u8{got[0], got[1], got[2], got[3]}), expected) << mode << " " << x << "," << y;
            }
        }
    }
}

TEST(ImageLayer, PlacedRectangleCountsDirtyAndSkippedPixels) {
    core::owned_pixels source = column_image(2, 2);
    core::owned_pixels target(10, 10);
    framebuffer_layer layer;  // fit "original": a 2 x 2 picture at (3, 4)
    layer.filter_mode = 0;
    layer.position[0] = 0.3f;
    layer.position[1] = 0.4f;
    framebuffer_layer_render_stats stats;
    draw_image_framebuffer_layer(target.get(), *source, layer, &stats, nullptr, nullptr);
    EXPECT_EQ(stats.dirty_pixels, 4u);
    EXPECT_EQ(stats.blended_pixels, 4u);
    // Pixels outside the placed rectangle count as skipped too: 10 * 10 - 4 = 96. The pixel checks
    // after this probe the last texel at (4, 5), the first at (3, 4) and the column just right of
    // the picture.
    EXPECT_EQ(stats.skipped_pixels, 96u);
    EXPECT_EQ(pixel(*target, 4, 5)[0], 10);
    EXPECT_EQ(pixel(*target, 3, 4)[3], 255);
    EXPECT_EQ(pixel(*target, 5, 4)[3], 0);
}

TEST(ImageLayer, BandsSplitAtTheWeightedThreshold) {
    test::thread_count_scope eight(8);
    core::owned_pixels source = column_image(4, 4);
    struct size_case {
        int w, h;
        int parallel_jobs;
    };
    // 401 * 399 = 159,999 pixels stay on the calling path and report 0 jobs, not 1; 400 * 400 =
    // 160,000 reach the threshold and split into as many jobs as the scope allows threads.
    for (const size_case c : {size_case{401, 399, 0}, {400, 400, 8}}) {
        core::owned_pixels target(c.w, c.h);
        framebuffer_layer_render_stats stats;
        draw_image_framebuffer_layer(target.get(), *source, stretched_layer(), &stats, nullptr, nullptr);
        EXPECT_EQ(stats.parallel_jobs, c.parallel_jobs) << c.w << "x" << c.h;
        EXPECT_EQ(stats.blended_pixels, static_cast<std::uint64_t>(c.w) * c.h);
    }
}

TEST(RowSlices, TenRowsOverFourThreads) {
    test::thread_count_scope four(4);
    std::mutex m;
    std::vector<std::pair<int, int>> slices;
    // The callback may run on several threads at once, hence the lock, and in no fixed order,
    // hence the sort. The end row is exclusive, and the bounds match 10 * i / 4 rounded down: 0,
    // 2, 5, 7, 10, with no gap or overlap.
    run_row_slices(10, 4, [&](int first, int end) {
        std::lock_guard<std::mutex> lock(m);
        slices.emplace_back(first, end);
    });
    std::sort(slices.begin(), slices.end());
    EXPECT_EQ(slices, (std::vector<std::pair<int, int>>{{0, 2}, {2, 5}, {5, 7}, {7, 10}}));
}

TEST(ImageLayer, SameBytesWithOneTwoAndEightThreads) {
    core::owned_pixels source(37, 23);
    core::owned_pixels mask(37, 23);
    test::fill_pattern(*source, 21);
    test::fill_pattern(*mask, 22);
    framebuffer_layer layer;
    layer.rotation_degrees = 33.0f;
    layer.blend_mode = 13;
    layer.opacity = 0.7f;
    layer.scale[0] = 9.0f;
    layer.scale[1] = 11.0f;
    layer.position[0] = 0.2f;
    set_parameter(layer.params, "warp_twirl_degrees", 90.0f);
    set_parameter(layer.params, "loop_transform", 1);
    const auto runs = test::bytes_for_thread_counts(320, 300, [&](core::pixel_data& target) {
        // Refilling the backdrop inside the callback gives each run the same start, so a
        // difference can come only from how the rows were shared out.
        test::fill_pattern(target, 23);
        draw_image_framebuffer_layer(&target, *source, layer, nullptr, nullptr, mask.get());
    });
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback

namespace velmar::gamedev::engine::playback {
namespace {

TEST(ImageLayer, PlainLayersMatchTheGeneralLoop) {
    // Layers that are not rotated, repeated or warped take the column-table loop: the same bytes and
    // counts as the general loop, placed partly off the target, cropped, keyed, nearest or bilinear,
    // in several modes, on one or more threads, and past the table's width.
    struct plain_case {
        const char* name;
        int target_w, target_h;
        int source_w, source_h;
        int filter, mode;
        float opacity, x, y, sx, sy;
        const char* fit;
        bool key, crop;
    };
    const plain_case cases[] = {
        {"stretch bilinear", 61, 37, 13, 9, 1, 0, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, "stretch", false, false},
        {"original nearest off the edge", 40, 30, 17, 11, 0, 3, 0.8f, 0.83f, -0.2f, 2.3f, 1.7f, "original", false, false},
        {"fit additive cropped", 64, 48, 20, 20, 1, 3, 1.0f, 0.1f, 0.05f, 1.0f, 1.0f, "fit", false, true},
        {"keyed screen", 50, 20, 9, 7, 1, 9, 0.6f, 0.0f, 0.0f, 1.4f, 0.9f, "fill", true, false},
        {"overlay one column wide", 30, 30, 1, 8, 1, 13, 1.0f, -0.1f, 0.0f, 1.0f, 1.0f, "stretch", false, false},
        {"dissolve", 45, 25, 11, 5, 0, 1, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, "stretch", false, false},
        {"wider than the table", 4100, 3, 16, 2, 1, 0, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, "stretch", false, false},
        {"big enough for bands", 700, 400, 33, 21, 1, 3, 0.9f, 0.01f, 0.02f, 1.0f, 1.0f, "stretch", false, false},
    };
    for (const plain_case& c : cases) {
        core::owned_pixels source(c.source_w, c.source_h);
        test::fill_pattern(*source, 31);
        // Every third alpha byte is zeroed, so both loops must agree on skipping clear texels and
        // on counting them.
        for (int i = 0; i < c.source_w * c.source_h; i += 3) source->pixels[i * 4 + 3] = 0;  // some clear texels
        framebuffer_layer layer;
        layer.filter_mode = c.filter;
        layer.blend_mode = c.mode;
        layer.opacity = c.opacity;
        layer.position[0] = c.x;
        layer.position[1] = c.y;
        layer.scale[0] = c.sx;
        layer.scale[1] = c.sy;
        set_parameter(layer.params, "fit", std::string(c.fit));
        // The key colour is read from texel (2, 1), which needs a source at least 3 wide and 2
        // high. The one-column case has no key, so the read does not happen there.
        if (c.key) test::set_colour_key(layer, pixel(*source, 2, 1), 90);
        if (c.crop) test::set_crop_pixels(layer, 3, 2, 11, 13);
        // Draws the case through one of the two loops at several thread counts, checks that the
        // runs agree and returns the first. The switch is turned back on before the checks, so
        // later tests find it enabled.
        const auto draw = [&](bool plain, framebuffer_layer_render_stats& stats) {
            set_plain_layer_rows_enabled(plain);
            const auto runs = test::bytes_for_thread_counts(c.target_w, c.target_h, [&](core::pixel_data& target) {
                test::fill_pattern(target, 32);
                // Clearing the stats per run leaves the counts of the last run alone, not a sum
                // over the thread counts.
                stats = framebuffer_layer_render_stats{};
                draw_image_framebuffer_layer(&target, *source, layer, &stats, nullptr, nullptr);
            });
            set_plain_layer_rows_enabled(true);
            EXPECT_EQ(runs[0], runs[1]) << c.name;
            EXPECT_EQ(runs[0], runs[2]) << c.name;
            return runs[0];
        };
        framebuffer_layer_render_stats general_stats;
        framebuffer_layer_render_stats plain_stats;
        const auto general = draw(false, general_stats);
        const auto plain = draw(true, plain_stats);
        EXPECT_EQ(plain, general) << c.name;
        EXPECT_EQ(plain_stats.blended_pixels, general_stats.blended_pixels) << c.name;
        EXPECT_EQ(plain_stats.skipped_pixels, general_stats.skipped_pixels) << c.name;
        // Guards against an empty match: two untouched targets would be equal as well.
        EXPECT_GT(plain_stats.blended_pixels, 0u) << c.name;
    }
}

TEST(ImageLayer, HostileValuesStayDefined) {
    const float values[] = {NAN, INFINITY, -INFINITY, 3e38f, -3e38f, 0.0f};
    core::owned_pixels source = column_image(3, 2);
    core::owned_pixels mask = column_image(3, 2);
    core::owned_pixels target(9, 7);
    const char* params[] = {"crop_x", "crop_y", "crop_width", "crop_height", "crop_u", "crop_v", "crop_w", "crop_h",
                            "alpha_key_r", "alpha_key_tolerance", "warp_twirl_degrees", "warp_pinch_strength",
                            "layout_base_width_ratio", "loop_transform"};
    for (float v : values) {
        // Fields 0 to 5 each put the bad value in one layer setting; field 6 falls to the default
        // and sends it through the named parameters instead.
        for (int field = 0; field < 7; ++field) {
            framebuffer_layer layer;
            layer.filter_mode = field % 2;
            set_parameter(layer.params, "alpha_key_enabled", 1);
            switch (field) {
                case 0: layer.opacity = v; break;
                case 1: layer.rotation_degrees = v; break;
                case 2: layer.position[0] = v; break;
                case 3: layer.scale[1] = v; break;
                case 4: layer.anchor[0] = v; break;
                case 5: set_parameter(layer.params, "fit", std::string("tile")); layer.rotation_degrees = v; break;
                default: break;
            }
            // Outside field 6 the parameters get a harmless 1, so crop, warp, key and repeat code
            // still runs alongside the one bad layer value.
            for (const char* name : params) set_parameter(layer.params, name, field == 6 ? v : 1.0f);
            framebuffer_layer_render_stats stats;
            draw_image_framebuffer_layer(target.get(), *source, layer, &stats, nullptr, field == 3 ? mask.get() : nullptr);
        }
    }
    // No pixels are checked, since the results for such input are not specified here; the test
    // passes when all 6 * 7 = 42 draws return.
    SUCCEED();
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
