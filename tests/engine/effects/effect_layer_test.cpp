#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "effects_test_util.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/effect_framebuffer_layer.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::bytes_of;
using test::pixel;

framebuffer_layer effect_layer(const std::string& id, const std::string& effect) {
    framebuffer_layer layer;
    layer.id = id;
    layer.source_type = framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = effect;
    layer.filter_mode = 0;
    set_parameter(layer.params, "fit", std::string("stretch"));
    return layer;
}

TEST(EffectOutputSize, ResolutionPolicies) {
    struct size_case {
        const char* what;
        int tw, th;
        std::vector<parameter> params;
        int w, h;
    };
    const size_case cases[] = {
        {"half of 1 x 1", 1, 1, {{"resolution_policy", std::string("half")}}, 1, 1},
        {"half of 1921 x 1081", 1921, 1081, {{"resolution_policy", std::string("half")}}, 960, 540},
        {"quarter", 100, 7, {{"resolution_policy", std::string("quarter")}}, 25, 1},
        {"scaled 10 uses 4", 100, 50, {{"resolution_policy", std::string("scaled")}, {"resolution_scale", 10.0f}}, 400, 200},
        {"scaled 0.01 uses 0.05", 100, 100, {{"resolution_policy", std::string("scaled")}, {"resolution_scale", 0.01f}}, 5, 5},
        {"scaled NaN uses 1", 30, 20, {{"resolution_policy", std::string("scaled")}, {"resolution_scale", NAN}}, 30, 20},
        {"native", 64, 48, {{"resolution_policy", std::string("native")}, {"framebuffer_width", 5}}, 64, 48},
        {"explicit width only", 1280, 720, {{"resolution_policy", std::string("explicit")}, {"framebuffer_width", 320}}, 320, 720},
        {"HALF in capitals is explicit", 64, 48, {{"resolution_policy", std::string("HALF")}, {"framebuffer_height", 9}}, 64, 9},
        {"float width 99.5 rounds to 100", 64, 48, {{"framebuffer_width", 99.5f}}, 100, 48},
        {"explicit above 16384 renders at 16384", 64, 48, {{"framebuffer_width", 100000}, {"framebuffer_height", 3e9f}}, 16384, 16384},
    };
    for (const size_case& c : cases) {
        core::pixel_data target{nullptr, c.tw, c.th};
        framebuffer_layer layer;
        layer.params = c.params;
        const layer_output_size size = compute_layer_output_size(layer, &target);
        EXPECT_EQ(size.width, c.w) << c.what;
        EXPECT_EQ(size.height, c.h) << c.what;
    }
    EXPECT_EQ(compute_layer_output_size(framebuffer_layer{}, nullptr).width, 1);
}

TEST(EffectCacheKey, ExactTextAndMilliseconds) {
    assets::resource_manager resources;
    framebuffer_layer layer;
    layer.id = "fb_layer_1";
    set_parameter(layer.params, "effect_speed", 1.0f);
    EXPECT_EQ(make_effect_cache_key(layer, "plasma", 640, 360, 1.5, resources),
              "fb_layer_1|plasma|640x360|1500|@0|@0|effect_speed=1.000000;");
    EXPECT_EQ(make_effect_cache_key(layer, "plasma", 1, 1, 1.0004, resources).find("|1000|") != std::string::npos, true);
    EXPECT_EQ(make_effect_cache_key(layer, "plasma", 1, 1, 1.0006, resources).find("|1001|") != std::string::npos, true);
    EXPECT_EQ(make_effect_cache_key(layer, "plasma", 1, 1, -0.0025, resources).find("|-3|") != std::string::npos, true);
    EXPECT_NE(make_effect_cache_key(layer, "plasma", 1, 1, 1e300, resources).find("|0|"), std::string::npos);
    EXPECT_NE(make_effect_cache_key(layer, "plasma", 1, 1, NAN, resources).find("|0|"), std::string::npos);

    // Texture ids with their revisions, parameters sorted by name.
    core::owned_pixels image(1, 1);
    resources.store_texture("wall", std::move(*image));
    core::owned_pixels again(1, 1);
    resources.store_texture("wall", std::move(*again));
    framebuffer_layer textured;
    textured.id = "L";
    textured.source_asset_id = "ignored";
    set_parameter(textured.params, "zeta", std::string("z"));
    set_parameter(textured.params, "effect_texture_id", std::string("wall"));
    set_parameter(textured.params, "alpha_source_texture_id", std::string("mask"));
    set_parameter(textured.params, "count", 3);
    EXPECT_EQ(make_effect_cache_key(textured, "effect.tunnel", 2, 3, 0.0, resources),
              "L|effect.tunnel|2x3|0|wall@2|mask@0|alpha_source_texture_id=mask;count=3;effect_texture_id=wall;zeta=z;");
    EXPECT_EQ(layer_params_signature({}), "");
}

framebuffer_layer_effect_cache cache_of(int entries, std::uint64_t first_frame) {
    framebuffer_layer_effect_cache cache;
    for (int i = 0; i < entries; ++i) {
        framebuffer_layer_effect_cache_entry& e = cache["k" + std::to_string(i)];
        e.last_used_frame = first_frame + static_cast<std::uint64_t>(i);
    }
    return cache;
}

TEST(EffectCacheTrim, KeepsNinetySixMostRecent) {
    framebuffer_layer_effect_cache full = cache_of(96, 0);
    trim_effect_cache(full, 5000);  // 96 very old entries: nothing happens
    EXPECT_EQ(full.size(), 96u);
    framebuffer_layer_effect_cache recent = cache_of(97, 1000);
    trim_effect_cache(recent, 1100);
    EXPECT_EQ(recent.size(), 96u);
    EXPECT_EQ(recent.count("k0"), 0u);  // the least recently used
    framebuffer_layer_effect_cache old = cache_of(120, 0);
    trim_effect_cache(old, 470);  // long unused, yet only down to 96: the oldest 24 go
    EXPECT_EQ(old.size(), 96u);
    EXPECT_EQ(old.count("k23"), 0u);
    EXPECT_EQ(old.count("k24"), 1u);
}

// Playing on after a stretch of other pictures (a crossfade bringing in a scene whose pictures
// were made long before, at the warm-up): from the second frame of new times on, every new picture
// takes storage a trim dropped. Had the trim dropped all the old pictures at once, the cache would
// fill up again over the next frames with no trim handing storage back, those frames making
// theirs anew once the spares ran out.
TEST(EffectCacheTrim, NewTimesAfterOldPicturesMakeNoNewStorage) {
    release_effect_cache_spares();
    constexpr int side = 16;
    constexpr int pictures = 21;  // a frame's
    framebuffer_layer_effect_cache cache = cache_of(96, 0);
    for (auto& [key, entry] : cache) {
        entry.width = side;
        entry.height = side;
        entry.pixels.assign(side * side * 4, 1);
    }
    std::set<const std::uint8_t*> storage;
    for (std::uint64_t frame = 1000; frame < 1010; ++frame) {
        for (int p = 0; p < pictures; ++p) {
            framebuffer_layer_effect_cache::node_type node =
                new_effect_cache_node("f" + std::to_string(frame) + "p" + std::to_string(p), side, side);
            if (frame > 1000) {
                EXPECT_EQ(storage.count(node.mapped().pixels.data()), 1u) << "frame " << frame << " picture " << p;
            }
            insert_effect_cache_node(cache, std::move(node), frame);
        }
        if (frame == 1000) {
            for (const auto& [key, entry] : cache) storage.insert(entry.pixels.data());
        }
        trim_effect_cache(cache, frame);
        EXPECT_EQ(cache.size(), 96u) << frame;
    }
    release_effect_cache_spares();
}

// A trimmed entry comes back as a new one: under its new key, with a zero-filled picture of the
// new size (never the old picture's bytes), and a key already held takes the new picture.
TEST(EffectCacheTrim, DroppedEntriesComeBackCleanUnderTheirNewKey) {
    release_effect_cache_spares();  // those of earlier trims on this thread
    framebuffer_layer_effect_cache cache = cache_of(97, 1000);
    cache["k0"].pixels.assign(32, 200);
    cache["k0"].width = 4;
    cache["k0"].height = 2;
    const std::uint8_t* dropped = cache["k0"].pixels.data();
    trim_effect_cache(cache, 1100);
    ASSERT_EQ(cache.count("k0"), 0u);

    framebuffer_layer_effect_cache::node_type node = new_effect_cache_node("fresh", 2, 3);
    ASSERT_FALSE(node.empty());
    EXPECT_EQ(node.key(), "fresh");
    EXPECT_EQ(node.mapped().width, 2);
    EXPECT_EQ(node.mapped().height, 3);
    EXPECT_EQ(node.mapped().pixels.data(), dropped);
    EXPECT_EQ(node.mapped().pixels, core::large_bytes(24, 0));
    node.mapped().pixels[5] = 7;
    framebuffer_layer_effect_cache_entry& placed = insert_effect_cache_node(cache, std::move(node), 1101);
    EXPECT_EQ(&placed, &cache.at("fresh"));
    EXPECT_EQ(placed.last_used_frame, 1101u);
    EXPECT_EQ(placed.pixels[5], 7);

    framebuffer_layer_effect_cache::node_type again = new_effect_cache_node("fresh", 1, 1);
    again.mapped().pixels = {1, 2, 3, 4};
    framebuffer_layer_effect_cache_entry& replaced = insert_effect_cache_node(cache, std::move(again), 1102);
    EXPECT_EQ(&replaced, &cache.at("fresh"));
    EXPECT_EQ(replaced.width, 1);
    EXPECT_EQ(replaced.height, 1);
    EXPECT_EQ(replaced.pixels, (core::large_bytes{1, 2, 3, 4}));
    EXPECT_EQ(replaced.last_used_frame, 1102u);
}

// A frame of a new time drops as many pictures as it makes, of mixed sizes: each new picture takes
// the dropped storage that fits it most closely, so a large one never grows a small one's.
TEST(EffectCacheTrim, NewPicturesTakeTheSparesThatFitThem) {
    release_effect_cache_spares();
    framebuffer_layer_effect_cache cache = cache_of(99, 1000);
    cache["k0"].pixels.assign(64 * 64 * 4, 1);
    cache["k1"].pixels.assign(4 * 4 * 4, 1);
    cache["k2"].pixels.assign(16 * 16 * 4, 1);
    const std::uint8_t* large = cache["k0"].pixels.data();
    const std::uint8_t* small = cache["k1"].pixels.data();
    const std::uint8_t* middle = cache["k2"].pixels.data();
    trim_effect_cache(cache, 1100);
    ASSERT_EQ(cache.size(), 96u);

    framebuffer_layer_effect_cache::node_type a = new_effect_cache_node("a", 60, 60);
    framebuffer_layer_effect_cache::node_type b = new_effect_cache_node("b", 3, 4);
    framebuffer_layer_effect_cache::node_type c = new_effect_cache_node("c", 16, 16);
    EXPECT_EQ(a.mapped().pixels.data(), large);
    EXPECT_EQ(b.mapped().pixels.data(), small);
    EXPECT_EQ(c.mapped().pixels.data(), middle);
    EXPECT_EQ(a.mapped().pixels, core::large_bytes(60 * 60 * 4, 0));
}

// A trim drops the pictures of an older frame, whose sizes match the next frame's only on the
// whole: a spare serves only a picture it holds without being more than twice its size, and the
// others stay for pictures of their own size. A small picture taking a large spare, or a large
// one taking a small spare and making its storage anew, would leave a later frame without its
// large storage, to be made anew again.
TEST(EffectCacheTrim, SparesServeOnlyPicturesTheyFit) {
    release_effect_cache_spares();
    framebuffer_layer_effect_cache cache = cache_of(98, 1000);
    cache["k0"].pixels.assign(64 * 64 * 4, 1);
    cache["k1"].pixels.assign(4 * 4 * 4, 1);
    const std::uint8_t* large = cache["k0"].pixels.data();
    const std::uint8_t* small = cache["k1"].pixels.data();
    trim_effect_cache(cache, 1100);
    ASSERT_EQ(cache.size(), 96u);

    framebuffer_layer_effect_cache::node_type middle = new_effect_cache_node("middle", 16, 16);
    EXPECT_NE(middle.mapped().pixels.data(), large);
    EXPECT_NE(middle.mapped().pixels.data(), small);
    EXPECT_EQ(middle.mapped().pixels, core::large_bytes(16 * 16 * 4, 0));
    framebuffer_layer_effect_cache::node_type big = new_effect_cache_node("big", 60, 60);
    EXPECT_EQ(big.mapped().pixels.data(), large);
    EXPECT_EQ(big.mapped().pixels, core::large_bytes(60 * 60 * 4, 0));
    framebuffer_layer_effect_cache::node_type tiny = new_effect_cache_node("tiny", 3, 4);
    EXPECT_EQ(tiny.mapped().pixels.data(), small);

    // A large spare left over while only small pictures come stays for the next large one.
    insert_effect_cache_node(cache, std::move(big), 1101);
    cache = cache_of(97, 2000);
    cache["k0"].pixels.assign(64 * 64 * 4, 1);
    large = cache["k0"].pixels.data();
    trim_effect_cache(cache, 2100);
    for (int i = 0; i < 3; ++i) EXPECT_NE(new_effect_cache_node("only", 2, 2).mapped().pixels.data(), large);
    EXPECT_EQ(new_effect_cache_node("later", 64, 64).mapped().pixels.data(), large);
}

// Past the limits (64 spares, 64 MiB) the spares kept longest go first: storage no picture asks for
// any more (64 small spares of a size gone) leaves room for the next frames' dropped pictures, and
// a trim dropping more storage than the budget holds keeps the newest of it.
TEST(EffectCacheTrim, PastTheLimitsTheSparesKeptLongestGo) {
    release_effect_cache_spares();
    framebuffer_layer_effect_cache stale = cache_of(96 + 64, 1000);
    for (int i = 0; i < 64; ++i) stale["k" + std::to_string(i)].pixels.reserve(16);
    trim_effect_cache(stale, 1100);
    framebuffer_layer_effect_cache cache = cache_of(96 + 3, 2000);
    std::vector<const std::uint8_t*> dropped;
    for (int i = 0; i < 3; ++i) {
        cache["k" + std::to_string(i)].pixels.assign(64 * 64 * 4, 1);
        dropped.push_back(cache["k" + std::to_string(i)].pixels.data());
    }
    trim_effect_cache(cache, 2100);
    for (int i = 0; i < 3; ++i) {
        const std::uint8_t* got = new_effect_cache_node("n" + std::to_string(i), 60, 60).mapped().pixels.data();
        EXPECT_NE(std::find(dropped.begin(), dropped.end(), got), dropped.end()) << i;
    }

    release_effect_cache_spares();
    constexpr std::size_t large = std::size_t{16} << 20;
    constexpr std::size_t small = 1024;
    cache = cache_of(96 + 5 + 60, 1000);
    // Sixty small spares after five large ones leave room for three of these: k2, k3 and k4.
    std::vector<const std::uint8_t*> large_kept;
    for (int i = 0; i < 5 + 60; ++i) {
        framebuffer_layer_effect_cache_entry& entry = cache["k" + std::to_string(i)];
        entry.pixels.reserve(i < 5 ? large : small);
        if (i >= 2 && i < 5) large_kept.push_back(entry.pixels.data());
    }
    trim_effect_cache(cache, 1200);  // drops k0..k64, the large ones first
    ASSERT_EQ(cache.size(), 96u);
    int small_storage = 0;
    for (int i = 0; i < 60; ++i) {
        small_storage += new_effect_cache_node("s" + std::to_string(i), 16, 16).mapped().pixels.capacity() == small;
    }
    EXPECT_EQ(small_storage, 60);
    std::vector<framebuffer_layer_effect_cache::node_type> big;
    for (int i = 0; i < 3; ++i) {
        big.push_back(new_effect_cache_node("big" + std::to_string(i), 2048, 2048));
        const std::uint8_t* got = big.back().mapped().pixels.data();
        EXPECT_NE(std::find(large_kept.begin(), large_kept.end(), got), large_kept.end()) << i;
    }
}

struct effect_fixture {
    assets::resource_manager resources;
    engine::project project;
    std::vector<std::uint8_t> scratch;
    framebuffer_layer_effect_cache cache;
    framebuffer_layer_render_stats stats;

    void draw(core::pixel_data& target, const framebuffer_layer& layer, double time, std::uint64_t frame) {
        draw_effect_framebuffer_layer(&target, layer, resources, project, time, scratch, cache, frame, &stats, nullptr);
    }
};

TEST(EffectLayer, SecondDrawOfTheSamePictureIsACacheHit) {
    effect_fixture f;
    core::owned_pixels target(8, 6);
    framebuffer_layer layer = effect_layer("a", "twirl");
    f.draw(*target, layer, 1.0, 1);
    f.draw(*target, layer, 1.0, 1);
    EXPECT_EQ(f.stats.cache_misses, 1);
    EXPECT_EQ(f.stats.cache_hits, 1);
    EXPECT_EQ(f.stats.procedural_layers, 2);
    EXPECT_EQ(f.stats.procedural_pixels, 96);
    EXPECT_EQ(f.stats.scratch_bytes, 8u * 6u * 4u);
    set_parameter(layer.params, "effect_speed", 2.0f);  // a new key: rendered again, old entry kept
    f.draw(*target, layer, 1.0, 2);
    EXPECT_EQ(f.stats.cache_misses, 2);
    EXPECT_EQ(f.cache.size(), 2u);
    // Twirl draws opaque pixels through the stretched layer.
    EXPECT_EQ(pixel(*target, 3, 3)[3], 255);
}

TEST(EffectLayer, UnknownEffectsShowTheTunnel) {
    effect_fixture f;
    core::owned_pixels unknown(6, 6);
    core::owned_pixels tunnel(6, 6);
    f.draw(*unknown, effect_layer("x", "no_such_effect"), 0.5, 1);
    f.draw(*tunnel, effect_layer("x", ""), 0.5, 1);
    EXPECT_EQ(bytes_of(*unknown), bytes_of(*tunnel));
    EXPECT_EQ(f.stats.missing_effects, 0);
}

TEST(EffectLayer, GlitchEffectsKeepTheirAlphaSourceToThemselves) {
    // A grey alpha source halves the glitch image once (the effect applies it while
    // sampling, the compositor leaves it alone); a black one masks the twirl in the compositor.
    effect_fixture f;
    core::owned_pixels grey(1, 1);
    test::fill(*grey, 128, 128, 128, 255);
    f.resources.store_texture("grey", std::move(*grey));
    core::owned_pixels black(1, 1);
    test::fill(*black, 0, 0, 0, 255);
    f.resources.store_texture("black", std::move(*black));
    core::owned_pixels image(2, 2);
    test::fill(*image, 255, 255, 255, 255);
    f.resources.store_texture("img", std::move(*image));

    framebuffer_layer glitch = effect_layer("g", "effect.glitch_breakup");
    set_parameter(glitch.params, "effect_texture_id", std::string("img"));
    set_parameter(glitch.params, "alpha_source_texture_id", std::string("grey"));
    core::owned_pixels once(4, 4);
    f.draw(*once, glitch, 0.0, 1);
    EXPECT_NEAR(pixel(*once, 1, 1)[0], 128, 1);  // white at half opacity over black, not a quarter

    framebuffer_layer twirl = effect_layer("t", "twirl");
    set_parameter(twirl.params, "alpha_source_texture_id", std::string("black"));
    core::owned_pixels masked(4, 4);
    f.draw(*masked, twirl, 0.0, 1);
    EXPECT_EQ(pixel(*masked, 1, 1)[3], 0);
}

TEST(EffectLayer, HundredDistinctLayersInOneFrame) {
    // Each draw may trim the entry it just made; its picture must survive the drawing.
    effect_fixture f;
    core::owned_pixels target(4, 4);
    for (int i = 0; i < 100; ++i) {
        framebuffer_layer layer = effect_layer("layer" + std::to_string(i), i % 2 ? "twirl" : "effect.tunnel");
        layer.opacity = 0.5f;
        f.draw(*target, layer, 2.0, 7);
    }
    EXPECT_EQ(f.cache.size(), 96u);
    EXPECT_EQ(f.stats.cache_misses, 100);
}

TEST(EffectLayer, NothingForEmptyTargetsOrZeroOpacity) {
    effect_fixture f;
    core::owned_pixels empty;
    f.draw(*empty, effect_layer("a", "twirl"), 0.0, 1);
    framebuffer_layer hidden = effect_layer("a", "twirl");
    hidden.opacity = 0.0f;
    core::owned_pixels target(2, 2);
    f.draw(*target, hidden, 0.0, 1);
    EXPECT_EQ(f.stats.layers_sampled + f.stats.cache_misses + f.stats.procedural_layers, 0);
    EXPECT_TRUE(f.cache.empty());
}

TEST(EffectPrecache, RendersMissingPicturesInParallelThenDrawsHit) {
    test::thread_count_scope eight(8);
    effect_fixture f;
    core::owned_pixels target(16, 12);
    std::vector<framebuffer_layer> layers;
    for (int i = 0; i < 3; ++i) layers.push_back(effect_layer("p" + std::to_string(i), i == 1 ? "twirl" : ""));
    framebuffer_layer image;
    layers.push_back(image);  // not an effect: passed over
    framebuffer_layer faint = effect_layer("faint", "twirl");
    faint.opacity = 0.0001f;
    layers.push_back(faint);
    const framebuffer_layer_render_stats s = precache_procedural_framebuffer_layers(
        target.get(), layers, f.resources, f.project, 0.25, f.cache, 3);
    EXPECT_EQ(s.cache_misses, 3);
    EXPECT_EQ(s.parallel_jobs, 3);
    EXPECT_EQ(s.parallel_caller_items + s.parallel_worker_items, 3);
    EXPECT_EQ(s.procedural_pixels, 3 * 16 * 12);
    EXPECT_EQ(s.cache_hits, 0);
    f.draw(*target, layers[0], 0.25, 3);
    EXPECT_EQ(f.stats.cache_hits, 1);
    EXPECT_EQ(f.stats.cache_misses, 0);

    // A second pre-render finds everything: no jobs, all zero.
    const framebuffer_layer_render_stats again = precache_procedural_framebuffer_layers(
        target.get(), layers, f.resources, f.project, 0.25, f.cache, 4);
    EXPECT_EQ(again.cache_misses + again.parallel_jobs, 0);
    EXPECT_EQ(f.cache.at(make_effect_cache_key(layers[2], "effect.tunnel", 16, 12, 0.25, f.resources)).last_used_frame, 4u);

    // One job runs on the calling thread and adds nothing to the parallel counters.
    const framebuffer_layer_render_stats one = precache_procedural_framebuffer_layers(
        target.get(), {effect_layer("solo", "twirl")}, f.resources, f.project, 0.25, f.cache, 5);
    EXPECT_EQ(one.cache_misses, 1);
    EXPECT_EQ(one.parallel_jobs, 0);
}

TEST(EffectPrecache, NoQualifyingLayersLeavesTheCacheUntrimmed) {
    effect_fixture f;
    f.cache = cache_of(100, 0);
    core::owned_pixels target(4, 4);
    const framebuffer_layer_render_stats s =
        precache_procedural_framebuffer_layers(target.get(), {framebuffer_layer{}}, f.resources, f.project, 0.0, f.cache, 9999);
    EXPECT_EQ(s.cache_misses + s.parallel_jobs + s.missing_effects, 0);
    EXPECT_EQ(f.cache.size(), 100u);
}

TEST(EffectPrecache, SameBytesWithOneTwoAndEightThreads) {
    std::vector<std::vector<std::uint8_t>> runs;
    for (int threads : {1, 2, 8}) {
        test::thread_count_scope scope(threads);
        effect_fixture f;
        core::owned_pixels target(40, 30);
        std::vector<framebuffer_layer> layers;
        for (int i = 0; i < 5; ++i) layers.push_back(effect_layer("q" + std::to_string(i), i % 2 ? "twirl" : ""));
        precache_procedural_framebuffer_layers(target.get(), layers, f.resources, f.project, 1.5, f.cache, 1);
        std::vector<std::uint8_t> all;
        for (const framebuffer_layer& layer : layers) {
            const auto& entry = f.cache.at(make_effect_cache_key(layer, layer.effect_id.empty() ? "effect.tunnel" : layer.effect_id,
                                                                 40, 30, 1.5, f.resources));
            all.insert(all.end(), entry.pixels.begin(), entry.pixels.end());
        }
        runs.push_back(all);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

// Pictures whose effects draw by rows are shared out as bands of rows (70 rows: four bands apiece on
// eight threads); every picture must be the one a whole render on one thread gives.
TEST(EffectPrecache, BandsOfRowsGiveTheWholeRendersBytes) {
    const char* const banded[] = {"",          "twirl",           "rings",           "plasma",
                                  "checker_scroll", "effect.caustics", "effect.star_trails", "effect.starfield",
                                  "effect.nebula",  "effect.meteor_shower"};
    std::vector<framebuffer_layer> layers;
    for (const char* id : banded) layers.push_back(effect_layer(std::string("b") + id, id));
    layers.push_back(effect_layer("whole", "flare_particles"));
    const auto picture = [](const effect_fixture& f, const framebuffer_layer& layer) {
        const std::string& id = layer.effect_id.empty() ? std::string("effect.tunnel") : layer.effect_id;
        return f.cache.at(make_effect_cache_key(layer, id, 130, 70, 2.75, f.resources)).pixels;
    };
    core::owned_pixels target(130, 70);
    effect_fixture together;
    {
        test::thread_count_scope eight(8);
        const framebuffer_layer_render_stats s = precache_procedural_framebuffer_layers(
            target.get(), layers, together.resources, together.project, 2.75, together.cache, 1);
        EXPECT_EQ(s.cache_misses, 11);
        EXPECT_EQ(s.parallel_jobs, 10 * 4 + 1);
        EXPECT_EQ(s.procedural_pixels, 11 * 130 * 70);
    }
    test::thread_count_scope one(1);
    for (const framebuffer_layer& layer : layers) {
        effect_fixture alone;
        precache_procedural_framebuffer_layers(target.get(), {layer}, alone.resources, alone.project, 2.75,
                                               alone.cache, 1);
        EXPECT_TRUE(picture(together, layer) == picture(alone, layer)) << layer.id;
    }
}

// The items a pre-render hands the pool, in the order it takes them: the pictures drawn on threads
// of their own first, whole pictures next, bands last (covering every row once); a blob picture
// too short for its own threads is an ordinary whole picture, and with one thread none has threads
// of its own.
TEST(EffectPrecache, PlanPutsOwnThreadPicturesFirstAndBandsLast) {
    struct planned {
        int job;
        int first;
        int end;
        bool operator==(const planned&) const = default;
    };
    struct plan_case {
        const char* name;
        int threads;
        int bands;
        bool accelerated;
        std::vector<planned> expected;
    };
    const std::pair<const char*, int> pictures[] = {
        {"effect.blobs_3d", 180}, {"twirl", 70}, {"flare_particles", 70}, {"effect.blobs_2d", 127}, {"effect.blobs_2d", 128}};
    const plan_case cases[] = {
        {"four threads", 4, 4, false,
         {{0, 0, 0}, {4, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 17}, {1, 17, 35}, {1, 35, 52}, {1, 52, 70}}},
        {"two threads", 2, 2, false, {{0, 0, 0}, {4, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 35}, {1, 35, 70}}},
        {"fewer bands than threads", 8, 8, false,
         {{0, 0, 0}, {4, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 17}, {1, 17, 35}, {1, 35, 52}, {1, 52, 70}}},
        {"accelerated", 8, 8, true, {{0, 0, 0}, {4, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {"one thread", 1, 1, false, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}},
    };
    std::vector<framebuffer_layer> layers;
    for (const auto& [id, rows] : pictures) layers.push_back(effect_layer(id, id));
    for (const plan_case& c : cases) {
        test::thread_count_scope threads(c.threads);
        std::vector<effect_render_job> jobs;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            effect_render_job& job = jobs.emplace_back();
            job.layer = &layers[i];
            job.definition = resolve_layer_effect(layers[i].effect_id);
            ASSERT_NE(job.definition, nullptr) << layers[i].effect_id;
            job.width = 320;
            job.height = pictures[i].second;
        }
        std::vector<effect_render_item> items;
        plan_effect_render_items(jobs, c.bands, c.accelerated, items);
        std::vector<planned> got;
        for (const effect_render_item& item : items) got.push_back({item.job, item.band.first, item.band.end});
        EXPECT_TRUE(got == c.expected) << c.name;
    }
}

// A frame of a new time renders its pictures into storage dropped by earlier trims, which still
// holds old pictures: every picture, banded or whole, must come out as on fresh storage.
TEST(EffectPrecache, PicturesOnDroppedStorageMatchFreshRenders) {
    const char* const ids[] = {"", "twirl", "effect.starfield", "flare_particles"};
    std::vector<framebuffer_layer> layers;
    for (const char* id : ids) layers.push_back(effect_layer(std::string("s") + id, id));
    const auto pictures = [&](effect_fixture& f) {
        core::owned_pixels target(96, 64);
        precache_procedural_framebuffer_layers(target.get(), layers, f.resources, f.project, 3.5, f.cache, 2000);
        std::vector<core::large_bytes> all;
        for (const framebuffer_layer& layer : layers) {
            const std::string id = layer.effect_id.empty() ? std::string("effect.tunnel") : layer.effect_id;
            all.push_back(f.cache.at(make_effect_cache_key(layer, id, 96, 64, 3.5, f.resources)).pixels);
        }
        return all;
    };
    test::thread_count_scope eight(8);
    release_effect_cache_spares();
    effect_fixture fresh;
    const std::vector<core::large_bytes> expected = pictures(fresh);

    // Old opaque pictures of the same size dropped into this thread's spares.
    release_effect_cache_spares();
    framebuffer_layer_effect_cache old = cache_of(96 + 4, 0);
    for (auto& [key, entry] : old) entry.pixels.assign(96 * 64 * 4, 0xAB);
    trim_effect_cache(old, 1000);
    effect_fixture reused;
    EXPECT_TRUE(pictures(reused) == expected);
}

// Dropped storage of other sizes: larger pictures (every row old bytes), smaller ones (left to
// pictures of their size), and small pictures in storage once larger (old bytes past the end).
// Each new picture must still come out as on fresh storage.
TEST(EffectPrecache, PicturesOnDroppedStorageOfOtherSizesMatchFreshRenders) {
    const char* const ids[] = {"", "twirl", "effect.starfield", "rings"};
    std::vector<framebuffer_layer> layers;
    for (const char* id : ids) layers.push_back(effect_layer(std::string("o") + id, id));
    const auto pictures = [&](effect_fixture& f) {
        core::owned_pixels target(96, 64);
        precache_procedural_framebuffer_layers(target.get(), layers, f.resources, f.project, 1.25, f.cache, 3000);
        std::vector<core::large_bytes> all;
        for (const framebuffer_layer& layer : layers) {
            const std::string id = layer.effect_id.empty() ? std::string("effect.tunnel") : layer.effect_id;
            all.push_back(f.cache.at(make_effect_cache_key(layer, id, 96, 64, 1.25, f.resources)).pixels);
        }
        return all;
    };
    test::thread_count_scope eight(8);
    release_effect_cache_spares();
    effect_fixture fresh;
    const std::vector<core::large_bytes> expected = pictures(fresh);

    struct old_size {
        std::size_t bytes;     // the old picture
        std::size_t capacity;  // its storage, filled with old bytes before it shrank
    };
    const old_size cases[] = {{96 * 80 * 4, 96 * 80 * 4}, {96 * 40 * 4 + 7, 96 * 40 * 4 + 7},
                              {96 * 8 * 4, 96 * 64 * 4}, {96 * 30 * 4 + 3, 96 * 70 * 4}};
    for (const old_size& c : cases) {
        release_effect_cache_spares();
        framebuffer_layer_effect_cache old = cache_of(96 + 4, 0);
        for (auto& [key, entry] : old) {
            entry.pixels.assign(c.capacity, 0xAB);
            entry.pixels.resize(c.bytes);
        }
        trim_effect_cache(old, 1000);
        effect_fixture reused;
        EXPECT_TRUE(pictures(reused) == expected) << "old pictures of " << c.bytes << " bytes in " << c.capacity;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
