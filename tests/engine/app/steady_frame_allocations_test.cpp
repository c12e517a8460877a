// A steady runner frame of the bundled sample allocates nothing, whether the same time is drawn
// again (as a still or paused demo does) or playing goes on through new times: every allocation of
// the program is counted (tests/counting_new.cpp) while each frame is drawn.
#include <gtest/gtest.h>

#include <string>

#include "counting_new.h"
#include "engine/app/sample_runner.h"

namespace velmar::gamedev::engine {
namespace {

// The runner playing the sample at 640x360 (large enough for every split onto the worker pool)
// with 8 workers or `threads`.
class steady_runner {
public:
    explicit steady_runner(int threads = 8) : runner_(640, 360, threads, "tindrel-steady-frame") {}

    bool loaded() const { return runner_.loaded(); }
    std::string error() const { return runner_.error(); }
    void frame_at(float seconds) { runner_.draw_at(seconds); }

    // The allocations of drawing the frame at `seconds` once more.
    long allocations_of_frame_at(float seconds) {
        counting_new::start();
        frame_at(seconds);
        counting_new::stop();
        return counting_new::count();
    }

private:
    runner_test::sample_runner runner_;
};

// A time of the sample and the scene it shows.
struct scene_case {
    float seconds;
    const char* name;
};

TEST(SteadyFrame, EachSceneOfTheSampleDrawnAgainAllocatesNothing) {
    steady_runner runner;
    ASSERT_TRUE(runner.loaded()) << runner.error();
    // Whichever threads run the pool's jobs: the shadow pass keeps its working room with the
    // frame, not on each thread.
    // The crossfade draws both its scenes each frame, the prepared scene swapping between them.
    for (const scene_case c : {scene_case{6.0f, "garden"}, scene_case{12.0f, "crossfade"}, scene_case{18.0f, "tunnel"},
                               scene_case{27.0f, "title"}}) {
        // The first frames of a time fill the caches: effect pictures, kept skies, scratch buffers.
        for (int warm = 0; warm < 3; ++warm) runner.frame_at(c.seconds);
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(runner.allocations_of_frame_at(c.seconds), 0) << c.name << ", frame " << frame;
        }
    }
}

// Playing on, each frame a new time makes every effect picture anew: its cache entry, blob lists,
// depth buffers and the like come from room kept since the scene's first frames. On one thread,
// as on more each thread keeps its own room, made the first time it draws such a picture: when
// that is depends on which thread the pool hands the picture to.
TEST(SteadyFrame, PlayingOnThroughNewTimesAllocatesNothingOnceEachSceneIsUnderWay) {
    steady_runner runner(1);
    ASSERT_TRUE(runner.loaded()) << runner.error();
    constexpr float frame_time = 1.0f / 60.0f;
    for (const scene_case c : {scene_case{5.0f, "garden"}, scene_case{10.8f, "crossfade"},
                               scene_case{16.0f, "tunnel"}, scene_case{26.0f, "title"}}) {
        int frame = 0;
        // The first frames fill the picture cache up to the size it is trimmed to.
        for (; frame < 12; ++frame) runner.frame_at(c.seconds + static_cast<float>(frame) * frame_time);
        for (const int last = frame + 6; frame < last; ++frame) {
            EXPECT_EQ(runner.allocations_of_frame_at(c.seconds + static_cast<float>(frame) * frame_time), 0)
                << c.name << ", frame " << frame;
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine
