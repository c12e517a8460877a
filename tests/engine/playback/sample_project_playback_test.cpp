// The sample project played through the application's runtime: the frame
// controller moves the transport over the whole timeline and its callback
// renders every frame at 160x90, under the sanitizers in the test build.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "core/logger.h"
#include "core/owned_pixels.h"
#include "engine/playback/playback_frame.h"
#include "engine/playback/playback_transport.h"
#include "engine/playback/runtime_callbacks.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_frame_controller.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/project_file.h"
#include "renderer/render_driver_software.h"

namespace velmar::gamedev::engine::playback {
namespace {

std::filesystem::path source_dir() {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    return root != nullptr ? std::filesystem::path(root) : std::filesystem::current_path();
}

// The sample read from the source tree and built into a runtime, drawn on the software driver.
struct sample_runtime {
    std::filesystem::path resources = source_dir() / "Resources";
    std::filesystem::path path = resources / "projects/sample_demo.qdy.txt";
    engine::project project;
    int rebuilds = 0;
    std::unique_ptr<runtime_context> runtime;
    const std::unique_ptr<renderer::render_driver> driver = renderer::make_software_render_driver();

    void build() {
        std::string error;
        ASSERT_TRUE(read_project_file(path, &project, &error)) << error;
        runtime_callbacks callbacks;
        callbacks.project = &project;
        callbacks.project_path = &path;
        callbacks.host.refresh_stats = [this] { ++rebuilds; };
        runtime = std::make_unique<runtime_context>(callbacks);
        ASSERT_TRUE(runtime->templates.load_file(resources / "config/asset_templates.qdy.txt", &error)) << error;
        ASSERT_TRUE(runtime->host->rebuild(path, &error, true, false)) << error;
        ASSERT_TRUE(runtime->ready);
    }

    playback_frame_render_request request(core::pixel_data* frame, core::pixel_data* scratch) {
        playback_frame_render_request r;
        r.context = runtime.get();
        r.host = runtime->host.get();
        r.driver = driver.get();
        r.target = frame;
        r.scratch = scratch;
        r.width = frame->width;
        r.height = frame->height;
        return r;
    }
};

TEST(SampleProjectPlayback, WholeTimelineAt160x90) {
    const std::filesystem::path log = std::filesystem::temp_directory_path() / "tindrel_sample_playback.log";
    std::filesystem::remove(log);
    ASSERT_TRUE(core::logger::instance().open_file(log));

    sample_runtime sample;
    ASSERT_NO_FATAL_FAILURE(sample.build());
    EXPECT_EQ(sample.rebuilds, 1);
    runtime_context& runtime = *sample.runtime;

    core::owned_pixels frame(160, 90);
    core::owned_pixels scratch(160, 90);
    int frames = 0;
    int groups = 0;
    int painted_frames = 0;
    int scene2_frames = 0;
    int scene2_varied_frames = 0;
    float last_sounding = -1.0f;  // the latest frame time with a timeline clip playing
    playback_frame_render_request request = sample.request(frame.get(), scratch.get());
    request.callbacks.on_frame_rendered = [&](core::pixel_data*) { ++groups; };
    runtime.timeline_callbacks.push_back({0.0f, std::numeric_limits<float>::max(), [&](float t) {
                                              const playback_frame_render_result r = render_playback_frame(t, request);
                                              EXPECT_TRUE(r.rendered) << t;
                                              ++frames;
                                              if (runtime.audio_running) last_sounding = t;
                                              for (int i = 0; i < 160 * 90; ++i) {
                                                  if (frame->pixels[i * 4 + 3] != 0) {
                                                      ++painted_frames;
                                                      break;
                                                  }
                                              }
                                              // Scene 2 (12 s to 24 s) is its effect layers over a tunnel:
                                              // away from its cuts a frame there is never one flat colour.
                                              if (t >= 13.0f && t < 23.0f) {
                                                  ++scene2_frames;
                                                  const std::uint8_t* px = frame->pixels;
                                                  for (int i = 1; i < 160 * 90; ++i) {
                                                      if (!std::equal(px, px + 4, px + i * 4)) {
                                                          ++scene2_varied_frames;
                                                          break;
                                                      }
                                                  }
                                              }
                                          }});

    runtime.transport->set_state(playback_state::playing, false);
    float end = 0.0f;
    // Four frames a second of wall clock, past the end of the timeline.
    for (int step = 1; step <= 130; ++step) end = runtime.frame_controller->update(0.25f * static_cast<float>(step));
    core::logger::instance().close_file();

    EXPECT_FLOAT_EQ(end, 30.0f);
    EXPECT_EQ(runtime.playback_state, playback_state::stopped);
    EXPECT_GE(frames, 115);
    EXPECT_GT(groups, 0);
    EXPECT_GT(painted_frames, 0);
    EXPECT_GT(scene2_frames, 0);
    EXPECT_GT(scene2_varied_frames, 0);
    // The theme plays through the outro to the last frame.
    EXPECT_GE(last_sounding, 29.5f);

    // The music file is not shipped yet: a clip whose file cannot be loaded
    // reports at most once, never once per frame.
    std::map<std::string, int> failures;
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("[audio] failed to load timeline clip");
        if (at != std::string::npos) ++failures[line.substr(at)];
    }
    for (const auto& [text, count] : failures) EXPECT_EQ(count, 1) << text;
    std::filesystem::remove(log);
}

// Share of the pixels in each quarter of the frame with a channel above 16.
std::array<double, 4> lit_quarters(const core::pixel_data& frame) {
    std::array<double, 4> lit{};
    const int hw = frame.width / 2;
    const int hh = frame.height / 2;
    for (int y = 0; y < hh * 2; ++y) {
        for (int x = 0; x < hw * 2; ++x) {
            const std::uint8_t* p = frame.pixels + (static_cast<std::size_t>(y) * frame.width + x) * 4;
            if (std::max({p[0], p[1], p[2]}) > 16) lit[(y / hh) * 2 + x / hw] += 1.0;
        }
    }
    for (double& q : lit) q /= static_cast<double>(hw) * hh;
    return lit;
}

TEST(SampleProjectPlayback, EverySceneFillsTheFrameAtTheProjectsSize) {
    // At the sample's 1280x720 a small effect layer drawn at its own size would leave most
    // of the frame black; every scene shows something in each quarter of the frame.
    sample_runtime sample;
    ASSERT_NO_FATAL_FAILURE(sample.build());
    const int width = sample.project.settings.default_render_width;
    const int height = sample.project.settings.default_render_height;
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 720);
    core::owned_pixels frame(width, height);
    core::owned_pixels scratch(width, height);
    const playback_frame_render_request request = sample.request(frame.get(), scratch.get());
    for (const float t : {6.0f, 18.0f, 27.0f}) {
        ASSERT_TRUE(render_playback_frame(t, request).rendered) << t;
        const std::array<double, 4> lit = lit_quarters(*frame);
        for (int q = 0; q < 4; ++q) EXPECT_GT(lit[q], 0.5) << "quarter " << q << " at " << t << " s";
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
