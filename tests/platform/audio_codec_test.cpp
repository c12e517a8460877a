/*
 * Runs sound through the encoder and decoder on real files and checks the stored samples, the
 * headers, the error text and what failure leaves behind. Most tests build interleaved float or
 * 16-bit samples, write them with encode_audio_file or a WAV helper, decode them again and compare
 * with core::float_to_int16, the rounding rule tested here on its own. Results follow two
 * conventions: decoding returns 0 or -1, while encoding returns a bool and fills an error string.
 * Files go into a scratch folder, so tests may leave broken or partial inputs there.
 */
#include "platform/audio_decoding.h"
#include "platform/audio_encoding.h"
#include "platform/media_error.h"

#include "core/pcm_int16.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>

#include "platform/scratch_folder_test.h"
#include "platform/test_wav_writer.h"

namespace velmar::gamedev::runtime {
namespace {

namespace fs = std::filesystem;
using testing::read_test_file;
using testing::write_test_file;
using testing::write_test_wav;

// Fixture for the tests that need files: dir comes from the base class, and the two static helpers
// make input samples and read decoded ones.
class AudioCodec : public testing::scratch_folder_test {
protected:
    AudioCodec() : scratch_folder_test("tindrel_audio_codec") {}

    // The index counts single samples, not frames: in a stereo clip, frame f has its left sample
    // at 2 * f and its right at 2 * f + 1. The clip holds raw bytes, so memcpy reads the value
    // without an aligned int16 pointer.
    static std::int16_t sample(const pcm_clip& clip, std::size_t index) {
        std::int16_t s;
        std::memcpy(&s, clip.data.data() + index * 2, 2);
        return s;
    }

    // A stereo sweep with both channels different, in -0.8..0.8.
    static std::vector<float> tone(int frames, int channels, int rate) {
        // Samples are interleaved by frame. Channel 0 is a 440 Hz sine and channel 1 a 550 Hz one,
        // so swapped or merged channels show up in a comparison.
        std::vector<float> s(static_cast<std::size_t>(frames) * channels);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                s[static_cast<std::size_t>(i) * channels + c] =
                    0.8f * static_cast<float>(std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * i / rate));
        return s;
    }
};

// A media failure is told in the system's and FFmpeg's words, never as a bare code.
TEST(MediaErrorText, SystemCodesReadAsTheSystemsReason) {
    // System failures are negated errno values; media_unsupported is a separate code with its own
    // sentence.
    const std::pair<int, std::string> rows[] = {
        {-ENOSPC, "No space left on device"},
        {-EIO, "Input/output error"},
        {-EACCES, "Permission denied"},
        {media_unsupported, "the encoders on this system do not support it"},
    };
    for (const auto& [code, text] : rows) EXPECT_EQ(media_error_text(code), text) << code;
}

TEST(PcmInt16, ScalesClampsAndRoundsHalvesAwayFromZero) {
    // Positive input scales by 32767 and negative by 32768, so both ends of the int16 range are
    // reached exactly. For example 0.5 gives 16383.5, which rounds to 16384, while -0.5 gives
    // -16384 with no rounding. NaN becomes 0, and infinity clamps like any value that is too
    // large.
    const struct {
        float in;
        std::int16_t out;
    } cases[] = {
        {0.0f, 0},           {1.0f, 32767},      {-1.0f, -32768},   {2.0f, 32767},
        {-2.0f, -32768},     {0.5f, 16384},      {-0.5f, -16384},   {0.25f, 8192},
        {1.5f / 32767.0f, 2}, {-1.5f / 32768.0f, -2}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 32767},
    };
    for (const auto& c : cases) EXPECT_EQ(core::float_to_int16(c.in), c.out) << c.in;
}

TEST_F(AudioCodec, MonoWavDecodesToStereo44100AtFullLevel) {
    std::vector<std::int16_t> mono(22050);
    // The second half swings between -12000 and 12000, unlike the constant level that the next
    // loop writes over the first half.
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<std::int16_t>(i % 2 ? 12000 : -12000);
    for (std::size_t i = 0; i < 11025; ++i) mono[i] = 8000;  // first half: a constant level
    const fs::path file = dir / "voice take.wav";
    write_test_wav(file, 22050, 1, mono);

    decoded_audio audio;
    // Stale values planted before the decode: the artist must be cleared, while samples must
    // survive.
    audio.artist = "old";
    audio.samples = {0.25f};
    ASSERT_EQ(decode_audio_file(&audio, file.c_str()), 0);
    ASSERT_NE(audio.clip, nullptr);
    const pcm_clip& clip = *audio.clip;
    EXPECT_EQ(clip.format.format_tag, 1);
    EXPECT_EQ(clip.format.channels, 2);
    EXPECT_EQ(clip.format.samples_per_second, 44100u);
    EXPECT_EQ(clip.format.bits_per_sample, 16);
    EXPECT_EQ(clip.format.block_align, 4);
    EXPECT_EQ(clip.format.average_bytes_per_second, 176400u);
    EXPECT_EQ(clip.frame_count, clip.data.size() / 4);
    // One second at 22050 Hz doubles to about 44100 frames; the margin of 64 allows for what the
    // resampler adds or drops at the ends.
    EXPECT_NEAR(static_cast<double>(clip.frame_count), 44100.0, 64.0);
    // 176400 is 44100 frames of 4 bytes, so the duration follows from the bytes decoded and not
    // from the length in the source header.
    EXPECT_DOUBLE_EQ(audio.duration, clip.data.size() / 176400.0);
    EXPECT_EQ(audio.title, "voice take");
    EXPECT_TRUE(audio.artist.empty());
    EXPECT_EQ(audio.samples, std::vector<float>{0.25f});  // not decoding's to touch
    // Inside the constant stretch both sides carry the mono level itself.
    for (std::size_t f = 5000; f < 15000; f += 997) {
        EXPECT_NEAR(sample(clip, 2 * f), 8000, 2) << f;
        EXPECT_EQ(sample(clip, 2 * f), sample(clip, 2 * f + 1)) << f;
    }
}

TEST_F(AudioCodec, FailuresLeaveThePreviousClipInPlace) {
    write_test_file(dir / "notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    // A playlist would make the media library open the file it names: refused.
    write_test_wav(dir / "inner.wav", 44100, 2, std::vector<std::int16_t>(4410, 1000));
    const std::string playlist = "#EXTM3U\n#EXTINF:1,\ninner.wav\n";
    write_test_file(dir / "list.m3u8", std::vector<std::uint8_t>(playlist.begin(), playlist.end()));
    write_test_wav(dir / "empty.wav", 44100, 2, {});
    // FFmpeg's concat protocol joins the files named after the prefix. Both names point at a WAV
    // that decodes by itself, so a missing file cannot be the cause of the -1.
    const std::string concat = "concat:" + (dir / "inner.wav").string() + "|" + (dir / "inner.wav").string();

    decoded_audio audio;
    ASSERT_EQ(decode_audio_file(&audio, (dir / "inner.wav").c_str()), 0);
    // The address is kept, not a copy, so even an equal clip decoded anew would be noticed.
    const pcm_clip* kept = audio.clip.get();
    for (const std::string& path : {(dir / "missing.wav").string(), (dir / "notes.txt").string(),
                                    (dir / "list.m3u8").string(), (dir / "empty.wav").string(), concat,
                                    dir.string(), std::string()}) {
        EXPECT_EQ(decode_audio_file(&audio, path.c_str()), -1) << path;
        EXPECT_EQ(audio.clip.get(), kept) << path;
        EXPECT_EQ(audio.title, "inner") << path;
    }
    EXPECT_EQ(decode_audio_file(nullptr, (dir / "inner.wav").c_str()), -1);
    EXPECT_EQ(decode_audio_file(&audio, nullptr), -1);

    float_pcm pcm;
    // The float decoder has the opposite rule on failure: it resets its output instead of keeping
    // the earlier contents, so old values are planted here to see them go.
    pcm.sample_rate = 5;
    pcm.samples = {1.0f};
    EXPECT_EQ(decode_audio_file_float((dir / "notes.txt").c_str(), &pcm), -1);
    EXPECT_EQ(pcm.sample_rate, 0);
    EXPECT_EQ(pcm.channels, 0);
    EXPECT_TRUE(pcm.samples.empty());
    EXPECT_EQ(decode_audio_file_float(nullptr, &pcm), -1);
}

TEST_F(AudioCodec, Utf8PathsDecodeOnManyThreadsAtOnce) {
    const std::vector<float> in = tone(3000, 2, 44100);
    // The name mixes non-ASCII letters, spaces and a '#', which would start a fragment if the path
    // were read as a URL. The title must carry all of it.
    const fs::path file = dir / "m\u00fcsik \u266a #1.flac";
    std::string error;
    ASSERT_TRUE(encode_audio_file(in.data(), in.size(), 44100, 2, file.string(), true, 0, &error)) << error;
    std::vector<decoded_audio> results(4);
    // 1 is neither success nor failure, so a thread that never stored its result fails the check
    // below.
    std::vector<int> codes(4, 1);
    std::vector<std::thread> threads;
    // Each thread writes only its own elements of codes and results, so no lock is needed; the
    // vectors must not be resized until the joins are done.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { codes[i] = decode_audio_file(&results[i], file.c_str()); });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < results.size(); ++i) {
        ASSERT_EQ(codes[i], 0) << i;
        EXPECT_EQ(results[i].title, "m\u00fcsik \u266a #1");
        EXPECT_EQ(results[i].clip->data, results[0].clip->data);
    }
    EXPECT_EQ(results[0].clip->frame_count, 3000u);
}

TEST_F(AudioCodec, FloatDecodeDividesBy32768) {
    // Six values make three stereo frames at the output rate. Both signs divide by 32768, so 32767
    // comes back just under 1.0, although encoding scales positive input by 32767.
    write_test_wav(dir / "edges.wav", 44100, 2, {-32768, 32767, 16384, -1, 0, 1});
    float_pcm pcm;
    ASSERT_EQ(decode_audio_file_float((dir / "edges.wav").c_str(), &pcm), 0);
    EXPECT_EQ(pcm.sample_rate, 44100);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.samples,
              (std::vector<float>{-1.0f, 32767.0f / 32768.0f, 0.5f, -1.0f / 32768.0f, 0.0f, 1.0f / 32768.0f}));
}

TEST_F(AudioCodec, FlacRoundTripGivesTheInt16RuleExactly) {
    std::vector<float> in = tone(9000, 2, 44100);
    const float edges[] = {1.0f, -1.0f, 3.0f, -3.0f, 0.5f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 1e-5f,
                           -1e-5f, 0.999999f};
    // Overwrites samples 4000 to 4009, which are frames 2000 to 2004, so the edge values sit
    // inside the stream; the checks at the end use the same indexes.
    std::copy(std::begin(edges), std::end(edges), in.begin() + 4000);
    const fs::path file = dir / "mix.flac";
    // A successful encode must clear the error text left from before.
    std::string error = "stale";
    ASSERT_TRUE(encode_audio_file(in.data(), in.size(), 44100, 2, file.string(), true, 0, &error)) << error;
    EXPECT_TRUE(error.empty());

    // STREAMINFO: block sizes at most 4096 frames, and every frame counted.
    const std::vector<std::uint8_t> bytes = read_test_file(file);
    // 42 bytes are the 4-byte marker, a 4-byte block header and the 34 bytes of STREAMINFO; the
    // reads below rely on this check.
    ASSERT_GT(bytes.size(), 42u);
    ASSERT_EQ(std::memcmp(bytes.data(), "fLaC", 4), 0);
    const std::uint8_t* info = bytes.data() + 8;
    // The smallest and then the largest block size, each 16 bits with the high byte first.
    EXPECT_LE((info[0] << 8) | info[1], 4096);
    EXPECT_LE((info[2] << 8) | info[3], 4096);
    // The frame total is 36 bits wide: the low 4 bits of byte 13, then bytes 14 to 17. For 9000,
    // which is 0x2328, byte 16 holds 0x23 and byte 17 holds 0x28.
    const std::uint64_t total = (static_cast<std::uint64_t>(info[13] & 0x0F) << 32) |
                                (static_cast<std::uint64_t>(info[14]) << 24) | (info[15] << 16) | (info[16] << 8) |
                                info[17];
    EXPECT_EQ(total, 9000u);

    decoded_audio audio;
    ASSERT_EQ(decode_audio_file(&audio, file.c_str()), 0);
    ASSERT_EQ(audio.clip->frame_count, 9000u);
    // FLAC is lossless, so any difference would come from the float conversion and not from the
    // codec.
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(sample(*audio.clip, i), core::float_to_int16(in[i])) << i;
    EXPECT_EQ(sample(*audio.clip, 4000), 32767);
    EXPECT_EQ(sample(*audio.clip, 4001), -32768);
    EXPECT_EQ(sample(*audio.clip, 4004), 16384);
    EXPECT_EQ(sample(*audio.clip, 4005), -16384);
    EXPECT_EQ(sample(*audio.clip, 4006), 0);
}

// The bit rate of every MPEG-1 layer III frame after the first (the first carries the summary).
std::vector<int> mp3_frame_bitrates(const std::vector<std::uint8_t>& b) {
    // Indexed by the high 4 bits of the third header byte. The zeros at both ends mark values that
    // give no usable rate, and the walk stops on them.
    static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    std::size_t p = 0;
    // An ID3 tag is skipped first. Its size uses 7 bits per byte and leaves out the 10-byte tag
    // header, so size bytes 0, 0, 2, 1 mean 257 and the first frame starts at 267.
    if (b.size() > 10 && std::memcmp(b.data(), "ID3", 3) == 0)
        p = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
    std::vector<int> found;
    // The mask ignores the lowest bit, which only tells whether a checksum follows. The walk ends
    // at the first bytes that are not such a header, for instance a trailing tag.
    while (p + 4 <= b.size() && b[p] == 0xFF && (b[p + 1] & 0xFE) == 0xFA) {
        const int rate = rates[(b[p + 2] >> 2) & 3];
        const int bitrate = kbps[b[p + 2] >> 4];
        if (rate == 0 || bitrate == 0) break;
        found.push_back(bitrate);
        // Frame length in bytes, rounded down, plus the padding bit: 192 kbps at 44100 Hz gives
        // 626, or 627 when padded. One wrong length would lose the next header and end the walk
        // early.
        p += 144 * bitrate * 1000 / rate + ((b[p + 2] >> 1) & 1);
    }
    // Erasing from an empty vector is undefined, hence the check.
    if (!found.empty()) found.erase(found.begin());
    return found;
}

TEST_F(AudioCodec, Mp3BitRateIsClampedTo192Through320) {
    const std::vector<float> in = tone(44100, 2, 44100);
    for (const auto& [asked, used] : {std::pair{128, 192}, {192, 192}, {256, 256}, {320, 320}, {512, 320}}) {
        const fs::path file = dir / ("rate" + std::to_string(asked) + ".mp3");
        std::string error;
        ASSERT_TRUE(encode_audio_file(in.data(), in.size(), 44100, 2, file.string(), false, asked, &error)) << error;
        const std::vector<int> frames = mp3_frame_bitrates(read_test_file(file));
        // A second of sound at 1152 samples per frame makes about 38 frames, so a walk that
        // stopped early fails here instead of passing on a few frames.
        ASSERT_GT(frames.size(), 30u) << asked;
        for (int r : frames) ASSERT_EQ(r, used) << asked;
    }
    // And it plays back as a second of sound.
    decoded_audio audio;
    ASSERT_EQ(decode_audio_file(&audio, (dir / "rate192.mp3").c_str()), 0);
    // The margin is a little over two MP3 frames of about 0.026 s, room for the padding an encoder
    // adds.
    EXPECT_NEAR(audio.duration, 1.0, 0.06);
    int loud = 0;
    // The odd step of 101 alternates between left and right, so both channels are probed.
    for (std::size_t i = 0; i < audio.clip->data.size() / 2; i += 101) loud += std::abs(sample(*audio.clip, i)) > 3000;
    EXPECT_GT(loud, 100);
}

TEST_F(AudioCodec, EncodingErrorsAreReportedAndLeaveNoFile) {
    const std::vector<float> three = {0.1f, 0.2f, 0.3f};
    const std::vector<float> four = {0.1f, 0.2f, 0.3f, 0.4f};
    const std::string out = (dir / "out.flac").string();
    // An empty expected error marks a case that must succeed. The three-channel MP3 row passes
    // three samples, a whole frame, so it gets past the input check and fails in encoder setup;
    // the four-channel FLAC row is likewise one whole frame.
    const struct {
        const char* name;
        const float* samples;
        std::size_t count;
        int rate;
        int channels;
        std::string path;
        bool flac;
        std::string error;
    } cases[] = {
        {"odd count", three.data(), 3, 44100, 2, out, true, "invalid PCM input for audio encoder"},
        {"no samples", nullptr, 4, 44100, 2, out, true, "invalid PCM input for audio encoder"},
        {"zero count", four.data(), 0, 44100, 2, out, true, "invalid PCM input for audio encoder"},
        {"zero rate", four.data(), 4, 0, 2, out, true, "invalid PCM input for audio encoder"},
        {"no channels", four.data(), 4, 44100, 0, out, true, "invalid PCM input for audio encoder"},
        {"empty path", four.data(), 4, 44100, 2, "", true, "invalid PCM input for audio encoder"},
        {"mp3 rate", four.data(), 4, 96000, 2, (dir / "a.mp3").string(), false,
         "could not set up the MP3 encoder for " + (dir / "a.mp3").string() +
             ": the encoders on this system do not support it"},
        {"mp3 channels", three.data(), 3, 44100, 3, (dir / "b.mp3").string(), false,
         "could not set up the MP3 encoder for " + (dir / "b.mp3").string() +
             ": the encoders on this system do not support it"},
        {"flac channels", four.data(), 4, 44100, 4, (dir / "ok.flac").string(), true, ""},
        {"into a folder", four.data(), 4, 44100, 2, dir.string(), true,
         "could not write " + dir.string() + ": Is a directory"},
    };
    for (const auto& c : cases) {
        std::string error = "stale";
        const bool ok = encode_audio_file(c.samples, c.count, c.rate, c.channels, c.path, c.flac, 192, &error);
        EXPECT_EQ(ok, c.error.empty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // The folder row is left out because its path exists before the call and must still exist
        // after it.
        if (!ok && c.path != dir.string()) {
            EXPECT_FALSE(fs::exists(c.path)) << c.name;
        }
    }
    EXPECT_TRUE(fs::is_directory(dir));

    // A plain file stands where a parent folder is needed, so the folder cannot be made. Only the
    // start of the message is compared, as the rest is the reason for the failure.
    const fs::path blocker = dir / "plain file";
    write_test_file(blocker, {1});
    std::string error;
    EXPECT_FALSE(encode_audio_file(four.data(), 4, 44100, 2, (blocker / "x.flac").string(), true, 0, &error));
    EXPECT_EQ(error.rfind("could not create encoded audio directory: ", 0), 0u) << error;
}

// A file that cannot be written whole says why in the system's words and names the file; the old one stays.
TEST_F(AudioCodec, AWriteThatRunsOutOfRoomSaysWhyAndNamesTheFile) {
    const std::vector<float> in = tone(44100, 2, 44100);
    const fs::path file = dir / "mix.flac";
    write_test_file(file, {'o', 'l', 'd'});
    std::string error;
    {
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Going over the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with EFBIG, the "File too large" expected below.
        const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // Only the soft limit is lowered, so the old value can be put back without privileges. The
        // limit covers the whole process.
        limited.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        // EXPECT and not ASSERT: an early return would leave the limit and the signal handler
        // changed for later tests.
        EXPECT_FALSE(encode_audio_file(in.data(), in.size(), 44100, 2, file.string(), true, 0, &error));
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, old_handler);
    }
    EXPECT_EQ(error, "could not write " + file.string() + ": File too large");
    EXPECT_EQ(read_test_file(file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

TEST_F(AudioCodec, FailedEncodeKeepsTheOldFileAndMissingFoldersAreMade) {
    const std::vector<float> in = tone(100, 2, 44100);
    const fs::path old_file = dir / "keep.mp3";
    write_test_file(old_file, {'o', 'l', 'd'});
    std::string error;
    // 8 Hz is no MP3 sample rate, so the encode fails while a good file already stands at the
    // target path.
    EXPECT_FALSE(encode_audio_file(in.data(), in.size(), 8, 2, old_file.string(), false, 192, &error));
    EXPECT_EQ(read_test_file(old_file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left

    const fs::path nested = dir / "exports" / "audio" / "mix.flac";
    ASSERT_TRUE(encode_audio_file(in.data(), in.size(), 44100, 2, nested.string(), true, 0, &error)) << error;
    EXPECT_TRUE(fs::is_regular_file(nested));
    // The same path with a valid rate now replaces the three old bytes.
    ASSERT_TRUE(encode_audio_file(in.data(), in.size(), 44100, 2, old_file.string(), false, 192, &error)) << error;
    EXPECT_GT(fs::file_size(old_file), 3u);
}

// Cut and mutated files of every written format: each decodes or fails, never crashes, and a
// success is a consistent clip.
TEST_F(AudioCodec, CutAndMutatedFilesDecodeOrFailCleanly) {
    const std::vector<float> in = tone(6000, 2, 44100);
    std::vector<std::int16_t> wav(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) wav[i] = core::float_to_int16(in[i]);
    write_test_wav(dir / "seed.wav", 44100, 2, wav);
    std::string error;
    ASSERT_TRUE(encode_audio_file(in.data(), in.size(), 44100, 2, (dir / "seed.flac").string(), true, 0, &error));
    ASSERT_TRUE(encode_audio_file(in.data(), in.size(), 44100, 2, (dir / "seed.mp3").string(), false, 192, &error));

    // The fixed seed repeats the same sequence of damage on each run.
    std::mt19937 rng(1234);
    for (const char* ext : {".wav", ".flac", ".mp3"}) {
        const std::vector<std::uint8_t> seed = read_test_file(dir / (std::string("seed") + ext));
        const fs::path file = dir / (std::string("case") + ext);
        std::vector<std::vector<std::uint8_t>> variants;
        // About 98 evenly spaced cuts, starting with an empty file. The minimum step of 1 keeps
        // the loop moving if the seed has fewer than 97 bytes.
        for (std::size_t cut = 0; cut < seed.size(); cut += std::max<std::size_t>(1, seed.size() / 97))
            variants.emplace_back(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut));
        for (int m = 0; m < 300; ++m) {
            std::vector<std::uint8_t> v = seed;
            const int flips = 1 + static_cast<int>(rng() % 4);
            // Most flips land in the headers, where the damage matters.
            for (int k = 0; k < flips; ++k) {
                const std::size_t span = rng() % 2 ? std::min<std::size_t>(v.size(), 128) : v.size();
                v[rng() % span] = static_cast<std::uint8_t>(rng());
            }
            variants.push_back(std::move(v));
        }
        for (std::size_t i = 0; i < variants.size(); ++i) {
            write_test_file(file, variants[i]);
            // A fresh object for each variant, so after a failure the clip must still be null.
            decoded_audio audio;
            if (decode_audio_file(&audio, file.c_str()) == 0) {
                ASSERT_NE(audio.clip, nullptr);
                ASSERT_FALSE(audio.clip->data.empty());
                ASSERT_EQ(audio.clip->frame_count, audio.clip->data.size() / 4) << ext << " variant " << i;
                ASSERT_DOUBLE_EQ(audio.duration, audio.clip->data.size() / 176400.0);
            } else {
                ASSERT_EQ(audio.clip, nullptr);
            }
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::runtime
