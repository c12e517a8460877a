/*
 * Checks how a scene's framebuffer layers are drawn in order, by an accelerator where it takes
 * them and on the CPU otherwise, and what the returned statistics count. A scripted accelerator is
 * installed for the current thread and logs the batches and effect renders it is offered, while a
 * fixture holds the scene, textures, scratch memory and effect cache that successive composites
 * share. Layers carry their settings in a keyframe at time 0, so tests that vary a setting edit
 * that key's state. The tests then compare pixels, logs and counters, including across thread
 * counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effects_test_util.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/framebuffer_layer_compositor.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::bytes_of;
using test::pixel;

// Supports layers whose name starts with "gpu"; draws or declines batches as
// scripted and records every batch and effect render it is offered.
class scripted_accelerator : public procedural_effect_accelerator {
public:
    // Logs the request and declines it, so the effect still has to be rendered on the CPU. The
    // lock is needed because effect layers are rendered on pool threads, which can arrive here at
    // the same time.
    bool render_effect(const std::string& id, const procedural_effect_context&) override {
        std::lock_guard<std::mutex> lock(m);
        rendered.push_back(id);
        return false;
    }
    bool draw_procedural_sky(core::pixel_data*, const renderer::camera&, const scene_settings&, double) override {
        return false;
    }
    // True only when the name begins with "gpu"; the same letters further along do not count.
    // Tests steer a layer to the accelerator or the CPU through its name alone.
    bool supports_layer(const framebuffer_layer& layer) override { return layer.name.rfind("gpu", 0) == 0; }
    layer_batch_result draw_layers(core::pixel_data*, const std::vector<const framebuffer_layer*>& layers,
                                   const assets::resource_manager&, const engine::project&, double,
                                   const core::float_data* depth) override {
        std::vector<std::string> ids;
        for (const framebuffer_layer* l : layers) ids.push_back(l->id);
        // Logged before the decision to draw, so a declined batch is recorded as well.
        batches.push_back(ids);
        EXPECT_EQ(depth, nullptr);
        if (!draw) return {};
        // Fixed figures per batch, which lets a test check that they are summed: two batches
        // report 4 passes and 1.0 ms.
        return {true, static_cast<std::int32_t>(layers.size()), 2, 1, 1, 0.5};
    }
    bool apply_postprocess(core::pixel_data*, const final_postprocess_values&) override { return false; }

    bool draw = true;
    std::vector<std::vector<std::string>> batches;
    std::mutex m;
    std::vector<std::string> rendered;
};

// Gives the layer one key at time 0 holding a copy of its settings. The copy is taken before the
// key is added, so the stored state does not contain the key itself. Changing the outer layer
// afterwards leaves the key as it was.
framebuffer_layer keyed(framebuffer_layer layer) {
    framebuffer_layer_keyframe key;
    key.time = 0.0;
    key.state = layer;
    layer.keyframes.push_back(key);
    return layer;
}

framebuffer_layer image_layer(const std::string& id, const std::string& name, int z) {
    framebuffer_layer layer;
    layer.id = id;
    layer.name = name;
    layer.z_order = z;
    layer.source_asset_id = "img";
    layer.filter_mode = 0;
    set_parameter(layer.params, "fit", std::string("stretch"));
    return keyed(layer);
}

// Starts from an image layer, whose key still describes an image. That key is dropped and a new
// one made once the source type and effect are set; without this the layer would have two keys at
// time 0 that disagree.
framebuffer_layer effect_layer(const std::string& id, const std::string& name, int z, const char* effect = "twirl") {
    framebuffer_layer layer = image_layer(id, name, z);
    layer.source_type = framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = effect;
    layer.keyframes.clear();
    return keyed(layer);
}

// The cache and scratch memory outlive a single composite, so a second call on the same fixture
// can hit what the first one rendered. A test that needs a cold cache makes a new fixture.
struct compositor_fixture {
    assets::resource_manager resources;
    engine::project project;
    scene_record scene;
    std::vector<std::uint8_t> scratch;
    framebuffer_layer_effect_cache cache;

    compositor_fixture() {
        core::owned_pixels img(2, 2);
        // Channel 1 is 200 here, and the tests read that channel to tell whether this image
        // reached a pixel.
        test::fill(*img, 10, 200, 30, 255);
        resources.store_texture("img", std::move(*img));
    }

    framebuffer_layer_render_stats composite(core::pixel_data& target, bool below, double time, std::uint64_t frame,
                                             const core::float_data* depth = nullptr) {
        return draw_framebuffer_layers(&target, scene, resources, project, below, time, scratch, cache, frame, depth);
    }
};

// Neighbouring supported layers go out as one batch and an unsupported one ends it: a and b
// together, c on the CPU, then d alone. Joining d to the first batch would draw it beneath c.
TEST(Compositor, MaximalBatchesAroundUnsupportedLayers) {
    auto accelerator = std::make_shared<scripted_accelerator>();
    scoped_thread_accelerator scope({accelerator, true});
    compositor_fixture f;
    f.scene.framebuffer_layers = {image_layer("a", "gpu a", 1), image_layer("b", "gpu b", 2),
                                  image_layer("c", "cpu c", 3), effect_layer("d", "gpu d", 4)};
    core::owned_pixels target(4, 4);
    const framebuffer_layer_render_stats s = f.composite(*target, false, 0.0, 1);
    EXPECT_EQ(accelerator->batches, (std::vector<std::vector<std::string>>{{"a", "b"}, {"d"}}));
    EXPECT_EQ(s.gpu_layers, 3);
    EXPECT_EQ(s.layers_sampled, 4);
    EXPECT_EQ(s.image_layers, 3);
    EXPECT_EQ(s.procedural_layers, 1);
    EXPECT_EQ(s.gpu_passes, 4);
    EXPECT_EQ(s.gpu_ms, 1.0);
    EXPECT_EQ(pixel(*target, 0, 0)[1], 200);  // c drawn on the CPU
    EXPECT_TRUE(accelerator->rendered.empty());  // supported effects are not pre-rendered
}

TEST(Compositor, DeclinedBatchesLookLikeNoAccelerator) {
    compositor_fixture f;
    // The scene mixes an image, two supported effects and an effect with an empty id that the
    // accelerator does not support. The three effects account for the three cache misses.
    f.scene.framebuffer_layers = {image_layer("a", "gpu a", 1), effect_layer("b", "gpu b", 2),
                                  effect_layer("c", "cpu c", 3, ""), effect_layer("d", "gpu d", 4)};
    f.scene.framebuffer_layers[1].keyframes[0].state.opacity = 0.5f;
    core::owned_pixels plain(8, 8);
    const framebuffer_layer_render_stats none = f.composite(*plain, false, 0.3, 1);
    EXPECT_EQ(none.gpu_layers, 0);
    EXPECT_EQ(none.layers_sampled, 4);
    EXPECT_EQ(none.cache_misses, 3);
    EXPECT_EQ(none.cache_hits, 0);  // pre-rendered layers count as misses only

    // Installed only after the plain picture was made, so that one was drawn with no accelerator
    // at all.
    auto accelerator = std::make_shared<scripted_accelerator>();
    accelerator->draw = false;
    scoped_thread_accelerator scope({accelerator, true});
    // A new fixture, because the first one's cache already holds these effects for the same time
    // and would turn the expected misses into hits.
    compositor_fixture g;
    g.scene = f.scene;
    core::owned_pixels declined(8, 8);
    const framebuffer_layer_render_stats s = g.composite(*declined, false, 0.3, 1);
    EXPECT_EQ(bytes_of(*declined), bytes_of(*plain));
    EXPECT_EQ(accelerator->batches.size(), 2u);
    EXPECT_EQ(s.gpu_layers, 0);
    EXPECT_EQ(s.layers_sampled, 4);
    EXPECT_EQ(s.cache_misses, 3);
    EXPECT_EQ(s.parallel_jobs, 0);  // only c was pre-rendered, alone
    // Every effect render went to the accelerator first with the layer's own id.
    std::vector<std::string> rendered = accelerator->rendered;
    // Sorted so that the check does not depend on the order in which the effects were rendered.
    // The layer with the empty id shows up as effect.tunnel, and the two twirls come from the
    // batches that were declined.
    std::sort(rendered.begin(), rendered.end());
    EXPECT_EQ(rendered, (std::vector<std::string>{"effect.tunnel", "twirl", "twirl"}));
}

TEST(Compositor, BelowAndAboveTheAnchorAndTheOpacityThreshold) {
    compositor_fixture f;
    framebuffer_layer faint = image_layer("faint", "cpu", 5);
    faint.keyframes[0].state.opacity = 0.0001f;
    framebuffer_layer barely = image_layer("barely", "cpu", 6);
    barely.keyframes[0].state.opacity = 0.00011f;
    f.scene.framebuffer_layers = {image_layer("under", "cpu", -1), faint, barely};
    core::owned_pixels target(2, 2);
    EXPECT_EQ(f.composite(*target, true, 0.0, 1).layers_sampled, 1);  // no anchor: negative z below
    EXPECT_EQ(f.composite(*target, false, 0.0, 1).layers_sampled, 1);  // 0.0001 is not drawn, 0.00011 is
}

TEST(Compositor, CacheHitsAcrossFramesUntilTheTimeMoves) {
    compositor_fixture f;
    f.scene.framebuffer_layers = {effect_layer("e", "cpu", 1)};
    core::owned_pixels target(6, 6);
    const framebuffer_layer_render_stats first = f.composite(*target, false, 1.0, 1);
    EXPECT_EQ(first.cache_misses, 1);
    EXPECT_EQ(first.cache_hits, 0);
    EXPECT_GE(first.effect_generation_ms, 0.0);
    const framebuffer_layer_render_stats same = f.composite(*target, false, 1.0, 2);
    EXPECT_EQ(same.cache_misses, 0);
    EXPECT_EQ(same.cache_hits, 1);
    // A step of two thousandths of a second is already enough to need a new render.
    const framebuffer_layer_render_stats moved = f.composite(*target, false, 1.002, 3);
    EXPECT_EQ(moved.cache_misses, 1);
    EXPECT_EQ(moved.cache_hits, 0);
}

TEST(Compositor, SingleLayerCountsAndMissingTextures) {
    compositor_fixture f;
    core::owned_pixels target(3, 3);
    framebuffer_layer missing = image_layer("m", "cpu", 0);
    // An id that is not in the store counts as a missing texture. The empty id tried next names no
    // texture, so it counts as none.
    missing.source_asset_id = "nowhere";
    framebuffer_layer_render_stats s =
        draw_framebuffer_layer(target.get(), missing, f.resources, f.project, 0.0, f.scratch, f.cache, 1, nullptr);
    EXPECT_EQ(s.layers_sampled, 1);
    EXPECT_EQ(s.missing_textures, 1);
    missing.source_asset_id.clear();
    s = draw_framebuffer_layer(target.get(), missing, f.resources, f.project, 0.0, f.scratch, f.cache, 1, nullptr);
    EXPECT_EQ(s.missing_textures, 0);
    framebuffer_layer anchor = image_layer("s", "cpu", 0);
    anchor.source_type = framebuffer_layer_source_type::scene_3d;
    // A scene anchor draws no picture of its own and is accepted even with a null target. It still
    // counts as a sampled layer, but not as an image layer.
    s = draw_framebuffer_layer(nullptr, anchor, f.resources, f.project, 0.0, f.scratch, f.cache, 1, nullptr);
    EXPECT_EQ(s.layers_sampled, 1);
    EXPECT_EQ(s.image_layers, 0);
}

TEST(Compositor, OccludingImageLayersAreNotHiddenHere) {
    compositor_fixture f;
    framebuffer_layer layer = image_layer("o", "cpu", 1);
    // Set in the key's state only, so the outer layer's own parameters do not have it.
    set_parameter(layer.keyframes[0].state.params, "occlude_by_scene", 1);
    f.scene.framebuffer_layers = {layer};
    core::owned_pixels target(2, 2);
    core::float_data depth{2, 2, core::float_values(4, 1.0f)};
    f.composite(*target, false, 0.0, 1, &depth);
    EXPECT_EQ(pixel(*target, 1, 1)[1], 200);
    // draw_framebuffer_layer itself does hide it.
    core::owned_pixels hidden(2, 2);
    const auto layers = f.scene.framebuffer_layers;
    framebuffer_layer evaluated = layers[0];
    // The direct call below is given the layer as it stands, so the key's parameters are copied
    // over by hand; otherwise the occlusion setting would not reach it.
    evaluated.params = layers[0].keyframes[0].state.params;
    draw_framebuffer_layer(hidden.get(), evaluated, f.resources, f.project, 0.0, f.scratch, f.cache, 1, &depth);
    EXPECT_EQ(pixel(*hidden, 1, 1)[1], 0);
}

TEST(Compositor, PoolItemsRenderWithTheCallersAccelerator) {
    test::thread_count_scope eight(8);
    auto accelerator = std::make_shared<scripted_accelerator>();
    scoped_thread_accelerator scope({accelerator, true});  // only this thread sees it
    compositor_fixture f;
    // Named "cpu" so that no layer is batched and all six effects are rendered one by one, each
    // offered to the accelerator first.
    for (int i = 0; i < 6; ++i) f.scene.framebuffer_layers.push_back(effect_layer("e" + std::to_string(i), "cpu", i));
    core::owned_pixels target(8, 8);
    const framebuffer_layer_render_stats s = f.composite(*target, false, 0.0, 1);
    EXPECT_EQ(s.parallel_jobs, 6);
    // The accelerator is installed for this thread only, so six logged renders mean that it was
    // handed on to whichever pool threads did the work.
    EXPECT_EQ(accelerator->rendered.size(), 6u);
    EXPECT_EQ(s.cache_misses, 6);
    EXPECT_EQ(s.cache_hits, 0);
    EXPECT_EQ(s.procedural_layers, 6);
}

TEST(Compositor, SameBytesWithOneTwoAndEightThreads) {
    std::vector<std::vector<std::uint8_t>> runs;
    std::vector<int> caller_items;
    for (int threads : {1, 2, 8}) {
        test::thread_count_scope scope(threads);
        compositor_fixture f;
        for (int i = 0; i < 8; ++i) {
            framebuffer_layer layer = effect_layer("e" + std::to_string(i), "cpu", i, i % 2 ? "twirl" : "");
            // Blend modes 0, 3 and so on up to 21 at partial opacity over a patterned target make
            // the result depend on the order of the layers, so finishing effects in a different
            // order must not change the order of blending.
            layer.keyframes[0].state.blend_mode = i * 3;
            layer.keyframes[0].state.opacity = 0.6f;
            f.scene.framebuffer_layers.push_back(layer);
        }
        core::owned_pixels target(64, 48);
        test::fill_pattern(*target, 5);
        const framebuffer_layer_render_stats s = f.composite(*target, false, 0.7, 1);
        // Both effects draw by rows: a picture of 48 rows is a band a thread, up to three.
        EXPECT_EQ(s.parallel_jobs, 8 * std::min(threads, 3));
        caller_items.push_back(s.parallel_caller_items);
        runs.push_back(bytes_of(*target));
    }
    EXPECT_EQ(caller_items[0], 8);  // one thread: every job on the caller
    // The single-thread picture is the standard that both threaded runs have to match exactly.
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
