/*
 * Exports small movies with mp4_video_writer and judges the results from outside: the files are
 * decoded again with probe_movie, compared byte for byte between runs, or checked to be absent. A
 * usual run is open, audio, frames with rising indices, then finalize, and write_movie does it in
 * one call. pattern draws the frames that go in and is also handed to probe_movie as the expected
 * picture, so both sides share one definition. Much of the rest holds the writer to one promise:
 * whatever stood at the output path stays until a finalize succeeds. The last test covers the list
 * of encoders.
 */
#include "platform/mp4_video_writer.h"
#include "platform/video_encoder_probe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/movie_probe.h"
#include "platform/scratch_folder_test.h"

namespace velmar::gamedev::runtime {
namespace {

namespace fs = std::filesystem;
using engine::video_export::options;
using testing::movie_probe;
using testing::probe_movie;

constexpr int width = 64;
constexpr int height = 36;
constexpr int fps = 30;
// Seven frames at 30 a second last 0.2333 s, which is a whole number of samples at both rates
// used: 11200 at 48000 Hz and 10290 at 44100 Hz.
constexpr int frames = 7;

// Blocks of 8 x 6 pixels (even edges, so 4:2:0 keeps them) whose colours move with the frame
// index, over a gentle gradient: a wrong frame order or a lost frame shows in the PSNR.
std::vector<std::uint8_t> pattern(int index) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A block takes the next of four colours with each frame: the block at x = 8, y = 0
            // has b = 1 in frame 0 and b = 2 in frame 1. The pattern repeats after four frames, so
            // pattern(4) equals pattern(0).
            const int b = (x / 8 + y / 6 + index) % 4;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // The colours stay within a byte, so the casts never wrap: red reaches at most 40 +
            // 150 + 31 = 221, and green runs from 80 to 235.
            p[0] = static_cast<std::uint8_t>(40 + 50 * b + x / 2);
            p[1] = static_cast<std::uint8_t>(200 - 40 * ((b + 1) % 4) + y);
            p[2] = static_cast<std::uint8_t>(60 + 30 * ((b + 2) % 4));
            p[3] = 255;
        }
    return rgba;
}

// Interleaved samples, with count given per channel. Channel 0 sounds at 440 Hz and channel 1 at
// 550 Hz, so the two sides of a stereo track differ.
std::vector<float> sine(int rate, int channels, std::size_t count, float amplitude) {
    std::vector<float> s(count * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * i / rate));
    return s;
}

// A file that cannot be opened reads as an empty string, so comparing with known contents also
// catches a missing file.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Mp4VideoWriter : public gamedev::testing::scratch_folder_test {
protected:
    Mp4VideoWriter() : scratch_folder_test("tindrel_mp4_writer") {}

    // What is not set here keeps the defaults of options. The tests count on these being H.264
    // video with stereo AAC at 48000 Hz.
    options tiny(const std::string& name) const {
        options o;
        o.output_path = dir / name;
        o.width = width;
        o.height = height;
        o.fps = fps;
        return o;
    }

    // Every name in the folder, so a stray temporary shows.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // The directory iterator gives names in no fixed order, so they are sorted before being
        // compared with a list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Open, audio (in the given blocks, or with blocks 0 as one track encoded beside the frames),
    // `count` frames with a padded stride, finalize.
    void write_movie(const options& o, const std::vector<float>& audio, std::size_t blocks = 1,
                     int converter_threads = 1, int count = frames) {
        // A failed ASSERT returns from this helper only, and the calling test goes on. The macro
        // also needs the function to return void.
        mp4_video_writer w;
        w.set_converter_threads(converter_threads);
        std::string error;
        ASSERT_TRUE(w.open(o, &error)) << error;
        if (o.include_audio && blocks == 0) {
            ASSERT_TRUE(w.encode_audio_track(audio, &error)) << error;
            EXPECT_TRUE(w.finish_audio(&error)) << "a finish after the track is no error";
        } else if (o.include_audio) {
            const std::size_t total = audio.size() / static_cast<std::size_t>(o.channels);
            std::size_t first = 0;
            for (std::size_t b = 0; b < blocks; ++b) {
                // The last block takes the remainder, so no sample is dropped: 7 samples in 2
                // blocks are split into 3 and 4.
                const std::size_t n = (b + 1 == blocks) ? total - first : total / blocks;
                // The offset counts floats and n counts samples per channel, hence the factor on
                // first alone.
                ASSERT_TRUE(w.append_audio(audio.data() + first * o.channels, n, &error)) << error;
                first += n;
            }
            ASSERT_TRUE(w.finish_audio(&error)) << error;
            EXPECT_TRUE(w.finish_audio(&error)) << "a second finish is no error";
        }
        // A row is 256 bytes of pixels and the stride is 268. A writer that took the rows as
        // packed would slant the picture, and the PSNR would fall.
        constexpr std::size_t stride = width * 4 + 12;  // padding at each row's end is skipped
        std::vector<std::uint8_t> padded(stride * height, 7);
        for (int i = 0; i < count; ++i) {
            const auto f = pattern(i);
            for (int y = 0; y < height; ++y) std::copy_n(&f[y * width * 4], width * 4, &padded[y * stride]);
            ASSERT_TRUE(w.append_video_frame(padded.data(), stride, static_cast<std::uint64_t>(i), &error)) << error;
            // This holds only because the callers choose a name that does not exist yet. Tests
            // with an older movie at the path compare its contents instead.
            EXPECT_FALSE(fs::exists(o.output_path)) << "nothing at the path before finalize";
        }
        ASSERT_TRUE(w.finalize(&error)) << error;
        // A successful finalize closes the writer, so a second one gets the same error as a writer
        // that was never opened.
        EXPECT_FALSE(w.finalize(&error));
        EXPECT_EQ(error, "Video writer is not open.");
    }

    static void expect_frames(const movie_probe& p) {
        // The count is asserted first because the loop below reads that many entries.
        ASSERT_EQ(p.frame_times.size(), static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) EXPECT_NEAR(p.frame_times[i], static_cast<double>(i) / fps, 1e-6) << i;
        // The last frame must have a length of its own: 7 / 30 s is wanted, where the start of the
        // last frame alone would give 6 / 30 s.
        EXPECT_NEAR(p.video_duration, static_cast<double>(frames) / fps, 1e-6);
        // 30 dB allows a mean squared error of about 65, or roughly 8 steps of 255 per colour
        // byte, which leaves room for lossy coding but not for a wrong frame.
        for (std::size_t i = 0; i < p.psnr.size(); ++i) EXPECT_GE(p.psnr[i], 30.0) << "frame " << i;
    }

    static void expect_level(const movie_probe& p, const std::vector<float>& source, std::size_t per_channel) {
        // The same root mean square over all channels as the probe computes, so the two levels can
        // be compared directly.
        double sum = 0.0;
        for (float s : source) sum += static_cast<double>(s) * s;
        const double want = std::sqrt(sum / static_cast<double>(source.size()));
        ASSERT_GT(p.audio_rms, 0.0);
        // Half a decibel either way means a ratio between about 0.944 and 1.059. A level of zero
        // is ruled out above, as its logarithm is not finite.
        EXPECT_LT(std::abs(20.0 * std::log10(p.audio_rms / want)), 0.5);
        // Every sample came out: nothing at the end was lost when the encoder was drained.
        EXPECT_GE(p.audio_samples, per_channel);
        // AAC codes 1024 samples at a time, so some padding has to be allowed: 11200 samples need
        // at least 11 frames, which hold 11264. The excess must stay under two frames.
        EXPECT_LT(p.audio_samples, per_channel + 2048);
    }
};

TEST_F(Mp4VideoWriter, H264MainWithStereoAacDecodesBack) {
    options o = tiny("movie.mp4");
    const std::size_t count = 48000 * frames / fps;
    const auto audio = sine(48000, 2, count, 0.5f);
    write_movie(o, audio);
    EXPECT_EQ(listing(), std::vector<std::string>{"movie.mp4"});
    struct stat st {};
    ASSERT_EQ(::stat(o.output_path.c_str(), &st), 0);
    // The mask can only be read by setting it, so it is put back straight away. With a mask of 022
    // the check below wants mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the usual mode of a new file, not the temporary's 0600";

    const movie_probe p = probe_movie(o.output_path.string(), pattern);
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.stream_count, 2);
    EXPECT_EQ(p.video_codec, AV_CODEC_ID_H264);
    EXPECT_EQ(p.profile, FF_PROFILE_H264_MAIN);
    EXPECT_EQ(p.width, width);
    EXPECT_EQ(p.height, height);
    EXPECT_EQ(p.colorspace, AVCOL_SPC_BT709);
    EXPECT_EQ(p.primaries, AVCOL_PRI_BT709);
    expect_frames(p);
    EXPECT_EQ(p.audio_codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(p.audio_profile, FF_PROFILE_AAC_LOW);
    EXPECT_EQ(p.sample_rate, 48000);
    EXPECT_EQ(p.channels, 2);
    expect_level(p, audio, count);
}

TEST_F(Mp4VideoWriter, HevcWithMonoAacInTwoBlocksDecodesBack) {
    options o = tiny("hevc.mp4");
    // Codec 1 is HEVC; the default 0 is H.264.
    o.codec = 1;
    o.channels = 1;
    o.sample_rate = 44100;
    // 10290 samples make two blocks of 5145, which is five AAC frames and 25 samples. The join
    // therefore falls inside a frame, and the encoder has to carry the rest over.
    const std::size_t count = 44100 * frames / fps;
    const auto audio = sine(44100, 1, count, 0.3f);
    // The second block continues the first, it does not start over at time 0.
    write_movie(o, audio, 2);
    const movie_probe p = probe_movie(o.output_path.string(), pattern);
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.video_codec, AV_CODEC_ID_HEVC);
    EXPECT_EQ(p.profile, FF_PROFILE_HEVC_MAIN);
    expect_frames(p);
    EXPECT_EQ(p.audio_codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(p.sample_rate, 44100);
    EXPECT_EQ(p.channels, 1);
    expect_level(p, audio, count);
}

// The colour conversion split over threads (bands of 36 rows by 2, 3 and 4, some odd) writes the
// very bytes of one thread, for H.264 and HEVC.
TEST_F(Mp4VideoWriter, ConverterThreadsWriteTheSameBytes) {
    const std::vector<float> audio = sine(48000, 2, 4800, 0.3f);
    for (const std::int32_t codec : {0, 1}) {
        std::vector<std::string> movies;
        for (const int threads : {1, 2, 3, 4}) {
            options o = tiny("codec" + std::to_string(codec) + "threads" + std::to_string(threads) + ".mp4");
            o.codec = codec;
            write_movie(o, audio, 1, threads);
            movies.push_back(read_file(o.output_path));
        }
        // Two files that could not be read would compare equal as empty strings, so the reference
        // must have some size first.
        ASSERT_GT(movies[0].size(), 500u);
        // Comparing inside EXPECT_TRUE keeps a failure from printing whole movies. Entry i was
        // written with i + 1 threads, which is the number in the message.
        for (std::size_t i = 1; i < movies.size(); ++i) EXPECT_TRUE(movies[i] == movies[0]) << codec << " " << i + 1;
    }
}

// A whole track handed over at once is encoded on a thread of its own while the frames come, and
// the file is byte for byte the one of a track encoded before the first frame: long tracks still
// encoding when the frames arrive, a partial last AAC frame, a track shorter than one.
TEST_F(Mp4VideoWriter, ATrackEncodedBesideTheFramesMakesTheSameFile) {
    struct track_case {
        const char* name;
        std::int32_t codec;
        int rate;
        int channels;
        std::size_t samples;  // per channel
        int frames;
    };
    // The first is still being encoded when the frames' packets come, and is longer than the
    // muxer's interleaving window (10 s), which writes the sound's start before any picture.
    const track_case cases[] = {
        {"H.264, stereo, 12 s of sound to 2 s of frames", 0, 48000, 2, 48000 * 12, 60},
        {"HEVC, mono, a partial last frame", 1, 44100, 1, 44100 * frames / fps + 300, frames},
        {"H.264, stereo, shorter than one AAC frame", 0, 48000, 2, 300, frames},
    };
    for (const track_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's index, which works because c is a reference into the array and not a copy.
        const std::string tag = std::to_string(&c - cases);
        const std::vector<float> audio = sine(c.rate, c.channels, c.samples, 0.4f);
        std::vector<std::string> movies;
        // One block means append_audio and finish_audio before the first frame, which makes
        // movies[0] the reference. Zero makes write_movie use encode_audio_track instead.
        for (const std::size_t blocks : {std::size_t{1}, std::size_t{0}}) {
            options o = tiny(std::string(blocks == 0 ? "beside" : "before") + tag + ".mp4");
            o.codec = c.codec;
            o.sample_rate = c.rate;
            o.channels = c.channels;
            write_movie(o, audio, blocks, 1, c.frames);
            movies.push_back(read_file(o.output_path));
        }
        ASSERT_GT(movies[0].size(), 500u);
        EXPECT_TRUE(movies[1] == movies[0]);
    }

    // The track is a whole one, given once, in place of append_audio and finish_audio.
    const std::vector<float> two(4, 0.1f);
    std::string error;
    mp4_video_writer closed;
    EXPECT_FALSE(closed.encode_audio_track(two, &error));
    EXPECT_EQ(error, "Audio writer is not open or the audio block is empty.");
    options silent = tiny("silent.mp4");
    silent.include_audio = false;
    mp4_video_writer without;
    ASSERT_TRUE(without.open(silent, &error)) << error;
    EXPECT_FALSE(without.encode_audio_track(two, &error)) << "no audio stream";
    // With the default of two channels, the four floats in two are two samples a channel, and a
    // single float is not even one.
    mp4_video_writer w;
    ASSERT_TRUE(w.open(tiny("track.mp4"), &error)) << error;
    // A refused track does not use up the audio: append_audio is still accepted right after these
    // two calls.
    EXPECT_FALSE(w.encode_audio_track({}, &error)) << "an empty track";
    EXPECT_FALSE(w.encode_audio_track({0.1f}, &error)) << "less than one sample a channel";
    ASSERT_TRUE(w.append_audio(two.data(), 2, &error)) << error;
    EXPECT_FALSE(w.encode_audio_track(two, &error)) << "after a block of append_audio";
    EXPECT_EQ(error, "Audio writer is not open or the audio block is empty.");
    // A new writer is needed here, since the block given to w already rules out a whole track
    // there.
    mp4_video_writer once;
    ASSERT_TRUE(once.open(tiny("once.mp4"), &error)) << error;
    ASSERT_TRUE(once.encode_audio_track(two, &error)) << error;
    EXPECT_FALSE(once.encode_audio_track(two, &error)) << "a second track";
    // The track both begins and ends the audio, so blocks are refused from then on, just as after
    // finish_audio.
    EXPECT_FALSE(once.append_audio(two.data(), 2, &error)) << "a block after the track";
    EXPECT_EQ(error, "Audio writer is not open or the audio block is empty.");
}

TEST_F(Mp4VideoWriter, WithoutAudioOnlyVideoIsWritten) {
    options o = tiny("silent.mp4");
    o.include_audio = false;
    o.channels = 6;  // not judged without audio
    mp4_video_writer w;
    std::string error;
    ASSERT_TRUE(w.open(o, &error)) << error;
    // The writer is open, but without an audio stream the audio calls answer as if it were closed.
    // The video goes on unharmed, as the frames below show.
    EXPECT_FALSE(w.finish_audio(&error));
    EXPECT_EQ(error, "Audio writer is not open.");
    const float s[2] = {0.1f, 0.2f};
    EXPECT_FALSE(w.append_audio(s, 1, &error));
    EXPECT_EQ(error, "Audio writer is not open or the audio block is empty.");
    for (int i = 0; i < frames; ++i)
        ASSERT_TRUE(w.append_video_frame(pattern(i).data(), width * 4, static_cast<std::uint64_t>(i), &error)) << error;
    ASSERT_TRUE(w.finalize(&error)) << error;
    const movie_probe p = probe_movie(o.output_path.string(), pattern);
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.stream_count, 1);
    EXPECT_EQ(p.audio_codec, AV_CODEC_ID_NONE);
    expect_frames(p);
}

TEST_F(Mp4VideoWriter, AudioLeftUnfinishedIsDrainedByFinalize) {
    options o = tiny("drain.mp4");
    // 11500 samples are eleven AAC frames and 236 samples.
    const std::size_t count = 48000 * frames / fps + 300;  // a partial last AAC frame too
    const auto audio = sine(48000, 2, count, 0.5f);
    mp4_video_writer w;
    std::string error;
    ASSERT_TRUE(w.open(o, &error)) << error;
    // finish_audio is left out on purpose, so the encoder still holds the end of the sound when
    // finalize is called.
    ASSERT_TRUE(w.append_audio(audio.data(), count, &error)) << error;
    for (int i = 0; i < frames; ++i)
        ASSERT_TRUE(w.append_video_frame(pattern(i).data(), width * 4, static_cast<std::uint64_t>(i), &error)) << error;
    ASSERT_TRUE(w.finalize(&error)) << error;
    // The lower bound on the sample count in expect_level is what shows a lost tail.
    expect_level(probe_movie(o.output_path.string(), pattern), audio, count);
}

TEST_F(Mp4VideoWriter, NonFiniteAndHugeSamplesAreClampedToFullScale) {
    options o = tiny("loud.mp4");
    o.channels = 1;
    const float inf = std::numeric_limits<float>::infinity();
    // Square waves of NaN (silence) and of huge or infinite values (full scale).
    std::vector<float> audio(48000 * frames / fps);
    // The sign flips every 50 samples, so the wave has a period of 100 samples, or 480 Hz. Within
    // the high half every third index is taken by 1e30, so both infinite and merely huge values
    // are clamped.
    for (std::size_t i = 0; i < audio.size(); ++i) {
        const bool high = (i / 50) % 2 == 0;
        audio[i] = i < 2000 ? std::numeric_limits<float>::quiet_NaN() : (high ? (i % 3 ? inf : 1e30f) : -inf);
    }
    write_movie(o, audio);
    const movie_probe p = probe_movie(o.output_path.string(), pattern);
    ASSERT_TRUE(p.opened);
    // One sample that is not finite would spoil the whole sum, so this covers the entire track.
    // With 2000 of 11200 samples silent and the rest at full scale, the level should be near
    // sqrt(9200 / 11200) = 0.91; the bounds leave room for lossy coding.
    EXPECT_TRUE(std::isfinite(p.audio_rms));
    EXPECT_GT(p.audio_rms, 0.5);
    EXPECT_LT(p.audio_rms, 1.2);
}

TEST_F(Mp4VideoWriter, StateErrorsKeepTheWriterAsItWas) {
    const auto frame = pattern(0);
    const float samples[4] = {0.f, 0.f, 0.f, 0.f};
    std::string error;
    {
        // Each call on a writer that was never opened must fail with its own message and change
        // nothing.
        mp4_video_writer closed;
        EXPECT_FALSE(closed.append_video_frame(frame.data(), width * 4, 0, &error));
        EXPECT_EQ(error, "Video writer is not open or the frame is empty.");
        EXPECT_FALSE(closed.append_audio(samples, 2, &error));
        EXPECT_EQ(error, "Audio writer is not open or the audio block is empty.");
        EXPECT_FALSE(closed.finish_audio(&error));
        EXPECT_EQ(error, "Audio writer is not open.");
        EXPECT_FALSE(closed.finalize(&error));
        EXPECT_EQ(error, "Video writer is not open.");
        closed.discard();  // nothing to do, nothing removed
        EXPECT_FALSE(closed.finalize(nullptr));  // no error text wanted
    }
    const options o = tiny("state.mp4");
    mp4_video_writer w;
    ASSERT_TRUE(w.open(o, &error)) << error;
    options other = tiny("other.mp4");
    // The refused open must not disturb the export in progress, which the calls below continue and
    // finish.
    EXPECT_FALSE(w.open(other, &error));
    EXPECT_EQ(error, "A native video export is already open.");
    EXPECT_FALSE(w.append_video_frame(nullptr, width * 4, 0, &error));
    EXPECT_EQ(error, "Video writer is not open or the frame is empty.");
    // One byte short of a row, 255 against 256, is the smallest stride error there is.
    EXPECT_FALSE(w.append_video_frame(frame.data(), width * 4 - 1, 0, &error));
    EXPECT_EQ(error, "RGBA frame stride is smaller than the export width.");
    EXPECT_FALSE(w.append_audio(nullptr, 2, &error));
    EXPECT_EQ(error, "Audio writer is not open or the audio block is empty.");
    EXPECT_FALSE(w.append_audio(samples, 0, &error));
    EXPECT_EQ(error, "Audio writer is not open or the audio block is empty.");
    ASSERT_TRUE(w.append_audio(samples, 2, &error)) << error;
    ASSERT_TRUE(w.finish_audio(&error)) << error;
    EXPECT_FALSE(w.append_audio(samples, 2, &error)) << "audio after its end";
    EXPECT_EQ(error, "Audio writer is not open or the audio block is empty.");
    // The first index need not be 0. From here on, 3 is the last accepted index.
    ASSERT_TRUE(w.append_video_frame(frame.data(), width * 4, 3, &error)) << error;
    // A frame index that does not rise would break the stream's timing.
    for (std::uint64_t index : {std::uint64_t{3}, std::uint64_t{1}, std::uint64_t{1} << 40}) {
        // The same index and a lower one are refused, and so is 1 << 40, which does rise but lies
        // far out of range.
        EXPECT_FALSE(w.append_video_frame(frame.data(), width * 4, index, &error)) << index;
        EXPECT_EQ(error, "Could not encode a video frame: Invalid argument") << index;
    }
    // The refused frames left the last index at 3, so 4 is still accepted.
    ASSERT_TRUE(w.append_video_frame(frame.data(), width * 4, 4, &error)) << error;
    ASSERT_TRUE(w.finalize(&error)) << error;
    EXPECT_EQ(listing(), std::vector<std::string>{"state.mp4"}) << "the refused second open made nothing";
}

TEST_F(Mp4VideoWriter, RefusedOpensLeaveNothingAndKeepTheOldFile) {
    const auto prepare = [&](const fs::path& p) {
        std::ofstream(p) << "old movie";
    };
    // Each change spoils options that are otherwise valid, so the error can be traced to that one
    // setting. The text is a std::string because one of the messages contains the scratch folder's
    // path.
    struct open_case {
        const char* name;
        std::function<void(options&)> change;
        std::string error;
    };
    std::vector<open_case> cases = {
        {"no path", [](options& o) { o.output_path.clear(); }, "Select an output file."},
        {"QuickTime", [&](options& o) { o.container = 1; o.output_path = dir / "old.mov"; },
         "The selected codec is not compatible with the output container."},
        {"ProRes", [&](options& o) { o.codec = 2; o.container = 1; o.output_path = dir / "old.mov"; },
         "The selected codec is unavailable on this system."},
        {"odd size", [](options& o) { o.width = 63; }, "Video dimensions must be even numbers."},
        {"rate AAC lacks", [](options& o) { o.sample_rate = 192000; },
         "Could not set up the selected MP4 video/audio encoding: the encoders on this system do not support it"},
        {"missing folder", [&](options& o) { o.output_path = dir / "none" / "old.mp4"; },
         "Could not create the video file " + (dir / "none" / "old.mp4").string() + ": No such file or directory"},
    };
    // On a system with a hardware H.264 encoder this open would be no error, so the case is added
    // only where there is none.
    if (!has_video_encoder(0, true))
        cases.push_back({"hardware only", [](options& o) { o.encoder = 1; },
                         "The selected codec has no hardware encoder on this system."});
    for (const auto& c : cases) {
        // Every case starts from a new folder holding both old files, so nothing carries over from
        // the case before.
        fs::remove_all(dir);
        fs::create_directories(dir);
        prepare(dir / "old.mp4");
        prepare(dir / "old.mov");
        options o = tiny("old.mp4");
        c.change(o);
        mp4_video_writer w;
        std::string error;
        EXPECT_FALSE(w.open(o, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(read_file(dir / "old.mp4"), "old movie") << c.name;
        EXPECT_EQ(read_file(dir / "old.mov"), "old movie") << c.name;
        // Besides stray temporaries, this shows that the missing folder was not created.
        EXPECT_EQ(listing(), (std::vector<std::string>{"old.mov", "old.mp4"})) << c.name;
        // A failed open leaves the writer closed, free for another try.
        EXPECT_FALSE(w.finalize(&error));
        EXPECT_EQ(error, "Video writer is not open.");
    }
}

TEST_F(Mp4VideoWriter, DiscardedDestroyedAndFailedExportsKeepTheOldFile) {
    const fs::path target = dir / "keep.mp4";
    const auto frame = pattern(0);
    const auto reset_folder = [&] {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(target) << "old movie";
    };
    // Writes the frames 0 to 2, so a test that adds more must go on from index 3.
    const auto begin = [&](mp4_video_writer& w) {
        std::string error;
        ASSERT_TRUE(w.open(tiny("keep.mp4"), &error)) << error;
        for (std::uint64_t i = 0; i < 3; ++i) ASSERT_TRUE(w.append_video_frame(frame.data(), width * 4, i, &error));
    };
    const auto expect_untouched = [&](const char* what) {
        EXPECT_EQ(read_file(target), "old movie") << what;
        EXPECT_EQ(listing(), std::vector<std::string>{"keep.mp4"}) << what;
    };

    reset_folder();
    {
        // The inner scope ends the writer's life before the check that follows it, so the
        // destructor's own cleaning up is covered.
        mp4_video_writer w;
        begin(w);
        w.discard();
        expect_untouched("discard");
        std::string error;
        EXPECT_FALSE(w.finalize(&error));
        EXPECT_EQ(error, "Video writer is not open.");
        begin(w);  // reusable after a discard
    }
    expect_untouched("destroyed while open");

    // Discarded or destroyed while a long track is still being encoded beside the frames.
    for (const bool destroyed : {false, true}) {
        reset_folder();
        {
            mp4_video_writer w;
            begin(w);
            std::string error;
            // A minute of stereo sound is 5,760,000 floats, long enough for the encoding to be
            // still under way when the writer is discarded or destroyed.
            ASSERT_TRUE(w.encode_audio_track(sine(48000, 2, 48000 * 60, 0.3f), &error)) << error;
            ASSERT_TRUE(w.append_video_frame(frame.data(), width * 4, 3, &error)) << error;
            if (!destroyed) {
                w.discard();
                expect_untouched("discarded while the track is encoded");
            }
        }
        // In the discarded case the destructor has run as well by now, and it must find nothing
        // left to do.
        expect_untouched(destroyed ? "destroyed while the track is encoded" : "discarded, then destroyed");
    }

    // A cancel seen by finalize keeps the file out; without one the same call puts it in place.
    reset_folder();
    {
        mp4_video_writer w;
        begin(w);
        // The flag is set before the call, so the result does not depend on timing.
        std::atomic<bool> cancel{true};
        std::string error;
        EXPECT_FALSE(w.finalize(&error, &cancel));
        expect_untouched("cancelled while finalized");
        // A cancelled finalize closes the writer just as discard does, and the same object can
        // then be opened again.
        EXPECT_FALSE(w.finalize(&error));
        EXPECT_EQ(error, "Video writer is not open.");
        begin(w);
        cancel = false;
        EXPECT_TRUE(w.finalize(&error, &cancel)) << error;
        EXPECT_NE(read_file(target), "old movie");
    }

    // The final rename cannot replace a folder: finalize fails and removes its temporary.
    fs::remove(target);
    // Opening and encoding succeed with a folder at the path, so the failure comes at the very
    // last step. The folder has contents to show that it was left alone.
    fs::create_directories(target / "inside");
    {
        mp4_video_writer w;
        begin(w);
        std::string error;
        EXPECT_FALSE(w.finalize(&error));
        EXPECT_EQ(error, "Could not finish the MP4 file " + target.string() + ": Is a directory");
        EXPECT_TRUE(fs::is_directory(target / "inside"));
        EXPECT_EQ(listing(), std::vector<std::string>{"keep.mp4"});
    }

    // A process killed mid-export leaves the old file as it was.
    reset_folder();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must leave through _exit or the signal. Returning would run the rest of the tests
    // and the fixture's cleanup a second time, on the parent's folder. The exit codes 3, 4 and 5
    // tell how far it came.
    if (pid == 0) {
        mp4_video_writer w;
        std::string error;
        if (!w.open(tiny("keep.mp4"), &error)) ::_exit(3);
        for (std::uint64_t i = 0; i < 3; ++i)
            if (!w.append_video_frame(frame.data(), width * 4, i, &error)) ::_exit(4);
        ::kill(::getpid(), SIGKILL);
        ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // Only the old movie is checked, not the listing, because SIGKILL gives the process no chance
    // to tidy up.
    EXPECT_EQ(read_file(target), "old movie");
}

// A full disk: the export fails naming the file and the system's reason, and the movie that was there
// stays byte for byte, with no temporary left beside it. The disk is a small memory file system.
TEST_F(Mp4VideoWriter, AFullDiskIsNamedAndKeepsTheOldFile) {
    const fs::path disk = dir / "small_disk";
    fs::create_directories(disk);
    if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=256k tmpfs '" + disk.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Unmounts on every way out of the test, including a failed ASSERT. It is declared before the
    // writer and so destroyed after it, when no open file keeps the disk busy.
    struct unmount {
        fs::path at;
        ~unmount() { (void)std::system(("umount '" + at.string() + "'").c_str()); }
    } unmount_later{disk};
    // The old movie takes 100 of the 256 KiB, and a single raw frame below is 921600 bytes.
    const std::string old_movie(100 * 1024, 'm');
    std::ofstream(disk / "clip.mp4", std::ios::binary) << old_movie;

    options o = tiny("clip.mp4");
    o.output_path = disk / "clip.mp4";
    o.width = 640;
    o.height = 360;
    o.quality = 3;
    o.include_audio = false;
    // Noise, which no encoder squeezes into the space left.
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(o.width) * o.height * 4);
    std::uint32_t seed = 743001u;
    mp4_video_writer w;
    std::string error;
    ASSERT_TRUE(w.open(o, &error)) << error;
    bool failed = false;
    for (std::uint64_t i = 0; i < 300 && !failed; ++i) {
        // A linear congruential generator that wraps at 32 bits. The top byte is taken because the
        // low bits of such a generator repeat after short cycles. The fixed seed gives the same
        // noise on every run.
        for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        failed = !w.append_video_frame(noise.data(), static_cast<std::size_t>(o.width) * 4, i, &error);
    }
    // Encoder and file buffers may hold data back, so the full disk may show only here. The
    // message must be the same either way.
    if (!failed) failed = !w.finalize(&error);
    ASSERT_TRUE(failed) << "the export fit on the small disk";
    EXPECT_EQ(error, "Could not write the video file " + o.output_path.string() + ": No space left on device");
    w.discard();
    EXPECT_EQ(read_file(disk / "clip.mp4"), old_movie);
    std::vector<std::string> names;
    // listing() reads the scratch folder, not the disk mounted inside it, so the names are
    // gathered here.
    for (const auto& e : fs::directory_iterator(disk)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"clip.mp4"});
}

TEST(VideoEncoderProbe, ListsTheThreeCodecsWithProResNeverAvailable) {
    const auto list = query_video_encoders();
    ASSERT_EQ(list.size(), 3u);
    // An entry's position is its codec number, the same one that options::codec takes.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i].codec, i);
    for (const auto& c : list) EXPECT_EQ(c.available, c.hardware || c.software) << c.codec;
    EXPECT_TRUE(list[0].software) << "libx264";
    EXPECT_TRUE(list[1].software) << "libx265";
    EXPECT_FALSE(list[2].available || list[2].hardware || list[2].software);
    EXPECT_FALSE(has_video_encoder(2, false));
    // A codec number outside the list is answered with false, not with an error.
    EXPECT_FALSE(has_video_encoder(-1, true));
}

}  // namespace
}  // namespace velmar::gamedev::runtime
