#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/hardware_threads.h"
#include "platform/movie_probe.h"
#include "video_export_test_util.h"

namespace velmar::gamedev::engine::video_export {
namespace {

using testing::bytes_of;
using testing::finish;
using testing::runner_frames;
using testing::folder_entries;
using testing::layered_project;
using testing::scratch_folder;
using testing::tiny_options;
using testing::write_tone;
namespace fs = std::filesystem;

TEST(VideoExportFrames, EachFrameIsTheRunnersFrameAtItsTime) {
    // As built, and with the first scene faded out fully by its post chain (the export then fills it
    // with the fade colour instead of drawing it: the same bytes).
    for (const bool faded : {false, true}) {
        SCOPED_TRACE(faded ? "first scene faded out" : "as built");
        scratch_folder dir("tindrel_video_frames");
        project p = layered_project(1.0);
        if (faded) {
            postprocess_keyframe& key = p.scenes[0].postprocess_tracks[0].keyframes[0];
            key.fade_level = 1.0f;
            key.fade_color = 0xFF2040C0u;
        }
        const fs::path project_file = dir.path / "demo.qdy.txt";
        constexpr int fps = 12;
        video_export_job job;
        std::vector<std::vector<std::uint8_t>> handed;
        job.set_frame_hook([&](std::uint64_t i, const core::pixel_data& frame) {
            EXPECT_EQ(i, handed.size());
            handed.push_back(bytes_of(frame));
        });
        ASSERT_TRUE(job.start(p, project_file, tiny_options(dir.path / "movie.mp4", 48, 32, fps)));
        ASSERT_EQ(finish(job).state, 5);
        ASSERT_EQ(handed.size(), 12u);
        const std::vector<std::vector<std::uint8_t>> expected = runner_frames(p, project_file, 48, 32, fps, 12);
        for (std::size_t i = 0; i < handed.size(); ++i) EXPECT_TRUE(handed[i] == expected[i]) << "frame " << i;
        if (faded) {
            // The first frame is the fade colour, opaque, everywhere.
            for (std::size_t b = 0; b < handed[0].size(); b += 4) {
                ASSERT_EQ(handed[0][b], 0xC0) << b;
                ASSERT_EQ(handed[0][b + 1], 0x40) << b;
                ASSERT_EQ(handed[0][b + 2], 0x20) << b;
                ASSERT_EQ(handed[0][b + 3], 0xFF) << b;
            }
            continue;
        }
        // The frames move: layers animate, the glitches follow the time, the scenes cross-fade.
        for (std::size_t i = 1; i < handed.size(); ++i) EXPECT_NE(handed[i], handed[i - 1]) << "frame " << i;
    }
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The renderer runs ahead of the encoder on threads of its own: the movie, sound and all, is the
// same bytes whether it runs one frame ahead on one worker or four ahead on eight (the encoder
// keeps its own threading, which would change them).
TEST(VideoExportFrames, TheMovieIsTheSameBytesHoweverFarTheRendererRunsAhead) {
    scratch_folder dir("tindrel_video_ahead");
    write_tone(dir.path / "tone.wav");
    const project p = layered_project(1.0, "tone.wav");
    struct run {
        int hardware_threads;  // the export keeps two for the application
        int ahead;
    };
    std::vector<std::string> movies;
    std::vector<std::vector<std::vector<std::uint8_t>>> frames;
    for (const run r : {run{3, 1}, run{10, 4}, run{4, 2}}) {
        core::set_hardware_thread_count_override(r.hardware_threads);
        const fs::path movie = dir.path / ("movie" + std::to_string(movies.size()) + ".mp4");
        video_export_job job;
        job.set_render_ahead(r.ahead);
        std::vector<std::vector<std::uint8_t>> handed;
        job.set_frame_hook([&](std::uint64_t, const core::pixel_data& frame) { handed.push_back(bytes_of(frame)); });
        ASSERT_TRUE(job.start(p, dir.path / "demo.qdy.txt", tiny_options(movie, 96, 64, 15)));
        const video_export_status done = finish(job);
        ASSERT_EQ(done.state, 5) << done.error;
        movies.push_back(file_bytes(movie));
        frames.push_back(std::move(handed));
    }
    core::set_hardware_thread_count_override(0);
    ASSERT_EQ(frames[0].size(), 15u);
    ASSERT_GT(movies[0].size(), 1000u);
    for (std::size_t i = 1; i < movies.size(); ++i) {
        EXPECT_TRUE(frames[i] == frames[0]) << "run " << i;
        EXPECT_TRUE(movies[i] == movies[0]) << "run " << i;
    }
}

TEST(VideoExportEndToEnd, A320x180MovieWithItsSoundAndACancelThatLeavesNothing) {
    scratch_folder dir("tindrel_video_end_to_end");
    write_tone(dir.path / "tone.wav");
    const project p = layered_project(1.0, "tone.wav");
    const fs::path movie = dir.path / "renders" / "demo.mp4";
    video_export_job job;
    std::vector<std::vector<std::uint8_t>> handed;
    job.set_frame_hook([&](std::uint64_t, const core::pixel_data& frame) { handed.push_back(bytes_of(frame)); });
    std::string error;
    ASSERT_TRUE(job.start(p, dir.path / "demo.qdy.txt", tiny_options(movie, 320, 180, 10), &error)) << error;
    const video_export_status done = finish(job);
    ASSERT_EQ(done.state, 5) << done.error;
    ASSERT_EQ(handed.size(), 10u);

    const runtime::testing::movie_probe probe =
        runtime::testing::probe_movie(movie.string(), [&](int i) { return handed.at(static_cast<std::size_t>(i)); });
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.stream_count, 2);
    EXPECT_EQ(probe.video_codec, AV_CODEC_ID_H264);
    EXPECT_EQ(probe.width, 320);
    EXPECT_EQ(probe.height, 180);
    EXPECT_EQ(probe.frame_times.size(), 10u);
    EXPECT_NEAR(probe.video_duration, 1.0, 1e-6);
    // Each picture is the frame handed over (glitch noise at the lowest bit rate costs
    // some decibels; a wrong or shifted frame scores far lower).
    ASSERT_EQ(probe.psnr.size(), 10u);
    for (double psnr : probe.psnr) EXPECT_GE(psnr, 20.0);
    EXPECT_EQ(probe.audio_codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(probe.sample_rate, 48000);
    EXPECT_EQ(probe.channels, 2);
    EXPECT_GT(probe.audio_rms, 0.05);  // the clip plays through the first half

    // Cancelled midway: the finished movie stays as it was, nothing new beside it.
    const auto before = fs::last_write_time(movie);
    const std::uintmax_t size = fs::file_size(movie);
    video_export_job again;
    again.set_frame_hook([&](std::uint64_t i, const core::pixel_data&) {
        if (i == 4) again.cancel_requested = true;
    });
    ASSERT_TRUE(again.start(p, dir.path / "demo.qdy.txt", tiny_options(movie, 320, 180, 10)));
    EXPECT_EQ(finish(again).state, 6);
    EXPECT_EQ(folder_entries(dir.path / "renders"), std::vector<fs::path>{"demo.mp4"});
    EXPECT_EQ(fs::file_size(movie), size);
    EXPECT_EQ(fs::last_write_time(movie), before);

    // And a cancelled first export leaves no file at all.
    const fs::path fresh = dir.path / "renders" / "fresh.mp4";
    video_export_job third;
    third.set_frame_hook([&](std::uint64_t i, const core::pixel_data&) {
        if (i == 4) third.cancel_requested = true;
    });
    ASSERT_TRUE(third.start(p, dir.path / "demo.qdy.txt", tiny_options(fresh, 320, 180, 10)));
    EXPECT_EQ(finish(third).state, 6);
    EXPECT_EQ(folder_entries(dir.path / "renders"), std::vector<fs::path>{"demo.mp4"});
}

}  // namespace
}  // namespace velmar::gamedev::engine::video_export
