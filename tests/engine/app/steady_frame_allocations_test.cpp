// A steady runner frame of the bundled sample (the same time drawn again, as a still or paused
// demo does and as the runner benchmark times it) allocates nothing: every allocation of the
// program is counted (tests/counting_new.cpp) while each scene's frame is drawn again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/hardware_threads.h"
#include "core/resource_directory.h"
#include "core/runner_config.h"
#include "counting_new.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/test_folder.h"
#include "platform/window_loop.h"

namespace velmar::gamedev::engine {
namespace {

namespace fs = std::filesystem;

fs::path source_dir() {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    return root != nullptr ? fs::path(root) : fs::current_path();
}

// The runner over a resource folder of its own, playing the shipped sample in software at
// 640x360 (large enough for every split onto the worker pool) with 8 workers or `threads`.
class steady_runner {
public:
    explicit steady_runner(int threads = 8) {
        core::set_hardware_thread_count_override(threads);
        base_ = project_test::fresh_test_folder("tindrel-steady-frame-" + std::to_string(::getpid()) + "-");
        fs::create_directories(base_ / "config");
        fs::copy_file(source_dir() / "Resources" / "config" / "asset_templates.qdy.txt",
                      base_ / "config" / "asset_templates.qdy.txt");
        core::runner_config config;
        config.project = source_dir() / "Resources" / "projects" / "sample_demo.qdy.txt";
        config.render_settings.mode = renderer::parallel_tile;
        config.graphics.backend = renderer::software;
        config.graphics.backend_windows = renderer::software;
        config.render_width_override = 640;
        config.render_height_override = 360;
        EXPECT_TRUE(core::write_runner_config(base_ / "config" / "runner_config.qdy.txt", config));
        runtime::set_resource_directory_override(base_.string().c_str());
        runtime::window_running = true;
        const char* argv[] = {"RovoRozuda"};
        app_ = std::make_unique<ZudaDedudoApp>(1, argv, zudadedudo_app_config{1});
        app_->host().on_init();
        for (int i = 0; i < 2000000 && !app_->runner_status().project_loaded && !app_->runner_status().failed; ++i) {
            app_->host().on_frame();
            std::this_thread::yield();
        }
    }
    ~steady_runner() {
        app_.reset();
        runtime::set_resource_directory_override(nullptr);
        runtime::window_running = false;
        core::set_hardware_thread_count_override(0);
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    steady_runner(const steady_runner&) = delete;
    steady_runner& operator=(const steady_runner&) = delete;

    bool loaded() const { return app_->runner_status().project_loaded; }
    std::string error() const { return app_->runner_status().error; }

    void frame_at(float seconds) {
        playback::runtime_context& runtime = *app_->runtime();
        runtime.position = seconds;
        runtime.previous_wall_seconds = 0.0f;
        app_->host().on_frame();
    }

    // The allocations of drawing the frame at `seconds` once more.
    long allocations_of_frame_at(float seconds) {
        counting_new::start();
        frame_at(seconds);
        counting_new::stop();
        return counting_new::count();
    }

private:
    fs::path base_;
    std::unique_ptr<ZudaDedudoApp> app_;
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
