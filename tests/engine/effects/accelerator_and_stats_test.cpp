#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "core/owned_pixels.h"
#include "engine/effects/final_postprocess.h"
#include "engine/effects/framebuffer_layer_render_stats.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::playback {
namespace {

// Draws nothing and only counts, so pixels that change in a test must have been changed by the CPU
// code.
class counting_accelerator : public procedural_effect_accelerator {
public:
    bool render_effect(const std::string&, const procedural_effect_context&) override { return false; }
    bool draw_procedural_sky(core::pixel_data*, const renderer::camera&, const scene_settings&, double) override {
        return false;
    }
    bool supports_layer(const framebuffer_layer&) override { return true; }
    layer_batch_result draw_layers(core::pixel_data*, const std::vector<const framebuffer_layer*>& layers,
                                   const assets::resource_manager&, const engine::project&, double,
                                   const core::float_data*) override {
        ++batches;
        // The layer count follows the input, while the remaining numbers are fixed non-zero values
        // that cannot be mistaken for an empty result.
        return {true, static_cast<std::int32_t>(layers.size()), 2, 3, 1, 0.5};
    }
    bool apply_postprocess(core::pixel_data*, const final_postprocess_values&) override {
        // Counted before the answer is given, so a declined call counts as well.
        ++postprocess_calls;
        return accept_postprocess;
    }
    int batches = 0;
    int postprocess_calls = 0;
    bool accept_postprocess = false;
};

// Leaves the process-wide holder empty however a test ends.
struct process_accelerator_scope {
    // The holder outlives a single test. An accelerator left in it would reach
    // NoAcceleratorMeansCpuPaths, which clears nothing itself and expects to find none.
    ~process_accelerator_scope() { set_procedural_effect_accelerator(nullptr); }
};

TEST(AcceleratorHolder, NoAcceleratorMeansCpuPaths) {
    const assets::resource_manager resources;
    const engine::project project;
    framebuffer_layer layer;
    EXPECT_FALSE(accelerator_supports_layer(layer));
    const layer_batch_result r = accelerator_draw_layers(nullptr, {&layer}, resources, project, 0.0, nullptr);
    EXPECT_FALSE(r.drawn);
    EXPECT_EQ(r.layers + r.passes + r.uploads + r.readbacks, 0);
}

// An accelerator is installed here, so the undrawn result must come from the empty list; the zero
// counter confirms that the call stopped before reaching it.
TEST(AcceleratorHolder, EmptyBatchNeverReachesTheAccelerator) {
    process_accelerator_scope cleanup;
    const assets::resource_manager resources;
    const engine::project project;
    auto accelerator = std::make_shared<counting_accelerator>();
    set_procedural_effect_accelerator(accelerator);
    const layer_batch_result r = accelerator_draw_layers(nullptr, {}, resources, project, 0.0, nullptr);
    EXPECT_FALSE(r.drawn);
    EXPECT_EQ(accelerator->batches, 0);
}

TEST(AcceleratorHolder, ThreadOverrideHidesOrReplacesTheProcessWideOne) {
    process_accelerator_scope cleanup;
    auto process_wide = std::make_shared<counting_accelerator>();
    set_procedural_effect_accelerator(process_wide);
    EXPECT_EQ(current_procedural_effect_accelerator(), process_wide);
    {
        // Null with active set to true means explicitly no accelerator for this thread. An
        // inactive override would fall through to the process-wide one instead.
        scoped_thread_accelerator cpu_only({nullptr, true});
        EXPECT_EQ(current_procedural_effect_accelerator(), nullptr);
        std::shared_ptr<procedural_effect_accelerator> seen_elsewhere;
        // The new thread has no override of its own and so sees the process-wide pointer. Joining
        // at once makes the write to seen_elsewhere finish before it is read.
        std::thread([&] { seen_elsewhere = current_procedural_effect_accelerator(); }).join();
        EXPECT_EQ(seen_elsewhere, process_wide);
        auto own = std::make_shared<counting_accelerator>();
        {
            // Overrides nest: leaving this block brings back the CPU-only state of the outer
            // scope, not the process-wide accelerator.
            scoped_thread_accelerator export_thread({own, true});
            EXPECT_EQ(current_procedural_effect_accelerator(), own);
        }
        EXPECT_EQ(current_procedural_effect_accelerator(), nullptr);  // restored to the saved override
    }
    // Restoring an inactive state follows the process-wide pointer again.
    EXPECT_EQ(current_procedural_effect_accelerator(), process_wide);
    EXPECT_FALSE(thread_procedural_effect_accelerator().active);
}

TEST(AcceleratorHolder, ReplacingKeepsACallersCopyAlive) {
    process_accelerator_scope cleanup;
    auto first = std::make_shared<counting_accelerator>();
    std::weak_ptr<counting_accelerator> watch = first;
    // Moved, not copied, so the test keeps no owning pointer. With a leftover copy in first, the
    // final expired check could not hold.
    set_procedural_effect_accelerator(std::move(first));
    std::shared_ptr<procedural_effect_accelerator> held = current_procedural_effect_accelerator();
    set_procedural_effect_accelerator(std::make_shared<counting_accelerator>());
    EXPECT_FALSE(watch.expired());
    // After the replacement, held is the last owner; dropping it destroys the first accelerator.
    held.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(AcceleratorHolder, FramePostprocessFallsBackToTheCpuChain) {
    final_postprocess_values fade;
    // A full fade to red 77 leaves a mark that is easy to read: the first byte of a pixel is 77 if
    // the CPU chain ran and still 0 if it did not.
    fade.fade_level = 1.0f;
    fade.fade_r = 77;
    bloom_postprocess_buffers buffers;
    core::owned_pixels frame(3, 3);
    auto accelerator = std::make_shared<counting_accelerator>();
    {
        scoped_thread_accelerator scope({accelerator, true});
        accelerator->accept_postprocess = true;
        apply_frame_postprocess(frame.get(), buffers, fade);
        EXPECT_EQ(frame->pixels[0], 0);  // the accelerator took it: the CPU chain did not run
        accelerator->accept_postprocess = false;
        apply_frame_postprocess(frame.get(), buffers, fade);
        EXPECT_EQ(frame->pixels[0], 77);
        // Both calls reached the accelerator, the declined one included.
        EXPECT_EQ(accelerator->postprocess_calls, 2);
    }
    core::owned_pixels plain(3, 3);
    apply_frame_postprocess(plain.get(), buffers, fade);  // no accelerator
    // Byte 32 is the first channel of pixel 8, the last of the nine, so the fade must have covered
    // the frame to its end.
    EXPECT_EQ(plain->pixels[4 * 8], 77);
}

// Counters and times are summed, but scratch_bytes takes the larger side: 100 and 40 stay 100, and
// adding 400 later raises it to 400. The times 1.5 and 0.25 are exact in binary, so plain equality
// is enough.
TEST(LayerRenderStats, AddingSumsAndKeepsTheLargestScratch) {
    framebuffer_layer_render_stats a;
    a.layers_sampled = 2;
    a.scratch_bytes = 100;
    a.skipped_pixels = 5;
    a.gpu_ms = 1.5;
    a.procedural_pixels = 7;
    framebuffer_layer_render_stats b;
    b.layers_sampled = 3;
    b.scratch_bytes = 40;
    b.skipped_pixels = 6;
    b.gpu_ms = 0.25;
    b.procedural_pixels = 8;
    a += b;
    EXPECT_EQ(a.layers_sampled, 5);
    EXPECT_EQ(a.scratch_bytes, 100u);
    EXPECT_EQ(a.skipped_pixels, 11u);
    EXPECT_EQ(a.gpu_ms, 1.75);
    EXPECT_EQ(a.procedural_pixels, 15);
    b.scratch_bytes = 400;
    a += b;
    EXPECT_EQ(a.scratch_bytes, 400u);
}

// Default statistics still give all six lines, and spacing, units and the two decimals are part of
// the expected text.
TEST(LayerRenderStats, StatisticsPageLines) {
    const std::vector<std::string> lines = framebuffer_layer_stats_lines({});
    const std::vector<std::string> expected = {
        "    - fb layers: sampled 0 image 0 procedural 0 pixels 0",
        "      missing tex 0 missing fx 0 scratch 0 B",
        "      cache h/m 0/0 dirty 0 blended 0",
        "      image blend 0.00 ms effect gen 0.00 ms",
        "      gpu layers 0 passes 0 upload/readback 0/0 time 0.00 ms",
        "      parallel jobs 0 caller 0 workers 0 wall 0.00 ms",
    };
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
