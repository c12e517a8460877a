/*
 * Drives players without a sound device: a fake opener reports success, and the tests take the
 * device's place by pulling frames from the shared mixer, so time moves by exactly the frames
 * asked for. Playing and seeking put voices into that mixer, and the tests check its samples
 * against the position and flags of the players. An opener set in mid-test replaces the fixture's
 * and lets an output that was refused be tried again.
 */
#include "platform/audio_player.h"
#include "platform/audio_output.h"

#include "core/logger.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio_test_clips.h"

namespace velmar::gamedev::runtime {
namespace {

using testing::make_test_clip;
using testing::ramp;

bool fake_open(std::string*) { return true; }
// The counters are file-wide and keep their values between tests, so a test that reads one sets it
// to 0 first.
int opens = 0;
bool counting_open(std::string*) {
    ++opens;
    return true;
}
int refusals = 0;
// The reason filled in here ends up in the logged warning and in what ensure_audio_output reports.
bool counting_refuse_open(std::string* reason) {
    ++refusals;
    *reason = "no such device";
    return false;
}

// Players on a fake output: the test moves time by pulling frames from the mixer.
class AudioPlayer : public ::testing::Test {
protected:
    void SetUp() override { set_audio_output_opener(fake_open); }
    void TearDown() override { set_audio_output_opener(nullptr); }

    // Returns interleaved stereo, so frame i is at out[2 * i] and out[2 * i + 1]. Each call also
    // moves the playing voices on by that many frames.
    static std::vector<std::int16_t> advance(std::uint32_t frames) {
        std::vector<std::int16_t> out(frames * 2);
        audio_output_mixer().mix(out.data(), frames);
        return out;
    }
};

TEST_F(AudioPlayer, SeveralPlayersPlaySampleLockedFromTheirStartFrames) {
    const decoded_audio a_clip = make_test_clip(44100, 2, ramp(1000));
    const decoded_audio b_clip = make_test_clip(44100, 2, ramp(1000, 3));
    auto a = audio_player::create(&a_clip);
    auto b = audio_player::create(&b_clip);
    ASSERT_TRUE(a && b);
    audio_player::seek(b.get(), 400.0 / 44100.0);
    ASSERT_EQ(b->device.start_frame, 400u);
    audio_player::set_volume(b.get(), 0.5f);
    {
        // Both plays happen under one hold, the way a caller starts several players on the same
        // output frame.
        const auto hold = audio_output_mixer().hold();
        ASSERT_EQ(audio_player::play(a.get()), 0);
        ASSERT_EQ(audio_player::play(b.get()), 0);
    }
    const std::vector<std::int16_t> out = advance(700);
    for (std::uint32_t i = 0; i < 700; ++i) {
        // b at half level: its odd values end in .5, which rounds away from zero.
        const int b_level = i < 600 ? 3 * (100 + static_cast<int>((400 + i) % 300)) : 0;
        // Adding 1 before halving does the rounding in integers. At i = 1, b gives 3 * 201 = 603,
        // half is 301.5, and with a's 101 the sum 402.5 becomes 403, the same as 101 + 604 / 2.
        // Once b has ended, (0 + 1) / 2 is 0 and a is left alone.
        const int left = (100 + static_cast<int>(i % 300)) + (b_level + 1) / 2;
        ASSERT_EQ(out[2 * i], left) << i;
        ASSERT_EQ(out[2 * i + 1], -left) << i;
    }
    EXPECT_DOUBLE_EQ(audio_player::position(a.get()), 700.0 / 44100.0);
    // b had 1000 - 400 = 600 frames to play, so pulling 700 runs past its end; the position stops
    // at the duration and does not count the extra 100.
    EXPECT_DOUBLE_EQ(audio_player::position(b.get()), b_clip.duration);  // reached its end
    EXPECT_TRUE(b->finished);
    EXPECT_FALSE(b->playing);
    EXPECT_TRUE(a->playing);
}

TEST_F(AudioPlayer, SeekPlaysOnFromTheNewFrameAndClampsToTheEnd) {
    const decoded_audio clip = make_test_clip(44100, 2, ramp(44100 * 10 / 100));  // 0.1 s
    auto p = audio_player::create(&clip);
    ASSERT_EQ(audio_player::play(p.get()), 0);
    advance(441);
    EXPECT_DOUBLE_EQ(audio_player::position(p.get()), 0.01);
    ASSERT_EQ(audio_player::seek(p.get(), 0.035), 0);
    EXPECT_TRUE(p->playing);
    // 0.035 s is 1543.5 frames, and the seek lands on the lower one.
    EXPECT_EQ(p->device.start_frame, 1543u);
    const std::vector<std::int16_t> out = advance(10);
    // 1543 % 300 is 43, so the first left sample is 143. This proves the sound itself moved, not
    // just the reported position.
    EXPECT_EQ(out[0], 100 + 1543 % 300);
    EXPECT_DOUBLE_EQ(audio_player::position(p.get()), 1553.0 / 44100.0);
    EXPECT_EQ(audio_output_mixer().voice_count(), 1u);  // the old voice went

    // Past the end: clamped, finished, nothing plays.
    ASSERT_EQ(audio_player::seek(p.get(), 12.0), 0);
    // A seek past the end still succeeds with 0; it is the flags and the removed voice that show
    // there is nothing left to play.
    EXPECT_TRUE(p->finished);
    EXPECT_FALSE(p->playing);
    EXPECT_EQ(audio_output_mixer().voice_count(), 0u);
    EXPECT_DOUBLE_EQ(audio_player::position(p.get()), clip.duration);
    // Negative and NaN times go to the start.
    ASSERT_EQ(audio_player::seek(p.get(), -3.0), 0);
    EXPECT_EQ(p->device.start_frame, 0u);
    ASSERT_EQ(audio_player::seek(p.get(), std::nan("")), 0);
    EXPECT_EQ(p->device.start_frame, 0u);
    // The seek past the end had set finished, so going back to the start must clear it.
    EXPECT_FALSE(p->finished);
}

TEST_F(AudioPlayer, PauseHoldsThePositionReachedAndResumeContinues) {
    const decoded_audio clip = make_test_clip(44100, 2, ramp(4410));
    auto p = audio_player::create(&clip);
    EXPECT_EQ(audio_player::pause(p.get()), -1);  // not playing
    ASSERT_EQ(audio_player::seek(p.get(), 0.02), 0);
    ASSERT_EQ(audio_player::play(p.get()), 0);
    // From frame 882 (0.02 s) another 441 frames lead to 1323, which is 0.03 s.
    advance(441);
    ASSERT_EQ(audio_player::pause(p.get()), 0);
    EXPECT_DOUBLE_EQ(audio_player::position(p.get()), 0.03);
    EXPECT_EQ(audio_player::pause(p.get()), -1);
    // 100 frames are 200 samples. The mixer runs on while the player is paused, yet gives silence,
    // and the position below does not move.
    EXPECT_EQ(advance(100), std::vector<std::int16_t>(200, 0));
    EXPECT_DOUBLE_EQ(audio_player::position(p.get()), 0.03);
    ASSERT_EQ(audio_player::resume(p.get()), 0);
    EXPECT_EQ(audio_player::resume(p.get()), -1);
    // Resuming goes on with frame 1323, the first one not yet heard: 100 + 123 = 223.
    EXPECT_EQ(advance(1)[0], 100 + 1323 % 300);
    EXPECT_DOUBLE_EQ(audio_player::position(p.get()), 1324.0 / 44100.0);

    // Seeking a paused player leaves it stopped at the new place.
    audio_player::pause(p.get());
    ASSERT_EQ(audio_player::seek(p.get(), 0.05), 0);
    EXPECT_FALSE(p->playing);
    // The seek ends the pause as well, so the player is now stopped and not waiting for a resume.
    EXPECT_FALSE(p->paused);
    EXPECT_EQ(audio_output_mixer().voice_count(), 0u);
}

TEST_F(AudioPlayer, VolumeAndPanApplyWhilePlaying) {
    // A mono clip, whose one channel reaches both sides of the stereo output.
    const decoded_audio clip = make_test_clip(44100, 1, std::vector<std::int16_t>(100, 1000));
    auto p = audio_player::create(&clip);
    audio_player::set_volume(p.get(), 1.7f);  // full level
    ASSERT_EQ(audio_player::play(p.get()), 0);
    // The extra parentheses keep the macro from taking the comma in the braces as an argument
    // separator.
    EXPECT_EQ(advance(1), (std::vector<std::int16_t>{1000, 1000}));
    audio_player::set_volume(p.get(), 0.5f);
    audio_player::set_pan(p.get(), 0.5f);
    // Volume halves both sides, 1000 to 500, and a pan of 0.5 to the right takes the left down by
    // half again, to 250.
    EXPECT_EQ(advance(1), (std::vector<std::int16_t>{250, 500}));
    audio_player::play(p.get());  // a new play keeps them
    EXPECT_EQ(advance(1), (std::vector<std::int16_t>{250, 500}));
}

TEST_F(AudioPlayer, RecentSamplesEndAtThePlayPosition) {
    std::vector<std::int16_t> s(44100 * 2);
    for (std::size_t i = 0; i < 44100; ++i) {
        // Right is the negative of half of left, so the mean of the two is a quarter of left. A
        // result taken from one channel, or from a plain sum, would not match.
        s[2 * i] = static_cast<std::int16_t>(i % 1000 * 16);
        s[2 * i + 1] = static_cast<std::int16_t>(-static_cast<int>(i % 1000) * 8);
    }
    const decoded_audio clip = make_test_clip(44100, 2, s);
    auto p = audio_player::create(&clip);
    // No length is passed along, so the buffer must have room for the full 2048 samples the call
    // can write.
    std::vector<float> out(2048, 9.0f);
    ASSERT_EQ(audio_player::play(p.get()), 0);
    // Playing, but no frame has been mixed yet, so there are no past samples to give.
    EXPECT_EQ(audio_player::recent_samples(p.get(), out.data()), 0u);
    advance(441);
    ASSERT_EQ(audio_player::recent_samples(p.get(), out.data()), 441u);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    // Frame 440 holds 7040 and -3520; their mean 1760 is scaled by 1 / 32768 to about 0.054.
    EXPECT_FLOAT_EQ(out[440], (440 * 16 - 440 * 8) / 2.0f / 32768.0f);
    advance(5000);
    ASSERT_EQ(audio_player::recent_samples(p.get(), out.data()), 2048u);
    // 441 + 5000 frames have been mixed, so the newest is number 5440, and it must come last in
    // the buffer.
    const std::uint32_t last = 5440;
    EXPECT_FLOAT_EQ(out[2047], (last % 1000 * 16 - static_cast<float>(last % 1000) * 8) / 2.0f / 32768.0f);
    EXPECT_EQ(audio_player::recent_samples(p.get(), nullptr), 0u);
    EXPECT_EQ(audio_player::recent_samples(nullptr, out.data()), 0u);
}

TEST_F(AudioPlayer, ClosingTakesTheVoiceOutAndThePlayerKeepsItsShareOfThePcm) {
    auto clip = std::make_unique<decoded_audio>(make_test_clip(44100, 2, ramp(100)));
    auto p = audio_player::create(clip.get());
    ASSERT_EQ(audio_player::play(p.get()), 0);
    clip.reset();  // the record goes; the player still sounds
    // Index 2 is the left sample of the second frame, 100 + 1.
    EXPECT_EQ(advance(2)[2], 101);
    EXPECT_DOUBLE_EQ(audio_player::duration(p.get()), 100.0 / 44100.0);
    p->device.close();
    EXPECT_EQ(audio_output_mixer().voice_count(), 0u);
    EXPECT_EQ(advance(1), (std::vector<std::int16_t>{0, 0}));
    audio_player::play(p.get());
    // Closing the device does not end the player: a later play puts a voice back, and destroying
    // the player then takes it out.
    EXPECT_EQ(audio_output_mixer().voice_count(), 1u);
    p.reset();
    EXPECT_EQ(audio_output_mixer().voice_count(), 0u);
}

TEST_F(AudioPlayer, TheOutputOpensOnceForEveryPlayAndSeek) {
    set_audio_output_opener(counting_open);
    opens = 0;
    const decoded_audio clip = make_test_clip(44100, 2, ramp(1000));
    auto a = audio_player::create(&clip);
    auto b = audio_player::create(&clip);
    EXPECT_EQ(opens, 0);  // creating opens nothing
    audio_player::play(a.get());
    audio_player::play(b.get());
    audio_player::seek(a.get(), 0.001);
    audio_player::play(a.get());
    audio_player::pause(b.get());
    audio_player::resume(b.get());
    a.reset();
    audio_player::seek(b.get(), 0.0);
    // Stopping, restarting and even destroying one player leaves the shared output open for the
    // other.
    EXPECT_EQ(opens, 1);
}

TEST_F(AudioPlayer, AbsentPiecesAnswerMinusOne) {
    EXPECT_EQ(audio_player::create(nullptr), nullptr);
    // A duration alone is not enough: without PCM behind it no player is made.
    decoded_audio no_clip;
    no_clip.duration = 3.0;
    EXPECT_EQ(audio_player::create(&no_clip), nullptr);
    EXPECT_EQ(audio_player::play(nullptr), -1);
    EXPECT_EQ(audio_player::seek(nullptr, 1.0), -1);
    EXPECT_EQ(audio_player::position(nullptr), -1.0);
    EXPECT_EQ(audio_player::duration(nullptr), -1.0);
    EXPECT_EQ(audio_player::pause(nullptr), -1);
    EXPECT_EQ(audio_player::resume(nullptr), -1);

    // A clip with no frames is different from no clip: the player exists, but play refuses and the
    // position stays at 0.
    decoded_audio empty = make_test_clip(44100, 2, {});
    auto p = audio_player::create(&empty);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(audio_player::play(p.get()), -1);
    EXPECT_EQ(audio_player::position(p.get()), 0.0);
}

// Without a device the demo plays silently: one warning says so, and nothing more is logged or
// tried however many sounds start.
TEST_F(AudioPlayer, AnOutputThatCannotOpenWarnsOnceAndIsNotTriedAgain) {
    refusals = 0;
    set_audio_output_opener(counting_refuse_open);
    const decoded_audio clip = make_test_clip(44100, 2, ramp(100));
    auto p = audio_player::create(&clip);
    auto q = audio_player::create(&clip);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(audio_player::play(p.get()), -1);
    EXPECT_EQ(audio_player::play(q.get()), -1);
    EXPECT_EQ(audio_player::play(p.get()), -1);
    // Colour codes are stripped so that the warning can be compared as plain text.
    const std::string log = core::logger::strip_sgr(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(audio_output_missing());
    std::string reason;
    EXPECT_FALSE(ensure_audio_output(&reason));
    EXPECT_EQ(reason, "no such device");
    const std::string warning = "[WARNING] no audio device: no such device; playing silently\n";
    ASSERT_NE(log.find(warning), std::string::npos) << log;
    // The first and last occurrence are at the same place, so there is exactly one warning for the
    // three failed plays.
    EXPECT_EQ(log.find("[WARNING]"), log.rfind("[WARNING]")) << "one line only: " << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_FALSE(p->playing);
    EXPECT_EQ(audio_output_mixer().voice_count(), 0u);
    set_audio_output_opener(fake_open);  // a new output (after a close) is tried again
    EXPECT_FALSE(audio_output_missing());
    EXPECT_EQ(audio_player::play(p.get()), 0);
}

}  // namespace
}  // namespace velmar::gamedev::runtime
