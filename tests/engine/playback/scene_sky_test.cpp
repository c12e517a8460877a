/*
 * Checks how a scene's sky settings become a small snapshot for lighting and a full picture behind
 * the scene. make_sky_snapshot picks the source from the settings: a panorama is handed out as it
 * is, while cube map and procedural skies are rendered at 128 x 64 into one cache slot found again
 * by a text key. draw_scene_sky paints the background, and sky_picture_cache may stand in for that
 * drawing once the view has stayed still. The tests change one input at a time and look for a new
 * key, a new picture or an unchanged pointer. The last one follows the snapshot through
 * prepare_scene into the ambient light.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/assets/resource_manager.h"
#include "engine/playback/owned_sky_snapshot.h"
#include "engine/playback/scene_sky.h"
#include "engine/playback/sky_picture_cache.h"
#include "frame_fakes.h"

namespace velmar::gamedev::engine::playback {
namespace {

// The index in this list is the face's slot in sky_cubemap_ids, so the order matters: +x, -x, +y,
// -y, +z, -z.
const char* const face_ids[6] = {"px", "nx", "py", "ny", "pz", "nz"};

// Rows are packed without padding at four bytes per texel. There is no bounds check, so x and y
// must lie inside the image.
const std::uint8_t* texel(const core::pixel_data& image, int x, int y) {
    return image.pixels + (static_cast<std::size_t>(y) * image.width + x) * 4u;
}

// Holds what make_sky_snapshot needs across calls. The cache starts empty and is carried from one
// snapshot to the next, which lets a test tell a reused picture from a newly rendered one.
struct sky_fixture {
    assets::resource_manager resources;
    std::shared_ptr<owned_sky_snapshot> cache;
    evaluated_scene_state state;

    sky_fixture() {
        state.settings.sky_enabled = true;
        state.settings.sky_affects_environment = true;
    }

    // Six faces coloured by their index: red 10 * (i + 1).
    void use_cubemap() {
        state.settings.sky_source = "cubemap";
        for (int i = 0; i < 6; ++i) {
            state.settings.sky_cubemap_ids[i] = face_ids[i];
            // The reds run from 10 for px to 60 for nz, so one texel of the snapshot tells which
            // face it came from.
            test::store_solid(resources, face_ids[i], 4, 4, static_cast<std::uint8_t>(10 * (i + 1)), 0, 0);
        }
    }

    std::shared_ptr<const core::pixel_data> snapshot() { return make_sky_snapshot(state, resources, cache); }

    // The procedural sky takes its time from the first object of the state; with no objects the
    // time is 0.
    void set_first_object_time(double time) {
        state.objects.resize(1);
        state.objects[0].time = time;
    }
};

TEST(SkySnapshot, NothingUnlessTheSkyLightsTheScene) {
    struct row {
        bool enabled, environment, ambient, made;
    };
    // Being enabled is not enough: the sky must also affect the environment or the ambient light.
    // When nothing is made, the cache stays empty too.
    for (const row r : {row{false, true, true, false}, row{true, false, false, false}, row{true, true, false, true},
                        row{true, false, true, true}}) {
        sky_fixture f;
        f.state.settings.sky_enabled = r.enabled;
        f.state.settings.sky_affects_environment = r.environment;
        f.state.settings.sky_affects_ambient = r.ambient;
        EXPECT_EQ(f.snapshot() != nullptr, r.made) << r.enabled << r.environment << r.ambient;
        EXPECT_EQ(f.cache != nullptr, r.made);
    }
}

TEST(SkySnapshot, PanoramaIsTheTextureItselfAndNeverCached) {
    sky_fixture f;
    f.state.settings.sky_source = "equirectangular";
    f.state.settings.sky_texture_id = "pano";
    EXPECT_EQ(f.snapshot(), nullptr);  // not built
    test::store_solid(f.resources, "pano", 8, 4, 1, 2, 3);
    const std::shared_ptr<const core::pixel_data> s = f.snapshot();
    // The snapshot is the stored texture itself, not a copy, so there is nothing to keep in the
    // cache slot.
    EXPECT_EQ(s.get(), f.resources.find_texture_with_revision("pano").texture.get());
    EXPECT_EQ(f.cache, nullptr);

    f.state.settings.sky_source = "dome";  // unknown source
    EXPECT_EQ(f.snapshot(), nullptr);
}

TEST(SkySnapshot, CubemapKeyAndFaceDirections) {
    sky_fixture f;
    f.use_cubemap();
    f.state.settings.sky_rotation_degrees = 0.0f;
    const std::shared_ptr<const core::pixel_data> s = f.snapshot();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 128);
    EXPECT_EQ(s->height, 64);
    // The key lists each face id with its revision, then the rotation and then the gain. Each face
    // was stored once, so each revision is 1.
    EXPECT_EQ(f.cache->key, "cubemap:px:1:nx:1:py:1:ny:1:pz:1:nz:1:0:1");
    // The middle looks along +z, the left edge along -z, the top row up (+y).
    EXPECT_EQ(texel(*s, 64, 32)[0], 50);
    EXPECT_EQ(texel(*s, 0, 32)[0], 60);
    EXPECT_EQ(texel(*s, 64, 0)[0], 30);
    EXPECT_EQ(texel(*s, 64, 63)[0], 40);
    EXPECT_EQ(texel(*s, 64, 32)[3], 255);

    // A quarter turn brings +x to the middle.
    f.state.settings.sky_rotation_degrees = 90.0f;
    const std::shared_ptr<const core::pixel_data> turned = f.snapshot();
    EXPECT_EQ(f.cache->key, "cubemap:px:1:nx:1:py:1:ny:1:pz:1:nz:1:90:1");
    EXPECT_EQ(texel(*turned, 64, 32)[0], 10);
    // The earlier snapshot stays valid for its holder.
    EXPECT_EQ(texel(*s, 64, 32)[0], 50);
}

TEST(SkySnapshot, CubemapGainScalesAndClampsEveryChannel) {
    sky_fixture f;
    f.use_cubemap();
    // Storing new pictures over the coloured faces gives channels that show both cases when
    // doubled: 200 would be 400 and stops at 255, while 100 and 50 become 200 and 100.
    for (int i = 0; i < 6; ++i) test::store_solid(f.resources, face_ids[i], 2, 2, 200, 100, 50);
    const std::shared_ptr<const core::pixel_data> unit = f.snapshot();
    f.state.settings.sky_intensity = 2.0f;
    const std::shared_ptr<const core::pixel_data> doubled = f.snapshot();
    ASSERT_NE(doubled, unit);
    int exact = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const std::uint8_t* a = texel(*unit, x, y);
            const std::uint8_t* b = texel(*doubled, x, y);
            // The comparison uses the unit render, not the face colour, because bilinear sampling
            // can round a channel down by one before the gain is applied.
            for (int c = 0; c < 3; ++c) ASSERT_EQ(b[c], std::min(255, 2 * a[c])) << x << "," << y;
            ASSERT_EQ(b[3], 255);
            if (a[0] == 200 && a[1] == 100 && a[2] == 50) {
                ++exact;
                EXPECT_EQ((std::array<int, 3>{b[0], b[1], b[2]}), (std::array<int, 3>{255, 200, 100}));
            }
        }
    }
    // Makes sure the exact comparison above ran at least once; with no texel at the full face
    // colour it would pass without checking anything.
    EXPECT_GT(exact, 0);
    f.state.settings.sky_intensity = -1.0f;  // a negative gain is black, not wrapped
    EXPECT_EQ(texel(*f.snapshot(), 5, 5)[1], 0);
}

TEST(SkySnapshot, CubemapCacheFollowsTheKey) {
    sky_fixture f;
    f.use_cubemap();
    const std::shared_ptr<const core::pixel_data> first = f.snapshot();

    // Same product of intensity and exposure: same key, no new render.
    f.state.settings.sky_exposure = 2.0f;
    // The gain is exposure times intensity, 2 * 0.5 = 1, the same as at the defaults, so the key
    // does not change.
    f.state.settings.sky_intensity = 0.5f;
    EXPECT_EQ(f.snapshot(), first);

    // Rebuilding one face raises its revision and renders again.
    test::store_solid(f.resources, "ny", 4, 4, 99, 0, 0);
    const std::shared_ptr<const core::pixel_data> rebuilt = f.snapshot();
    EXPECT_NE(rebuilt, first);
    EXPECT_EQ(f.cache->key, "cubemap:px:1:nx:1:py:1:ny:2:pz:1:nz:1:0:1");
    EXPECT_EQ(texel(*rebuilt, 64, 63)[0], 99);

    // A missing or empty face: nothing, and the cache is left alone.
    f.resources.erase_texture("pz");
    EXPECT_EQ(f.snapshot(), nullptr);
    // The returned pointer addresses the pixels inside the cache entry, so equal addresses show
    // that the failed call neither replaced nor cleared it.
    EXPECT_EQ(&f.cache->pixels, rebuilt.get());
    // Here the id exists again but its image has no pixels, which has to be refused just like a
    // missing face.
    f.resources.store_texture("pz", core::pixel_data{});
    EXPECT_EQ(f.snapshot(), nullptr);
    EXPECT_EQ(&f.cache->pixels, rebuilt.get());
}

TEST(SkySnapshot, ProceduralKeyQuantisesTimeToSixths) {
    sky_fixture f;
    f.state.settings.sky_affects_environment = false;
    f.state.settings.sky_affects_ambient = true;
    const std::shared_ptr<const core::pixel_data> at_zero = f.snapshot();
    ASSERT_NE(at_zero, nullptr);
    EXPECT_EQ(f.cache->key, "0:1:1:12:0.2:0:0:0.35:0:0:3:5:0.65:0");

    f.set_first_object_time(-3.0);  // counts as 0
    EXPECT_EQ(f.snapshot(), at_zero);
    f.set_first_object_time(0.1);
    EXPECT_EQ(f.snapshot(), at_zero);
    // Time is rounded down to whole sixths: 0.16 * 6 = 0.96 gives step 0 and keeps the picture,
    // while 0.17 * 6 = 1.02 gives step 1, written into the key as 0.1666. This way the sky is
    // rendered at most six times per second of scene time.
    f.set_first_object_time(0.16);
    EXPECT_EQ(f.snapshot(), at_zero);
    f.set_first_object_time(0.17);
    const std::shared_ptr<const core::pixel_data> later = f.snapshot();
    EXPECT_NE(later, at_zero);
    EXPECT_EQ(f.cache->key, "0:1:1:12:0.2:0:0:0.35:0:0:3:5:0.65:0.16666666666666666");
    // A time that is not a number counts as 0, so the key ends in 0 again.
    f.set_first_object_time(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(f.snapshot() != nullptr, true);
    EXPECT_EQ(f.cache->key, "0:1:1:12:0.2:0:0:0.35:0:0:3:5:0.65:0");

    // Fields outside the key (cloud dome, render mode) reuse the snapshot.
    const std::shared_ptr<const core::pixel_data> base = f.snapshot();
    f.state.settings.sky_cloud_dome_enabled = true;
    f.state.settings.sky_render_mode = "procedural_cached";
    EXPECT_EQ(f.snapshot(), base);
    // The seed is part of the key, its seventh field, so changing it must render a new picture.
    f.state.settings.sky_seed = 7;
    EXPECT_NE(f.snapshot(), base);
    EXPECT_EQ(f.cache->key, "0:1:1:12:0.2:0:7:0.35:0:0:3:5:0.65:0");
}

TEST(SkySnapshot, CubemapAndProceduralShareTheOneSlot) {
    sky_fixture f;
    f.use_cubemap();
    const std::shared_ptr<const core::pixel_data> cube = f.snapshot();
    f.state.settings.sky_source = "procedural";
    const std::shared_ptr<const core::pixel_data> procedural = f.snapshot();
    EXPECT_NE(procedural, cube);
    f.state.settings.sky_source = "cubemap";
    // The procedural sky took over the slot, so returning to the cube map has to render again. Red
    // 50 in the middle, the pz face, proves that the result is not the procedural picture.
    const std::shared_ptr<const core::pixel_data> again = f.snapshot();
    EXPECT_NE(again, procedural);
    EXPECT_EQ(texel(*again, 64, 32)[0], 50);
}

TEST(SceneSky, BackgroundComesFromTheSettingsSource) {
    test::runtime_fixture f;
    assets::resource_manager& resources = f.context.resource_manager;
    for (int i = 0; i < 6; ++i) test::store_solid(resources, face_ids[i], 2, 2, 40, 80, 120);
    test::store_solid(resources, "pano", 8, 4, 200, 10, 20);
    evaluated_scene_state state;
    for (int i = 0; i < 6; ++i) state.settings.sky_cubemap_ids[i] = face_ids[i];
    state.settings.sky_texture_id = "pano";
    struct row {
        const char* name;
        bool enabled;
        const char* source;
        std::vector<int> corner;
    };
    const row rows[] = {
        {"disabled: untouched", false, "cubemap", {9, 9, 9, 9}},
        {"cube map faces", true, "cubemap", {40, 80, 120, 255}},
        {"panorama", true, "equirectangular", {200, 10, 20, 255}},
    };
    for (const row& r : rows) {
        state.settings.sky_enabled = r.enabled;
        state.settings.sky_source = r.source;
        // Refilled for each row, so the disabled row can show that not even alpha is touched and
        // no row passes on the previous row's pixels.
        test::fill(*f.frame, 9, 9, 9, 9);
        draw_scene_sky(f.frame.get(), state, f.context, 0.0);
        EXPECT_EQ(test::rgba(*f.frame, 1, 1), r.corner) << r.name;
    }
}

// A face whose texels all differ, so a wrongly kept picture shows.
void store_pattern(assets::resource_manager& resources, const std::string& id, int seed) {
    core::pixel_data image = core::allocate_pixels(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = image.pixels + (static_cast<std::size_t>(y) * 16 + x) * 4u;
            // Red changes with the column and green with the row. The casts wrap above 255, but
            // steps of 15 over 16 texels still give distinct values, and the seed shifts the whole
            // pattern so that two faces differ.
            p[0] = static_cast<std::uint8_t>(x * 15 + seed);
            p[1] = static_cast<std::uint8_t>(y * 15 + seed * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 9 + seed * 7);
            p[3] = 255;
        }
    }
    resources.store_texture(id, std::move(image));
}

std::vector<std::uint8_t> bytes_of(const core::pixel_data& image) {
    return {image.pixels, image.pixels + static_cast<std::size_t>(image.width) * image.height * 4u};
}

TEST(SceneSky, KeptTextureSkyHasTheDrawnBytesAndFollowsViewAndImages) {
    test::runtime_fixture f(96, 64);
    assets::resource_manager& resources = f.context.resource_manager;
    for (int i = 0; i < 6; ++i) store_pattern(resources, face_ids[i], 20 * i);
    store_pattern(resources, "pano", 5);
    evaluated_scene_state state;
    state.settings.sky_enabled = true;
    for (int i = 0; i < 6; ++i) state.settings.sky_cubemap_ids[i] = face_ids[i];
    state.settings.sky_texture_id = "pano";
    f.context.camera.target = {0.3f, 0.2f, 1.0f};
    core::owned_pixels reference(96, 64);
    sky_picture_cache cache;
    int frame = 0;
    // Each step changes one thing, then draws three frames through the cache.
    const auto expect_drawn_bytes = [&](const char* step) {
        // The time keeps rising over all steps. A picture is kept after two draws of the same
        // view, so the third frame is the first that can come from the cache; fewer frames would
        // leave the copy untested.
        for (int k = 0; k < 3; ++k, ++frame) {
            test::fill(*reference, 1, 2, 3, 4);
            draw_scene_sky(reference.get(), state, f.context, 0.25 * frame);
            // The two targets start from different fills, so a pixel that either path fails to
            // write shows up as a difference.
            test::fill(*f.frame, 9, 9, 9, 9);
            draw_scene_sky(f.frame.get(), state, f.context, 0.25 * frame, &cache);
            ASSERT_EQ(bytes_of(*f.frame), bytes_of(*reference)) << step << ", frame " << k;
        }
    };
    state.settings.sky_source = "cubemap";
    expect_drawn_bytes("cube map");
    f.context.camera.yaw = 0.4f;
    expect_drawn_bytes("turned view");
    f.context.camera.position = {5.0f, 1.0f, -2.0f};
    // Position and target move together, so the viewing direction stays (0.3, 0.2, 1) apart from
    // rounding. A sky is infinitely far away and must look the same.
    f.context.camera.target = {5.3f, 1.2f, -1.0f};
    expect_drawn_bytes("moved, looking the same way");
    store_pattern(resources, face_ids[4], 99);
    expect_drawn_bytes("a face's new picture");
    state.settings.sky_intensity = 1.5f;
    expect_drawn_bytes("gain");
    state.settings.sky_rotation_degrees = 30.0f;
    expect_drawn_bytes("sky turn");
    state.settings.sky_source = "equirectangular";
    expect_drawn_bytes("panorama");
    store_pattern(resources, "pano", 77);
    expect_drawn_bytes("the panorama's new picture");
    // An incomplete cube map falls back to the procedural sky, which moves with time.
    state.settings.sky_source = "cubemap";
    // Index 2 is the py face. One missing face is enough to make the whole cube map unusable.
    state.settings.sky_cubemap_ids[2] = "missing";
    state.settings.sky_cloud_coverage = 0.5f;
    expect_drawn_bytes("procedural fallback");
}

// Drives the cache directly: drawn reports a finished picture, and copy_to fills the target and
// returns true only when view, images and size match what was kept.
TEST(SkyPictureCache, KeepsAPictureOnlyOnceTheViewStayedStill) {
    core::owned_pixels drawn(8, 4);
    test::fill(*drawn, 10, 20, 30, 255);
    sky_picture_images images;
    // An empty image will do here, since the test relies on its pointer and revision to identify
    // the picture, not on its pixels.
    images.images[0] = std::make_shared<core::pixel_data>();
    images.revisions[0] = 3;
    texture_sky_view_key view{};
    view.width = 8;
    view.height = 4;
    core::owned_pixels target(8, 4);
    sky_picture_cache cache;
    cache.drawn(*drawn, view, images);
    EXPECT_FALSE(cache.copy_to(target.get(), view, images)) << "one frame is no still view";
    cache.drawn(*drawn, view, images);
    ASSERT_TRUE(cache.copy_to(target.get(), view, images));
    EXPECT_EQ(test::rgba(*target, 7, 3), (std::vector<int>{10, 20, 30, 255}));

    // Each check below changes one part of the request, first a revision, then a view value, then
    // the target's size, and each alone must be enough to refuse the copy.
    sky_picture_images revised = images;
    revised.revisions[0] = 4;
    EXPECT_FALSE(cache.copy_to(target.get(), view, revised));
    texture_sky_view_key moved = view;
    moved.values[3] = 0.5f;
    EXPECT_FALSE(cache.copy_to(target.get(), moved, images));
    core::owned_pixels other_size(4, 4);
    EXPECT_FALSE(cache.copy_to(other_size.get(), view, images));
    cache.clear();
    EXPECT_FALSE(cache.copy_to(target.get(), view, images));
}

TEST(SceneSky, PreparationLightsTheSceneWithTheSnapshot) {
    test::runtime_fixture f;
    f.add_scene(0.0, 10.0);
    for (int i = 0; i < 6; ++i) test::store_solid(f.context.resource_manager, face_ids[i], 2, 2, 255, 255, 255);
    evaluated_scene_state state;
    state.has_scene = true;
    state.settings.sky_enabled = true;
    state.settings.sky_source = "cubemap";
    for (int i = 0; i < 6; ++i) state.settings.sky_cubemap_ids[i] = face_ids[i];
    state.settings.sky_affects_ambient = true;
    f.host.prepare_scene(state);
    // A white cube map: 0.35 less what bilinear truncation loses (254 here and there).
    EXPECT_NEAR(f.context.scene.ambient.r, 0.35f, 0.001f);
    EXPECT_NEAR(f.context.scene.ambient.b, 0.35f, 0.001f);
    ASSERT_NE(f.host.sky_caches[0], nullptr);
    // Searching backwards from position 0 can match only at the start, so this tests that the key
    // begins with the cube map prefix.
    EXPECT_EQ(f.host.sky_caches[0]->key.rfind("cubemap:", 0), 0u);

    // With neither flag set no snapshot is wanted, and the ambient light must drop to zero instead
    // of keeping the last value.
    state.settings.sky_affects_ambient = false;
    f.host.prepare_scene(state);
    EXPECT_FLOAT_EQ(f.context.scene.ambient.r, 0.0f);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
