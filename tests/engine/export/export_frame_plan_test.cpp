/*
 * Follows a project and an export request through to the frame plan. The span of samples is
 * resolved and checked against a bound first, the samples are then visited in order under the
 * request's render settings, and each becomes a plan item with its file name, size, scene labels,
 * layers and audio clips. Finally, runs of items that hold the same clip are gathered into spans.
 * Small projects with known scene times let most expectations be derived by hand from the frame
 * rate.
 */
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/export/export_frame_plan.h"
#include "engine/export/export_limits.h"
#include "engine/export/export_timeline_sampling.h"
#include "export_test_util.h"

namespace {

namespace e = velmar::gamedev::engine;
namespace pb = velmar::gamedev::engine::playback;
namespace r = velmar::gamedev::renderer;
using pb::testing::keyed_layer;
using pb::testing::timed_scene;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A negative finite end stands for a project without scenes. NaN fails the first comparison, so
// the second test is needed to let broken ends through into a scene.
e::project project_ending_at(double end) {
    e::project p;
    if (end >= 0.0 || !std::isfinite(end)) p.scenes.push_back(timed_scene("only", 0.0, end));
    return p;
}

// Also checks that indices count up from 0 without gaps, since file names are made from an index.
std::vector<double> sample_times(const e::project& p, const pb::timeline_export_request& request) {
    std::vector<double> times;
    for (const pb::timeline_export_sample& s : pb::sample_timeline_for_export(p, request)) {
        EXPECT_EQ(s.index, static_cast<int>(times.size()));
        times.push_back(s.time);
    }
    return times;
}

// The count is floor((end - start) x rate) + 1. At 3 per second 2.5 s gives floor(7.5) + 1 = 8
// samples, the last at 7 / 3 s and not at the end. An explicit end at or before the start is
// replaced by the latest scene end; if the start lies beyond that too, one sample at the start
// remains.
TEST(ExportTimelineSampling, CountsAndTimesCappedAtTheEnd) {
    struct row {
        const char* what;
        double scene_end;  // negative: no scenes
        double start, end, fps;
        std::vector<double> times;  // empty: only count and the last time are checked
        std::size_t count;
        double last;
    };
    const row rows[] = {
        {"2.5 s at 2 per second", 2.5, 0, 0, 2, {0, 0.5, 1.0, 1.5, 2.0, 2.5}, 6, 2.5},
        {"2.5 s at 3 per second stops short", 2.5, 0, 0, 3, {}, 8, 7.0 / 3.0},
        {"below 1 per second counts as 1", 3.0, 0, 0, 0.5, {0, 1, 2, 3}, 4, 3},
        {"NaN rate counts as 1", 3.0, 0, 0, nan, {0, 1, 2, 3}, 4, 3},
        {"2 s at 60 lands on the end", 2.0, 0, 0, 60, {}, 121, 2.0},
        {"explicit end inside the timeline", 10.0, 1.0, 2.0, 2, {1.0, 1.5, 2.0}, 3, 2.0},
        {"end before start: the latest scene end", 3.0, 1.0, 0.5, 1, {1, 2, 3}, 3, 3},
        {"negative start counts as 0", 1.0, -5.0, 0, 2, {0, 0.5, 1.0}, 3, 1.0},
        {"NaN start counts as 0", 1.0, nan, 0, 1, {0, 1}, 2, 1.0},
        {"no scenes: one sample at the start", -1.0, 0.25, 0, 60, {0.25}, 1, 0.25},
        {"start past every scene: one sample", 1.0, 4.0, 0, 60, {4.0}, 1, 4.0},
    };
    for (const row& c : rows) {
        pb::timeline_export_request request;
        request.start_time = c.start;
        request.end_time = c.end;
        request.frames_per_second = c.fps;
        const std::vector<double> times = sample_times(project_ending_at(c.scene_end), request);
        // Asserted, because back() below needs at least one element.
        ASSERT_EQ(times.size(), c.count) << c.what;
        if (!c.times.empty()) {
            EXPECT_EQ(times, c.times) << c.what;
        }
        EXPECT_DOUBLE_EQ(times.back(), c.last) << c.what;
        for (double t : times) EXPECT_LE(t, times.back()) << c.what;
    }
}

// Scene ends and request values can be any double, so an oversized span has to be refused before
// samples are evaluated or stored.
TEST(ExportTimelineSampling, SpansFromTheFileAreBoundedBeforeAnyWork) {
    struct row {
        const char* what;
        double scene_end, start, end, fps;
    };
    const row rows[] = {
        {"infinite scene end", inf, 0, 0, 60},
        {"huge scene end", 1e300, 0, 0, 60},
        {"infinite rate", 10, 0, 0, inf},
        {"huge explicit end", 1, 0, 1e18, 1},
        {"infinite start", 1, inf, 0, 1},
        {"one sample past the bound", static_cast<double>(pb::max_export_samples), 0, 0, 1},
    };
    for (const row& c : rows) {
        pb::timeline_export_request request;
        request.start_time = c.start;
        request.end_time = c.end;
        request.frames_per_second = c.fps;
        const e::project p = project_ending_at(c.scene_end);
        // Resolving the span only reports the problem in a flag; building the plan from the same
        // input throws.
        EXPECT_FALSE(pb::resolve_export_sample_span(p, request).bounded) << c.what;
        try {
            // A try block instead of EXPECT_THROW gives access to the message, which is checked
            // below.
            pb::build_export_frame_plan(p, request);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::length_error& error) {
            // rfind with position 0 matches only at the start of the text, so this tests the
            // prefix and leaves the rest of the message free.
            EXPECT_EQ(std::string(error.what()).rfind("The export timeline is too long: ", 0), 0u) << error.what();
        }
    }
    // The last span inside the bound.
    pb::timeline_export_request request;
    // At one sample per second an end of max - 1 gives exactly max samples, while the last row
    // above ends one second later and gives one too many. Only the span is resolved, so nothing of
    // that size is built.
    request.frames_per_second = 1;
    const pb::export_sample_span span = pb::resolve_export_sample_span(
        project_ending_at(static_cast<double>(pb::max_export_samples - 1)), request);
    EXPECT_TRUE(span.bounded);
    EXPECT_EQ(span.count, pb::max_export_samples);

    // NaN scene ends are skipped, not taken as the latest.
    e::project p = project_ending_at(2.0);
    p.scenes.push_back(timed_scene("broken", 0.0, nan));
    EXPECT_EQ(pb::latest_scene_end_time(p), 2.0);
}

// The process settings and the request's differ in mode and tile width, so a switch that is not
// made, or not undone, shows up in the comparisons.
TEST(ExportTimelineSampling, RenderSettingsAreThisThreadsOnlyWhileSampling) {
    r::render_backend_settings process;
    process.mode = r::parallel_tile;
    process.tile_width = 48;
    r::set_render_backend_settings(process);
    pb::timeline_export_request request;
    request.frames_per_second = 2;
    request.render_settings.mode = r::single_thread_tile;
    request.render_settings.tile_width = 16;
    const e::project p = project_ending_at(1.0);
    // Counts visits, because the expectation in the visitor would pass unnoticed if it never ran.
    // One second at 2 per second gives samples at 0, 0.5 and 1.
    int seen = 0;
    pb::for_each_export_sample(p, request, [&](pb::timeline_export_sample&&) {
        EXPECT_EQ(r::effective_render_backend_settings(), r::normalize_render_backend_settings(request.render_settings));
        ++seen;
    });
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(r::effective_render_backend_settings(), r::normalize_render_backend_settings(process));
    // Restored when the visitor throws too.
    EXPECT_THROW(pb::for_each_export_sample(p, request, [](pb::timeline_export_sample&&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(r::effective_render_backend_settings(), r::normalize_render_backend_settings(process));
    // The setting outlives this test, so it goes back to the defaults for those that run after it.
    r::set_render_backend_settings(r::render_backend_settings{});
}

TEST(ExportFramePlan, FileNames) {
    struct row {
        const char* prefix;
        const char* extension;
        int index;
        const char* name;
    };
    // An empty prefix or extension falls back to frame and .png, and a missing dot is added. Six
    // digits are a minimum width: a seven-digit index is written in full.
    const row rows[] = {
        {"frame", ".png", 42, "frame_000042.png"},
        {"", "", 0, "frame_000000.png"},
        {"shot", "jpg", 0, "shot_000000.jpg"},
        {"shot", ".tga", 1234567, "shot_1234567.tga"},
    };
    for (const row& c : rows) EXPECT_EQ(pb::export_frame_file_name(c.prefix, c.extension, c.index), c.name);
}

// Four scenes one second each; the fourth has no id and fades in from the third.
e::project four_scenes() {
    e::project p;
    p.settings.default_render_width = 320;
    p.settings.default_render_height = 180;
    for (int i = 0; i < 4; ++i) p.scenes.push_back(timed_scene(i < 3 ? "s" + std::to_string(i) : "", i, i + 1.0));
    // The second layer has no id, so the plan has to name it by its index, framebuffer_layer_1.
    p.scenes[2].framebuffer_layers = {keyed_layer("under", -1), keyed_layer("")};
    p.scenes[3].transition_in_type = e::scene_transition_type::crossfade;
    p.scenes[3].transition_in_duration = 0.5;
    p.scenes[3].framebuffer_layers = {keyed_layer("over", 2)};
    return p;
}

TEST(ExportFramePlan, LabelsSizesAndTransitions) {
    pb::timeline_export_request request;
    request.frames_per_second = 4;
    // A width of 0 takes the project's default of 320, while the height of 90 replaces the default
    // of 180. The two are settled independently.
    request.output_width = 0;
    request.output_height = 90;
    request.file_prefix = "shot";
    request.file_extension = "jpg";
    const std::vector<pb::export_frame_plan_item> plan = pb::build_export_frame_plan(four_scenes(), request);
    // Four seconds at 4 per second is 16 steps and so 17 items, with item i at i / 4 s.
    ASSERT_EQ(plan.size(), 17u);
    for (const pb::export_frame_plan_item& item : plan) {
        EXPECT_EQ(item.width, 320);
        EXPECT_EQ(item.height, 90);
    }
    EXPECT_EQ(plan[0].file_name, "shot_000000.jpg");
    EXPECT_EQ(plan[0].scene_label, "s0");

    const pb::export_frame_plan_item& third = plan[9];  // t = 2.25
    EXPECT_EQ(third.scene_label, "s2");
    EXPECT_FALSE(third.in_transition);
    EXPECT_EQ(third.active_layer_ids, (std::vector<std::string>{"under", "framebuffer_layer_1"}));
    EXPECT_TRUE(third.outgoing_layer_ids.empty());

    const pb::export_frame_plan_item& fading = plan[13];  // t = 3.25: the unnamed fourth scene fading in
    EXPECT_EQ(fading.time, 3.25);
    EXPECT_EQ(fading.scene_label, "scene_3");
    ASSERT_TRUE(fading.in_transition);
    EXPECT_EQ(fading.transition_kind, e::scene_transition_type::crossfade);
    // The fade starts with the scene at 3.0 and lasts 0.5 s, so at 3.25 progress is 0.25 / 0.5.
    EXPECT_DOUBLE_EQ(fading.transition_timing[0], 0.5);  // progress
    EXPECT_DOUBLE_EQ(fading.transition_timing[3], 0.5);  // duration
    EXPECT_EQ(fading.outgoing_scene_label, "s2");
    EXPECT_EQ(fading.incoming_scene_label, "scene_3");
    // During a transition the active layers are those of the incoming scene; the outgoing scene's
    // are listed separately.
    EXPECT_EQ(fading.active_layer_ids, std::vector<std::string>{"over"});
    // The outgoing scene's layers at the time held inside its span.
    EXPECT_EQ(fading.outgoing_layer_ids, (std::vector<std::string>{"under", "framebuffer_layer_1"}));
    EXPECT_EQ(fading.incoming_layer_ids, std::vector<std::string>{"over"});

    // Item 16 is at 4.0, after the fade ended at 3.5, and carries no label left from it.
    EXPECT_FALSE(plan[16].in_transition);
    EXPECT_TRUE(plan[16].outgoing_scene_label.empty());

    // Without scenes nothing is labelled and every list stays empty.
    const std::vector<pb::export_frame_plan_item> empty = pb::build_export_frame_plan(e::project{}, request);
    // Without scenes the end falls back to the start, which still leaves one sample.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].scene_label.empty());
    EXPECT_TRUE(empty[0].audio_clips.empty());
    EXPECT_TRUE(empty[0].active_layer_ids.empty());
}

// The clip names its track only by id, so the name and path in the descriptor must come from the
// project's track entry.
TEST(ExportFramePlan, AudioClipsFollowTheEvaluation) {
    e::project p = project_ending_at(2.0);
    e::audio_track entry;
    entry.id = "theme";
    entry.name = "Theme";
    entry.path = "audio/theme.wav";
    p.resources.audio_tracks = {entry};
    e::audio_track clip;
    clip.id = "c1";
    clip.source_audio_id = "theme";
    clip.clip_start_time = 0.5;
    clip.clip_end_time = 1.5;
    clip.playback_speed = 2.0;
    clip.gain = 0.25f;
    clip.pan = -0.5f;
    p.scenes[0].audio_clips = {clip};
    pb::timeline_export_request request;
    request.frames_per_second = 4;
    const std::vector<pb::export_frame_plan_item> plan = pb::build_export_frame_plan(p, request);
    ASSERT_EQ(plan.size(), 9u);
    for (const pb::export_frame_plan_item& item : plan) {
        // The start belongs to the clip and the end does not: it sounds at 0.5, 0.75, 1.0 and
        // 1.25, but no longer at 1.5.
        const bool sounding = item.time >= 0.5 && item.time < 1.5;
        ASSERT_EQ(item.audio_clips.size(), sounding ? 1u : 0u) << item.time;
        ASSERT_EQ(item.audio_clip_ids.size(), item.audio_clips.size());
        if (!sounding) continue;
        const pb::export_audio_clip_descriptor& d = item.audio_clips[0];
        EXPECT_EQ(item.audio_clip_ids[0], "c1");
        EXPECT_EQ(d.clip_id, "c1");
        EXPECT_EQ(d.source_audio_id, "theme");
        EXPECT_EQ(d.name, "Theme");
        EXPECT_EQ(d.path, "audio/theme.wav");
        // Source time runs at the playback speed: at 1.25 s it is 0.75 x 2 = 1.5.
        EXPECT_DOUBLE_EQ(d.source_position, (item.time - 0.5) * 2.0);
        EXPECT_EQ(d.playback_speed, 2.0);
        EXPECT_EQ(d.gain, 0.25f);
        EXPECT_EQ(d.pan, -0.5f);
        // The source id serves as the key even though a path is set as well.
        EXPECT_EQ(pb::export_audio_source_key(d), "theme");
    }
}

// Items lie a tenth of a second apart, so a span's times are its frame numbers divided by 10.
pb::export_frame_plan_item item_with(int index, std::vector<pb::export_audio_clip_descriptor> clips) {
    pb::export_frame_plan_item item;
    item.index = index;
    item.time = index / 10.0;
    item.audio_clips = std::move(clips);
    return item;
}

pb::export_audio_clip_descriptor looping(const std::string& id, float gain, double position) {
    pb::export_audio_clip_descriptor d;
    d.clip_id = id;
    d.source_audio_id = "src";
    d.path = "a.wav";
    d.loop = true;
    d.gain = gain;
    d.source_position = position;
    return d;
}

TEST(ExportFramePlan, ClipSpansSplitAtGapsAndWidenRanges) {
    std::vector<pb::export_frame_plan_item> plan;
    for (int i = 0; i <= 20; ++i) {
        std::vector<pb::export_audio_clip_descriptor> clips;
        // Frame 10 has no clip, which makes the gap. The gain climbs from 0 to 0.9 over the first
        // ten frames and the position equals the frame number, so a span's range and end points
        // show which frames went into it.
        if (i != 10) clips.push_back(looping("loop", 0.1f * static_cast<float>(i % 10), i));
        // Same clip id but not looping: a clip of its own.
        if (i >= 5 && i <= 6) {
            // Its gain of 1.0 would raise the first span's maximum above 0.9 if the two clips were
            // merged by id alone.
            pb::export_audio_clip_descriptor once = looping("loop", 1.0f, 0.0);
            once.loop = false;
            clips.push_back(once);
        }
        plan.push_back(item_with(i, clips));
    }
    const std::vector<pb::export_audio_clip_span> spans = pb::collect_export_audio_clips(plan);
    // Spans come in order of their first frame: 0, 5 and 11.
    ASSERT_EQ(spans.size(), 3u);
    const pb::export_audio_clip_span& a = spans[0];
    EXPECT_EQ(a.first_frame, 0);
    EXPECT_EQ(a.last_frame, 9);
    EXPECT_EQ(a.frame_count, 10);
    EXPECT_EQ(a.first_time, 0.0);
    EXPECT_EQ(a.last_time, 0.9);
    EXPECT_EQ(a.first_source_position, 0.0);
    EXPECT_EQ(a.last_source_position, 9.0);
    // The range covers the whole run, with the minimum from frame 0 and the maximum from frame 9.
    EXPECT_EQ(a.min_gain, 0.0f);
    EXPECT_FLOAT_EQ(a.max_gain, 0.9f);
    EXPECT_TRUE(a.loop);
    EXPECT_EQ(spans[1].first_frame, 5);
    EXPECT_EQ(spans[1].frame_count, 2);
    EXPECT_FALSE(spans[1].loop);
    // The clip returns after the gap with the same id and still opens a new span, which covers the
    // ten frames 11 to 20.
    EXPECT_EQ(spans[2].first_frame, 11);
    EXPECT_EQ(spans[2].last_frame, 20);
    EXPECT_EQ(spans[2].frame_count, 10);
    EXPECT_EQ(spans[2].clip_id, "loop");
}

}  // namespace
