// The three statistics pages as exact text over known counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/perf_sample_window.h"
#include "engine/app/stats_pages.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine {
namespace {

// Holds every counter the report builders read, so a test sets fields here and then builds a page.
// The stats_sources handed out points into this object, so it must stay alive and in place while a
// page is built.
struct pages {
    playback::runtime_context runtime;
    perf_sample_window frame_rows[4];
    perf_sample_window render_rows[4];
    project document;

    // Only the frame rate and the project path are fixed here; the rest are pointers, so counters
    // changed after this call still show in the page. The backend and gpu_driver keep their
    // defaults unless a test sets them on the returned copy. 59.94 prints as 59.9.
    stats_sources sources() {
        stats_sources s;
        s.smoothed_fps = 59.94f;
        s.project_path = "/p/demo.qdy.txt";
        s.runtime = &runtime;
        s.document = &document;
        s.frame_rows = frame_rows;
        s.render_rows = render_rows;
        return s;
    }
};

// Splits on newlines so that tests can address a report line by index. An empty text gives one
// empty line, and a text ending in a newline gives an empty last one.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Running one step past the last character pushes the final piece, which has no newline after
    // it: "a\nb" gives "a" and "b".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

TEST(StatsPages, SummaryShowsTheAudioLineOnlyForAudioLongerThanAHundredthOfASecond) {
    struct audio_case {
        double duration;
        float position;
        const char* audio_line;  // null: no AUDIO line
    };
    // A duration of exactly 0.01 is not long enough for the line. Position 125.5 is 2 minutes, 5
    // seconds and 500 milliseconds, and the total has no milliseconds: 61.9 is cut to 01:01, not
    // rounded up to 01:02.
    const audio_case cases[] = {
        {0.0, 3.0f, nullptr},
        {0.01, 3.0f, nullptr},
        {600.0, 125.5f, "AUDIO: 02:05:500 / 10:00"},
        {61.9, 0.0f, "AUDIO: 00:00:000 / 01:01"},
    };
    for (const audio_case& c : cases) {
        SCOPED_TRACE(c.duration);
        pages p;
        p.runtime.main_audio.duration = c.duration;
        p.runtime.position = c.position;
        // The page prints each pair the other way round: 1200, 800 reads "800 / 1200" and 7, 5
        // reads "5 / 7".
        p.runtime.last_scene_stats = {1200, 800, 7, 5};
        p.runtime.scene.lights.resize(3);
        std::string expected = "FPS: 59.9\nGRAPHICS: software\nPROJECT: /p/demo.qdy.txt\n";
        if (c.audio_line != nullptr) expected += std::string(c.audio_line) + "\n";
        // The page ends without a newline, so the comparison also fails on a stray one at the end.
        expected += "TRIANGLES: 800 / 1200\nMESHES: 5 / 7\nLIGHTS: 3";
        EXPECT_EQ(build_stats_summary(p.sources()), expected);
    }
}

TEST(StatsPages, SummaryNamesTheGpuDriver) {
    pages p;
    stats_sources s = p.sources();
    s.gpu_driver = true;
    EXPECT_EQ(lines_of(build_stats_summary(s))[1], "GRAPHICS: DX11 GPU 3D + framebuffer");
}

TEST(StatsPages, FramePerfWithoutSamplesShowsZeroRatesAndEveryLineInOrder) {
    pages p;
    const std::vector<std::string> lines = lines_of(build_frame_perf_report(p.sources()));
    // Five head lines (0 to 4), the 35 lines of the render block (5 to 39), then GUI and Frame (40
    // and 41).
    ASSERT_EQ(lines.size(), 5u + 35u + 2u);  // the render block without its from/reason line
    EXPECT_EQ(lines[0], "FRAME PERF (1.00s avg)");
    EXPECT_EQ(lines[1], "FPS: 59.9 frame cap: 0.0");
    EXPECT_EQ(lines[2], "Render capacity: 0.0 fps");
    EXPECT_EQ(lines[3], "Update: 0.00 ms");
    EXPECT_EQ(lines[4], "Render: 0.00 ms");
    EXPECT_EQ(lines[5], "    - Lighting: 0.00 ms");
    EXPECT_EQ(lines[9], "    - backend: legacy_immediate tile: 32x32");
    // A reset record counts one worker.
    EXPECT_EQ(lines[10], "    - threaded tris: 0 tile jobs: 0 workers: 1");
    EXPECT_EQ(lines[21], "      last timeline scope none");
    EXPECT_EQ(lines[25], "      selected none");
    EXPECT_EQ(lines[26], "    - transition: inactive cut progress 0.00 weights 0.00/0.00 duration 0.00");
    EXPECT_EQ(lines[27], "    - fb layers: sampled 0 image 0 procedural 0 pixels 0");
    EXPECT_EQ(lines[39], "    - backend setup: 0.00 ms raster: 0.00 ms");
    EXPECT_EQ(lines[40], "GUI: 0.00 ms");
    EXPECT_EQ(lines[41], "Frame: 0.00 ms (0.0 fps avg)");
}

TEST(StatsPages, FramePerfLinesFromCounters) {
    pages p;
    // The frame rows are, in order, update, render, GUI and whole frame; each record takes a time
    // in seconds and a length in milliseconds.
    p.frame_rows[0].record(1.0, 2.0);
    p.frame_rows[1].record(1.0, 8.0);
    // Both render samples lie within the one second window, so they average to (8 + 12) / 2 = 10
    // ms, which gives a capacity of 1000 / 10 = 100 fps.
    p.frame_rows[1].record(1.1, 12.0);
    p.frame_rows[2].record(1.0, 1.25);
    // One 16 ms frame gives 1000 / 16 = 62.5, shown both as the frame cap and as the average rate.
    p.frame_rows[3].record(1.0, 16.0);
    p.render_rows[3].record(1.0, 4.5);
    renderer::render_perf_breakdown& perf = p.runtime.perf;
    perf.threaded_triangles = 900;
    perf.tile_jobs = 12;
    perf.max_workers = 8;
    perf.pool_jobs = 3;
    perf.pool_caller_items = 1;
    perf.pool_worker_items = 2;
    perf.pool_wall_ms = 0.456;
    perf.command_capacity = 64;
    perf.command_count = 40;
    perf.peak_commands = 50;
    // The first and last of the five occupancy buckets are filled, so a swapped or shifted bucket
    // shows in "9/0/0/0/1".
    perf.tile_occupancy[0] = 9;
    perf.tile_occupancy[4] = 1;
    perf.transparent_commands = 6;
    // Bindings print resolved over requested, 3/4 for env and 0/2 for bump, while the missing
    // count adds both kinds: 1 + 2 = 3.
    p.runtime.binding_stats.env_requests = 4;
    p.runtime.binding_stats.env_resolved = 3;
    p.runtime.binding_stats.env_missing = 1;
    p.runtime.binding_stats.bump_requests = 2;
    p.runtime.binding_stats.bump_missing = 2;
    p.runtime.last_sync_scope = "material";
    p.runtime.audio_stats.active_clips = 2;
    p.runtime.audio_stats.gain_sum = 1.5f;
    p.runtime.audio_stats.primary_key = "scene_1/clip_1";
    p.runtime.state.transition.active = true;
    p.runtime.state.transition.type = 1;
    p.runtime.state.transition.progress = 0.25;
    p.runtime.state.transition.from_scene_index = 0;
    // The document has two scenes, so index 5 names none and prints "unknown", while index 0
    // prints its name, "Intro".
    p.runtime.state.transition.to_scene_index = 5;
    p.document.scenes.resize(2);
    p.document.scenes[0].name = "Intro";
    stats_sources s = p.sources();
    s.backend.mode = 3;
    s.backend.tile_width = 64;
    s.backend.tile_height = 16;

    const std::vector<std::string> lines = lines_of(build_frame_perf_report(s));
    // Each pair is a line index and its exact text; only these lines are compared. An active
    // transition adds its from/to line at 27, so the lines after it sit one further down than in
    // the report without samples: GUI moves from 40 to 41 and the total from 42 to 43.
    const std::vector<std::pair<std::size_t, std::string>> expected = {
        {1, "FPS: 59.9 frame cap: 62.5"},
        {2, "Render capacity: 100.0 fps"},
        {3, "Update: 2.00 ms"},
        {4, "Render: 10.00 ms"},
        {8, "    - Raster: 4.50 ms"},
        {9, "    - backend: parallel_tile tile: 64x16"},
        {10, "    - threaded tris: 900 tile jobs: 12 workers: 8"},
        {12, "    - pool jobs: 3 caller 1 workers 2 wall 0.46 ms"},
        {19, "    - material bindings: env 3/4 bump 0/2 missing 3"},
        {21, "      last timeline scope material"},
        {23, "    - timeline audio: active 2 overlap 0 gain 1.50 min/max 0.00/0.00"},
        {25, "      selected scene_1/clip_1"},
        {26, "    - transition: active crossfade progress 0.25 weights 0.00/0.00 duration 0.00"},
        {27, "      from Intro to unknown"},
        {34, "    - transparent: cmds 6 instances 0 pass 0.00 ms"},
        {36, "    - commands: opaque 0 transparent 6 active tiles 0 max/tile 0"},
        {37, "    - tile grid: 0x0 tile 0x0 occupancy 0/1/2-4/5-16/17+: 9/0/0/0/1"},
        {38, "    - cmd cap: 64/40 high 50 bin refs: 0/0 high 0"},
        {41, "GUI: 1.25 ms"},
        {42, "Frame: 16.00 ms (62.5 fps avg)"},
    };
    ASSERT_EQ(lines.size(), 43u);
    for (const auto& [index, text] : expected) EXPECT_EQ(lines[index], text) << "line " << index;
}

TEST(StatsPages, TransitionReasonShowsOnlyWhileInactive) {
    pages p;
    // The transition is left inactive, so its message takes an extra line right after the
    // transition line, at the index where an active one prints its scenes.
    p.runtime.state.transition.message = "to scene missing";
    const std::vector<std::string> lines = lines_of(build_frame_perf_report(p.sources()));
    EXPECT_EQ(lines[27], "      reason to scene missing");
}

TEST(StatsPages, NegativeRoundingInARowShowsZero) {
    pages p;
    p.frame_rows[0].record(0.0, 1e-12);
    // Five seconds later the first sample is out of the window. What remains is just below zero,
    // which plain two-decimal formatting would print as "-0.00".
    p.frame_rows[0].record(5.0, -1e-12);  // drops the first; the sum would go below zero
    EXPECT_EQ(lines_of(build_frame_perf_report(p.sources()))[3], "Update: 0.00 ms");
}

TEST(StatsPages, ParametersPageAndThePageChoice) {
    pages p;
    p.runtime.fake_phong_intensity = 5.6f;
    p.runtime.post_levels.bloom_intensity = 0.5f;
    // 0.125 is exact in binary, a tie between 0.12 and 0.13, and the expected text takes the even
    // digit, 0.12.
    p.runtime.post_levels.blur_level = 0.125f;
    p.runtime.post_levels.fade_level = 1.0f;
    const std::string expected =
        "PARAMETERS\nFake Phong Intensity: 5.60\nBloom Intensity: 0.50\nFinal Blur Level: 0.12\n"
        "Zoom Blur Level: 0.00\nTwirl Level: 0.00\nWave Level: 0.00\nImage Displacement: 0.00\nVHS Glitch: 0.00\n"
        "Fade Level: 1.00";
    EXPECT_EQ(build_parameters_report(p.sources()), expected);
    EXPECT_EQ(build_stats_page(p.sources(), 2), expected);
    // An index beyond the three pages shows the parameters page, just as 2 does.
    EXPECT_EQ(build_stats_page(p.sources(), 7), expected);
    EXPECT_EQ(build_stats_page(p.sources(), 0), build_stats_summary(p.sources()));
    EXPECT_EQ(build_stats_page(p.sources(), 1), build_frame_perf_report(p.sources()));
}

}  // namespace
}  // namespace velmar::gamedev::engine
