/*
 * Checks which times the runner draws during its warm-up and when it stops drawing them. The time
 * tests turn short span lists into a project through project_of and compare runner_warm_up_times
 * with exact lists of scene starts, middles and points inside crossfades, up to a limit. The
 * schedule test hands runner_warm_up_schedule a list of times and a fake clock, which moves only
 * inside the draw callback, so no real time has to pass. It calls draw_next until that returns
 * false, then compares what was drawn with the schedule's own counts.
 */
#include "engine/app/runner_warm_up.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {
namespace {

struct span {
    double start;
    double end;
    bool enabled = true;
    // Crossfades into and out of the scene (0: a cut).
    double fade_in = 0.0;
    double fade_out = 0.0;
};

project project_of(const std::vector<span>& spans) {
    project p;
    for (const span& s : spans) {
        scene_record scene;
        scene.id = "s" + std::to_string(p.scenes.size());
        scene.start_time = s.start;
        scene.end_time = s.end;
        scene.enabled = s.enabled;
        // Both ends are typed as crossfades whatever the span says, so the duration alone decides:
        // spans that leave it at 0 expect no extra time.
        scene.transition_in_type = scene_transition_type::crossfade;
        scene.transition_in_duration = s.fade_in;
        scene.transition_out_type = scene_transition_type::crossfade;
        scene.transition_out_duration = s.fade_out;
        p.scenes.push_back(scene);
    }
    return p;
}

TEST(RunnerWarmUpTimes, EachSceneStartAndMiddleAscendingAndOnce) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Worked: {0, 4} twice and {2, 6} give starts 0, 0, 2 and middles 2, 2, 4, which come out as
    // 0, 2, 4. For {-4, 2} the middle is -1, so start and middle both end at 0, drawn once.
    const struct {
        const char* name;
        std::vector<span> spans;
        std::vector<double> times;
    } cases[] = {
        {"no scenes", {}, {}},
        {"the sample's three scenes", {{0, 12}, {12, 24}, {24, 30}}, {0, 6, 12, 18, 24, 27}},
        {"listed out of order", {{24, 30}, {0, 12}}, {0, 6, 24, 27}},
        {"an open span has no middle", {{5, 0}, {7, 7}}, {5, 7}},
        {"a disabled scene is left out", {{0, 10}, {10, 20, false}}, {0, 5}},
        {"shared times drawn once", {{0, 4}, {0, 4}, {2, 6}}, {0, 2, 4}},
        {"a negative start is drawn at 0", {{-4, 2}}, {0}},
        {"times that are not finite are left out", {{nan, 8}, {1, inf}, {-inf, 3}}, {1}},
    };
    for (const auto& c : cases) EXPECT_EQ(runner_warm_up_times(project_of(c.spans)), c.times) << c.name;
}

// Inside a crossfade both scenes draw and the fade's post passes run, which neither scene's start
// nor its middle shows: a time a third into each crossfade is drawn too.
TEST(RunnerWarmUpTimes, ATimeInsideEachCrossfade) {
    // Worked: a 1.5 s fade out of {0, 12} begins at 10.5, and a third of it later is 11; the fade
    // into {12, 24} gives 12.5. A 9 s fade out of {0, 3} is held to the 3 s span, which gives 1.
    const struct {
        const char* name;
        std::vector<span> spans;
        std::vector<double> times;
    } cases[] = {
        {"the sample's crossfade, out of the first scene and into the second",
         {{0, 12, true, 0, 1.5}, {12, 24, true, 1.5, 0}, {24, 30}},
         {0, 6, 11, 12, 12.5, 18, 24, 27}},
        {"disabled: none", {{0, 12, false, 3, 3}}, {}},
        {"a fade out longer than the span stays inside it", {{0, 3, true, 0, 9}}, {0, 1, 1.5}},
        {"an open span fades in but not out", {{6, 0, true, 3, 3}}, {6, 7}},
    };
    for (const auto& c : cases) EXPECT_EQ(runner_warm_up_times(project_of(c.spans)), c.times) << c.name;

    // The durations stay at 3 after the types become cuts, so only the type can keep 1 and 10 out
    // of the list.
    project cut = project_of({{0, 12, true, 3, 3}});
    cut.scenes[0].transition_in_type = scene_transition_type::cut;
    cut.scenes[0].transition_out_type = scene_transition_type::cut;
    EXPECT_EQ(runner_warm_up_times(cut), (std::vector<double>{0, 6})) << "a cut has no crossfade to draw";
}

TEST(RunnerWarmUpTimes, ManyScenesKeepTheFirstTimesUpToTheLimit) {
    std::vector<span> spans;
    // Scene i starts at 2i and has its middle at 2i + 1, so the 40 scenes offer 0 to 79 without a
    // gap and the time at index i is i.
    for (int i = 0; i < 40; ++i) spans.push_back({i * 2.0, i * 2.0 + 2.0});
    const std::vector<double> times = runner_warm_up_times(project_of(spans));
    ASSERT_EQ(times.size(), runner_warm_up_limit);
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], static_cast<double>(i)) << i;
}

// Each frame's drawing takes the seconds its row gives (on the test's clock): the frames drawn, in
// order, and whether a slow one ended the warm-up early.
TEST(RunnerWarmUpSchedule, AFrameOverTheLimitIsTheLastDrawn) {
    const double limit = runner_warm_up_slow_frame_seconds;
    const struct {
        const char* name;
        std::vector<double> seconds;  // per frame, in drawing order
        std::vector<double> drawn;
        bool cut_short;
    } cases[] = {
        {"every frame quick", {0.01, 0.01, limit - 0.01, 0.01}, {0, 1, 2, 3}, false},
        {"the first frame slow", {limit + 0.01, 0.01, 0.01, 0.01}, {0}, true},
        {"a slow frame on the way", {0.01, 4.0, 0.01, 0.01}, {0, 1}, true},
        {"the last frame slow: nothing left to skip", {0.01, 0.01, 0.01, 9.0}, {0, 1, 2, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double now = 100.0;
        std::size_t frame = 0;
        // The clock captures now by reference, so what the draw callback adds to it is the time
        // the schedule sees the frame take.
        runner_warm_up_schedule schedule({0, 1, 2, 3}, [&now] { return now; });
        std::vector<double> drawn;
        while (schedule.draw_next([&](double time) {
            drawn.push_back(time);
            now += c.seconds[frame++];
        })) {
        }
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(schedule.drawn(), c.drawn.size());
        EXPECT_EQ(schedule.planned(), 4u);
        EXPECT_EQ(schedule.cut_short(), c.cut_short);
        // A call after the end must return false without running its callback, also in the rows
        // where planned times were left undrawn.
        EXPECT_FALSE(schedule.draw_next([](double) { ADD_FAILURE() << "drawn after the end"; }));
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine
