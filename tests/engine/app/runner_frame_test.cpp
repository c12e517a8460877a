// The runner played in-process under SDL's dummy drivers: no window loop, the test calls the
// hooks the loop would call and injects keys into the process-wide keyboard record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/resource_directory.h"
#include "core/runner_config.h"
#include "engine/app/lit_pixels.h"
#include "engine/app/runner_failure_text.h"
#include "engine/app/runner_status_screen.h"
#include "engine/app/runner_warm_up.h"
#include "engine/app/staged_project_load_controller.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/playback/playback_transport.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/tiny_asset_templates.h"
#include "engine/project/parameter.h"
#include "engine/project/project.h"
#include "engine/project/project_file.h"
#include "engine/project/test_folder.h"
#include "platform/key_codes.h"
#include "platform/gpu/dx11_device.h"
#include "platform/keyboard_state.h"
#include "platform/window_loop.h"

namespace velmar::gamedev::engine {
namespace {

namespace fs = std::filesystem;

constexpr int tiny_width = 64;
constexpr int tiny_height = 36;

const std::uint8_t* pixel_at(const core::pixel_data& image, int x, int y) {
    return image.pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x) * 4;
}

std::vector<int> rgba_at(const core::pixel_data& image, int x, int y) {
    const std::uint8_t* p = pixel_at(image, x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Every pixel of the image is (r, g, b, 255).
bool filled_with(const core::pixel_data& image, int r, int g, int b) {
    if (image.pixels == nullptr) return false;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (rgba_at(image, x, y) != std::vector<int>{r, g, b, 255}) return false;
        }
    }
    return true;
}

using runner_test::lit_in_rows;

// The status screen writes the failure under its bar, in its area, and nothing between them.
void expect_failure_written_under_the_bar(const core::pixel_data& screen) {
    const runner_bar_layout bar = runner_bar_for(screen.width, screen.height);
    const runner_failure_area area = runner_failure_area_for(screen.width, screen.height);
    EXPECT_EQ(lit_in_rows(screen, bar.y + bar.height + 1, area.y), 0) << "between the bar and the text";
    EXPECT_GT(lit_in_rows(screen, area.y, area.y + area.height), 100) << "no text under the bar";
}

// Two checker textures and one scene `seconds` long whose only layer stretches the first
// texture over the frame.
project fixture_demo(double seconds) {
    project p;
    p.name = "Fixture Demo";
    p.settings.default_render_width = tiny_width;
    p.settings.default_render_height = tiny_height;
    p.resources.textures = {playback::testing::tiny_checker_texture("tex_a"),
                            playback::testing::tiny_checker_texture("tex_b")};
    scene_record scene;
    scene.id = "s1";
    scene.name = "Intro";
    scene.end_time = seconds;
    framebuffer_layer layer;
    layer.id = "checker";
    layer.name = "checker";
    layer.source_type = framebuffer_layer_source_type::image;
    layer.source_asset_id = "tex_a";
    set_parameter(layer.params, "fit", std::string("stretch"));
    framebuffer_layer_keyframe key;
    key.time = 0.0;
    key.state = layer;
    layer.keyframes = {key};
    scene.framebuffer_layers = {layer};
    p.scenes.push_back(scene);
    return p;
}

// The demo with one cube asset shown by `objects` object tracks: its evaluation takes a while.
project crowded_demo(int objects) {
    project p = fixture_demo(30.0);
    object_asset box;
    box.id = "box";
    box.name = "box";
    box.params = {{"template_id", std::string("mesh.primitive.cube")}};
    p.resources.object_assets = {box};
    for (int i = 0; i < objects; ++i) {
        object_track track;
        track.id = "object_" + std::to_string(i);
        track.name = track.id;
        track.mesh_asset_id = "box";
        track.keyframes.resize(1);
        p.scenes[0].object_tracks.push_back(track);
    }
    return p;
}

// A resource folder of its own (runner configuration, templates, project), the process-wide
// window state reset, and a runner built over it.
class RunnerFrame : public ::testing::Test {
protected:
    void SetUp() override {
        base = project_test::fresh_test_folder("tindrel-runner-frame-" + std::to_string(::getpid()) + "-");
        fs::create_directories(base / "config");
        fs::create_directories(base / "projects");
        std::ofstream(base / "config" / "asset_templates.qdy.txt") << playback::testing::tiny_asset_templates;
        runtime::set_resource_directory_override(base.string().c_str());
        runtime::window_running = true;
        runtime::keyboard = runtime::keyboard_state{};
    }
    void TearDown() override {
        app.reset();
        runtime::set_resource_directory_override(nullptr);
        runtime::keyboard = runtime::keyboard_state{};
        runtime::window_running = false;
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    void write_demo(const project& demo, int width = tiny_width, int height = tiny_height) {
        core::runner_config config;
        config.project = "projects/demo.qdy.txt";
        config.render_width_override = width;
        config.render_height_override = height;
        ASSERT_TRUE(core::write_runner_config(base / "config" / "runner_config.qdy.txt", config));
        std::string error;
        ASSERT_TRUE(save_project_file(demo, base / "projects" / "demo.qdy.txt", &error)) << error;
    }

    // The init hook, then frames until the runner has the GPU probe's answer and has started.
    void start() {
        const char* argv[] = {"RovoRozuda"};
        app = std::make_unique<ZudaDedudoApp>(1, argv, zudadedudo_app_config{1});
        app->host().on_init();
        for (int i = 0; i < 1000000 && app->runner_starting(); ++i) {
            app->host().on_frame();
            if (app->runner_starting()) std::this_thread::yield();
        }
        ASSERT_FALSE(app->runner_starting()) << "the GPU probe never answered";
    }

    playback::staged_project_load_controller& loader() {
        auto* staged = dynamic_cast<playback::staged_project_load_controller*>(app->runtime()->loader.get());
        EXPECT_NE(staged, nullptr) << "the runner loads through the staged loader";
        return *staged;
    }

    bool loading() { return app->runtime()->loader && app->runtime()->loader->busy(); }

    playback::project_load_stage stage() { return loader().record().stage; }

    // Frames until the load reaches `wanted`.
    void load_until(playback::project_load_stage wanted) {
        for (int i = 0; i < 200000 && loading() && stage() != wanted; ++i) {
            app->host().on_frame();
            if (stage() != wanted) std::this_thread::yield();
        }
        ASSERT_EQ(stage(), wanted);
    }

    // Frames until the load ends; a texture task never blocks a frame, so this may take many.
    void load() {
        for (int i = 0; i < 200000 && loading(); ++i) {
            app->host().on_frame();
            if (loading()) std::this_thread::yield();
        }
        ASSERT_FALSE(loading()) << "the load never ended";
    }

    void press_escape() {
        runtime::key_down(runtime::keyboard, runtime::key_code::escape, 0);
        app->host().on_frame();
        runtime::key_up(runtime::keyboard, runtime::key_code::escape, 0);
    }

    fs::path base;
    std::unique_ptr<ZudaDedudoApp> app;
};

TEST_F(RunnerFrame, FailedStartShowsTheEmptyBarAndTheReasonUntilEscapeQuits) {
    // No configuration at all: the runner cannot play.
    ::testing::internal::CaptureStderr();
    start();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app->runner_status().failed);
    const std::string reason = "Runner config load failed: could not open config file (No such file or directory): " +
                               (base / "config" / "runner_config.qdy.txt").string();
    EXPECT_EQ(app->runner_status().failure_report, reason) << "the first failure, not the missing project after it";
    EXPECT_EQ(err, reason + "\n");
    for (int frame = 0; frame < 3; ++frame) app->host().on_frame();
    EXPECT_TRUE(runtime::window_running) << "a failed runner waits for Escape where its screen shows";

    const core::pixel_data& screen = runtime::framebuffer;
    ASSERT_EQ(screen.width, 1920);
    ASSERT_EQ(screen.height, 1080);
    // A 520 x 18 bar at (700, 531): white outline, dark inside, no fill.
    const std::vector<int> white{255, 255, 255, 255};
    const std::vector<int> inside{24, 24, 32, 230};
    const std::vector<int> black{0, 0, 0, 255};
    EXPECT_EQ(rgba_at(screen, 700, 531), white);
    EXPECT_EQ(rgba_at(screen, 1219, 531), white);
    EXPECT_EQ(rgba_at(screen, 700, 548), white);
    EXPECT_EQ(rgba_at(screen, 1219, 548), white);
    EXPECT_EQ(rgba_at(screen, 1220, 540), inside) << "the bar's right end";
    EXPECT_EQ(rgba_at(screen, 702, 533), inside) << "progress 0 fills nothing";
    EXPECT_EQ(rgba_at(screen, 960, 540), inside);
    EXPECT_EQ(rgba_at(screen, 699, 540), black);
    EXPECT_EQ(rgba_at(screen, 960, 530), black);
    EXPECT_EQ(rgba_at(screen, 0, 0), black);
    expect_failure_written_under_the_bar(screen);

    press_escape();
    EXPECT_FALSE(runtime::window_running);
}

// A demo whose archive did not unpack: the reason, already on the error stream, stays on the status
// screen until Escape; nothing is loaded and the GPU is not probed.
TEST_F(RunnerFrame, AStartFailureIsWrittenOnTheStatusScreenUntilEscape) {
    const std::string reason = "Runner resource archive mount failed: resource archive integrity check failed for: "
                               "projects/demo.qdy.txt";
    write_demo(fixture_demo(30.0));
    const char* argv[] = {"RovoRozuda"};
    app = std::make_unique<ZudaDedudoApp>(1, argv, zudadedudo_app_config{1});
    app->set_start_failure(reason);
    ::testing::internal::CaptureStderr();
    app->host().on_init();
    for (int frame = 0; frame < 3; ++frame) app->host().on_frame();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the caller has written it";
    EXPECT_FALSE(app->runner_starting());
    ASSERT_TRUE(app->runner_status().failed);
    EXPECT_EQ(app->runner_status().failure_report, reason);
    EXPECT_FALSE(loading()) << "nothing of the loose folder is loaded";
    EXPECT_TRUE(app->runner_status().project_path.empty());
    EXPECT_TRUE(runtime::window_running) << "the reason stays until Escape";

    const core::pixel_data& screen = runtime::framebuffer;
    ASSERT_EQ(screen.width, 1920);
    ASSERT_EQ(screen.height, 1080);
    EXPECT_EQ(rgba_at(screen, 700, 531), (std::vector<int>{255, 255, 255, 255})) << "the bar's outline";
    expect_failure_written_under_the_bar(screen);

    press_escape();
    EXPECT_FALSE(runtime::window_running);
}

// At the largest render size the load screen is still drawn for the window: presented from a frame at
// the render size its bar was a line of a few pixels.
TEST_F(RunnerFrame, TheLoadScreenKeepsTheWindowsSizeAtTheLargestRenderSize) {
    write_demo(fixture_demo(30.0), core::max_render_side, core::max_render_side);
    start();
    load_until(playback::project_load_stage::preparing_frames);
    EXPECT_EQ(app->render_width(), core::max_render_side) << "the render size is the configuration's";
    EXPECT_EQ(app->render_height(), core::max_render_side);

    const core::pixel_data& screen = runtime::framebuffer;
    ASSERT_EQ(screen.width, 1920);
    ASSERT_EQ(screen.height, 1080);
    const std::vector<int> white{255, 255, 255, 255};
    EXPECT_EQ(rgba_at(screen, 700, 531), white) << "the bar's outline at the window's size";
    EXPECT_EQ(rgba_at(screen, 1219, 548), white);
    // Progress 0.95 fills truncate(516 x 0.95) = 490 columns from x 702.
    EXPECT_EQ(rgba_at(screen, 702 + 490, 540), white);
    EXPECT_EQ(rgba_at(screen, 702 + 491, 540), (std::vector<int>{24, 24, 32, 230}));

    press_escape();
    EXPECT_FALSE(runtime::window_running) << "Escape answered before any frame is drawn ahead";
}

TEST_F(RunnerFrame, LoadReportsEachStageThenPlaysTheScene) {
    write_demo(fixture_demo(30.0));
    start();
    ASSERT_FALSE(app->runner_status().failed) << app->runner_status().error;
    ASSERT_TRUE(loading());

    std::vector<std::pair<std::string, float>> seen;
    bool bar_checked = false;
    for (int i = 0; i < 200000 && loading(); ++i) {
        app->host().on_frame();
        const runner_state& r = app->runner_status();
        if (seen.empty() || seen.back().first != r.status || seen.back().second != r.progress)
            seen.emplace_back(r.status, r.progress);
        if (loading() && r.status == "Loading texture 2/2" && !bar_checked) {
            // Fill width truncate(516 x 0.32) = 165: a line from x 702 to 702 + 165, both ends in.
            const core::pixel_data& screen = runtime::framebuffer;
            EXPECT_EQ(rgba_at(screen, 702 + 165, 540), (std::vector<int>{255, 255, 255, 255}));
            EXPECT_EQ(rgba_at(screen, 702 + 166, 540), (std::vector<int>{24, 24, 32, 230}));
            bar_checked = true;
        }
        if (loading()) std::this_thread::yield();
    }
    ASSERT_FALSE(loading()) << "the load never ended";
    EXPECT_TRUE(bar_checked);

    const std::vector<std::pair<std::string, float>> expected = {
        {"Loading texture 1/2", 0.18f}, {"Loading texture 2/2", 0.32f}, {"Building meshes", 0.46f}};
    std::size_t next = 0;
    for (const auto& [text, fraction] : seen) {
        if (next < expected.size() && text == expected[next].first) {
            EXPECT_FLOAT_EQ(fraction, expected[next].second) << text;
            ++next;
        }
    }
    EXPECT_EQ(next, expected.size()) << "every texture stage and the mesh stage showed in order";
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().first, "Project loaded");
    EXPECT_FLOAT_EQ(seen.back().second, 1.0f);

    const runner_state& r = app->runner_status();
    EXPECT_TRUE(r.project_loaded);
    EXPECT_TRUE(r.playback_started);
    EXPECT_EQ(app->runtime()->playback_state, playback_state::playing);

    // The playback frame draws into the window's framebuffer at the render size (the
    // configuration's override).
    app->host().on_frame();
    const core::pixel_data& frame = runtime::framebuffer;
    ASSERT_EQ(frame.width, tiny_width);
    ASSERT_EQ(frame.height, tiny_height);
    int lit = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = pixel_at(frame, x, y);
            if (p[0] != 0 || p[1] != 0 || p[2] != 0) ++lit;
        }
    }
    EXPECT_GT(lit, frame.width * frame.height / 4) << "the checker layer covers the frame";
    EXPECT_TRUE(runtime::window_running);

    // The frame timing rows took the runtime's phases and the frame itself.
    EXPECT_FALSE(app->frame_timing(frame_phase::frame).empty());
    EXPECT_FALSE(app->frame_timing(frame_phase::update).empty());
    EXPECT_FALSE(app->frame_timing(frame_phase::render).empty());
    EXPECT_TRUE(app->frame_timing(frame_phase::gui).empty()) << "the runner draws no GUI";
    EXPECT_FALSE(app->render_timing(render_perf_phase::raster).empty());

    press_escape();
    EXPECT_FALSE(runtime::window_running);
}

// Making a GPU device to learn whether there is one may take seconds: the runner draws its status
// screen meanwhile and starts in the first frame that has the answer.
TEST_F(RunnerFrame, StatusScreenShowsWhileTheGpuProbeRunsThenTheRunnerStarts) {
    write_demo(fixture_demo(30.0));
    struct probe_scope {
        probe_scope() { runtime::hold_gpu_device_probe(true); }
        ~probe_scope() { runtime::hold_gpu_device_probe(false); }
    } probe;
    const char* argv[] = {"RovoRozuda"};
    app = std::make_unique<ZudaDedudoApp>(1, argv, zudadedudo_app_config{1});
    app->host().on_init();
    EXPECT_TRUE(app->runner_starting());
    app->host().on_frame();
    app->host().on_frame();
    EXPECT_TRUE(app->runner_starting());
    EXPECT_TRUE(app->runner_status().project_path.empty()) << "nothing starts before the answer";
    const core::pixel_data& screen = runtime::framebuffer;
    ASSERT_EQ(screen.width, 1920);
    EXPECT_EQ(rgba_at(screen, 700, 531), (std::vector<int>{255, 255, 255, 255})) << "the bar's outline";
    EXPECT_EQ(rgba_at(screen, 0, 0), (std::vector<int>{0, 0, 0, 255}));

    // Escape still quits while the runner waits.
    runtime::key_down(runtime::keyboard, runtime::key_code::escape, 0);
    runtime::key_up(runtime::keyboard, runtime::key_code::escape, 0);
    app->host().on_frame();
    EXPECT_FALSE(runtime::window_running);
    runtime::window_running = true;

    runtime::hold_gpu_device_probe(false);
    app->host().on_frame();
    EXPECT_FALSE(app->runner_starting());
    EXPECT_TRUE(loading());
    load();
    EXPECT_TRUE(app->runner_status().playback_started);
    EXPECT_EQ(runtime::window_title(), "Fixture Demo") << "the window carries the project's name";
}

// A failed load keeps the status screen and tells whoever started the runner why, with the file and the
// line: for a value that does not read, also the key and what was expected, in words. File content in
// the message shows its control bytes escaped: a NUL would end the message there.
TEST_F(RunnerFrame, FailedLoadKeepsTheStatusScreenAndSaysWhyWithItsLine) {
    using namespace std::string_literals;
    struct row {
        std::string text;
        std::string reason;
    };
    const row rows[] = {
        {"project {\n  name \"Broken\"\n  version 3\n  colour 3\n}\n", "Unexpected project token 'colour' at line 4"},
        {"project {\n  name \"Broken\"\n  version 3\n  settings {\n    bloom_intensity = = {\n  }\n}\n",
         "line 5: bloom_intensity expects a number, found '='"},
        {"project {\n  name \"Broken\"\n  version 3\n  col\0our\t3\n}\n"s,
         "Unexpected project token 'col\\0our' at line 4"},
        {"project {\n  name \"Broken\"\n  version 3\n  settings {\n    bloom_intensity 1\x01\n  }\n}\n"s,
         "line 5: bloom_intensity expects a number, found '1\\x01'"},
    };
    write_demo(fixture_demo(30.0));
    for (const row& r : rows) {
        SCOPED_TRACE(r.reason);
        const std::string error = (base / "projects" / "demo.qdy.txt").string() + ": " + r.reason;
        app.reset();
        runtime::window_running = true;
        std::ofstream(base / "projects" / "demo.qdy.txt", std::ios::binary) << r.text;
        start();
        ::testing::internal::CaptureStderr();
        load();
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(app->runner_status().failed);
        EXPECT_EQ(app->runner_status().error, error);
        EXPECT_EQ(app->runner_status().failure_report, "Project load failed: " + error);
        EXPECT_NE(err.find("Project load failed: " + error + "\n"), std::string::npos) << err;
        EXPECT_EQ(err.find("stod"), std::string::npos) << err;

        for (int frame = 0; frame < 3; ++frame) app->host().on_frame();
        EXPECT_TRUE(runtime::window_running) << "a failed runner waits for Escape";
        EXPECT_EQ(rgba_at(runtime::framebuffer, 0, 0), (std::vector<int>{0, 0, 0, 255}));
        expect_failure_written_under_the_bar(runtime::framebuffer);
        press_escape();
        EXPECT_FALSE(runtime::window_running);
    }
}

// Frames drawn ahead at a large render size take long each: one a frame of the window loop, so
// Escape and a closed window are answered between them.
TEST_F(RunnerFrame, EscapeIsAnsweredWhileFramesAreDrawnAhead) {
    write_demo(fixture_demo(30.0));
    start();
    load_until(playback::project_load_stage::preparing_frames);
    const std::size_t frames = runner_warm_up_frame_times(app->project()).size();
    ASSERT_EQ(frames, 6u) << "three frames at the scene's start and three at its middle";

    app->host().on_frame();
    EXPECT_EQ(stage(), playback::project_load_stage::preparing_frames) << "every frame drawn in one step";
    // Each frame ahead fills the bar a little further.
    const float one_drawn = app->runner_status().progress;
    EXPECT_GT(one_drawn, 0.95f);
    press_escape();
    EXPECT_FALSE(runtime::window_running) << "Escape waited for the frames ahead";
    EXPECT_EQ(app->runner_status().progress, one_drawn) << "a frame was drawn ahead after Escape";
    std::size_t steps = 1;
    for (; stage() == playback::project_load_stage::preparing_frames && steps < 100; ++steps) app->host().on_frame();
    EXPECT_EQ(steps, frames + 1) << "a step a frame, and one that puts the runtime back";
}

// A frame drawn ahead that takes long (the clock is the test's: a second a look) is the last one: at a
// large render size the rest would hold the load screen for minutes.
TEST_F(RunnerFrame, ASlowFrameEndsTheDrawingAhead) {
    write_demo(fixture_demo(30.0));
    start();
    double now = 0.0;
    app->warm_up_clock = [&now] { return now += 1.0; };
    load_until(playback::project_load_stage::preparing_frames);
    ASSERT_EQ(runner_warm_up_frame_times(app->project()).size(), 6u);

    std::size_t steps = 0;
    for (; stage() == playback::project_load_stage::preparing_frames && steps < 100; ++steps) app->host().on_frame();
    EXPECT_EQ(steps, 2u) << "one frame, and the step that puts the runtime back";
    load();
    EXPECT_TRUE(app->runner_status().playback_started);
    EXPECT_FALSE(app->runner_status().failed);
}

// The scene task runs on a worker: it may only evaluate. The runtime (its scene lists, state and
// camera) is prepared on the main thread from the result.
TEST_F(RunnerFrame, TheLoadersSceneEvaluationLeavesTheRuntimeAlone) {
    write_demo(crowded_demo(3));
    start();
    load();
    playback::runtime_context& rt = *app->runtime();
    ASSERT_EQ(rt.scene.instances.size(), 3u);
    rt.scene.instances.clear();
    rt.scene.lights.clear();
    rt.state = playback::evaluated_scene_state{};

    playback::evaluated_scene_state evaluated;
    std::thread worker([&] { evaluated = loader().context().runtime_callbacks.evaluate_scene(0.0); });
    worker.join();
    EXPECT_TRUE(evaluated.has_scene);
    EXPECT_EQ(evaluated.objects.size(), 3u);
    EXPECT_TRUE(rt.scene.instances.empty()) << "the worker prepared the live scene";
    EXPECT_FALSE(rt.state.has_scene) << "the worker wrote the live state";
}

// Quitting while the scene task runs: the task reads the project, so the loader joins it before the
// project goes (ASan reports the other order).
TEST_F(RunnerFrame, DestroyedWhileTheSceneTaskRunsJoinsItBeforeTheProjectGoes) {
    write_demo(crowded_demo(4000));
    start();
    for (int i = 0; i < 1000000 && loading() && loader().record().stage != playback::project_load_stage::rebuilding_scene;
         ++i) {
        app->host().on_frame();
    }
    ASSERT_EQ(loader().record().stage, playback::project_load_stage::rebuilding_scene);
    app->host().on_frame();  // launches the scene task
    ASSERT_TRUE(loading());
    app.reset();
    SUCCEED();
}

TEST_F(RunnerFrame, ShortDemoQuitsByItselfAtItsEnd) {
    constexpr double seconds = 0.15;
    write_demo(fixture_demo(seconds));
    start();
    load();
    ASSERT_TRUE(app->runner_status().playback_started);

    int frames = 0;
    while (runtime::window_running && frames < 5000) {
        EXPECT_LT(app->runtime()->position, seconds) << "still running after the end, frame " << frames;
        app->host().on_frame();
        ++frames;
        if (runtime::window_running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(runtime::window_running) << "the demo did not end by itself after " << frames << " frames";
    EXPECT_GT(frames, 1);
    EXPECT_EQ(app->runtime()->playback_state, playback_state::stopped);
    EXPECT_FLOAT_EQ(app->runtime()->position, static_cast<float>(seconds)) << "the runner does not rewind";
}

TEST_F(RunnerFrame, PausedOrStoppedWithAudioHeldDoesNotQuit) {
    write_demo(fixture_demo(0.15));
    start();
    load();
    playback::runtime_context& rt = *app->runtime();

    // Paused at the end: only a stopped transport ends the demo.
    rt.transport->set_state(playback_state::paused, false);
    rt.position = 0.15f;
    app->runner_frame(0.15f);
    EXPECT_TRUE(runtime::window_running);

    // Stopped at the end while players are held paused: not over yet.
    rt.playback_state = playback_state::stopped;
    rt.players_paused = true;
    app->runner_frame(0.15f);
    EXPECT_TRUE(runtime::window_running);

    rt.players_paused = false;
    app->runner_frame(0.0f);
    EXPECT_TRUE(runtime::window_running) << "an end time of 0 never ends the demo";
    app->runner_frame(0.15f);
    EXPECT_FALSE(runtime::window_running);
}

TEST_F(RunnerFrame, FrameRateStartsAtTheSecondPlaybackFrame) {
    write_demo(fixture_demo(30.0));
    start();
    load();
    app->run_timeline_effect(0.0f, false);
    EXPECT_EQ(app->smoothed_fps(), 0.0f) << "no previous frame: delta 0 leaves the rate alone";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    app->run_timeline_effect(0.0f, false);
    EXPECT_GT(app->smoothed_fps(), 0.0f);
    EXPECT_LT(app->smoothed_fps(), 0.1f * 1000.0f / 2.0f + 1e-3f) << "one tenth of the rate of a 2 ms frame at most";

    // A forced frame is black whatever plays.
    app->run_timeline_effect(0.0f, true);
    EXPECT_TRUE(filled_with(runtime::framebuffer, 0, 0, 0));
}

// The editor face without its GUI: the session log goes under a scratch home.
class EditorFrame : public ::testing::Test {
protected:
    void SetUp() override {
        home = project_test::fresh_test_folder("tindrel-editor-frame-" + std::to_string(::getpid()) + "-");
        const char* old = std::getenv("HOME");
        had_home = old != nullptr;
        if (had_home) old_home = old;
        ::setenv("HOME", home.string().c_str(), 1);
        runtime::keyboard = runtime::keyboard_state{};
        runtime::window_running = true;
        const char* argv[] = {"Tindrel"};
        app = std::make_unique<ZudaDedudoApp>(1, argv, zudadedudo_app_config{0});
        runtime::resize_framebuffer(8, 4);
        app->resize_framebuffer(8, 4, 0);
    }
    void TearDown() override {
        app.reset();
        runtime::keyboard = runtime::keyboard_state{};
        runtime::window_running = false;
        if (had_home) {
            ::setenv("HOME", old_home.c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    void press(std::uint16_t key) {
        runtime::key_down(runtime::keyboard, key, 0);
        app->run_timeline_effect(0.0f, false);
        runtime::key_up(runtime::keyboard, key, 0);
        runtime::clear_keyboard_frame(runtime::keyboard);
    }

    fs::path home;
    bool had_home = false;
    std::string old_home;
    std::unique_ptr<ZudaDedudoApp> app;
};

TEST_F(EditorFrame, SpaceCyclesTheTransport) {
    playback::runtime_context& rt = *app->runtime();
    ASSERT_EQ(rt.playback_state, playback_state::stopped);
    rt.position = 1.5f;
    press(runtime::key_code::space);
    EXPECT_EQ(rt.playback_state, playback_state::playing);
    EXPECT_FLOAT_EQ(rt.position, 1.5f);
    press(runtime::key_code::space);
    EXPECT_EQ(rt.playback_state, playback_state::paused);
    press(runtime::key_code::space);
    EXPECT_EQ(rt.playback_state, playback_state::playing);
    // A frame without the key leaves it.
    app->run_timeline_effect(0.0f, false);
    EXPECT_EQ(rt.playback_state, playback_state::playing);
}

TEST_F(EditorFrame, AssetWorkspacesFillTheFrameAfterTheDeferredSwitch) {
    app->request_workspace_switch(workspace_mode::modeler);
    app->run_timeline_effect(0.0f, false);
    EXPECT_EQ(app->workspace(), workspace_mode::modeler) << "switched after the frame's GUI";
    EXPECT_TRUE(filled_with(runtime::framebuffer, 0, 0, 0)) << "that frame was still the layout's (nothing loaded)";
    app->run_timeline_effect(0.0f, false);
    EXPECT_TRUE(filled_with(runtime::framebuffer, 5, 5, 8));
    app->run_timeline_effect(0.0f, true);
    EXPECT_TRUE(filled_with(runtime::framebuffer, 0, 0, 0)) << "a forced frame is black in every workspace";

    app->request_workspace_switch(workspace_mode::layout);
    app->run_timeline_effect(0.0f, false);
    app->run_timeline_effect(0.0f, false);
    EXPECT_TRUE(filled_with(runtime::framebuffer, 0, 0, 0));
    EXPECT_EQ(app->frame_timing(frame_phase::gui).size(), 5u) << "the editor times its GUI every frame";
}

TEST_F(EditorFrame, PendingEditRebuildsTheRowsInTheFrameItself) {
    app->timeline_rebuild_pending = false;
    app->set_pending_edit(true);
    app->run_timeline_effect(0.0f, false);
    EXPECT_FALSE(app->pending_edit());
    EXPECT_FALSE(app->timeline_rebuild_pending) << "no deferred request is left for the next frame";
}

TEST_F(EditorFrame, PlaybackTimeNeverGoesBelowZero) {
    playback::runtime_context& rt = *app->runtime();
    rt.wall_seconds = 3.0f;
    app->set_playback_time(-2.0f);
    EXPECT_EQ(rt.position, 0.0f);
    EXPECT_EQ(rt.previous_wall_seconds, 3.0f);
    app->set_playback_time(4.25f);
    EXPECT_EQ(rt.position, 4.25f);
}

TEST_F(EditorFrame, EscapeWithoutAConfirmationDialogQuits) {
    app->host().on_frame();
    EXPECT_TRUE(runtime::window_running);
    runtime::key_down(runtime::keyboard, runtime::key_code::escape, 0);
    app->host().on_frame();
    EXPECT_FALSE(runtime::window_running);
    EXPECT_FALSE(runtime::is_key_pressed(runtime::keyboard, runtime::key_code::escape)) << "the frame input is cleared";
}

}  // namespace
}  // namespace velmar::gamedev::engine
