/*
 * Checks the procedural texture generators by building small images and comparing single pixels,
 * edges or whole images. A generator called on the factory stores its result in the resource
 * manager under the name "t", and the fixture reads it back from there; a later build under that
 * name takes the place of the earlier one, so bytes to be compared must be copied first. Further
 * tests cover tiling, replaced parameter values, refused sizes, equal output from serial and
 * parallel row filling, and the registry entries that pass named parameters on to the generators.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/hardware_threads.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/texture_registry.h"
#include "engine/assets/texture_test_util.h"
#include "engine/project/texture_asset.h"

namespace velmar::gamedev::engine::assets {
namespace {

using testing::column_difference;
using testing::max_inner_column_step;
using testing::max_inner_row_step;
using testing::pixel_at;
using testing::rgb;
using testing::row_difference;

// GoogleTest makes a new fixture object for each test, so every test starts with its own manager
// and no texture left over from another.
class ProceduralTextures : public ::testing::Test {
protected:
    // Call this only after a build has succeeded: the null check records a failure but does not
    // stop the test before the pointer is followed. That is why the tests wrap their builds in
    // ASSERT_TRUE. Fetch the image again after each build instead of keeping the reference.
    const core::pixel_data& image() {
        const core::pixel_data* p = manager.find_texture("t");
        EXPECT_NE(p, nullptr);
        return *p;
    }
    texture_factory& factory() { return manager.factory(); }
    resource_manager manager;
};

// Expected pixels below are worked out from the generator formulas in single precision.

TEST_F(ProceduralTextures, CheckerboardCellsAndTiling) {
    // After the size and cell count come colours A and B as hue, saturation and value, here black
    // and white, then rotation, twirl and pinch. A cell is 256 / 8 = 32 pixels wide, and an even
    // sum of cell column and row gives colour A: (32, 0) has sum 1 and is white, (255, 255) has
    // sum 14 and is black.
    ASSERT_TRUE(factory().create_checkerboard("t", 256, 256, 8, 0, 0, 0, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 0, 0), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 31, 31), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 32, 0), rgb(255, 255, 255));
    EXPECT_EQ(pixel_at(image(), 32, 32), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 255, 255), rgb(0, 0, 0));
    // 8 cells: the last column is colour B, the first A, so the board repeats across the edge.
    EXPECT_EQ(pixel_at(image(), 255, 0), rgb(255, 255, 255));
}

TEST_F(ProceduralTextures, CheckerboardCellFromShorterSide) {
    // The cell is 128 / 8 = 16 pixels on both axes, so the longer side simply gets more cells.
    // Pixel (200, 10) is in cell (12, 0), an even sum, hence black.
    ASSERT_TRUE(factory().create_checkerboard("t", 256, 128, 8, 0, 0, 0, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 15, 0), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 16, 0), rgb(255, 255, 255));
    EXPECT_EQ(pixel_at(image(), 200, 10), rgb(0, 0, 0));
}

TEST_F(ProceduralTextures, CheckerboardSingleCellAndPerPixelCells) {
    // One cell spans the shorter side, 128 pixels, so the wider image still shows a second cell
    // from x = 128.
    ASSERT_TRUE(factory().create_checkerboard("t", 256, 128, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 127, 64), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 128, 64), rgb(255, 255, 255));
    // 64 / 1000 is less than a pixel, and the cell size is held at one pixel, so neighbours
    // alternate.
    ASSERT_TRUE(factory().create_checkerboard("t", 64, 64, 1000, 0, 0, 0, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 0, 0), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 1, 0), rgb(255, 255, 255));
    EXPECT_EQ(pixel_at(image(), 1, 1), rgb(0, 0, 0));
}

TEST_F(ProceduralTextures, CheckerboardRotatedSamplesWrap) {
    // Corner (0, 0) is about 45.25 pixels from the centre (32, 32). Turned by 45 degrees its
    // sample lies about 13 pixels outside on one axis and wraps to about 51, which is cell 3; the
    // other axis stays at 32, cell 2. The sum is odd, so the corner is white.
    ASSERT_TRUE(factory().create_checkerboard("t", 64, 64, 4, 0, 0, 0, 0, 0, 1, 45, 0, 0));
    EXPECT_EQ(pixel_at(image(), 0, 0), rgb(255, 255, 255));
    EXPECT_EQ(pixel_at(image(), 10, 3), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 40, 50), rgb(255, 255, 255));
}

TEST_F(ProceduralTextures, MarblePixels) {
    // After the size come base scale, detail scale, vein frequency and tint strength, then colours
    // A, B and C as hue, saturation and value, then the three warp values.
    ASSERT_TRUE(factory().create_marble_tileable("t", 64, 64, 0.05f, 0.2f, 12, 0.5f, 0.1f, 0.05f, 0.82f, 0.62f, 0.18f,
                                                 0.22f, 0.08f, 0.25f, 0.35f, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 0, 0), rgb(132, 131, 131));
    EXPECT_EQ(pixel_at(image(), 17, 5), rgb(105, 106, 108));
    EXPECT_EQ(pixel_at(image(), 40, 61), rgb(134, 133, 133));
}

TEST_F(ProceduralTextures, MarbleWithEqualColoursIsFlat) {
    // All three colours are the same, so no mix of them can differ from pixel to pixel, whatever
    // the noise does. The scales, vein count and tint are out of range on purpose: they must not
    // disturb this.
    ASSERT_TRUE(factory().create_marble_tileable("t", 32, 32, 0, -1, -5, 3, 0.3f, 0.5f, 0.5f, 0.3f, 0.5f, 0.5f, 0.3f,
                                                 0.5f, 0.5f, 0, 0, 0));
    const auto first = pixel_at(image(), 0, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(pixel_at(image(), x, y), first);
}

TEST_F(ProceduralTextures, WoodGrainPixelsAndTiling) {
    ASSERT_TRUE(factory().create_wood_grain("t", 64, 64, 0.3f, 0.02f, 1.0f, 0.5f, 0.08f, 0.75f, 0.86f, 0.07f, 0.82f,
                                            0.28f, 0.1f, 0.45f, 1.0f, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 0, 0), rgb(120, 69, 26));
    EXPECT_EQ(pixel_at(image(), 17, 5), rgb(97, 54, 20));
    EXPECT_EQ(pixel_at(image(), 40, 61), rgb(102, 57, 21));
    // The step from the last column back to the first may be no larger than the largest step
    // between neighbouring columns inside the image. A visible seam would break this; the next
    // line asks the same of the rows.
    EXPECT_LE(column_difference(image(), 63, 0), max_inner_column_step(image()));
    EXPECT_LE(row_difference(image(), 63, 0), max_inner_row_step(image()));
}

TEST_F(ProceduralTextures, HexGridPixels) {
    // The cell colour has value 0.8 and the line colour 0.18. Channels are cut, not rounded: 0.8 *
    // 255 = 204, and 0.18 * 255 = 45.9 becomes 45.
    ASSERT_TRUE(factory().create_hex_grid("t", 64, 64, 10, 1.5f, 0, 0, 0.8f, 0, 0, 0.18f, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 0, 0), rgb(204, 204, 204));  // a cell centre
    EXPECT_EQ(pixel_at(image(), 13, 7), rgb(45, 45, 45));    // 0.44 px from an edge
    EXPECT_EQ(pixel_at(image(), 31, 20), rgb(204, 204, 204));
    EXPECT_EQ(pixel_at(image(), 5, 40), rgb(204, 204, 204));
}

TEST_F(ProceduralTextures, HexGridLimits) {
    // A line at least the inradius (about 8.66 for size 10) covers everything; 0.2 acts as 0.5.
    ASSERT_TRUE(factory().create_hex_grid("t", 16, 16, 10, 9.0f, 0, 0, 0.8f, 0, 0, 0.18f, 0, 0, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(pixel_at(image(), x, y), rgb(45, 45, 45));
    // The size of -4 is raised to 1, so the build succeeds instead of failing on a negative size.
    ASSERT_TRUE(factory().create_hex_grid("t", 16, 16, -4, 0.2f, 0, 0, 0.8f, 0, 0, 0.18f, 0, 0, 0));
    // Size 1: inradius 0.866 above the 0.5 line, so centres stay colour A.
    EXPECT_EQ(pixel_at(image(), 0, 0), rgb(204, 204, 204));
}

TEST_F(ProceduralTextures, PlasmaPixelsInEveryMode) {
    // The first number after the size is the mode and the second the colour shift, followed by
    // four scales, three colours and the warp values.
    ASSERT_TRUE(factory().create_plasma("t", 64, 64, 0, 0.0f, 0.3f, 0.2f, 0.15f, 0.25f, 0.92f, 1, 1, 0.5f, 1, 1, 0.2f,
                                        1, 1, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 0, 0), rgb(35, 255, 210));
    EXPECT_EQ(pixel_at(image(), 17, 5), rgb(46, 208, 230));
    EXPECT_EQ(pixel_at(image(), 40, 61), rgb(5, 255, 248));
    EXPECT_LE(column_difference(image(), 63, 0), max_inner_column_step(image()));
    EXPECT_LE(row_difference(image(), 63, 0), max_inner_row_step(image()));

    ASSERT_TRUE(factory().create_plasma("t", 64, 64, 1, 0.25f, 0.3f, 0.2f, 0.15f, 0.25f, 0.92f, 1, 1, 0.5f, 1, 1, 0.2f,
                                        1, 1, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 3, 9), rgb(127, 0, 254));
    EXPECT_EQ(pixel_at(image(), 40, 22), rgb(134, 14, 240));

    // Mode 7 acts as 2 (noise).
    ASSERT_TRUE(factory().create_plasma("t", 64, 64, 7, 0.0f, 0.1f, 0.1f, 0.05f, 0.05f, 0.92f, 1, 1, 0.5f, 1, 1, 0.2f,
                                        1, 1, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 3, 9), rgb(5, 255, 247));
    EXPECT_EQ(pixel_at(image(), 40, 22), rgb(1, 253, 254));
}

TEST_F(ProceduralTextures, PlasmaTilesInEveryMode) {
    for (int mode : {0, 1, 2}) {
        // The sides differ, 48 and 40, so each axis has to close on its own length; using one
        // length for both would leave a seam.
        ASSERT_TRUE(factory().create_plasma("t", 48, 40, mode, 0.1f, 0.3f, 0.2f, 0.15f, 0.25f, 0.92f, 1, 1, 0.5f, 1, 1,
                                            0.2f, 1, 1, 0, 0, 0));
        EXPECT_LE(column_difference(image(), 47, 0), max_inner_column_step(image())) << mode;
        EXPECT_LE(row_difference(image(), 39, 0), max_inner_row_step(image())) << mode;
    }
}

TEST_F(ProceduralTextures, PlasmaColourShiftUsesOnlyTheFraction) {
    // 0.25 and 1.25 are both exact in binary, so their fractions are equal to the last bit and the
    // images can be compared byte for byte.
    ASSERT_TRUE(factory().create_plasma("t", 32, 32, 0, 0.25f, 0.3f, 0.2f, 0.15f, 0.25f, 0.92f, 1, 1, 0.5f, 1, 1, 0.2f,
                                        1, 1, 0, 0, 0));
    // This copy has to be taken before the second build replaces "t".
    const auto shifted = testing::bytes_of(image());
    ASSERT_TRUE(factory().create_plasma("t", 32, 32, 0, 1.25f, 0.3f, 0.2f, 0.15f, 0.25f, 0.92f, 1, 1, 0.5f, 1, 1, 0.2f,
                                        1, 1, 0, 0, 0));
    EXPECT_EQ(testing::bytes_of(image()), shifted);
}

TEST_F(ProceduralTextures, SandstonePixelsAndTiling) {
    // Layer scale, grain scale and rust strength come first, then the three colours and the warp
    // values.
    ASSERT_TRUE(factory().create_sandstone("t", 64, 64, 0.3f, 0.08f, 2.0f, 0.1f, 0.5f, 0.82f, 0.12f, 0.28f, 0.45f,
                                           0.05f, 0.82f, 0.78f, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 0, 0), rgb(181, 149, 98));
    EXPECT_EQ(pixel_at(image(), 17, 5), rgb(193, 157, 100));
    EXPECT_EQ(pixel_at(image(), 40, 61), rgb(166, 139, 94));
    EXPECT_LE(column_difference(image(), 63, 0), max_inner_column_step(image()));
    EXPECT_LE(row_difference(image(), 63, 0), max_inner_row_step(image()));
}

TEST_F(ProceduralTextures, GranitePixelsSpecklesAndBorders) {
    // Grain scale, crystal scale and speckle strength come first. The pixels are chosen so that
    // different branches of the pattern are reached, as noted beside them.
    ASSERT_TRUE(factory().create_granite("t", 32, 32, 0.08f, 0.05f, 0.8f, 0.08f, 0.04f, 0.92f, 0.04f, 0.36f, 0.86f,
                                         0.6f, 0.08f, 0.32f, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 0, 0), rgb(176, 132, 118));  // bright speckle (c2 above 0.8)
    EXPECT_EQ(pixel_at(image(), 17, 5), rgb(163, 118, 104));
    EXPECT_EQ(pixel_at(image(), 30, 31), rgb(160, 116, 102));  // negative fine grain drops one level
    EXPECT_EQ(pixel_at(image(), 12, 3), rgb(140, 101, 89));    // crystal border darkening
    EXPECT_LE(column_difference(image(), 31, 0), max_inner_column_step(image()));
    EXPECT_LE(row_difference(image(), 31, 0), max_inner_row_step(image()));
}

TEST_F(ProceduralTextures, PhongLookupPixelsAndMinimumSize) {
    // The values after the size are the falloff and the two coordinates of the light centre, as
    // fractions of the image. Both pixels outside the disc get the same grey because they share
    // one normal.
    ASSERT_TRUE(factory().create_phong_lut("t", 16, 16, 8.0f, 0.3f, 0.8f));
    EXPECT_EQ(pixel_at(image(), 0, 0), rgb(157, 157, 157));  // outside the disc: normal (0, 0, 1)
    EXPECT_EQ(pixel_at(image(), 15, 3), rgb(157, 157, 157));
    EXPECT_EQ(pixel_at(image(), 8, 8), rgb(138, 138, 138));
    EXPECT_EQ(pixel_at(image(), 5, 11), rgb(87, 87, 87));
}

TEST_F(ProceduralTextures, PhongLookupIsSymmetricWithCentredLight) {
    // With the light at (0.5, 0.5) nothing favours a side, so column x must equal column 15 - x,
    // and rows likewise. The mirror axis lies between pixels 7 and 8.
    ASSERT_TRUE(factory().create_phong_lut("t", 16, 16, 0.0f, 0.5f, 0.5f));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(pixel_at(image(), x, y), pixel_at(image(), 15 - x, y));
            ASSERT_EQ(pixel_at(image(), x, y), pixel_at(image(), x, 15 - y));
            // Even with a falloff of 0 the grey stays at 51 or more, which is a fifth of 255.
            ASSERT_GE(pixel_at(image(), x, y)[0], 51);
        }
}

// Rotation 30, twirl 45 and pinch 0.5 about the image centre (16, 16), worked out per generator.
TEST_F(ProceduralTextures, WarpedSamplingPixels) {
    texture_factory& f = factory();
    // The cells are 8 pixels wide. Without the warp (5, 17) would be in cell (0, 2) and black;
    // here it is white, so the test notices a warp that is not applied.
    ASSERT_TRUE(f.create_checkerboard("t", 32, 32, 4, 0, 0, 0, 0, 0, 1, 30, 45, 0.5f));
    EXPECT_EQ(pixel_at(image(), 28, 3), rgb(255, 255, 255));
    EXPECT_EQ(pixel_at(image(), 5, 17), rgb(255, 255, 255));
    EXPECT_EQ(pixel_at(image(), 10, 25), rgb(0, 0, 0));
    ASSERT_TRUE(f.create_marble_tileable("t", 32, 32, 0.05f, 0.2f, 12, 0.5f, 0.1f, 0.05f, 0.82f, 0.62f, 0.18f, 0.22f,
                                         0.08f, 0.25f, 0.35f, 30, 45, 0.5f));
    EXPECT_EQ(pixel_at(image(), 3, 4), rgb(170, 167, 163));
    EXPECT_EQ(pixel_at(image(), 20, 11), rgb(94, 95, 98));
    ASSERT_TRUE(f.create_wood_grain("t", 32, 32, 0.3f, 0.02f, 1.0f, 0.5f, 0.08f, 0.75f, 0.86f, 0.07f, 0.82f, 0.28f,
                                    0.1f, 0.45f, 1.0f, 30, 45, 0.5f));
    EXPECT_EQ(pixel_at(image(), 3, 4), rgb(131, 76, 29));
    EXPECT_EQ(pixel_at(image(), 20, 11), rgb(113, 64, 24));
    ASSERT_TRUE(f.create_sandstone("t", 32, 32, 0.3f, 0.08f, 2.0f, 0.1f, 0.5f, 0.82f, 0.12f, 0.28f, 0.45f, 0.05f, 0.82f,
                                   0.78f, 30, 45, 0.5f));
    EXPECT_EQ(pixel_at(image(), 3, 4), rgb(183, 150, 98));
    EXPECT_EQ(pixel_at(image(), 20, 11), rgb(163, 137, 93));
    ASSERT_TRUE(f.create_plasma("t", 32, 32, 0, 0.0f, 0.3f, 0.2f, 0.15f, 0.25f, 0.92f, 1, 1, 0.5f, 1, 1, 0.2f, 1, 1, 30,
                                45, 0.5f));
    EXPECT_EQ(pixel_at(image(), 3, 4), rgb(0, 255, 254));
    EXPECT_EQ(pixel_at(image(), 20, 11), rgb(14, 240, 247));
    // Both samples fall inside cells, away from the lines, so they show the cell colour.
    ASSERT_TRUE(f.create_hex_grid("t", 32, 32, 6, 1.0f, 0, 0, 0.8f, 0, 0, 0.18f, 30, 45, 0.5f));
    EXPECT_EQ(pixel_at(image(), 3, 4), rgb(204, 204, 204));
    EXPECT_EQ(pixel_at(image(), 20, 11), rgb(204, 204, 204));
    ASSERT_TRUE(f.create_granite("t", 32, 32, 0.08f, 0.05f, 0.8f, 0.08f, 0.04f, 0.92f, 0.04f, 0.36f, 0.86f, 0.6f, 0.08f,
                                 0.32f, 30, 45, 0.5f));
    EXPECT_EQ(pixel_at(image(), 20, 11), rgb(179, 129, 114));
}

TEST_F(ProceduralTextures, InvalidSizesStoreNothing) {
    ::testing::internal::CaptureStdout();
    // The checks up to the end of the capture are EXPECT, not ASSERT: an early return would leave
    // standard output captured for the tests that follow.
    EXPECT_FALSE(factory().create_checkerboard("t", 0, 8, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0));
    EXPECT_FALSE(factory().create_checkerboard("t", 8, -1, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0));
    // 16384 is the largest side allowed, so 16385 is the first size refused, even with a height of
    // 1.
    EXPECT_FALSE(factory().create_checkerboard("t", 16385, 1, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(manager.find_texture("t"), nullptr);
    // The refused builds do not block the name: a valid size can still be stored under it.
    EXPECT_TRUE(factory().create_checkerboard("t", 3, 2, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0));
    // This ends the capture, so it must run before the log is examined, and after every build
    // whose message is expected in it.
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[ERROR] Invalid texture params for t (0x8)"), std::string::npos) << log;
    EXPECT_NE(log.find("[ERROR] Invalid texture params for t (8x-1)"), std::string::npos);
    EXPECT_NE(log.find("Texture size 16385x1 of t exceeds 16384 pixels a side"), std::string::npos);
    EXPECT_NE(log.find("[INFO] Generated procedural texture t (3x2)"), std::string::npos);
}

TEST_F(ProceduralTextures, CheckerboardOddCountDoesNotTile) {
    // Cells are 20 pixels wide, so column 99 is in cell 4, which is even like cell 0. Two cells of
    // colour A therefore meet where the image repeats.
    ASSERT_TRUE(factory().create_checkerboard("t", 100, 100, 5, 0, 0, 0, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 0, 0), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 99, 0), rgb(0, 0, 0));
}

TEST_F(ProceduralTextures, HexGridLineComparisonIsStrict) {
    // Pixel (5, 40) lies 2.4999988 pixels from its nearest edge (size 10).
    ASSERT_TRUE(factory().create_hex_grid("t", 64, 64, 10, 2.4999988f, 0, 0, 0.8f, 0, 0, 0.18f, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 5, 40), rgb(45, 45, 45));
    ASSERT_TRUE(factory().create_hex_grid("t", 64, 64, 10, 2.4999985f, 0, 0, 0.8f, 0, 0, 0.18f, 0, 0, 0));
    EXPECT_EQ(pixel_at(image(), 5, 40), rgb(204, 204, 204));
}

// Parameter values that the generators replace or clamp give the same bytes as the value they stand for.
TEST_F(ProceduralTextures, SubstitutedAndClampedParameters) {
    using make = std::function<void(texture_factory&)>;
    // The two builds, a with the raw value and b with the value that takes its place, must give
    // equal images; what names the pair in a failure.
    struct Case {
        const char* what;
        make a;
        make b;
    };
    const float marble_colours[9] = {0.1f, 0.05f, 0.82f, 0.62f, 0.18f, 0.22f, 0.08f, 0.25f, 0.35f};
    // Each helper fixes the other arguments and returns a closure that builds later. The inner
    // closure copies what it uses, the colour array included, so it does not depend on the
    // arguments of the finished helper call.
    auto marble = [&](float base, float detail, float veins, float tint) {
        return [=](texture_factory& f) {
            const float* c = marble_colours;
            f.create_marble_tileable("t", 24, 16, base, detail, veins, tint, c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                                     c[7], c[8], 0, 0, 0);
        };
    };
    auto wood = [](float grain, float flow, float knot, float variation) {
        return [=](texture_factory& f) {
            f.create_wood_grain("t", 24, 16, grain, flow, knot, variation, 0.08f, 0.75f, 0.86f, 0.07f, 0.82f, 0.28f,
                                0.1f, 0.45f, 1, 0, 0, 0);
        };
    };
    // A single value feeds all four scales, so the scale case shows that each of them is raised to
    // the minimum.
    auto plasma = [](int mode, float scale) {
        return [=](texture_factory& f) {
            f.create_plasma("t", 24, 16, mode, 0, scale, scale, scale, scale, 0.92f, 1, 1, 0.5f, 1, 1, 0.2f, 1, 1, 0, 0,
                            0);
        };
    };
    auto sandstone = [](float layer, float grain, float rust) {
        return [=](texture_factory& f) {
            f.create_sandstone("t", 24, 16, layer, grain, rust, 0.1f, 0.5f, 0.82f, 0.12f, 0.28f, 0.45f, 0.05f, 0.82f,
                               0.78f, 0, 0, 0);
        };
    };
    auto granite = [](float grain, float crystal, float speckle) {
        return [=](texture_factory& f) {
            f.create_granite("t", 24, 16, grain, crystal, speckle, 1.08f, 0.04f, 0.92f, 0.04f, 0.36f, 0.86f, 0.6f,
                             0.08f, 0.32f, 0, 0, 0);
        };
    };
    // Two kinds of rule appear here. Some values are replaced by a default, as a negative vein
    // frequency becomes 12; others are clamped to the nearest limit, as a knot strength of 7
    // becomes 2 and a crystal scale of 0 becomes 0.001.
    const Case cases[] = {
        {"marble base 0 and detail -1", marble(0, -1, 12, 0.5f), marble(0.008f, 0.032f, 12, 0.5f)},
        {"marble negative veins", marble(0.05f, 0.2f, -3, 0.5f), marble(0.05f, 0.2f, 12, 0.5f)},
        {"marble tint above 1", marble(0.05f, 0.2f, 12, 3), marble(0.05f, 0.2f, 12, 1)},
        {"wood knot above 2", wood(0.3f, 0.02f, 7, 0.5f), wood(0.3f, 0.02f, 2, 0.5f)},
        {"wood tiny grain", wood(0, 0, 1, 0.5f), wood(0.001f, 0.0001f, 1, 0.5f)},
        {"plasma mode -1", plasma(-1, 0.2f), plasma(0, 0.2f)},
        {"plasma scale 0", plasma(0, 0), plasma(0, 0.001f)},
        {"sandstone rust above 4", sandstone(0.3f, 0.08f, 9), sandstone(0.3f, 0.08f, 4)},
        {"sandstone layer 0", sandstone(-1, 0.08f, 1), sandstone(0.001f, 0.08f, 1)},
        {"granite speckle above 1", granite(0.08f, 0.05f, 5), granite(0.08f, 0.05f, 1)},
        {"granite crystal 0", granite(0.08f, 0, 0.5f), granite(0.08f, 0.001f, 0.5f)},
    };
    for (const Case& c : cases) {
        c.a(factory());
        // Both builds store under "t", so the first image is copied before the second one replaces
        // it.
        const auto first = testing::bytes_of(image());
        c.b(factory());
        EXPECT_EQ(first, testing::bytes_of(image())) << c.what;
    }
}

// Every generator gives the same bytes whether its rows run serially or on the pool, with 1, 2 and 8 threads.
TEST_F(ProceduralTextures, RowParallelFillMatchesSerial) {
    caustics::params caustics_params;
    celestial::params sky;
    sky.cloud_coverage = 0.5f;
    // Builds each generator in a fixed order and returns 13 images: nine single builds and four
    // celestial kinds. Comparing two results compares them all at once, at the same positions.
    auto build_all = [&](texture_factory& f) {
        std::vector<std::vector<std::uint8_t>> out;
        // Copies the image just built. It has to run after every build, because the next one
        // reuses the name.
        auto keep = [&] { out.push_back(testing::bytes_of(*manager.find_texture("t"))); };
        f.create_checkerboard("t", 24, 20, 3, 0, 0, 0, 0, 0, 1, 30, 20, 0.5f), keep();
        f.create_marble_tileable("t", 24, 20, 0.05f, 0.2f, 12, 0.5f, 0.1f, 0.05f, 0.82f, 0.62f, 0.18f, 0.22f, 0.08f,
                                 0.25f, 0.35f, 10, 0, 0),
            keep();
        f.create_wood_grain("t", 24, 20, 0.3f, 0.02f, 1, 0.5f, 0.08f, 0.75f, 0.86f, 0.07f, 0.82f, 0.28f, 0.1f, 0.45f, 1,
                            0, 40, 0),
            keep();
        f.create_hex_grid("t", 24, 20, 5, 1, 0, 0, 0.8f, 0, 0, 0.18f, 0, 0, 0.3f), keep();
        f.create_plasma("t", 24, 20, 2, 0, 0.1f, 0.1f, 0.05f, 0.05f, 0.92f, 1, 1, 0.5f, 1, 1, 0.2f, 1, 1, 0, 0, 0),
            keep();
        f.create_sandstone("t", 24, 20, 0.3f, 0.08f, 2, 0.1f, 0.5f, 0.82f, 0.12f, 0.28f, 0.45f, 0.05f, 0.82f, 0.78f, 5,
                           5, 0),
            keep();
        f.create_granite("t", 24, 20, 0.08f, 0.05f, 0.8f, 0.08f, 0.04f, 0.92f, 0.04f, 0.36f, 0.86f, 0.6f, 0.08f, 0.32f,
                         0, 0, 0),
            keep();
        f.create_phong_lut("t", 24, 20, 8, 0.3f, 0.8f), keep();
        f.create_caustics("t", 24, 20, 0.5f, caustics_params, false, 0, 30, 0, 1), keep();
        // The comma operator makes build and copy one statement, so both belong to the loop body,
        // and it runs them from left to right.
        for (int kind = 0; kind < 4; ++kind) f.create_celestial("t", 24, 20, 1.0f, sky, kind, 0, 0), keep();
        return out;
    };
    // The serial result is the reference and is made first; row filling is then switched to
    // parallel for the comparisons.
    factory().set_row_parallel(false);
    const auto serial = build_all(factory());
    factory().set_row_parallel(true);
    for (int threads : {1, 2, 8}) {
        // The override sets the thread count regardless of the machine. With 8 threads the 20 rows
        // cannot be shared out evenly, so uneven splits are covered too.
        core::set_hardware_thread_count_override(threads);
        EXPECT_EQ(build_all(factory()), serial) << threads << " threads";
    }
    // Ends the override so that later tests do not run with 8 threads. The check in the loop is an
    // EXPECT, so a mismatch cannot skip this line.
    core::set_hardware_thread_count_override(0);
}

// The registry entries hand each named parameter to its place in the pattern and fill absent colours with
// the generator's own defaults. 16 x 12; the "default colours" cases also carry a warp (rotate 20,
// twirl -30, pinch 0.25), the others explicit colours A (0.3, 0.6, 0.7), B (0.85, 0.4, 0.5), C (0.55, 0.9,
// 0.95). Pixels worked out from the formulas.
TEST_F(ProceduralTextures, RegistryEntriesPassEveryParameterAndColourDefault) {
    // Integers and floats are mixed here, so the entries have to accept either for a warp value.
    const parameter_list warp = {{"post_rotate_angle", 20}, {"post_twirl_angle", -30.0f}, {"post_pinch_strength", 0.25f}};
    // Colour A shows the conversion: value 0.7 * 255 = 178.5 gives green 178, 0.7 * (1 - 0.6) *
    // 255 = 71.4 gives blue 71, and hue 0.3 lies in between with red 92. Hence rgb(92, 178, 71) in
    // the cases below. The whole list also goes to entries that use two colours, which must
    // tolerate colour C.
    const parameter_list colours = {{"color_a_h", 0.3f},  {"color_a_s", 0.6f}, {"color_a_v", 0.7f},
                                    {"color_b_h", 0.85f}, {"color_b_s", 0.4f}, {"color_b_v", 0.5f},
                                    {"color_c_h", 0.55f}, {"color_c_s", 0.9f}, {"color_c_v", 0.95f}};
    struct Pixel {
        int x, y;
        testing::rgba value;
    };
    // The list own holds the generator's particular parameters. The pointer extra adds the shared
    // warp or colour list, or is null when there is nothing to add.
    struct Case {
        const char* generator;
        parameter_list own;
        const parameter_list* extra;
        std::vector<Pixel> pixels;
    };
    // These lists run in the reverse order of the generator's arguments, so an entry that took
    // values by position instead of by name would give other pixels.
    const parameter_list marble = {
        {"tint_strength", 0.6f}, {"vein_frequency", 9}, {"detail_scale", 0.15f}, {"base_scale", 0.04f}};
    const parameter_list wood = {
        {"color_variation", 0.7f}, {"knot_strength", 1.2f}, {"flow_scale", 0.03f}, {"grain_scale", 0.4f}};
    const parameter_list hex = {{"line_width", 1}, {"hex_size", 4}};
    const parameter_list plasma = {{"radial_scale", 0.3f}, {"diagonal_scale", 0.2f}, {"scale_y", 0.25f},
                                   {"scale_x", 0.35f},     {"color_shift", 0.1f},    {"plasma_mode", 0}};
    const parameter_list sandstone = {{"rust_strength", 2.5f}, {"grain_scale", 0.12f}, {"layer_scale", 0.4f}};
    const parameter_list granite = {{"speckle_strength", 0.7f}, {"crystal_scale", 0.15f}, {"grain_scale", 0.09f}};
    // With 3 cells on a 16 x 12 image a checkerboard cell is 12 / 3 = 4 pixels. Pixel (14, 10) is
    // in cell (3, 2), an odd sum, so with explicit colours it shows colour B, rgb(127, 76, 122).
    const Case cases[] = {
        {"texture.checkerboard", {{"grid_cells", 3}}, &warp,
         {{1, 1, rgb(0, 0, 0)}, {14, 10, rgb(255, 255, 255)}, {6, 0, rgb(255, 255, 255)}}},
        {"texture.checkerboard", {{"grid_cells", 3}}, &colours,
         {{1, 1, rgb(92, 178, 71)}, {14, 10, rgb(127, 76, 122)}}},
        {"texture.marble_tileable", marble, &warp,
         {{1, 1, rgb(176, 173, 170)}, {7, 5, rgb(208, 204, 198)}, {3, 9, rgb(146, 145, 144)}}},
        {"texture.marble_tileable", marble, &colours,
         {{1, 1, rgb(92, 178, 71)}, {14, 10, rgb(108, 132, 95)}, {3, 9, rgb(98, 161, 81)}}},
        {"texture.wood_grain", wood, &warp,
         {{1, 1, rgb(129, 75, 29)}, {14, 10, rgb(100, 56, 21)}, {3, 9, rgb(129, 77, 32)}}},
        {"texture.wood_grain", wood, &colours,
         {{1, 1, rgb(102, 129, 113)}, {14, 10, rgb(122, 92, 114)}, {3, 9, rgb(114, 112, 107)}}},
        {"texture.hex_grid", hex, &warp, {{1, 1, rgb(45, 45, 45)}, {7, 1, rgb(204, 204, 204)}}},
        {"texture.hex_grid", hex, &colours, {{1, 1, rgb(92, 178, 71)}, {7, 5, rgb(127, 76, 122)}}},
        {"texture.plasma", plasma, &warp,
         {{1, 1, rgb(23, 171, 138)}, {7, 5, rgb(5, 118, 227)}, {14, 10, rgb(121, 67, 133)}}},
        {"texture.plasma", plasma, &colours,
         {{1, 1, rgb(99, 68, 131)}, {14, 10, rgb(91, 141, 106)}, {10, 2, rgb(127, 77, 91)}}},
        {"texture.sandstone", sandstone, &warp,
         {{1, 1, rgb(199, 160, 102)}, {14, 10, rgb(164, 137, 94)}, {3, 9, rgb(161, 136, 93)}}},
        {"texture.sandstone", sandstone, &colours,
         {{1, 1, rgb(99, 158, 81)}, {14, 10, rgb(108, 131, 95)}, {3, 9, rgb(110, 127, 97)}}},
        {"texture.granite", granite, &warp,
         {{1, 1, rgb(163, 118, 104)}, {7, 5, rgb(179, 130, 114)}, {3, 9, rgb(183, 133, 117)}}},
        {"texture.granite", granite, &colours,
         {{1, 1, rgb(106, 69, 103)}, {7, 5, rgb(104, 62, 99)}, {14, 10, rgb(95, 57, 91)}}},
        {"texture.phong_lut", {{"center_y", 0.3f}, {"center_x", 0.8f}, {"falloff", 5}}, nullptr,
         {{1, 1, rgb(169, 169, 169)}, {7, 5, rgb(150, 150, 150)}, {10, 2, rgb(92, 92, 92)}, {3, 9, rgb(70, 70, 70)}}},
    };
    for (const Case& c : cases) {
        // Works on a copy, so the table entry keeps only its own parameters.
        parameter_list params = c.own;
        if (c.extra != nullptr) params.insert(params.end(), c.extra->begin(), c.extra->end());
        const texture_asset texture{"t", "t", params, 0};
        // The context points to params, the manager and the asset, so these must stay alive until
        // the entry has run. The result is stored under the asset's name "t", where image() finds
        // it.
        const TextureBuildContext context{&params, &manager, &texture, 16, 12};
        // The lookup with at() throws for an unregistered name, which fails the test instead of
        // adding an empty entry.
        ASSERT_TRUE(texture_registry().at(c.generator)(context)) << c.generator;
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(pixel_at(image(), p.x, p.y), p.value) << c.generator << " " << p.x << "," << p.y;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
