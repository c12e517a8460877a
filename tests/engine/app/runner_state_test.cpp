/*
 * Checks how load events change the runner's state and when a finished demo may end the program.
 * The event methods keep the flags, status text and progress in step with one another, while
 * runner_demo_finished combines that state with the end time and a view of playback.
 */
#include "engine/app/runner_state.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmar::gamedev::engine {
namespace {

TEST(RunnerState, LoadEventsMoveTheRunner) {
    runner_state runner;
    // Set by hand so that on_started has a leftover failure to clear, as when a load is started
    // again.
    runner.failed = true;
    runner.on_started();
    EXPECT_FALSE(runner.failed || runner.project_loaded || runner.playback_started);

    runner.on_progress("Building textures", 0.32f);
    EXPECT_EQ(runner.status, "Building textures");
    EXPECT_FLOAT_EQ(runner.progress, 0.32f);
    // Progress is held within 0 to 1, so 3.0 becomes 1.
    runner.on_progress("x", 3.0f);
    EXPECT_EQ(runner.progress, 1.0f);
    // NaN compares false with everything, so a plain range check could let it through; it has to
    // end up as 0.
    runner.on_progress("x", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(runner.progress, 0.0f);

    runner.on_loaded();
    EXPECT_TRUE(runner.project_loaded);
    EXPECT_EQ(runner.status, "Project loaded");
    EXPECT_EQ(runner.progress, 1.0f);

    // Called after a successful load on purpose: failure must also withdraw project_loaded, so the
    // two flags are not both set.
    runner.on_failed("bad scene");
    EXPECT_TRUE(runner.failed);
    EXPECT_FALSE(runner.project_loaded);
    EXPECT_EQ(runner.error, "bad scene");
    EXPECT_EQ(runner.status, "Load failed: bad scene");
    EXPECT_EQ(runner.progress, 0.0f);  // the status screen shows an empty bar
}

TEST(RunnerState, DemoFinishesOnlyWhenStoppedAtItsEnd) {
    runner_state playing;
    playing.project_loaded = true;
    playing.playback_started = true;
    // 9.96 lies 0.04 short of the end time 10 and still counts as the end, so playback need not
    // stop exactly on it. The 5.0 row shows that a stop halfway does not.
    const runner_playback_view at_end{playback_state::stopped, false, false, 9.96f};

    struct row {
        const char* what;
        runner_state runner;
        float end;
        runner_playback_view view;
        bool finished;
    };
    // Left at its defaults, so the view at the end of the demo must not count before a project is
    // loaded.
    runner_state loading;
    const row rows[] = {
        {"stopped at the end", playing, 10.0f, at_end, true},
        {"not yet loaded", loading, 10.0f, at_end, false},
        {"end time 0 never quits", playing, 0.0f, {playback_state::stopped, false, false, 0.0f}, false},
        {"still playing", playing, 10.0f, {playback_state::playing, false, false, 10.0f}, false},
        {"main audio still sounding", playing, 10.0f, {playback_state::stopped, true, false, 10.0f}, false},
        {"clips still sounding", playing, 10.0f, {playback_state::stopped, false, true, 10.0f}, false},
        {"stopped early", playing, 10.0f, {playback_state::stopped, false, false, 5.0f}, false},
    };
    for (const row& r : rows) EXPECT_EQ(runner_demo_finished(r.runner, r.end, r.view), r.finished) << r.what;
}

}  // namespace
}  // namespace velmar::gamedev::engine
