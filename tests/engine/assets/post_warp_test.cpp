/*
 * Checks the effects applied to a finished image: warps, blur, bloom and bump lighting, first one
 * by one and then as the chain that apply_post_warp drives from named parameters. They change the
 * image in place, so a test takes a fresh pattern wherever an earlier effect would show in the
 * result. Results are compared either at chosen pixels or byte for byte against another image.
 */
#include "engine/assets/post_warp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/assets/texture_test_util.h"

namespace velmar::gamedev::engine::assets {
namespace {

using testing::bytes_of;
using testing::pixel_at;
using testing::rgba;

// 8 x 6 image with a different colour and alpha in every pixel.
core::owned_pixels pattern() {
    // Pixel (1, 0) is {37, 5, 1, 201}. Red and green sums can pass 255 and wrap: red at (7, 5) is
    // 314 - 256 = 58. Alpha runs from 200 to 212, so an effect that wrote 255 there would be
    // noticed.
    core::owned_pixels image(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = image->pixels + (y * 8 + x) * 4;
            p[0] = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
            p[1] = static_cast<std::uint8_t>((x * 5 + y * 53) % 256);
            p[2] = static_cast<std::uint8_t>((x * x + y * 7) % 256);
            p[3] = static_cast<std::uint8_t>(200 + (x + y) % 56);
        }
    return image;
}

struct Expected {
    int x, y;
    rgba value;
};

void expect_pixels(const core::pixel_data& image, std::initializer_list<Expected> expected) {
    for (const Expected& e : expected) EXPECT_EQ(pixel_at(image, e.x, e.y), e.value) << e.x << "," << e.y;
}

TEST(PostWarp, SampleHelpers) {
    auto image = pattern();
    EXPECT_EQ(sample_wrapped(image.get(), -1, -1), sample_wrapped(image.get(), 7, 5));
    EXPECT_EQ(sample_wrapped(image.get(), 8, 6), sample_wrapped(image.get(), 0, 0));
    // Red is the low byte and alpha the high one: 37, 5, 1, 201 become 0x25, 0x05, 0x01, 0xC9.
    EXPECT_EQ(sample_wrapped(image.get(), 1, 0), 0xC901'0525u);
    core::pixel_data empty{nullptr, 0, 0};
    // With no pixels to read, the sample is opaque black in the same packing.
    EXPECT_EQ(sample_wrapped(&empty, 0, 0), 0xFF000000u);
    EXPECT_EQ(sample_wrapped(nullptr, 0, 0), 0xFF000000u);
    // Mirroring has a period of twice the count and repeats the border index. For count 5 the run
    // is 0 to 4, then 4 to 0, so 5 gives 4, both 9 and 10 give 0, and -6 acts as 4. A count of 0
    // gives 0.
    EXPECT_EQ(mirror_index(-1, 5), 0);
    EXPECT_EQ(mirror_index(5, 5), 4);
    EXPECT_EQ(mirror_index(9, 5), 0);
    EXPECT_EQ(mirror_index(10, 5), 0);
    EXPECT_EQ(mirror_index(-6, 5), 4);
    EXPECT_EQ(mirror_index(3, 0), 0);
    // No value is fixed for the smallest int; the call has to return, and agree with itself.
    EXPECT_EQ(mirror_index(INT32_MIN, 7), mirror_index(INT32_MIN, 7));
}

TEST(PostWarp, WarpModes) {
    // The expected pixels in this test are unblended copies from the pattern. After the first warp
    // (0, 0) holds {25, 141, 63, 209}, which is pattern pixel (7, 2), reached across the left edge
    // by wrap-around.
    auto image = pattern();
    warp_image(image.get(), 30, 0, 0, 0, 1);
    expect_pixels(*image, {{0, 0, {25, 141, 63, 209}}, {3, 2, {96, 116, 18, 204}}, {5, 1, {148, 20, 16, 204}}});

    image = pattern();
    warp_image(image.get(), 0, 90, 0, 0, 1);
    expect_pixels(*image, {{0, 0, {3, 35, 49, 207}}, {7, 5, {58, 44, 84, 212}}, {5, 1, {111, 15, 9, 203}}});

    image = pattern();
    warp_image(image.get(), 0, 0, 0, -0.5f, 2);  // mirrored sampling at the border
    expect_pixels(*image, {{0, 0, {0, 0, 0, 200}}, {3, 2, {85, 63, 11, 203}}, {5, 1, {185, 25, 25, 205}}});

    image = pattern();
    warp_image(image.get(), 0, 0, 10, 0, 1);  // periodic wave
    expect_pixels(*image, {{0, 0, {70, 164, 22, 204}}, {3, 2, {129, 19, 39, 207}}, {5, 1, {233, 83, 43, 207}}});

    image = pattern();
    warp_image(image.get(), 0, 0, 10, 0, -3);  // free wave
    expect_pixels(*image, {{3, 2, {229, 237, 53, 209}}, {7, 5, {111, 15, 9, 203}}, {5, 1, {36, 194, 70, 210}}});
}

TEST(PostWarp, TinyValuesChangeNothing) {
    auto image = pattern();
    const auto before = bytes_of(*image);
    // Strengths close to zero count as off, so the bytes must stay exactly equal. A blur of 0.4 is
    // still off, while 0.5 in the next test already blurs.
    warp_image(image.get(), 0.001f, -0.001f, 0.0005f, 0.001f, 1);
    box_blur_image(image.get(), 0.4f);
    bloom_image(image.get(), 0.001f);
    bump_light_image(image.get(), 0.0f, 0.3f, 0.3f);
    apply_post_warp(image.get(), {}, true);
    EXPECT_EQ(bytes_of(*image), before);
}

TEST(PostWarp, BoxBlur) {
    auto image = pattern();
    box_blur_image(image.get(), 0.5f);
    // The values match a 3 x 3 window that wraps at the borders and averages alpha as well. At (0,
    // 0) red sums to 318, and 318 / 9 is stored as 35; blue sums to 276, and 30.67 is cut to 30.
    expect_pixels(*image, {{0, 0, {35, 34, 30, 204}}, {7, 5, {51, 95, 49, 207}}});
    // A one-pixel image blurs to itself, however large the window.
    core::owned_pixels one(1, 1);
    one->pixels[0] = 9, one->pixels[1] = 99, one->pixels[2] = 199, one->pixels[3] = 42;
    box_blur_image(one.get(), 30);
    EXPECT_EQ(pixel_at(*one, 0, 0), (rgba{9, 99, 199, 42}));
}

TEST(PostWarp, BloomAddsLightAndKeepsAlpha) {
    auto image = pattern();
    bloom_image(image.get(), 2.0f);
    expect_pixels(*image, {{0, 0, {8, 8, 2, 200}}, {3, 2, {139, 127, 23, 205}}, {7, 5, {64, 48, 84, 212}}});
    auto capped = pattern();
    auto four = pattern();
    // Strength is capped at 4, so 40 must give the same bytes.
    bloom_image(capped.get(), 40.0f);
    bloom_image(four.get(), 4.0f);
    EXPECT_EQ(bytes_of(*capped), bytes_of(*four));
}

TEST(PostWarp, BumpLighting) {
    auto image = pattern();
    bump_light_image(image.get(), 1.5f, 0.2f, 0.9f);
    // One factor scales the three colours and alpha stays: (3, 2) goes from {133, 121, 23} to
    // {175, 159, 30}, about 1.315 times each.
    expect_pixels(*image, {{3, 2, {175, 159, 30, 205}}, {5, 1, {238, 95, 39, 206}}, {7, 5, {58, 44, 84, 212}}});
    // An image of one value has no slopes to light, so even strength 4 leaves it as it was.
    core::owned_pixels flat(4, 4);
    for (int i = 0; i < 16 * 4; ++i) flat->pixels[i] = 77;
    bump_light_image(flat.get(), 4.0f, 0.0f, 1.0f);
    for (int i = 0; i < 16 * 4; ++i) ASSERT_EQ(flat->pixels[i], 77);
}

TEST(PostWarp, ChainReadsParametersAndSkipsRotationForGeneratedTextures) {
    const parameter_list params = {
        {"post_warp_mode", 1.6f},  // rounds to 2: mirrored
        {"post_wave_angle", 3},      {"post_pinch_strength", 0.4f}, {"post_rotate_angle", 45.0f},
        {"post_twirl_angle", 80.0f}, {"post_blur_strength", 1.0f},  {"post_bloom_strength", 0.7f},
        {"post_bump_strength", 1},
    };
    auto image = pattern();
    apply_post_warp(image.get(), params, false);
    expect_pixels(*image, {{0, 0, {118, 157, 36, 206}}, {3, 2, {134, 44, 20, 205}}, {7, 5, {129, 133, 36, 206}}});

    // With rotation and twirl included the same parameters give a different picture.
    auto rotated = pattern();
    apply_post_warp(rotated.get(), params, true);
    EXPECT_NE(bytes_of(*rotated), bytes_of(*image));

    // A string warp mode reads as the default (1, wrap-around), unlike mode 2.
    auto as_string = pattern();
    auto as_one = pattern();
    // The pinch gives the warp mode something to act on; with no warp the mode could not show in
    // the pixels.
    apply_post_warp(as_string.get(), {{"post_warp_mode", std::string("2")}, {"post_pinch_strength", -0.5f}}, false);
    apply_post_warp(as_one.get(), {{"post_warp_mode", 1}, {"post_pinch_strength", -0.5f}}, false);
    EXPECT_EQ(bytes_of(*as_string), bytes_of(*as_one));
}

TEST(PostWarp, NullAndEmptyImagesAreIgnored) {
    apply_post_warp(nullptr, {{"post_blur_strength", 3.0f}}, true);
    // The size says 4 x 4 but the pointer is null, so the pointer has to be checked, not just the
    // size, before a pixel is read.
    core::pixel_data empty{nullptr, 4, 4};
    apply_post_warp(&empty, {{"post_blur_strength", 3.0f}, {"post_wave_angle", 5.0f}}, true);
    EXPECT_EQ(empty.pixels, nullptr);
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
