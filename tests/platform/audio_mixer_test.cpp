/*
 * Checks audio_mixer by adding small clips as voices, pulling a few frames and comparing each
 * output sample with sums worked out by hand. The output is interleaved stereo at 44100 Hz,
 * whatever rate or channel count a clip has. Voices keep their position between pulls, so the
 * order of pulls and setter calls within a test matters.
 */
#include "platform/audio_mixer.h"

#include <gtest/gtest.h>

#include "platform/audio_test_clips.h"

namespace velmar::gamedev::runtime {
namespace {

using testing::make_test_clip;

// Copies the clip out of the test helper's result into a shared pointer of its own, the form
// add_voice takes.
std::shared_ptr<const pcm_clip> pcm_of(std::uint32_t rate, std::uint16_t channels, std::vector<std::int16_t> s) {
    return std::make_shared<const pcm_clip>(*make_test_clip(rate, channels, s).clip);
}

// The buffer starts at 12345, so a sample that mix leaves unwritten, or adds to instead of
// setting, shows up in the comparison.
std::vector<std::int16_t> pull(audio_mixer& mixer, std::uint32_t frames) {
    std::vector<std::int16_t> out(frames * 2, 12345);
    mixer.mix(out.data(), frames);
    return out;
}

TEST(AudioMixer, VoicesAddWithTheirGainsPanAndStartFrames) {
    audio_mixer mixer;
    EXPECT_EQ(pull(mixer, 3), std::vector<std::int16_t>(6, 0));  // silence without voices
    // Starting at frame 1 with gain 0.5, this voice first gives 1000 and -1000. The mono voice
    // adds 10 times 0.5 on the left and 10 on the right, which makes 1005 and -990.
    const auto a = mixer.add_voice(pcm_of(44100, 2, {1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000}), 1, 0.5f, 0.0f);
    const auto b = mixer.add_voice(pcm_of(44100, 1, {10, 20, 30, 40, 50}), 0, 1.0f, 0.5f);  // mono, half left
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // a from its frame 1 at half level; b on both sides, its left at half.
    EXPECT_EQ(pull(mixer, 4), (std::vector<std::int16_t>{1005, -990, 1510, -1480, 2015, -1970, 20, 40}));
    EXPECT_TRUE(mixer.state(a).finished);
    // Counts frames played, not the position in the clip: frames 1 to 3 make 3.
    EXPECT_EQ(mixer.state(a).consumed, 3u);
    EXPECT_FALSE(mixer.state(b).finished);
    EXPECT_EQ(mixer.state(b).consumed, 4u);
    EXPECT_EQ(pull(mixer, 2), (std::vector<std::int16_t>{25, 50, 0, 0}));
    EXPECT_TRUE(mixer.state(b).finished);
    EXPECT_EQ(mixer.state(b).consumed, 5u);
}

TEST(AudioMixer, PauseVolumeAndRemovalTakeEffectAtTheNextFrame) {
    audio_mixer mixer;
    const auto v = mixer.add_voice(pcm_of(44100, 1, {100, 200, 300, 400, 500, 600}), 0, 1.0f, 0.0f);
    EXPECT_EQ(pull(mixer, 1), (std::vector<std::int16_t>{100, 100}));
    ASSERT_TRUE(mixer.set_paused(v, true));
    // A paused voice gives silence and holds its place, so the next pull after resuming starts at
    // 200.
    EXPECT_EQ(pull(mixer, 2), (std::vector<std::int16_t>{0, 0, 0, 0}));
    EXPECT_TRUE(mixer.state(v).paused);
    EXPECT_EQ(mixer.state(v).consumed, 1u);
    mixer.set_paused(v, false);
    mixer.set_volume(v, 0.25f);
    mixer.set_pan(v, -1.0f);  // right side silent
    EXPECT_EQ(pull(mixer, 1), (std::vector<std::int16_t>{50, 0}));
    mixer.set_volume(v, -1.0f);  // negative: full level
    mixer.set_pan(v, 7.0f);      // clamped: hard right
    EXPECT_EQ(pull(mixer, 1), (std::vector<std::int16_t>{0, 300}));
    mixer.remove_voice(v);
    EXPECT_FALSE(mixer.state(v).exists);
    EXPECT_EQ(mixer.voice_count(), 0u);
    EXPECT_EQ(pull(mixer, 1), (std::vector<std::int16_t>{0, 0}));
    // A removed voice's id is refused, not ignored without a word.
    EXPECT_FALSE(mixer.set_paused(v, true));
}

TEST(AudioMixer, ClampsTheSumAndRoundsHalvesAwayFromZero) {
    audio_mixer mixer;
    mixer.add_voice(pcm_of(44100, 2, {30000, -30000, 3, -3, 1, -1}), 0, 1.0f, 0.0f);
    mixer.add_voice(pcm_of(44100, 2, {30000, -30000, 0, 0, 0, 0}), 0, 1.0f, 0.0f);
    mixer.add_voice(pcm_of(44100, 2, {0, 0, 0, 0, 1, -1}), 0, 0.5f, 0.0f);
    // 60000 clamps; 3 stays; 1 + 0.5 rounds away from zero to 2.
    EXPECT_EQ(pull(mixer, 3), (std::vector<std::int16_t>{32767, -32768, 3, -3, 2, -2}));
}

TEST(AudioMixer, ClipsAtOtherRatesAdvanceByTheirOwnRate) {
    audio_mixer mixer;
    const auto v = mixer.add_voice(pcm_of(22050, 1, {10, 20, 30}), 0, 1.0f, 0.0f);
    // At half the output rate each source frame is held for two output frames, with no blending
    // between them; the seventh frame is silence. The consumed count is in source frames, so it
    // ends at 3 and not 6.
    EXPECT_EQ(pull(mixer, 7), (std::vector<std::int16_t>{10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30, 0, 0}));
    EXPECT_EQ(mixer.state(v).consumed, 3u);
    EXPECT_TRUE(mixer.state(v).finished);
}

TEST(AudioMixer, RefusesClipsItCannotRead) {
    audio_mixer mixer;
    EXPECT_EQ(mixer.add_voice(nullptr, 0, 1.0f, 0.0f), 0u);
    pcm_clip bad = *make_test_clip(44100, 2, {1, 2}).clip;
    bad.format.bits_per_sample = 8;
    EXPECT_EQ(mixer.add_voice(std::make_shared<const pcm_clip>(bad), 0, 1.0f, 0.0f), 0u);
    pcm_clip short_data = *make_test_clip(44100, 2, {1, 2}).clip;
    // The voice plays the one frame its bytes hold and then finishes, in spite of the larger
    // count.
    short_data.frame_count = 1000;  // claims more frames than its bytes hold
    const auto v = mixer.add_voice(std::make_shared<const pcm_clip>(short_data), 0, 1.0f, 0.0f);
    EXPECT_EQ(pull(mixer, 2), (std::vector<std::int16_t>{1, 2, 0, 0}));
    EXPECT_TRUE(mixer.state(v).finished);
    // Starting at frame 9 of a one-frame clip gives a voice that is finished at once with nothing
    // consumed.
    const auto past_end = mixer.add_voice(pcm_of(44100, 1, {5}), 9, 1.0f, 0.0f);
    EXPECT_TRUE(mixer.state(past_end).finished);
    EXPECT_EQ(mixer.state(past_end).consumed, 0u);
}

}  // namespace
}  // namespace velmar::gamedev::runtime
