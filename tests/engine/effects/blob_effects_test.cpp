/*
 * Checks the parts a 2D metaball image is made of: placing blobs along their paths, summing their
 * field and colour at a point, and sharing the rows of the image among threads, followed by whole
 * renders. The row tests count or mark each row from inside the callback and inspect the counts
 * after the call has returned. Several tests set a thread count override that outlives the call,
 * and put it back to 0 at their end so that later tests don't inherit it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/hardware_threads.h"
#include "effect_render_util.h"
#include "engine/effects/blob_animation.h"
#include "engine/effects/blob_row_threads.h"

namespace velmar::gamedev::engine::playback {
namespace {

using value = std::variant<std::int32_t, float, std::string>;
// The whole 4x4 image on one line: 16 pixels of eight hex digits, red first and alpha last.
const std::string golden01 =
    "000000000000000000000000000000000000000000000000000000000000000000000000fefefe05fefefe050000000000000000000000000000000000000000";

// Fills in only the layer and the time. The context points at the caller's layer, which has to
// live until compute_blobs returns.
std::vector<blob> blobs_for(const framebuffer_layer& layer, double time) {
    procedural_effect_context context;
    context.layer = &layer;
    context.time = time;
    return compute_blobs(context);
}

// Blob i lies on path i modulo the path count, so the number on path 0 reveals the count in use.
// Five blobs with one path asked for give 3 there (0, 2, 4), so two paths is the minimum; twelve
// with five asked for give 4 (0, 3, 6, 9), so three is the maximum. The blob count is held to
// 1..32, and 2.5 rounds up to 3.
TEST(BlobAnimation, CountsAreClampedAndRoundedAndSpreadOverPaths) {
    struct item {
        value count;
        value paths;
        std::size_t blobs;
        int per_path0;
    } cases[] = {
        {std::int32_t{0}, std::int32_t{3}, 1, 1},   {std::int32_t{-4}, std::int32_t{3}, 1, 1},
        {std::int32_t{40}, std::int32_t{3}, 32, 11}, {2.5f, std::int32_t{3}, 3, 1},
        {std::int32_t{5}, std::int32_t{1}, 5, 3},   {std::int32_t{12}, std::int32_t{5}, 12, 4},
    };
    for (const item& c : cases) {
        framebuffer_layer layer = test::effect_layer("effect.blobs_2d");
        set_parameter(layer.params, "effect_blob_count", c.count);
        set_parameter(layer.params, "effect_blob_path_count", c.paths);
        const std::vector<blob> b = blobs_for(layer, 0.0);
        ASSERT_EQ(b.size(), c.blobs);
        int on0 = 0;
        for (const blob& x : b) on0 += x.path == 0;
        EXPECT_EQ(on0, c.per_path0) << b.size();
    }
}

// Twelve blobs on three paths leave four on each, so path 0 owns indices 0, 3, 6 and 9. An
// amplitude of 1 makes x the bare sine: 0, 1, 0, -1. The tolerance is needed because pi has no
// exact float value.
TEST(BlobAnimation, TwelveBlobsOnThreePathsLieAQuarterPeriodApart) {
    framebuffer_layer layer = test::effect_layer("effect.blobs_2d");
    set_parameter(layer.params, "effect_path_1_amplitude", 1.0f);
    const std::vector<blob> b = blobs_for(layer, 0.0);
    ASSERT_EQ(b.size(), 12u);
    // Path 0, phase 0, time 0: F = k * pi / 2, x = sin(F).
    EXPECT_NEAR(b[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(b[3].x, 1.0f, 1e-6f);
    EXPECT_NEAR(b[6].x, 0.0f, 1e-6f);
    EXPECT_NEAR(b[9].x, -1.0f, 1e-6f);
    EXPECT_EQ(b[1].path, 1);
    EXPECT_EQ(b[1].r, 65.0f);
    EXPECT_NEAR(b[0].size, std::sin(0.0f) * 0.18f + 0.82f, 1e-6f);
}

// A blob adds h = 1 / (q + 0.12) - 0.24271846, where q is the squared distance in radii. At its
// centre that is about 8.09, so red is (255 + 809) / 8.09, about 131.5. At two radii q = 4 and 1 /
// 4.12 cancels the constant.
TEST(BlobField, ColourSumsStartAt255AndFieldFallsToZeroAtTwoRadii) {
    blob one;
    one.size = 1.0f;
    one.r = 100.0f;
    one.g = 0.0f;
    one.b = 10.0f;
    const std::vector<blob> blobs = {one};
    const blob_field_sample centre = sample_blob_field_2d(0.0f, 0.0f, blobs, 0.5f);
    const float h = 1.0f / 0.12f - 0.24271846f;
    EXPECT_FLOAT_EQ(centre.field, h);
    EXPECT_FLOAT_EQ(centre.r, (255.0f + h * 100.0f) / h);
    EXPECT_FLOAT_EQ(centre.g, 255.0f / h);
    // The radius is 1 * 0.5, so a point 1 away has q = (1 / 0.5)^2 = 4. The field is compared
    // exactly, so no rounding residue may remain, and the colour must be the starting 255, not a
    // division by zero.
    const blob_field_sample outside = sample_blob_field_2d(1.0f, 0.0f, blobs, 0.5f);  // q = 4
    EXPECT_EQ(outside.field, 0.0f);
    EXPECT_EQ(outside.r, 255.0f);
}

TEST(BlobRows, EveryRowRunsOnceForAnyThreadCount) {
    // Down again after 16: kept threads without a share of the call run none of its rows.
    for (int threads : {1, 2, 8, 16, 3, 2, 8}) {
        core::set_hardware_thread_count_override(threads);
        for (int rows : {0, 5, 127, 128, 301}) {
            // One int a row lets threads count without a lock, since different rows touch
            // different elements. A vector<bool> would pack neighbouring rows into shared words
            // and race.
            std::vector<int> hits(static_cast<std::size_t>(rows), 0);
            run_blob_rows(rows, [&](int y) { ++hits[static_cast<std::size_t>(y)]; });
            for (int h : hits) ASSERT_EQ(h, 1) << threads << " threads, " << rows << " rows";
        }
    }
    core::set_hardware_thread_count_override(0);
}

// Rows go to the caller and at most n - 1 other threads, the same ones call after call: a thread's
// thread_local mark, taken at its first row ever, stays with it.
TEST(BlobRows, RowsRunOnTheCallerAndOnKeptThreads) {
    core::set_hardware_thread_count_override(4);
    constexpr int rows = 200;
    // Atomic because several threads may run their first row at the same moment and must get
    // different numbers.
    static std::atomic<int> marks{0};
    // Being static, it is not captured by the lambda below: each thread that runs a row sees its
    // own copy, starting at 0.
    static thread_local int mark = 0;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> crew_marks;
    for (int call = 0; call < 20; ++call) {
        std::vector<int> ran_on(rows, 0);
        run_blob_rows(rows, [&](int y) {
            if (mark == 0) mark = ++marks;
            const bool on_caller = std::this_thread::get_id() == caller;
            ran_on[static_cast<std::size_t>(y)] = on_caller ? -1 : mark;
            // A slow caller leaves rows to the other threads.
            if (on_caller) std::this_thread::sleep_for(std::chrono::microseconds(50));
        });
        std::vector<int> threads = ran_on;
        std::sort(threads.begin(), threads.end());
        threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
        // With the override at 4, the caller's -1 and at most three other marks can appear in one
        // call.
        EXPECT_LE(threads.size(), 4u) << "call " << call;
        EXPECT_NE(threads.front(), 0) << "a row not run in call " << call;
        for (int m : threads) {
            if (m > 0) crew_marks.push_back(m);
        }
    }
    core::set_hardware_thread_count_override(0);
    std::sort(crew_marks.begin(), crew_marks.end());
    // Duplicates go, leaving one mark for each helper thread seen in the 20 calls. Threads kept
    // between calls give at most 3, while new ones for each call would start again at mark 0 and
    // could add up to 60.
    crew_marks.erase(std::unique(crew_marks.begin(), crew_marks.end()), crew_marks.end());
    EXPECT_GE(crew_marks.size(), 1u) << "no row ran beside the caller";
    EXPECT_LE(crew_marks.size(), 3u) << "rows ran on threads started anew";
}

TEST(BlobRows, CallsOnSeveralThreadsAtOnceEachRunEveryRowOnce) {
    core::set_hardware_thread_count_override(8);
    constexpr int callers = 4;
    constexpr int calls = 25;
    constexpr int rows = 150;
    // Sized in full before the threads start, so nothing reallocates while they hold pointers into
    // it.
    std::vector<std::vector<int>> hits(callers, std::vector<int>(static_cast<std::size_t>(rows * calls), 0));
    {
        std::vector<std::thread> threads;
        for (int c = 0; c < callers; ++c) {
            // c is copied because the loop goes on changing it while the thread runs; hits can be
            // taken by reference because the threads are joined before it is read or destroyed.
            threads.emplace_back([&hits, c] {
                for (int call = 0; call < calls; ++call) {
                    // Each call writes a slice of its own, so a row run twice or in the wrong call
                    // shows up: call 3 starts at element 450, and element 460 is reported below as
                    // call 3, row 10.
                    int* h = hits[static_cast<std::size_t>(c)].data() + static_cast<std::ptrdiff_t>(call) * rows;
                    run_blob_rows(rows, [h](int y) { ++h[y]; });
                }
            });
        }
        for (std::thread& t : threads) t.join();
    }
    core::set_hardware_thread_count_override(0);
    for (int c = 0; c < callers; ++c) {
        for (std::size_t i = 0; i < hits[static_cast<std::size_t>(c)].size(); ++i) {
            ASSERT_EQ(hits[static_cast<std::size_t>(c)][i], 1) << "caller " << c << ", call " << i / rows << ", row " << i % rows;
        }
    }
}

// The image from one thread is the reference, checked once for any non-zero alpha so that two
// blank images can't count as a match.
TEST(Blobs2d, SameBytesWithOneTwoAndEightThreads) {
    framebuffer_layer layer = test::effect_layer("effect.blobs_2d");
    std::vector<std::uint8_t> first;
    for (int threads : {1, 2, 8}) {
        core::set_hardware_thread_count_override(threads);
        core::owned_pixels target(40, 130);
        test::render_effect("effect.blobs_2d", layer, *target, 1.25);
        const std::vector<std::uint8_t> bytes = test::bytes_of(*target);
        if (first.empty()) {
            first = bytes;
            bool any = false;
            for (std::size_t i = 3; i < bytes.size(); i += 4) any = any || bytes[i] != 0;
            EXPECT_TRUE(any) << "the blobs drew nothing";
        } else {
            EXPECT_EQ(bytes, first) << threads << " threads";
        }
    }
    core::set_hardware_thread_count_override(0);
}

// 01: one blob on a 4x4 target; only its faint edge reaches pixel centres,
// near-white from the colour sums that start at 255.
TEST(Blobs2d, Golden01SingleBlobSmallTarget) {
    framebuffer_layer layer = test::effect_layer("effect.blobs_2d");
    // A lone blob has index 0 and so lies on path 0.
    set_parameter(layer.params, "effect_blob_count", std::int32_t{1});
    set_parameter(layer.params, "effect_blob_radius", 0.35f);
    core::owned_pixels target(4, 4);
    test::render_effect("effect.blobs_2d", layer, *target, 0.0);
    test::expect_golden(*target, golden01, "single blob");
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
