/*
 * Checks when playback ends, what one frame update does and how a runtime context builds its
 * parts. The frame tests put a position into the context and call update, which stores the clock,
 * steps the loader and the transport, runs the timeline callbacks whose range holds the position
 * unless a load is running, and returns the end time. The transport there stays stopped, so the
 * position remains where the test put it. The construction test checks that the built objects
 * share the context's own members.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/playback/playback_transport.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_callbacks.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_frame_controller.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::playback {
namespace {

// A clip of a few frames whose reported length is `seconds`.
runtime::decoded_audio clip_lasting(double seconds) {
    runtime::decoded_audio audio;
    auto pcm = std::make_shared<runtime::pcm_clip>();
    pcm->format.channels = 2;
    pcm->format.samples_per_second = 8000;
    pcm->format.block_align = 4;
    // Four frames of 4 bytes make the 16 bytes below. The duration is set apart from the samples,
    // so a player can report 12 s without that much data.
    pcm->frame_count = 4;
    pcm->data.assign(16, 0);
    audio.clip = pcm;
    audio.duration = seconds;
    return audio;
}

audio_track full_track(double audio_seconds) {
    audio_track track;
    track.id = "music";
    track.clip_start_time = 0.0;
    track.clip_end_time = 30.0;
    track.decoded.duration = audio_seconds;
    return track;
}

TEST(PlaybackEndTime, ScenesAndWholeTimelineAudio) {
    struct row {
        const char* name;
        std::function<void(audio_track&)> change;
        float expected;
    };
    // Each row starts from 20 s of audio on a track covering the whole 30 s. Such a track ends
    // playback after (duration - offset) / absolute speed: 20 / 2 = 10, 20 - 5 = 15, and 20 - 50
    // is held at 0. A track that loops, is disabled, has no decoded length or leaves part of the
    // timeline uncovered does not count, so the scene's 30 s stand.
    const std::vector<row> rows = {
        {"audio runs out first", [](audio_track&) {}, 20.0f},
        {"starts late", [](audio_track& t) { t.clip_start_time = 0.5; }, 30.0f},
        {"ends early", [](audio_track& t) { t.clip_end_time = 10.0; }, 30.0f},
        {"speed 0 counts as 1", [](audio_track& t) { t.playback_speed = 0.0; }, 20.0f},
        {"double speed", [](audio_track& t) { t.playback_speed = -2.0; }, 10.0f},
        {"offset into the audio", [](audio_track& t) { t.source_offset = 5.0; }, 15.0f},
        {"offset past the audio", [](audio_track& t) { t.source_offset = 50.0; }, 0.0f},
        {"looping", [](audio_track& t) { t.loop = true; }, 30.0f},
        {"disabled", [](audio_track& t) { t.enabled = false; }, 30.0f},
        {"not decoded", [](audio_track& t) { t.decoded.duration = 0.0; }, 30.0f},
    };
    for (const row& r : rows) {
        engine::project p;
        scene_record scene;
        scene.end_time = 30.0;
        p.scenes.push_back(scene);
        audio_track track = full_track(20.0);
        r.change(track);
        p.resources.audio_tracks.push_back(track);
        runtime_context ctx;
        EXPECT_FLOAT_EQ(playback_end_time(ctx, p), r.expected) << r.name;
    }
}

TEST(PlaybackEndTime, FallsBackToTheMainAudioWithoutScenes) {
    engine::project p;
    scene_record scene;
    // So short an end gives way once a main player exists. The sources are then tried in order,
    // skipping a length of 0: the player (12), main_audio (8), the wall clock (3.5).
    scene.end_time = 0.01;
    p.scenes.push_back(scene);
    runtime_context ctx;
    ctx.wall_seconds = 3.5f;
    EXPECT_FLOAT_EQ(playback_end_time(ctx, p), 0.01f);  // no main player: no fallback

    runtime::decoded_audio twelve = clip_lasting(12.0);
    ctx.main_player = runtime::audio_player::create(&twelve);
    EXPECT_FLOAT_EQ(playback_end_time(ctx, p), 12.0f);

    runtime::decoded_audio empty = clip_lasting(0.0);
    ctx.main_player = runtime::audio_player::create(&empty);
    ctx.main_audio.duration = 8.0;
    EXPECT_FLOAT_EQ(playback_end_time(ctx, p), 8.0f);
    ctx.main_audio.duration = 0.0;
    EXPECT_FLOAT_EQ(playback_end_time(ctx, p), 3.5f);
}

// Converting a double beyond the float range is undefined behaviour, so 1e300 has to be clamped to
// the largest float first.
TEST(PlaybackEndTime, HostileTimesStayFloats) {
    engine::project p;
    scene_record scene;
    scene.end_time = 1e300;
    p.scenes.push_back(scene);
    scene.end_time = std::numeric_limits<double>::quiet_NaN();
    p.scenes.push_back(scene);
    runtime_context ctx;
    EXPECT_EQ(playback_end_time(ctx, p), std::numeric_limits<float>::max());
    // With a range up to 1e301 the track covers the 1e300 timeline, so the audio length now takes
    // part and needs the same clamp.
    audio_track track = full_track(1e300);
    track.clip_end_time = 1e301;
    p.resources.audio_tracks.push_back(track);
    EXPECT_EQ(playback_end_time(ctx, p), std::numeric_limits<float>::max());
}

// Busy for a number of steps; counts the steps.
class counting_loader : public project_load_controller {
public:
    void start(const std::filesystem::path&) override {}
    void process_step() override {
        ++steps;
        if (busy_steps > 0) --busy_steps;
    }
    bool busy() const override { return busy_steps > 0; }

    int busy_steps = 0;
    int steps = 0;
};

// The members hold each other's addresses and the callback captures this, so a fixture must not be
// copied or moved.
struct controller_fixture {
    engine::project project;
    runtime_context context;
    playback_transport transport{&context, {}, false};
    counting_loader loader;
    runtime_frame_controller controller{&context, &project, &transport, &loader};
    std::vector<float> calls;

    controller_fixture() {
        scene_record scene;
        scene.end_time = 30.0;
        project.scenes.push_back(scene);
        context.timeline_callbacks.push_back({2.0f, 5.0f, [this](float local) { calls.push_back(local); }});
    }
};

TEST(RuntimeFrameController, CallbacksRunInsideTheirRange) {
    controller_fixture f;
    // The range is half-open: 2.0 is inside and 5.0 is not, so two of the four positions run the
    // callback.
    for (const float position : {1.999f, 2.0f, 4.999f, 5.0f}) {
        f.context.position = position;
        EXPECT_FLOAT_EQ(f.controller.update(10.0f), 30.0f);
    }
    ASSERT_EQ(f.calls.size(), 2u);
    EXPECT_FLOAT_EQ(f.calls[0], 0.0f);
    EXPECT_FLOAT_EQ(f.calls[1], 4.999f - 2.0f);
    EXPECT_FLOAT_EQ(f.context.wall_seconds, 10.0f);
    EXPECT_EQ(f.loader.steps, 4);
}

TEST(RuntimeFrameController, NoCallbacksWhileALoadRuns) {
    controller_fixture f;
    f.context.position = 3.0f;
    // The first update leaves one busy step, the second none. Busy is read before the step, so the
    // second update still counts as loading although the load ends in it, and the callback first
    // runs in the third.
    f.loader.busy_steps = 2;
    f.controller.update(1.0f);
    EXPECT_TRUE(f.controller.loading);
    EXPECT_EQ(f.context.previous_wall_seconds, 1.0f);  // the transport still moved on
    f.controller.update(2.0f);
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(f.loader.steps, 2);
    f.controller.update(3.0f);  // the load finished during the last step
    EXPECT_FALSE(f.controller.loading);
    EXPECT_EQ(f.calls.size(), 1u);

    runtime_frame_controller without_loader{&f.context, &f.project, &f.transport, nullptr};
    without_loader.update(4.0f);
    EXPECT_FALSE(without_loader.loading);
    EXPECT_EQ(f.calls.size(), 2u);
}

// The running callback lives in the list it changes: growing the list (or replacing it) must not
// free the function while it runs (ASan reports the read of its capture otherwise).
TEST(RuntimeFrameController, ACallbackMayAddAndReplaceCallbacksWhileItRuns) {
    controller_fixture f;
    f.context.position = 3.0f;
    std::vector<float>* calls = &f.calls;
    f.context.timeline_callbacks.push_back({0.0f, 10.0f, [&f, calls](float local) {
        for (int i = 0; i < 64; ++i) f.context.timeline_callbacks.push_back({20.0f, 30.0f, [](float) {}});
        calls->push_back(local + 100.0f);  // reads the capture after the list moved
        // Destroys the list's entry for the callback that is running, and the next line reads the
        // capture again. update therefore has to run a function held outside the list, and must
        // check the list's size again before going on.
        f.context.timeline_callbacks.clear();
        calls->push_back(local + 200.0f);
    }});
    f.controller.update(1.0f);
    EXPECT_EQ(f.calls, (std::vector<float>{1.0f, 103.0f, 203.0f}));
    EXPECT_TRUE(f.context.timeline_callbacks.empty());
}

TEST(RuntimeFrameController, ACallbackWithoutAFunctionThrows) {
    controller_fixture f;
    f.context.timeline_callbacks.push_back({0.0f, 10.0f, {}});
    // At 1.0 the fixture's own callback (2 to 5) is not due, so the exception comes from the empty
    // function, and update lets it through.
    f.context.position = 1.0f;
    EXPECT_THROW(f.controller.update(1.0f), std::bad_function_call);
}

TEST(RuntimeConstruction, BuildsTheFourObjectsOverItsOwnMembers) {
    const project_load_context* seen = nullptr;
    project_load_context copied;
    set_project_load_controller_factory([&](const project_load_context& load) {
        // The reference may end with the call, so the contents are copied for the later checks;
        // seen is only compared with null.
        copied = load;
        seen = &load;
        return std::make_unique<counting_loader>();
    });
    engine::project project;
    std::filesystem::path path = "demo.qdy.txt";
    std::vector<playback_state> states;
    runtime_callbacks callbacks;
    callbacks.project = &project;
    callbacks.project_path = &path;
    callbacks.rewind_on_stop = true;
    callbacks.on_playback_state = [&](playback_state s) { states.push_back(s); };
    int refreshed = 0;
    callbacks.host.refresh_stats = [&] { ++refreshed; };
    {
        runtime_context ctx(callbacks);
        // The constructor has already used the factory. Removing it before the first ASSERT, which
        // leaves the test on failure, keeps a lambda that refers to these locals from staying
        // installed.
        set_project_load_controller_factory({});
        ASSERT_NE(ctx.host, nullptr);
        ASSERT_NE(ctx.transport, nullptr);
        ASSERT_NE(ctx.loader, nullptr);
        ASSERT_NE(ctx.frame_controller, nullptr);
        EXPECT_NE(seen, nullptr);
        // Addresses are compared, because the parts must work on this context's members and not on
        // copies.
        EXPECT_EQ(ctx.host->deps.context, &ctx);
        EXPECT_EQ(ctx.host->deps.project, &project);
        EXPECT_EQ(ctx.host->deps.templates, &ctx.templates);
        EXPECT_EQ(ctx.host->deps.fake_phong_intensity, &ctx.fake_phong_intensity);
        EXPECT_EQ(ctx.host->deps.light_names, &ctx.light_names);
        ctx.host->callbacks.refresh_stats();
        EXPECT_EQ(refreshed, 1);
        EXPECT_TRUE(ctx.transport->rewind_on_stop());
        ctx.transport->set_state(playback_state::playing, false);
        EXPECT_EQ(ctx.playback_state, playback_state::playing);  // the transport drives this context
        EXPECT_EQ(states, std::vector<playback_state>{playback_state::playing});
        EXPECT_EQ(copied.runtime, &ctx);
        EXPECT_EQ(copied.project, &project);
        EXPECT_EQ(copied.project_path, &path);
        EXPECT_EQ(copied.instance_labels, &ctx.instance_labels);
        EXPECT_EQ(ctx.frame_controller->context, &ctx);
        EXPECT_EQ(ctx.frame_controller->transport, ctx.transport.get());
        EXPECT_EQ(ctx.frame_controller->loader, ctx.loader.get());
        EXPECT_EQ(ctx.frame_controller->project, &project);
        EXPECT_FALSE(ctx.frame_controller->loading);
    }

    // Without an installed hook the runtime has no loader and still steps.
    runtime_context bare(callbacks);
    EXPECT_EQ(bare.loader, nullptr);
    // The project has no scenes or tracks and there is no main player to fall back on, so the end
    // time is 0.
    EXPECT_FLOAT_EQ(bare.frame_controller->update(1.0f), 0.0f);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
