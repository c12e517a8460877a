/*
 * Plays clips through an output opened by a real SDL audio driver, so time passes by itself and
 * the tests wait with a bounded poll. The fixture clears any custom opener before a test and
 * closes the output after it, even when an assertion ends the test early. One test follows voices,
 * a seek and the end positions; the other has SDL's disk driver write raw samples and compares
 * them with a mix computed here. The driver variables must be set before the output opens.
 */
#include "platform/audio_output.h"
#include "platform/audio_player.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/audio_test_clips.h"
#include "platform/test_wav_writer.h"

namespace velmar::gamedev::runtime {
namespace {

namespace fs = std::filesystem;
using testing::make_test_clip;
using testing::ramp;

// Sets a variable for one scope and puts back what was there.
class scoped_env {
public:
    // The old value is copied, because setenv may overwrite the storage getenv points to. The name
    // stays a bare pointer and must outlive this object, as string literals do.
    scoped_env(const char* name, const std::string& value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~scoped_env() {
        if (previous) ::setenv(name, previous->c_str(), 1);
        else ::unsetenv(name);
    }

private:
    const char* name;
    // Empty when the variable was not set, which is not the same as set to an empty string; the
    // destructor then unsets it.
    std::optional<std::string> previous;
};

// Waits (bounded) until every player reports the end of its clip.
bool wait_until_finished(std::initializer_list<audio_player*> players) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        bool all = true;
        for (audio_player* p : players) {
            // Called for its effect on the player: the result is dropped and finished is read
            // next. It stands before the && so that each round polls each player.
            audio_player::position(p);
            all = all && p->finished;
        }
        if (all) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class AudioOutputDevice : public ::testing::Test {
protected:
    void SetUp() override { set_audio_output_opener(nullptr); }
    void TearDown() override { close_audio_output(); }
};

// Runs on the driver the environment names (the dummy one under CTest).
TEST_F(AudioOutputDevice, PlaysThroughTheSystemDeviceWithoutReopeningIt) {
    const decoded_audio clip = make_test_clip(44100, 2, ramp(4410));
    auto a = audio_player::create(&clip);
    auto b = audio_player::create(&clip);
    ASSERT_EQ(audio_player::play(a.get()), 0);
    ASSERT_EQ(audio_player::play(b.get()), 0);
    EXPECT_EQ(audio_output_mixer().voice_count(), 2u);
    ASSERT_EQ(audio_player::seek(a.get(), 0.05), 0);
    EXPECT_TRUE(a->playing);
    ASSERT_TRUE(wait_until_finished({a.get(), b.get()}));
    EXPECT_DOUBLE_EQ(audio_player::position(a.get()), 0.1);
    a.reset();
    b.reset();
    EXPECT_EQ(audio_output_mixer().voice_count(), 0u);
}

// The disk driver writes exactly what the mixer made: the clips from their start frames,
// scaled by their volumes, beginning on the same output frame.
TEST_F(AudioOutputDevice, DiskDriverBytesAreTheMixOfTheClips) {
    const fs::path raw = fs::temp_directory_path() / ("tindrel_disk_audio_" + std::to_string(::getpid()) + ".raw");
    const scoped_env driver("SDL_AUDIODRIVER", "disk");
    const scoped_env file("SDL_DISKAUDIOFILE", raw.string());

    const std::vector<std::int16_t> a_samples = ramp(2000, 5);
    const std::vector<std::int16_t> b_samples = ramp(1500, 2);
    const decoded_audio a_clip = make_test_clip(44100, 2, a_samples);
    const decoded_audio b_clip = make_test_clip(44100, 2, b_samples);
    auto a = audio_player::create(&a_clip);
    auto b = audio_player::create(&b_clip);
    audio_player::seek(a.get(), 300.0 / 44100.0);
    ASSERT_EQ(a->device.start_frame, 300u);
    audio_player::set_volume(a.get(), 0.5f);
    audio_player::set_volume(b.get(), 0.75f);
    std::string reason;
    ASSERT_TRUE(ensure_audio_output(&reason)) << reason;
    {
        // Both voices join under one hold. Without it a buffer could be mixed between the two
        // plays, and b would start later than a.
        const auto hold = audio_output_mixer().hold();
        ASSERT_EQ(audio_player::play(a.get()), 0);
        ASSERT_EQ(audio_player::play(b.get()), 0);
    }
    ASSERT_TRUE(wait_until_finished({a.get(), b.get()}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few more buffers reach the file
    close_audio_output();

    const std::vector<std::uint8_t> bytes = testing::read_test_file(raw);
    fs::remove(raw);
    std::vector<std::int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    // The output opens before the plays, so the file begins with silence of unknown length.
    // Skipping zeros finds the mix because its first sample is not zero: 500 * 0.5 + 200 * 0.75 =
    // 400.
    std::size_t first = 0;
    while (first < out.size() && out[first] == 0) ++first;
    ASSERT_EQ(first % 2, 0u);
    // a has 2000 - 300 = 1700 frames left and b has 1500, so a sounds alone for the last 200.
    const std::size_t frames = 1700;
    ASSERT_GE(out.size(), first + frames * 2 + 2) << "the file ends before the mix does";
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < 2; ++c) {
            float sum = static_cast<float>(a_samples[(300 + f) * 2 + c]) * 0.5f;
            if (f < 1500) sum += static_cast<float>(b_samples[f * 2 + c]) * 0.75f;
            // Halves round away from zero: at frame 1501 a alone gives 505 * 0.5 = 252.5, so left
            // is 253 and right is -253.
            const auto expected = static_cast<std::int16_t>(sum < 0.0f ? sum - 0.5f : sum + 0.5f);
            ASSERT_EQ(out[first + f * 2 + c], expected) << "frame " << f << " channel " << c;
        }
    }
    for (std::size_t i = first + frames * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

}  // namespace
}  // namespace velmar::gamedev::runtime
