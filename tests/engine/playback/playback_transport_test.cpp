/*
 * Drives a playback transport through play, pause, stop and frame steps and compares the outcome
 * with the expected one. A test fills a context (position, clock, audio), calls set_state or steps
 * a frame, then reads back the context's flags, the notified states and the player calls logged by
 * the fake backend. take_calls empties that log, so draining it first drops the calls made by the
 * setup. Players are numbered as they are created, which decides the p1 and p2 in the expected
 * calls.
 */
#include "engine/playback/playback_transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/playback/fake_audio_backend.h"
#include "engine/playback/runtime_context.h"

namespace velmar::gamedev::engine::playback {
namespace {

using calls = std::vector<std::string>;
using testing::tiny_audio;

class Transport : public ::testing::Test {
protected:
    void SetUp() override { ctx.audio_output = &fake; }

    // The main audio (60 s) gets its player on the first state change; players are named in
    // order of creation.
    void with_main_audio() { ctx.main_audio = tiny_audio(60.0); }
    // The player is created at once, while the main player waits for the first state change. With
    // one clip added, the clip is therefore p1 and the main player p2, whatever the order of the
    // setup calls.
    void add_clip_player(const std::string& key) {
        timeline_clip_player& e = ctx.clip_players[key];
        e.audio = tiny_audio(10.0);
        e.player = fake.create(e.audio);
    }
    // The callback captures the fixture, so the transport must not outlive it; the tests keep the
    // result in a local, which is destroyed first.
    std::unique_ptr<playback_transport> make(bool rewind_on_stop) {
        return std::make_unique<playback_transport>(
            &ctx, [this](playback_state s) { notified.push_back(s); }, rewind_on_stop);
    }
    // One frame at the given wall clock.
    void frame(playback_transport& t, float wall, float end_time) {
        ctx.wall_seconds = wall;
        t.advance(end_time);
    }

    runtime_context ctx;
    testing::fake_audio_backend fake;
    std::vector<playback_state> notified;
};

TEST_F(Transport, PlayFromStoppedSeeksTheMainPlayerAndStartsEveryPlayer) {
    with_main_audio();
    auto t = make(true);
    ctx.position = 3.5f;
    ctx.wall_seconds = 7.0f;
    t->set_state(playback_state::playing, false);
    EXPECT_EQ(fake.take_calls(), (calls{"create p1", "seek p1 3.5", "play p1"}));
    EXPECT_EQ(ctx.playback_state, playback_state::playing);
    EXPECT_TRUE(ctx.audio_running);
    EXPECT_FALSE(ctx.players_paused);
    EXPECT_FLOAT_EQ(ctx.previous_wall_seconds, 7.0f);

    // Play while playing: only the notification.
    ctx.wall_seconds = 9.0f;
    t->set_state(playback_state::playing, false);
    EXPECT_EQ(fake.take_calls(), calls{});
    // The baseline stays at 7: moving it to 9 would lose two seconds that the next frame still has
    // to add.
    EXPECT_FLOAT_EQ(ctx.previous_wall_seconds, 7.0f);
    EXPECT_EQ(notified, (std::vector{playback_state::playing, playback_state::playing}));
}

TEST_F(Transport, PauseHoldsEveryPlayerAndPlayResumesThem) {
    with_main_audio();
    add_clip_player("clip");
    auto t = make(true);
    t->set_state(playback_state::playing, false);
    fake.take_calls();
    t->set_state(playback_state::paused, false);
    EXPECT_EQ(fake.take_calls(), (calls{"pause p2", "pause p1"}));
    EXPECT_FALSE(ctx.audio_running);
    EXPECT_TRUE(ctx.players_paused);

    // Pausing again changes nothing.
    t->set_state(playback_state::paused, false);
    EXPECT_EQ(fake.take_calls(), calls{});

    t->set_state(playback_state::playing, false);
    EXPECT_EQ(fake.take_calls(), (calls{"resume p2", "resume p1"}));
    EXPECT_TRUE(ctx.audio_running);
    EXPECT_FALSE(ctx.players_paused);
}

TEST_F(Transport, PlayerThatCannotResumeIsStartedInstead) {
    with_main_audio();
    add_clip_player("clip");
    auto t = make(true);
    t->set_state(playback_state::paused, false);  // nothing was playing: nothing to pause
    EXPECT_TRUE(ctx.players_paused);
    fake.take_calls();
    // Both players were flagged as paused without ever having played, so they cannot resume and
    // the transport falls back to play.
    t->set_state(playback_state::playing, false);
    EXPECT_EQ(fake.take_calls(), (calls{"play p2", "play p1"}));
}

TEST_F(Transport, StopWithRewindResetsEverythingAndWithoutRewindOnlyClearsTheFlags) {
    with_main_audio();
    add_clip_player("clip");
    auto t = make(true);
    t->set_state(playback_state::playing, false);
    ctx.position = 4.0f;
    ctx.last_frame_time = 4.0f;
    fake.take_calls();

    // The second argument decides about the rewind here, although the transport was made with
    // rewind_on_stop set; that setting takes effect when advance reaches the end.
    t->set_state(playback_state::stopped, false);
    EXPECT_EQ(fake.take_calls(), calls{}) << "the players keep sounding";
    EXPECT_FALSE(ctx.audio_running);
    EXPECT_FALSE(ctx.players_paused);
    EXPECT_FLOAT_EQ(ctx.position, 4.0f);
    EXPECT_EQ(ctx.clip_players.size(), 1u);

    t->set_state(playback_state::stopped, true);
    // The main player is stopped and sent to 0 for reuse; the clip player is only stopped, because
    // its entry is removed.
    EXPECT_EQ(fake.take_calls(), (calls{"stop p2", "seek p2 0", "stop p1"}));
    EXPECT_TRUE(ctx.clip_players.empty());
    EXPECT_NE(ctx.main_player, nullptr) << "the main player is kept, rewound";
    EXPECT_FLOAT_EQ(ctx.position, 0.0f);
    EXPECT_FLOAT_EQ(ctx.previous_wall_seconds, 0.0f);
    EXPECT_FLOAT_EQ(ctx.last_frame_time, 0.0f);
}

// Play after a stop without rewind: a clip player that still sounds stands where it plays, and
// starting it would jump it back to its last seek point, so it is left alone; a clip player that
// fell silent is started; the main player is seeked to the position and started.
TEST_F(Transport, PlayAfterAStopWithoutRewindLeavesSoundingClipPlayersAlone) {
    with_main_audio();
    add_clip_player("sounding");
    add_clip_player("silent");
    auto t = make(false);
    t->set_state(playback_state::playing, false);
    ctx.position = 6.0f;
    t->set_state(playback_state::stopped, false);
    runtime::audio_player* silent = ctx.clip_players.at("silent").player.get();
    // Stopped at the backend, past the transport, so the context's state and flags stay as they
    // were.
    fake.stop(silent);  // ran out while stopped
    fake.take_calls();

    t->set_state(playback_state::playing, false);
    // p1 sounding, p2 silent, p3 the main player.
    EXPECT_EQ(fake.take_calls(), (calls{"seek p3 6", "play p3", "play p2"})) << "p1 still sounds: no play, no seek";
    EXPECT_TRUE(ctx.audio_running);
    EXPECT_FALSE(ctx.players_paused);
}

TEST_F(Transport, TimeAdvancesOnlyWhilePlaying) {
    auto t = make(true);
    frame(*t, 1.0f, 0.0f);
    frame(*t, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(ctx.position, 0.0f) << "stopped";

    // Play takes 2.0 as the baseline, so the frames at 2.5 and 3.0 add 0.5 each.
    ctx.wall_seconds = 2.0f;
    t->set_state(playback_state::playing, false);
    frame(*t, 2.5f, 0.0f);
    frame(*t, 3.0f, 0.0f);
    EXPECT_FLOAT_EQ(ctx.position, 1.0f);

    t->set_state(playback_state::paused, false);
    // Paused frames still move the baseline: after the one at 8.0, the frame at 8.25 adds 0.25 and
    // not the 5.25 seconds since 3.0.
    frame(*t, 5.0f, 0.0f);
    frame(*t, 8.0f, 0.0f);  // five seconds of pause
    EXPECT_FLOAT_EQ(ctx.position, 1.0f);
    t->set_state(playback_state::playing, false);
    frame(*t, 8.25f, 0.0f);
    EXPECT_FLOAT_EQ(ctx.position, 1.25f) << "resumes where it paused";

    // The step of -1.25 is discarded but the baseline follows the clock to 7.0, so the frame at
    // 7.5 adds 0.5 and gives 1.75.
    frame(*t, 7.0f, 0.0f);  // the clock went back
    EXPECT_FLOAT_EQ(ctx.position, 1.25f);
    frame(*t, 7.5f, 0.0f);
    EXPECT_FLOAT_EQ(ctx.position, 1.75f);
    EXPECT_FALSE(ctx.audio_running) << "nothing to hear";
}

// A baseline of 0 counts as not set. The frame at 4.0 adds nothing and only stores 4.0, and the
// one at 4.5 adds 0.5; otherwise playback would jump ahead by four seconds.
TEST_F(Transport, FirstFrameAfterPlayFromAZeroClockAddsNothing) {
    auto t = make(true);
    ctx.wall_seconds = 0.0f;
    t->set_state(playback_state::playing, false);
    frame(*t, 4.0f, 0.0f);
    EXPECT_FLOAT_EQ(ctx.position, 0.0f);
    frame(*t, 4.5f, 0.0f);
    EXPECT_FLOAT_EQ(ctx.position, 0.5f);
}

TEST_F(Transport, ReachingTheEndStopsExactlyThereAndRewindsOnlyInTheEditor) {
    for (const bool editor : {true, false}) {
        SCOPED_TRACE(editor ? "editor" : "runner");
        runtime_context local;
        local.audio_output = &fake;
        playback_transport t(&local, {}, editor);
        local.position = 9.99f;
        local.wall_seconds = 1.0f;
        t.set_state(playback_state::playing, false);
        local.wall_seconds = 1.05f;
        // 9.99 plus 0.05 would give 10.04, so the position is held at the end time of 10; with
        // rewind_on_stop it then goes back to 0.
        t.advance(10.0f);
        EXPECT_EQ(local.playback_state, playback_state::stopped);
        EXPECT_FLOAT_EQ(local.position, editor ? 0.0f : 10.0f);
        EXPECT_FALSE(local.audio_running);
    }
    // No end time: playing goes on.
    auto t = make(true);
    ctx.wall_seconds = 1.0f;
    t->set_state(playback_state::playing, false);
    frame(*t, 1000.0f, 0.0f);
    EXPECT_EQ(ctx.playback_state, playback_state::playing);
    EXPECT_FLOAT_EQ(ctx.position, 999.0f);
}

// Writing playback_state straight into the context skips set_state, so the frame itself has to
// bring the players and flags into line.
TEST_F(Transport, AdvanceKeepsTheAudioFlagsInStep) {
    with_main_audio();
    auto t = make(true);
    ctx.wall_seconds = 1.0f;
    t->set_state(playback_state::playing, false);
    frame(*t, 1.1f, 0.0f);
    EXPECT_TRUE(ctx.audio_running);
    fake.take_calls();

    // Paused while the main player still ran: the frame pauses it.
    ctx.playback_state = playback_state::paused;
    frame(*t, 1.2f, 0.0f);
    EXPECT_EQ(fake.take_calls(), calls{"pause p1"});
    EXPECT_TRUE(ctx.players_paused);
    // players_paused is already set, so the pause is not sent twice.
    frame(*t, 1.3f, 0.0f);
    EXPECT_EQ(fake.take_calls(), calls{});

    ctx.playback_state = playback_state::stopped;
    ctx.audio_running = true;
    frame(*t, 1.4f, 0.0f);
    EXPECT_FALSE(ctx.audio_running);
    EXPECT_FALSE(ctx.players_paused);
    EXPECT_FLOAT_EQ(ctx.previous_wall_seconds, 1.4f);
}

TEST_F(Transport, WithoutMainAudioOnlyClipPlayersCount) {
    auto t = make(true);
    t->set_state(playback_state::paused, false);
    EXPECT_EQ(ctx.main_player, nullptr);
    EXPECT_FALSE(ctx.players_paused);
    add_clip_player("clip");
    t->set_state(playback_state::paused, false);
    EXPECT_TRUE(ctx.players_paused);
    frame(*t, 1.0f, 0.0f);
    EXPECT_FALSE(ctx.players_paused) << "the paused frame counts only a main player";
    // The log covers the whole test: the clip player was never playing, so neither pause reached
    // it.
    EXPECT_EQ(fake.take_calls(), calls{"create p1"});
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
