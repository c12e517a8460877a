/*
 * Checks metaball rendering in 3D from the bottom up: the blended signed distance to a set of
 * spheres, the lattice that stores it, the shadow factor marched through that lattice, and then
 * whole rendered images. The early tests compare against values worked out by hand or against the
 * direct distance function, so a failure there explains failures further down. The image tests
 * start from a layer, override a few parameters and look at the RGBA bytes. Textures come from
 * resource managers that are filled once and then shared read-only, so the tests can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "effect_render_util.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/blob_distance_grid.h"

namespace velmar::gamedev::engine::playback {
namespace {

using core::vec3;
using value = std::variant<std::int32_t, float, std::string>;

// Sets position and size alone; path and colour stay at the blob type's defaults, which the
// distance tests never compare.
blob sphere(float x, float y, float z, float radius) {
    blob b;
    b.x = x;
    b.y = y;
    b.z = z;
    b.size = radius;
    return b;
}

// Pins the smooth minimum with blend width k = fusion. With spheres of radius 1 at x = -2 and x =
// 2, the origin is 1 away from both surfaces, and equal distances are lowered by k/4: 1 - 0.4/4 =
// 0.9. Once the distances differ by much more than k, as 0.5 and 9 do, the nearer one comes back
// unchanged, whichever sphere is listed first.
TEST(BlobDistance, SmoothMinimumOfSpheres) {
    struct item {
        const char* what;
        std::vector<blob> blobs;
        vec3 p;
        float fusion;
        float expected;
    } cases[] = {
        {"one sphere", {sphere(0, 0, 0, 1)}, {3, 0, 0}, 0.4f, 2.0f},
        {"equal distances lose k/4", {sphere(-2, 0, 0, 1), sphere(2, 0, 0, 1)}, {0, 0, 0}, 0.4f, 1.0f - 0.1f},
        {"far second sphere changes nothing", {sphere(1, 0, 0, 0.5f), sphere(10, 0, 0, 1)}, {0, 0, 0}, 0.4f, 0.5f},
        {"far first sphere changes nothing", {sphere(10, 0, 0, 1), sphere(1, 0, 0, 0.5f)}, {0, 0, 0}, 0.4f, 0.5f},
        {"fusion 0 takes the 0.001 floor", {sphere(-2, 0, 0, 1), sphere(2, 0, 0, 1)}, {0, 0, 0}, 0.0f, 1.0f - 0.00025f},
        {"no blobs reach nowhere", {}, {0, 0, 0}, 0.4f, 1.0e9f},
    };
    for (const item& c : cases) {
        // The float comparison allows 4 units in the last place, far less than 0.00025 near 1, so
        // the case for the 0.001 floor can't be satisfied by a plain minimum of exactly 1.
        EXPECT_FLOAT_EQ(blob_signed_distance(c.p, c.blobs, c.fusion), c.expected) << c.what;
    }
}

// The lattice puts samples on both faces of the bounding cube, so 48 samples an axis leave 47
// cells: cell = 2 * 1.5 / 47. Its origin is the lower corner, centre minus half extent, hence z =
// 3.1 - 1.5 = 1.6.
TEST(BlobDistanceGrid, BuiltOverTheBoundXFastest) {
    const std::vector<blob> blobs = {sphere(0.3f, -0.2f, 3.0f, 0.5f), sphere(-0.4f, 0.1f, 3.4f, 0.3f)};
    blob_scene_bound bound;
    bound.centre = {0.0f, 0.0f, 3.1f};
    bound.half_extent = 1.5f;
    const blob_distance_grid grid = build_blob_distance_grid(bound, blobs, 0.2f);
    ASSERT_EQ(grid.n, 48);
    ASSERT_EQ(grid.samples.size(), 48u * 48u * 48u);
    EXPECT_FLOAT_EQ(grid.origin_x, -1.5f);
    EXPECT_FLOAT_EQ(grid.origin_z, 1.6f);
    EXPECT_FLOAT_EQ(grid.cell, 3.0f / 47.0f);
    // The three single-axis ends catch swapped axes, since a wrong stride would read another
    // point's distance. The last entry lands on 47 + 48 * 47 + 2304 * 47 = 110591, the final
    // element of the 48 * 48 * 48 samples.
    const int at[][3] = {{0, 0, 0}, {47, 0, 0}, {0, 47, 0}, {0, 0, 47}, {21, 30, 24}, {47, 47, 47}};
    for (const auto& ijk : at) {
        const vec3 p{grid.origin_x + static_cast<float>(ijk[0]) * grid.cell,
                     grid.origin_y + static_cast<float>(ijk[1]) * grid.cell,
                     grid.origin_z + static_cast<float>(ijk[2]) * grid.cell};
        const std::size_t index = static_cast<std::size_t>(ijk[0] + 48 * ijk[1] + 48 * 48 * ijk[2]);
        // Compared exactly, not within a tolerance: a stored sample has to equal the direct
        // function at the same point, so the builder must place its points with matching float
        // arithmetic.
        EXPECT_EQ(grid.samples[index], blob_signed_distance(p, blobs, 0.2f)) << ijk[0] << " " << ijk[1] << " " << ijk[2];
    }
}

// A 3-sample lattice holding f = x + 2y + 4z, which trilinear reading gives back exactly.
blob_distance_grid linear_grid() {
    // The origin is not set here, and the expected values of the test below rely on it being zero,
    // so that lattice coordinates and positions coincide from 0 to 2 on each axis.
    blob_distance_grid grid;
    grid.n = 3;
    grid.cell = 1.0f;
    // x has to be the innermost loop, because samples are appended in storage order and the reader
    // takes i + n * j + n * n * k as the index.
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) grid.samples.push_back(static_cast<float>(i + 2 * j + 4 * k));
        }
    }
    return grid;
}

// Reading and containment are separate answers. A point outside still gets a value, taken at the
// nearest point of the lattice: (-5, 0.5, 9) is read as (0, 0.5, 2), giving 0 + 1 + 8 = 9, while
// contains reports false. A caller that must not use such border values has to ask contains as
// well.
TEST(BlobDistanceGrid, TrilinearReadClampedToTheLattice) {
    const blob_distance_grid grid = linear_grid();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct item {
        vec3 p;
        float expected;
        // The bounds are inclusive, so (2, 2, 2) counts as inside even though no cell begins
        // there. NaN also counts as inside, whereas infinities clamp to an end of the axis and
        // count as outside.
        bool inside;
    } cases[] = {
        {{0.25f, 0.5f, 0.75f}, 0.25f + 1.0f + 3.0f, true},
        {{1.5f, 1.5f, 1.5f}, 1.5f + 3.0f + 6.0f, true},
        {{2.0f, 2.0f, 2.0f}, 14.0f, true},  // the top face: last cell, fraction 1
        {{-5.0f, 0.5f, 9.0f}, 0.0f + 1.0f + 8.0f, false},
        {{nan, 1.0f, 1.0f}, 0.0f + 2.0f + 4.0f, true},  // NaN reads the first sample's axis
        {{inf, -inf, 1.0f}, 2.0f + 0.0f + 4.0f, false},
    };
    for (const item& c : cases) {
        EXPECT_FLOAT_EQ(grid.sample(c.p), c.expected) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(grid.contains(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

// A fully blocked ray yields 1 - strength, with strength first limited to 0..1 and NaN taken as 0.
// So 0.72 leaves 0.28 of the light, 4 leaves none and NaN leaves it all.
TEST(BlobSoftShadow, StrengthShapesTheLightFactor) {
    // One sphere of radius 0.5 at (1, 0, 0) in a 2-unit cube around it.
    blob_scene_bound bound;
    bound.centre = {1.0f, 0.0f, 0.0f};
    bound.half_extent = 1.0f;
    // With one sphere there is nothing to blend, so the fusion of 0.1 leaves the distances plain.
    // The cube reaches from x = 0 to 2 and y = -1 to 1, with cells of 2/47, about 0.043.
    const blob_distance_grid grid = build_blob_distance_grid(bound, {sphere(1, 0, 0, 0.5f)}, 0.1f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lies inside the cube, 0.3 in front of the sphere's surface at x = 0.5. A march towards +x
    // therefore has room to step before it is blocked, and one towards -x leaves the cube after
    // 0.2.
    const vec3 from{0.2f, 0.0f, 0.0f};
    const vec3 towards{1.0f, 0.0f, 0.0f};
    const vec3 away{-1.0f, 0.0f, 0.0f};
    struct item {
        const char* what;
        vec3 origin;
        vec3 direction;
        // Distance to the light: an occluder beyond it casts no shadow. At 0.01 the light is
        // nearer than the march's first step, so the result is full light although the sphere lies
        // straight ahead.
        float max_distance;
        float strength;
        float expected;
    } cases[] = {
        {"blocked, strength 1", from, towards, 5.0f, 1.0f, 0.0f},
        {"blocked, strength 0.72", from, towards, 5.0f, 0.72f, 1.0f - 0.72f},
        {"blocked, strength 0", from, towards, 5.0f, 0.0f, 1.0f},
        {"blocked, strength above 1 clamps", from, towards, 5.0f, 4.0f, 0.0f},
        {"blocked, strength NaN is none", from, towards, 5.0f, nan, 1.0f},
        {"light before the first step", from, towards, 0.01f, 1.0f, 1.0f},
        {"starts outside the cube", {-3.0f, 0.0f, 0.0f}, towards, 5.0f, 1.0f, 1.0f},
    };
    for (const item& c : cases) {
        // The origin at x = -3 points straight at the sphere and still gets 1: the march needs to
        // start inside the cube, since the lattice holds no real distances beyond it.
        EXPECT_FLOAT_EQ(blob_soft_shadow(c.origin, c.direction, c.max_distance, grid, c.strength), c.expected)
            << c.what;
    }
    // Passing the sphere closely but untouched: partly lit, never below 1 - strength.
    const float grazing = blob_soft_shadow({0.2f, 0.56f, 0.0f}, towards, 5.0f, grid, 1.0f);
    // The ray runs at y = 0.56 past a sphere whose top is at 0.5, a clearance of 0.06 or about 1.4
    // cells. The exact factor depends on the step pattern, so only the open range between blocked
    // and lit is checked.
    EXPECT_GT(grazing, 0.0f);
    EXPECT_LT(grazing, 1.0f);
    // Leaving the sphere behind keeps full light.
    EXPECT_FLOAT_EQ(blob_soft_shadow(from, away, 5.0f, grid, 1.0f), 1.0f);
}

// A one-texel texture: every (u, v) samples exactly its bytes.
void store_solid(assets::resource_manager& resources, const char* name, std::uint8_t r, std::uint8_t g,
                 std::uint8_t b) {
    // The pixels are moved out at the end, so image must not be relied on after the store call.
    core::owned_pixels image(1, 1);
    test::fill(*image, r, g, b, 255);
    resources.store_texture(name, std::move(*image));
}

const assets::resource_manager& solid_resources() {
    // Both statics are initialised on the first call, in a way C++ makes thread-safe; the second
    // exists only so that its initialiser stores the textures once. The manager lives until the
    // program exits, so tests may keep pointers to it.
    static assets::resource_manager resources;
    static const bool filled = [] {
        store_solid(resources, "solid", 10, 200, 30);
        store_solid(resources, "sky", 0, 0, 250);
        return true;
    }();
    (void)filled;
    return resources;
}

// One blob lit by ambient light alone (no diffuse, no highlight): every pixel
// its ray hits shows the unshaded base colour.
framebuffer_layer flat_single_blob() {
    // Returned by value, so a test can set further parameters on its own copy. A later value
    // replaces the one given here, which is how the half-ambient case below works.
    framebuffer_layer layer = test::effect_layer("effect.blobs_3d");
    set_parameter(layer.params, "effect_blob_count", std::int32_t{1});
    set_parameter(layer.params, "effect_light_diffuse", 0.0f);
    set_parameter(layer.params, "effect_blob_shininess", 0.0f);
    set_parameter(layer.params, "effect_light_ambient", 1.0f);
    return layer;
}

// Follows the choice of base colour: a path's own texture id, then the layer's source asset, then
// the path colour, with the environment mixed over the result. Shading is reduced to a
// multiplication by ambient, so 245, 55, 175 at 0.5 become 122.5, 27.5, 87.5 and are stored as
// 122, 27, 87. Out-of-range input is limited: red 300 becomes 255, blue -20 becomes 0, and a mix
// of 4 acts as 1.
TEST(Blobs3d, BaseColourFromPathColourTextureOrEnvironment) {
    struct item {
        const char* what;
        std::vector<std::pair<const char*, value>> params;
        const char* source_asset;
        // False passes a null manager to the renderer, which then has to fall back to the path
        // colour even when a texture name is set.
        bool resources;
        std::uint8_t rgb[3];
    } cases[] = {
        {"path colour without resources", {}, "", false, {245, 55, 175}},
        {"ambient halves it, truncated", {{"effect_light_ambient", 0.5f}}, "", false, {122, 27, 87}},
        {"path colour clamped", {{"effect_path_1_color_r", 300.0f}, {"effect_path_1_color_b", -20.0f}}, "", false,
         {255, 55, 0}},
        {"path 1 texture", {{"effect_path_1_texture_id", std::string("solid")}}, "", true, {10, 200, 30}},
        {"path 1 falls back to the source asset", {}, "solid", true, {10, 200, 30}},
        {"a number is no texture id", {{"effect_path_1_texture_id", std::int32_t{3}}}, "solid", true, {10, 200, 30}},
        {"an empty id overrides the source asset", {{"effect_path_1_texture_id", std::string()}}, "solid", true,
         {245, 55, 175}},
        {"an unknown id leaves the colour", {{"effect_path_1_texture_id", std::string("missing")}}, "", true,
         {245, 55, 175}},
        {"no resource manager, no texture", {}, "solid", false, {245, 55, 175}},
        {"path 2 texture is not path 1's", {{"effect_path_2_texture_id", std::string("solid")}}, "", true,
         {245, 55, 175}},
        {"environment at full mix", {{"effect_environment_texture_id", std::string("sky")}, {"effect_environment_mix", 4.0f}},
         "", true, {0, 0, 250}},
        {"environment at mix 0", {{"effect_environment_texture_id", std::string("sky")}, {"effect_environment_mix", 0.0f}},
         "", true, {245, 55, 175}},
    };
    for (const item& c : cases) {
        framebuffer_layer layer = flat_single_blob();
        // Applied after the helper's own settings, so a case can override them.
        for (const auto& [key, v] : c.params) set_parameter(layer.params, key, v);
        layer.source_asset_id = c.source_asset;
        core::owned_pixels target(24, 16);
        test::render_effect("effect.blobs_3d", layer, *target, 0.5, 0, c.resources ? &solid_resources() : nullptr);
        int hits = 0;
        for (int y = 0; y < target->height; ++y) {
            for (int x = 0; x < target->width; ++x) {
                const std::uint8_t* p = test::pixel(*target, x, y);
                // A pixel is either fully transparent with zero colour or fully opaque. There is
                // no partial coverage at the silhouette, which is why each hit can be held to the
                // exact base colour.
                if (p[3] == 0) {
                    ASSERT_EQ(p[0] | p[1] | p[2], 0) << c.what << " at " << x << "," << y;
                    continue;
                }
                // Counting guards against an empty image, which would pass the per-pixel checks
                // without testing any colour.
                ++hits;
                ASSERT_EQ(p[3], 255) << c.what;
                ASSERT_EQ(p[0], c.rgb[0]) << c.what << " at " << x << "," << y;
                ASSERT_EQ(p[1], c.rgb[1]) << c.what << " at " << x << "," << y;
                ASSERT_EQ(p[2], c.rgb[2]) << c.what << " at " << x << "," << y;
            }
        }
        EXPECT_GT(hits, 0) << c.what;
        EXPECT_LT(hits, 24 * 16) << c.what << ": rays that miss stay transparent";
    }
}

// Rays are marched four at a time: the last group of a width that is not a
// multiple of four, and a target narrower than four, still hit, unshaded.
TEST(Blobs3d, ShortLastGroupOfColumnsHits) {
    // At width 19 the last group starts at column 19 / 4 * 4 = 16 and holds three columns; at
    // width 3 it starts at 0, so the whole image is one short group. The phase of pi/2 brings the
    // sine to 1 and moves the blob towards those last columns, while at width 3 the middle
    // position already covers them.
    struct item {
        int width;
        float phase;  // pi/2 moves the blob to the right edge
    } cases[] = {{19, 1.5708f}, {3, 0.0f}};
    for (const item& c : cases) {
        framebuffer_layer layer = flat_single_blob();
        set_parameter(layer.params, "effect_blob_radius", 0.35f);
        set_parameter(layer.params, "effect_path_1_amplitude", 1.5f);
        set_parameter(layer.params, "effect_path_1_phase", c.phase);
        core::owned_pixels target(c.width, 10);
        test::render_effect("effect.blobs_3d", layer, *target, 0.0);
        int tail_hits = 0;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t* p = test::pixel(*target, x, y);
                if (p[3] == 0) continue;
                // Adds 1 for a hit in the short group. The integer division comes first and rounds
                // down, so width / 4 * 4 is not the width itself.
                tail_hits += x >= c.width / 4 * 4;
                EXPECT_EQ(p[0], 245) << c.width << " wide, at " << x << "," << y;
                EXPECT_EQ(p[3], 255) << c.width << " wide, at " << x << "," << y;
            }
        }
        EXPECT_GT(tail_hits, 1) << c.width << " wide";
    }
}

// Zero, negative and tiny radii must give identical images. A blob's size factor is 0.82 + 0.18 *
// sin(F), so it is at most 1, and 0.004 * 2.8 = 0.0112 is the largest radius the third case can
// reach, well under the floor of 0.04.
TEST(Blobs3d, RadiusAtMostTheFloorGivesTheFloorBlob) {
    std::vector<std::uint8_t> first;
    for (float radius : {0.0f, -1.0f, 0.004f}) {  // 0.004 * 2.8 * size stays below 0.04
        framebuffer_layer layer = flat_single_blob();
        set_parameter(layer.params, "effect_blob_radius", radius);
        core::owned_pixels target(96, 96);  // the floor blob spans about two pixels
        test::render_effect("effect.blobs_3d", layer, *target, 0.0);
        const std::vector<std::uint8_t> bytes = test::bytes_of(*target);
        // The first radius supplies the reference image, checked once for visible pixels; the
        // others are compared with it byte for byte.
        if (first.empty()) {
            first = bytes;
            int hits = 0;
            // Starts at 3 and steps by 4 to visit only the alpha bytes of the RGBA pixels.
            for (std::size_t i = 3; i < bytes.size(); i += 4) hits += bytes[i] != 0;
            EXPECT_GT(hits, 0) << "the floor blob drew nothing";
        } else {
            EXPECT_EQ(bytes, first) << radius;
        }
    }
}

// The split of rows among threads must not show in the result. A texture on path 2 and an
// environment are set so that the rows also read the shared resource manager while several threads
// are drawing.
TEST(Blobs3d, SameBytesWithOneTwoAndEightThreads) {
    framebuffer_layer layer = test::effect_layer("effect.blobs_3d");
    set_parameter(layer.params, "effect_path_2_texture_id", std::string("solid"));
    set_parameter(layer.params, "effect_environment_texture_id", std::string("sky"));
    const auto images = test::bytes_for_thread_counts(40, 130, [&](core::pixel_data& image) {
        test::render_effect("effect.blobs_3d", layer, image, 1.25, 0, &solid_resources());
    });
    int hits = 0;
    for (std::size_t i = 3; i < images[0].size(); i += 4) hits += images[0][i] != 0;
    EXPECT_GT(hits, 0) << "the blobs drew nothing";
    // The single-threaded image at index 0 is the reference, and it was just checked to contain
    // blobs, so equality here can't come from blank images.
    EXPECT_EQ(images[1], images[0]) << "2 threads";
    EXPECT_EQ(images[2], images[0]) << "8 threads";
}

// One row of 16 pixels a line.
const std::string golden01 =
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000122133ff0e1d2cff000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000000000000000000000002b0a1fff2b0a1fff230f23ff000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000310f2bff701b54ff601646ff390d29ff2b0a1fff000000000000000000000000000000000000000000000000"
    "0000000000000000000000003b1c62ff452763ff9a3084ffb02c86ff9e2575ff781c58ff420f30ff2b0a1fff0000000000000000000000000000000000000000"
    "00000000000000007337c4ff6c3eb9ff7659b8ffbb47b1ffe84dbbffe249afffa7277bff711a52ff2b0a1fff0000000000000000000000000000000000000000"
    "00000000000000009e4cffff8c5effff8283f4ffe992ffffffffffffff82f6ffc93095ff902269ff000000000000000000000000000000000000000000000000"
    "000000000000000000000000aa67ffff83a2ffffc3b4ffffe070ebffe246bdffcb359cff7b1e5cff000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000";

// A texture whose colour changes across u and v, to show the surface mapping.
const assets::resource_manager& gradient_resources() {
    static assets::resource_manager resources;
    static const bool filled = [] {
        core::owned_pixels image(4, 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                std::uint8_t* p = test::pixel(*image, x, y);
                // Red grows with x and green with y, in steps of 60 from 0 to 180, so a swapped or
                // mirrored u and v changes different channels. Blue stays constant.
                p[0] = static_cast<std::uint8_t>(60 * x);
                p[1] = static_cast<std::uint8_t>(60 * y);
                p[2] = 128;
                p[3] = 255;
            }
        }
        resources.store_texture("gradient", std::move(*image));
        // The environment is stored here too because a render call takes a single manager, and the
        // textured test needs both images from it.
        store_solid(resources, "sky", 0, 0, 250);
        return true;
    }();
    (void)filled;
    return resources;
}

// Shared by the two golden tests, so both draw the same geometry. The path count and lights are
// left as the layer helper and the effect set them.
framebuffer_layer five_large_blobs() {
    framebuffer_layer layer = test::effect_layer("effect.blobs_3d");
    set_parameter(layer.params, "effect_blob_count", std::int32_t{5});
    set_parameter(layer.params, "effect_blob_radius", 0.3f);
    return layer;
}

// 01: five large blobs on three paths, lit, shadowed and highlighted.
TEST(Blobs3d, Golden01FiveLargeBlobs) {
    // No resource manager is passed, so the surfaces show the plain path colours. Time is fixed at
    // 0 to hold the animation still.
    const framebuffer_layer layer = five_large_blobs();
    core::owned_pixels target(16, 10);
    test::render_effect("effect.blobs_3d", layer, *target, 0.0);
    test::expect_golden(*target, golden01, "five large blobs");
}

// Laid out like golden01, ten rows of 16 pixels with eight hex digits each, red first and alpha
// last.
const std::string golden02 =
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000a1c51ff09184dff000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000050444ff070444ff0a0a41ff000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000050964ff0d175aff0e1450ff0a0c3dff090937ff000000000000000000000000000000000000000000000000"
    "0000000000000000000000002f1877ff202076ff15327eff173279ff172b6dff15205aff0d1141ff0a0b3eff0000000000000000000000000000000000000000"
    "00000000000000005e2eccff5236c0ff3051b5ff214f9fff2f5aa2ff335698ff1d3671ff172457ff0a0d3cff0000000000000000000000000000000000000000"
    "00000000000000008141ffff6b53fbff4077eaff5495ecffffffffff6297d2ff244c82ff1d3766ff000000000000000000000000000000000000000000000000"
    "000000000000000000000000865affff5291ffff5caeffff3a88cfff296ea1ff265e89ff18307bff000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000";

// 02: path 1 wrapped in a gradient texture, a blue environment reflected.
TEST(Blobs3d, Golden02TexturedAndReflecting) {
    // Blobs and time match the first golden, so the two images differ only through the texture on
    // path 1 and the environment, whose mix is left at its default.
    framebuffer_layer layer = five_large_blobs();
    set_parameter(layer.params, "effect_path_1_texture_id", std::string("gradient"));
    set_parameter(layer.params, "effect_environment_texture_id", std::string("sky"));
    core::owned_pixels target(16, 10);
    test::render_effect("effect.blobs_3d", layer, *target, 0.0, 0, &gradient_resources());
    test::expect_golden(*target, golden02, "textured, reflecting 3D blobs");
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
