#include "platform/audio_decoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "counting_new.h"
#include "platform/scratch_folder_test.h"
#include "platform/test_wav_writer.h"

namespace velmar::gamedev::runtime {
namespace {

namespace fs = std::filesystem;
using testing::write_test_wav;

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

class AudioDecodingBounds : public testing::scratch_folder_test {
protected:
    AudioDecodingBounds() : scratch_folder_test("tindrel_audio_bounds") {}

    // A stereo file of integer-made samples (no libm), the same on every machine.
    fs::path stereo_wav(const char* name, int rate, int frames) {
        std::vector<std::int16_t> s(static_cast<std::size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            s[2 * i] = static_cast<std::int16_t>((i * 977) % 24001 - 12000);
            s[2 * i + 1] = static_cast<std::int16_t>(((i / 37) % 2 ? 9000 : -9000) + (i % 101) * 13);
        }
        const fs::path file = dir / name;
        write_test_wav(file, rate, 2, s);
        return file;
    }

    // The same at 44100 Hz with the data size of a WAV written while streaming: its header gives no length.
    fs::path streamed_wav(const char* name, int frames) {
        const fs::path file = stereo_wav(name, 44100, frames);
        std::fstream patch(file, std::ios::binary | std::ios::in | std::ios::out);
        patch.seekp(40);
        patch.write("\xFF\xFF\xFF\xFF", 4);
        return file;
    }
};

// Files at real rates decode to the same bytes they always have.
TEST_F(AudioDecodingBounds, RealRatesDecodeAsBefore) {
    struct real {
        fs::path file;
        std::uint32_t frames;
        std::uint64_t hash;
    };
    const real files[] = {
        {"Resources/projects/audio/sample_theme.wav", 1323000, 0x3882eb6ac287714full},
        {stereo_wav("at48k.wav", 48000, 48000 * 3 / 2), 66150, 0x71241da75515f2bcull},
    };
    for (const real& r : files) {
        SCOPED_TRACE(r.file.string());
        decoded_audio audio;
        ASSERT_EQ(decode_audio_file(&audio, r.file.c_str()), 0);
        EXPECT_EQ(audio.clip->frame_count, r.frames);
        EXPECT_EQ(fnv1a(audio.clip->data), r.hash) << std::hex << "0x" << fnv1a(audio.clip->data);
    }
}

// Sets the longest clip for one test and puts the previous value back.
class max_seconds_for_test {
public:
    explicit max_seconds_for_test(std::uint32_t seconds) : saved_(max_decoded_audio_seconds()) {
        set_max_decoded_audio_seconds(seconds);
    }
    ~max_seconds_for_test() { set_max_decoded_audio_seconds(saved_); }

private:
    std::uint32_t saved_;
};

// The shapes that cost far more than their size: a 1,044-byte WAV at 1 Hz (176 MB decoded) and a
// 60-byte one at about 1 GHz (a 1.66 GB filter table). Both are refused before any resampler is
// made, and the clip decoded before stays.
TEST_F(AudioDecodingBounds, RatesOutsideTheBoundsAreRefusedAndThePreviousClipStays) {
    decoded_audio audio;
    ASSERT_EQ(decode_audio_file(&audio, stereo_wav("good.wav", 44100, 1000).c_str()), 0);
    const pcm_clip* previous = audio.clip.get();
    const std::vector<std::uint8_t> previous_data = previous->data;

    struct hostile {
        int rate;
        std::size_t samples;
    };
    const hostile cases[] = {{1, 500}, {1080000000, 8}, {999, 100}, {768001, 100}};
    for (const hostile& c : cases) {
        SCOPED_TRACE(c.rate);
        const fs::path file = dir / "hostile.wav";
        write_test_wav(file, c.rate, 1, std::vector<std::int16_t>(c.samples, 1000));
        std::string reason;
        EXPECT_EQ(decode_audio_file(&audio, file.c_str(), &reason), -1);
        EXPECT_EQ(reason, "unsupported sample rate: " + std::to_string(c.rate) + " Hz");
        EXPECT_EQ(audio.clip.get(), previous);
        EXPECT_EQ(audio.clip->data, previous_data);
        EXPECT_EQ(audio.title, "good");
        float_pcm pcm;
        pcm.samples = {1.0f};
        EXPECT_EQ(decode_audio_file_float(file.c_str(), &pcm), -1);
        EXPECT_TRUE(pcm.samples.empty());
    }
    for (const int rate : {min_decoded_input_rate, max_decoded_input_rate}) {
        SCOPED_TRACE(rate);
        const fs::path file = dir / "edge.wav";
        write_test_wav(file, rate, 1, std::vector<std::int16_t>(2000, 1000));
        ASSERT_EQ(decode_audio_file(&audio, file.c_str()), 0);
        EXPECT_NEAR(audio.clip->frame_count, 2000.0 * decoded_sample_rate / rate, 2.0);
    }
}

TEST_F(AudioDecodingBounds, ClipsLongerThanTheBoundAreRefusedAsTheyPassIt) {
    EXPECT_EQ(max_decoded_audio_seconds(), 3600u);
    const max_seconds_for_test one_second(1);
    decoded_audio audio;
    // Exactly one second at the output rate is the longest clip.
    ASSERT_EQ(decode_audio_file(&audio, stereo_wav("one.wav", 44100, 44100).c_str()), 0);
    EXPECT_EQ(audio.clip->frame_count, 44100u);

    const pcm_clip* previous = audio.clip.get();
    struct too_long {
        const char* name;
        int rate;
        int frames;
    };
    // One frame too many as it is, and a short file that grows 44-fold in resampling.
    const too_long cases[] = {{"a frame over", 44100, 44101}, {"upsampled", 1000, 1100}};
    for (const too_long& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(decode_audio_file(&audio, stereo_wav("long.wav", c.rate, c.frames).c_str(), &reason), -1);
        EXPECT_EQ(reason, "decoded audio longer than 1 s");
        EXPECT_EQ(audio.clip.get(), previous);
    }
}

// What a refused clip held at most: its buffer grows to the bound and one packet and, once it would pass
// half the bound, is reserved at the bound at once, so no step holds an old buffer past half the bound
// beside the new one (doubling all the way held up to twice the bound). A header that says the clip is
// too long refuses it before anything is decoded.
TEST_F(AudioDecodingBounds, ARefusedClipHoldsNoMoreThanTheBound) {
    const max_seconds_for_test two_seconds(2);
    const long long bound = 2 * 44100 * 4;
    struct too_long {
        const char* name;
        int frames;
        bool streamed;  // no length in the header: the length is only known by decoding
        long long most_held;
    };
    const too_long cases[] = {
        {"streamed, a quarter over", 44100 * 5 / 2, true, bound * 3 / 2 + 4},
        {"streamed, twice the bound", 44100 * 4, true, bound * 3 / 2 + 4},
        {"header says too long", 44100 * 10, false, bound / 8},
    };
    for (const too_long& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = c.streamed ? streamed_wav("long.wav", c.frames) : stereo_wav("long.wav", 44100, c.frames);
        decoded_audio audio;
        std::string reason;
        counting_new::start();
        const int result = decode_audio_file(&audio, file.c_str(), &reason);
        counting_new::stop();
        EXPECT_EQ(result, -1);
        EXPECT_EQ(reason, "decoded audio longer than 2 s");
        EXPECT_LE(counting_new::peak_bytes(), c.most_held);
    }
    // A streamed clip within the bound decodes whole.
    decoded_audio audio;
    ASSERT_EQ(decode_audio_file(&audio, streamed_wav("streamed.wav", 44100).c_str()), 0);
    EXPECT_EQ(audio.clip->frame_count, 44100u);
}

TEST(AudioDecodingSettings, LongestClipStaysWithinWhatA32BitSizeHolds) {
    const max_seconds_for_test restore(max_decoded_audio_seconds());
    set_max_decoded_audio_seconds(0);
    EXPECT_EQ(max_decoded_audio_seconds(), 1u);
    set_max_decoded_audio_seconds(0xFFFFFFFFu);
    EXPECT_EQ(max_decoded_audio_seconds(), 0xFFFFFFFFull / (44100 * 4));
    set_max_decoded_audio_seconds(7200);
    EXPECT_EQ(max_decoded_audio_seconds(), 7200u);
}

}  // namespace
}  // namespace velmar::gamedev::runtime
