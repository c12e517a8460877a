/*
 * Plays timeline clips through the real mixer while the output device is replaced by an opener
 * that just reports success. Each update hands two evaluated clips to the host, which keeps their
 * players in the context; the test then pulls samples out of the mixer and reads back where the
 * players stand. The transport state has to be set in the context before an update, since the
 * update acts on it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/project.h"
#include "engine/timeline/evaluated_scene_state.h"
#include "platform/audio_output.h"
#include "platform/test_wav_writer.h"

namespace velmar::gamedev::engine::playback {
namespace {

namespace fs = std::filesystem;

bool fake_open(std::string*) { return true; }

// The platform's players on a fake output: the test moves time by pulling frames from the mixer.
class TimelineAudioOnTheMixer : public ::testing::Test {
protected:
    void SetUp() override {
        runtime::set_audio_output_opener(fake_open);
        // The process id keeps test processes that run side by side out of each other's directory.
        dir = fs::temp_directory_path() / ("tindrel_timeline_audio_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // One second of a constant 1000 on both channels.
        gamedev::testing::write_test_wav(dir / "tone.wav", 44100, 2, std::vector<std::int16_t>(88200, 1000));
        // The update skips projects without audio clips, so one empty clip is enough to let it
        // run.
        proj.scenes.emplace_back();
        proj.scenes[0].audio_clips.emplace_back();
        // The clips name their file as a bare "tone.wav", which is found next to the project file.
        ctx.project_path = (dir / "demo.qdy.txt").string();
        ctx.playback_state = playback_state::playing;
        runtime_host_dependencies deps;
        deps.context = &ctx;
        deps.project = &proj;
        host = std::make_unique<RuntimeHost>(deps, runtime_host_callbacks{});
    }
    void TearDown() override {
        ctx.stop_clip_players();
        ctx.clip_players.clear();
        runtime::set_audio_output_opener(nullptr);
        fs::remove_all(dir);
    }

    evaluated_audio_clip clip(std::string id, float gain, float pan, double t) {
        evaluated_audio_clip c;
        c.id = std::move(id);
        c.path = "tone.wav";
        c.scene_time = t;
        c.position = t;
        c.duration = 1.0;
        c.gain = gain;
        c.pan = pan;
        return c;
    }
    void update(double t) {
        evaluated_scene_state state;
        // Opposite pans let the output channel tell which clip a sample came from.
        state.audio_clips = {clip("left", 1.0f, -1.0f, t), clip("right", 0.5f, 1.0f, t)};
        ctx.position = static_cast<float>(t);
        host->update_timeline_audio(state, false);
    }
    static std::vector<std::int16_t> pull(std::uint32_t frames) {
        // Samples are interleaved left and right, hence two per frame.
        std::vector<std::int16_t> out(frames * 2);
        runtime::audio_output_mixer().mix(out.data(), frames);
        return out;
    }
    double position(const std::string& key) { return runtime::audio_player::position(ctx.clip_players[key].player.get()); }

    fs::path dir;
    project proj;
    runtime_context ctx;
    std::unique_ptr<RuntimeHost> host;
};

TEST_F(TimelineAudioOnTheMixer, ClipsAreVoicesOfTheOneMixerWithTheirOwnVolumePanAndPosition) {
    // The mixer is shared by the whole process, so voices are counted relative to what was there
    // before.
    const std::size_t voices_before = runtime::audio_output_mixer().voice_count();
    update(0.25);
    ASSERT_EQ(runtime::audio_output_mixer().voice_count(), voices_before + 2);

    // 4410 frames at 44100 Hz are 0.1 s, which takes both players from 0.25 to 0.35.
    const std::vector<std::int16_t> out = pull(4410);
    EXPECT_EQ(out[0], 1000) << "left: the full clip panned left";
    EXPECT_EQ(out[1], 500) << "right: the half-gain clip panned right";
    EXPECT_EQ(out[out.size() - 2], 1000);
    // Started under one hold: both stand on the same sample.
    EXPECT_DOUBLE_EQ(position("left"), 0.35);
    EXPECT_DOUBLE_EQ(position("right"), 0.35);

    // Paused with the transport: both hold their place while the output runs on.
    ctx.playback_state = playback_state::paused;
    update(0.35);
    const std::vector<std::int16_t> silent = pull(441);
    EXPECT_EQ(silent[0], 0);
    EXPECT_EQ(silent[1], 0);
    EXPECT_DOUBLE_EQ(position("left"), 0.35);
    EXPECT_DOUBLE_EQ(position("right"), 0.35);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
