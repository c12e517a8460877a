/*
 * Exercises audio export from one interpolated sample up to a whole project's mix. A frame plan
 * supplies the clips heard at each item time, a provider turns a clip's key into decoded PCM, the
 * mixer adds the clips into an interleaved buffer, and the WAV writer stores that buffer as 16-bit
 * samples. The mixer tests mostly build the plan by hand and serve PCM from memory, so expected
 * samples can be worked out on paper. The last two tests go through real files and need the writer
 * and the decoder to agree.
 */
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/export/export_audio_mix.h"
#include "engine/export/export_audio_source.h"
#include "engine/export/export_limits.h"
#include "engine/export/wav_file_writer.h"
#include "export_test_util.h"

namespace {

namespace e = velmar::gamedev::engine;
namespace pb = velmar::gamedev::engine::playback;
namespace fs = std::filesystem;
using pb::testing::scratch_folder;
using pb::testing::timed_scene;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();

// Samples are interleaved by channel. Nothing is checked here, so a rate of 0 or a trailing half
// frame reaches the sampler as given.
pb::export_audio_source_pcm source_of(int rate, int channels, std::vector<float> samples) {
    pb::export_audio_source_pcm s;
    s.sample_rate = rate;
    s.channels = channels;
    s.samples = std::move(samples);
    return s;
}

// The sampler blends linearly between neighbouring frames at position t x rate: 0.15 s at 10 per
// second is 1.5, half way from 0.5 to 1.0, hence 0.75. Position 3.5 lies after the last frame, so
// it stays at -1 without looping, but with looping it blends towards frame 0: (-1 + 0) / 2 = -0.5.
// Looping wraps position 5 over four frames to frame 1. Times that are negative, NaN or infinite
// give silence even when looping.
TEST(ExportAudioSource, SamplerTable) {
    const pb::export_audio_source_pcm mono = source_of(10, 1, {0.0f, 0.5f, 1.0f, -1.0f});
    const pb::export_audio_source_pcm stereo = source_of(10, 2, {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f});
    const pb::export_audio_source_pcm odd = source_of(10, 2, {0.1f, -0.1f, 0.2f});  // half a frame dropped
    const pb::export_audio_source_pcm no_rate = source_of(0, 1, {1.0f});
    struct row {
        const char* what;
        const pb::export_audio_source_pcm* source;
        double t;
        int channel;
        bool loop;
        float expected;
    };
    const row rows[] = {
        {"on a frame", &mono, 0.1, 0, false, 0.5f},
        {"half way", &mono, 0.15, 0, false, 0.75f},
        {"mono feeds channel 1", &mono, 0.2, 1, false, 1.0f},
        {"last frame holds (pairs with itself)", &mono, 0.35, 0, false, -1.0f},
        {"past the end", &mono, 0.4, 0, false, 0.0f},
        {"looping past the end wraps", &mono, 0.5, 0, true, 0.5f},
        {"looping last frame leans to the first", &mono, 0.35, 0, true, -0.5f},
        {"negative time", &mono, -0.05, 0, false, 0.0f},
        {"negative time, looping", &mono, -0.05, 0, true, 0.0f},
        {"NaN time", &mono, nan, 0, true, 0.0f},
        {"infinite time, looping", &mono, inf, 0, true, 0.0f},
        {"huge time, looping", &mono, 1e300, 0, true, 0.0f},  // overflows to infinity when scaled
        {"huge time", &mono, 1e17, 0, false, 0.0f},
        {"stereo right", &stereo, 0.1, 1, false, -0.2f},
        {"stereo left for a mono mix", &stereo, 0.2, 0, false, 0.3f},
        {"channel above the source's", &stereo, 0.0, 5, false, -0.1f},
        {"incomplete frame ignored", &odd, 0.0, 1, true, -0.1f},
        {"unusable source", &no_rate, 0.0, 0, false, 0.0f},
    };
    for (const row& c : rows) {
        // Compared within a few float steps because products such as 0.15 x 10 are not exact in
        // binary.
        EXPECT_FLOAT_EQ(pb::sample_export_audio_source(*c.source, c.t, c.channel, c.loop), c.expected) << c.what;
    }
    // Exact at both ends of a step.
    const pb::export_audio_source_pcm pair = source_of(1, 1, {0.3f, 0.7f});
    EXPECT_EQ(pb::sample_export_audio_source(pair, 0.0, 0, false), 0.3f);
    // One double below 1.0 the position is still in the step from frame 0 to frame 1, so the blend
    // itself has to arrive at exactly 0.7f.
    EXPECT_EQ(pb::sample_export_audio_source(pair, std::nextafter(1.0, 0.0), 0, false), 0.7f);
}

// A provider over fixed sources that counts its calls per key.
struct counting_provider {
    std::map<std::string, pb::export_audio_source_pcm> sources;
    // Shared with the providers that make() returns, so a test can read the counts here after the
    // mix has run.
    std::shared_ptr<std::map<std::string, int>> calls = std::make_shared<std::map<std::string, int>>();

    // Takes a snapshot of the sources, so entries added afterwards do not reach a provider already
    // made. The counts are not a snapshot: providers made from the same object add to one map.
    pb::export_audio_source_provider make() const {
        auto all = std::make_shared<const std::map<std::string, pb::export_audio_source_pcm>>(sources);
        auto counts = calls;
        return [all, counts](const pb::export_audio_clip_descriptor& d) -> std::shared_ptr<const pb::export_audio_source_pcm> {
            const std::string& key = pb::export_audio_source_key(d);
            // Counted before the lookup, so requests for keys without a source show up as well.
            ++(*counts)[key];
            const auto it = all->find(key);
            if (it == all->end()) return nullptr;
            // Points at one entry but shares ownership of the whole map, so the PCM is not copied
            // and stays valid after the provider is gone.
            return std::shared_ptr<const pb::export_audio_source_pcm>(all, &it->second);
        };
    }
};

// The defaults leave the source unchanged: full gain, centred, normal speed, from its start. The
// clip id follows from the key, so two clips made with one key also share their id.
pb::export_audio_clip_descriptor clip(const std::string& key, float gain = 1.0f, float pan = 0.0f,
                                      double speed = 1.0, double position = 0.0) {
    pb::export_audio_clip_descriptor d;
    d.clip_id = "clip_" + key;
    d.source_audio_id = key;
    d.gain = gain;
    d.pan = pan;
    d.playback_speed = speed;
    d.source_position = position;
    return d;
}

// Items every 1/rate seconds up to `seconds`, each holding the clips of `at(time)`.
template <typename At>
std::vector<pb::export_frame_plan_item> plan_of(double rate, double seconds, At at) {
    std::vector<pb::export_frame_plan_item> plan;
    // One more item than there are intervals, because the last item closes the last interval: 1 s
    // at 10 per second gives 11 items from 0 to 1.0. A length of 0 gives a single item.
    const int n = static_cast<int>(std::floor(seconds * rate)) + 1;
    for (int i = 0; i < n; ++i) {
        pb::export_frame_plan_item item;
        item.index = i;
        // Holds the time to the end in case the division rounds to slightly more than `seconds`,
        // since the mix length follows from the last item's time.
        item.time = std::min(i / rate, seconds);
        item.audio_clips = at(item.time);
        plan.push_back(std::move(item));
    }
    return plan;
}

// The length comes from the plan and not from the clips: a lone item at 0 spans no time and gives
// no samples, while 1 s without clips gives 48000 x 2 zeros.
TEST(ExportAudioMix, SilentShapes) {
    counting_provider sources;
    const auto none = [](double) { return std::vector<pb::export_audio_clip_descriptor>{}; };
    const pb::export_audio_mix one_item = pb::mix_export_audio(plan_of(60, 0.0, none), sources.make(), {48000, 2});
    EXPECT_TRUE(one_item.samples.empty());
    EXPECT_EQ(one_item.duration, 0.0);
    const pb::export_audio_mix second = pb::mix_export_audio(plan_of(60, 1.0, none), sources.make(), {48000, 2});
    EXPECT_EQ(second.sample_rate, 48000);
    EXPECT_EQ(second.channels, 2);
    EXPECT_EQ(second.duration, 1.0);
    EXPECT_EQ(second.samples, std::vector<float>(96000, 0.0f));
    // A rate and channel count of 0 are raised to 1. Half a second at one sample per second is
    // half a frame, which still yields one sample. The plan has no clips, so an empty provider is
    // enough.
    const pb::export_audio_mix clamped = pb::mix_export_audio(plan_of(10, 0.5, none), {}, {0, 0});
    EXPECT_EQ(clamped.sample_rate, 1);
    EXPECT_EQ(clamped.channels, 1);
    EXPECT_EQ(clamped.samples.size(), 1u);
}

TEST(ExportAudioMix, PanLawAndGains) {
    counting_provider sources;
    // A constant tone looks the same from any position, so only gain and pan can change the
    // result. The values used are sums of powers of two, which lets the loop below compare
    // exactly.
    sources.sources["tone"] = source_of(100, 1, std::vector<float>(1000, 0.5f));
    struct row {
        float gain, pan;
        int channels;
        std::vector<float> frame;
    };
    const row rows[] = {
        {1.0f, 0.0f, 2, {0.5f, 0.5f}},
        {1.0f, -1.0f, 2, {0.5f, 0.0f}},
        {1.0f, 0.5f, 2, {0.25f, 0.5f}},
        {0.5f, -0.5f, 2, {0.25f, 0.125f}},
        {1.0f, 7.0f, 2, {0.0f, 0.5f}},  // pan held to -1..1
        {0.5f, 1.0f, 1, {0.25f}},       // mono ignores pan
        {1.0f, fnan, 2, {0.5f, 0.5f}},  // a broken pan is centred
        {fnan, 0.0f, 2, {0.0f, 0.0f}},  // a broken gain is silent
        {std::numeric_limits<float>::infinity(), 0.0f, 2, {0.0f, 0.0f}},
    };
    for (const row& c : rows) {
        const auto plan = plan_of(10, 1.0, [&](double) { return std::vector{clip("tone", c.gain, c.pan)}; });
        const pb::export_audio_mix mix = pb::mix_export_audio(plan, sources.make(), {100, c.channels});
        // Asserted first, because the loops index the buffer without further checks.
        ASSERT_EQ(mix.samples.size(), static_cast<std::size_t>(100 * c.channels));
        for (int j = 0; j < 100; ++j) {
            for (int k = 0; k < c.channels; ++k) {
                ASSERT_EQ(mix.samples[j * c.channels + k], c.frame[k]) << "gain " << c.gain << " pan " << c.pan;
            }
        }
    }
}

// Within an interval the source position is the item's own position plus the elapsed time times
// the speed. It is not carried over from the interval before.
TEST(ExportAudioMix, EachIntervalReanchorsTheClip) {
    // A ramp: frame f of the source holds f / 1000.
    std::vector<float> ramp(1000);
    // At 1000 frames per second frame f also lies at f / 1000 s, so a mixed sample reads back
    // directly as the source position it was taken from.
    for (int f = 0; f < 1000; ++f) ramp[f] = static_cast<float>(f) / 1000.0f;
    counting_provider sources;
    sources.sources["ramp"] = source_of(1000, 1, ramp);
    // At a plan rate of 10 the clip plays at speed 2; each item's source
    // position jumps back to a fixed place, so every interval restarts there.
    const auto plan = plan_of(10, 0.5, [](double t) {
        return std::vector{clip("ramp", 1.0f, 0.0f, 2.0, t < 0.25 ? 0.1 : 0.3)};
    });
    const pb::export_audio_mix mix = pb::mix_export_audio(plan, sources.make(), {1000, 1});
    ASSERT_EQ(mix.samples.size(), 500u);
    for (int j = 0; j < 500; ++j) {
        const int item = j / 100;
        const double t0 = item / 10.0;
        const double position = t0 < 0.25 ? 0.1 : 0.3;
        // For j = 250 the item is 2 and t0 is 0.2, so the expected position is 0.05 x 2 + 0.1 =
        // 0.2.
        const double s = (j / 1000.0 - t0) * 2.0 + position;
        EXPECT_NEAR(mix.samples[j], s, 1e-6) << j;
    }
    EXPECT_NEAR(mix.samples[99], 0.298, 1e-6);   // 0.1 + 0.099 x 2
    EXPECT_NEAR(mix.samples[100], 0.1, 1e-6);    // re-anchored
    // Item 3 at 0.3 s is the first one past 0.25, so from here the clip is anchored at 0.3 instead
    // of 0.1.
    EXPECT_NEAR(mix.samples[300], 0.3, 1e-6);
}

// The order matters: adding all three first would give 1.1 and be held at 1, whereas clamping
// after each addition ends at 0.5.
TEST(ExportAudioMix, EveryAdditionIsClampedInClipOrder) {
    counting_provider sources;
    sources.sources["loud"] = source_of(100, 1, std::vector<float>(200, 0.8f));
    sources.sources["dip"] = source_of(100, 1, std::vector<float>(200, -0.5f));
    const auto plan = plan_of(10, 1.0, [](double) {
        return std::vector{clip("loud"), clip("loud"), clip("dip")};
    });
    const pb::export_audio_mix mix = pb::mix_export_audio(plan, sources.make(), {100, 1});
    for (float v : mix.samples) ASSERT_EQ(v, 0.5f);  // 0.8 + 0.8 held at 1, then 1 - 0.5
    // Two clips in each of ten intervals use this key, yet the provider is asked once.
    EXPECT_EQ((*sources.calls)["loud"], 1);  // one request per key and mix
}

// Missing keys come back sorted and without repeats, whatever the order in which the plan meets
// them: zeta comes first in the plan and last in the list.
TEST(ExportAudioMix, MissingSourcesAreReportedOnceAndStaySilent) {
    counting_provider sources;
    sources.sources["here"] = source_of(100, 1, std::vector<float>(200, 0.25f));
    const auto plan = plan_of(10, 1.0, [](double t) {
        pb::export_audio_clip_descriptor nameless = clip("");
        // With no source id and no path the key is empty. It is still requested once and reported
        // like the others.
        nameless.path.clear();
        std::vector<pb::export_audio_clip_descriptor> clips{clip("zeta"), clip("here"), nameless};
        // Joins half way through, so the mixer has to look for missing sources beyond the first
        // item.
        if (t >= 0.5) clips.push_back(clip("alpha"));
        return clips;
    });
    const pb::export_audio_mix mix = pb::mix_export_audio(plan, sources.make(), {100, 1});
    EXPECT_EQ(mix.missing_sources, (std::vector<std::string>{"", "alpha", "zeta"}));
    // The missing clips add nothing, so the one present source comes through at its own level.
    for (float v : mix.samples) ASSERT_EQ(v, 0.25f);
    EXPECT_EQ((*sources.calls)["zeta"], 1);
    EXPECT_EQ((*sources.calls)["alpha"], 1);
    EXPECT_EQ((*sources.calls)[""], 1);
}

// Broken numbers in a clip or in the plan may change what is heard, but not the length of the mix
// or the range of its samples. Only a length beyond the bound is an error.
TEST(ExportAudioMix, ValuesFromTheFileNeverBreakTheMix) {
    counting_provider sources;
    sources.sources["tone"] = source_of(100, 1, std::vector<float>(100, 0.5f));
    struct row {
        const char* what;
        double speed, position;
        std::vector<double> times;
    };
    const row rows[] = {
        {"NaN speed", nan, 0.0, {0.0, 0.5, 1.0}},
        {"infinite speed", inf, 0.0, {0.0, 0.5, 1.0}},
        {"infinite position", 1.0, inf, {0.0, 0.5, 1.0}},
        {"huge position", 1.0, 1e300, {0.0, 0.5, 1.0}},
        {"NaN and backwards plan times", 1.0, 0.0, {0.0, nan, 0.25, 0.1, 1.0}},
    };
    for (const row& c : rows) {
        std::vector<pb::export_frame_plan_item> plan;
        for (double t : c.times) {
            pb::export_frame_plan_item item;
            item.time = t;
            pb::export_audio_clip_descriptor d = clip("tone", 1.0f, 0.0f, c.speed, c.position);
            // Looping keeps a far-off position from simply ending the clip, so the wrapping
            // arithmetic is exercised too.
            d.loop = true;
            item.audio_clips = {d};
            plan.push_back(item);
        }
        const pb::export_audio_mix mix = pb::mix_export_audio(plan, sources.make(), {100, 2});
        // The last time is 1.0 in each row, so 100 frames of two channels are expected even when
        // the times before it are NaN or run backwards.
        EXPECT_EQ(mix.samples.size(), 200u) << c.what;
        // Comparisons with NaN are false, so this rejects a NaN sample as well as one out of
        // range.
        for (float v : mix.samples) ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << c.what;
    }
    // A plan whose last time would need more samples than the bound.
    std::vector<pb::export_frame_plan_item> huge(2);
    // 1e12 s would need about 1e17 samples, so the length has to be refused before a buffer of
    // that size is requested.
    huge[1].time = 1e12;
    EXPECT_THROW(pb::mix_export_audio(huge, sources.make(), {48000, 2}), std::length_error);
    huge[1].time = inf;
    EXPECT_THROW(pb::mix_export_audio(huge, sources.make(), {48000, 2}), std::length_error);
    std::uint64_t frames = 0;
    EXPECT_TRUE(pb::export_audio_mix_frames(600.0, 48000, 2, &frames));
    // Frames are counted once for all channels: 600 x 48000 = 28800000, although the buffer would
    // hold twice as many samples.
    EXPECT_EQ(frames, 28800000u);
    // 1e5 s x 192000 is 1.92e10 frames, which is over the bound; the function reports this by
    // returning false.
    EXPECT_FALSE(pb::export_audio_mix_frames(1e5, 192000, 2, &frames));
}

// Binary mode keeps the bytes unchanged on platforms that translate line ends. A file that cannot
// be opened gives an empty vector, which then fails the comparison.
std::vector<unsigned char> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WavFileWriter, ExactBytes) {
    scratch_folder dir("tindrel_wav_bytes");
    pb::export_audio_mix mix;
    mix.sample_rate = 48000;
    mix.channels = 2;
    // Three stereo frames covering both ends of the range, exact halves, NaN and a value above 1.
    // A signed 16-bit sample has no +32768, so 1.0 and 2.0 both end at 32767 while -1.0 reaches
    // -32768.
    mix.samples = {-1.0f, 1.0f, 0.5f, -0.5f, fnan, 2.0f};
    const fs::path path = dir.path / "out" / "audio" / "mix.wav";  // folders made on the way
    ASSERT_TRUE(pb::write_wav_file(mix, path));
    const std::vector<unsigned char> expected = {
        'R', 'I', 'F', 'F', 48, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',  //
        16, 0, 0, 0, 1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xEE, 0x02, 0,           // 48000, 192000 bytes/s
        4, 0, 16, 0, 'd', 'a', 't', 'a', 12, 0, 0, 0,                             //
        0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0x00, 0xC0, 0x00, 0x00, 0xFF, 0x7F};  // -32768 32767 16384 -16384 0 32767
    EXPECT_EQ(file_bytes(path), expected);

    // A shorter mix over it leaves no tail of the old file.
    mix.channels = 1;
    mix.samples = {0.0f};
    ASSERT_TRUE(pb::write_wav_file(mix, path));
    // The 44 bytes before the samples plus one 2-byte sample make 46; the file written first had
    // 12 bytes of samples and so was longer.
    EXPECT_EQ(fs::file_size(path), 46u);
}

// Each bad mix differs from the good one in a single field, so a refusal can be put down to that
// field.
TEST(WavFileWriter, Refusals) {
    scratch_folder dir("tindrel_wav_refusals");
    pb::export_audio_mix good;
    good.sample_rate = 8000;
    good.channels = 1;
    good.samples = {0.0f};
    EXPECT_FALSE(pb::write_wav_file(good, fs::path()));
    pb::export_audio_mix empty = good;
    empty.samples.clear();
    EXPECT_FALSE(pb::write_wav_file(empty, dir.path / "empty.wav"));
    pb::export_audio_mix no_rate = good;
    no_rate.sample_rate = 0;
    EXPECT_FALSE(pb::write_wav_file(no_rate, dir.path / "rate.wav"));
    pb::export_audio_mix no_channels = good;
    no_channels.channels = 0;
    EXPECT_FALSE(pb::write_wav_file(no_channels, dir.path / "channels.wav"));
    // A file where a folder should be.
    std::ofstream(dir.path / "blocked").put('x');
    EXPECT_FALSE(pb::write_wav_file(good, dir.path / "blocked" / "mix.wav"));
    // A refused mix must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(dir.path / "empty.wav"));
}

TEST(ExportAudioSource, ProjectProviderDecodesEachKeyOnceAndFallsBackToWav) {
    scratch_folder dir("tindrel_export_provider");
    // 0.5 s of a 441 Hz square at 44100 Hz stereo (what the decoder produces), quiet enough to stay exact.
    pb::export_audio_mix tone;
    tone.sample_rate = 44100;
    tone.channels = 2;
    for (int f = 0; f < 22050; ++f) {
        // Fifty frames high and fifty low make a period of 100 frames, and 44100 / 100 = 441 Hz.
        // The right channel is the negative of the left, so swapped channels would be noticed.
        const float v = (f / 50) % 2 == 0 ? 0.25f : -0.25f;
        tone.samples.push_back(v);
        tone.samples.push_back(-v);
    }
    fs::create_directories(dir.path / "audio");
    ASSERT_TRUE(pb::write_wav_file(tone, dir.path / "audio" / "tone.wav"));
    // This file is never created; the provider works from its path alone.
    const fs::path project_file = dir.path / "demo.qdy.txt";

    const pb::export_audio_source_provider provider = pb::make_project_audio_source_provider(project_file);
    pb::export_audio_clip_descriptor d;
    d.source_audio_id = "tone";
    d.path = (dir.path / "audio" / "tone.mp3").string();  // missing: the .wav beside it is decoded
    const auto source = provider(d);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->sample_rate, 44100);
    EXPECT_EQ(source->channels, 2);
    ASSERT_EQ(source->samples.size(), tone.samples.size());
    EXPECT_EQ(source->samples[0], 0.25f);
    // Index 101 is 50 x 2 + 1. The left channel has just turned to -0.25 there, so the right one
    // is +0.25.
    EXPECT_EQ(source->samples[101], 0.25f);  // frame 50, right channel

    // A copy shares the cache: the file is not read again.
    fs::remove(dir.path / "audio" / "tone.wav");
    const pb::export_audio_source_provider copy = provider;
    // Comparing pointers shows that the same decoded object is handed out, not an equal one
    // decoded again.
    EXPECT_EQ(copy(d).get(), source.get());

    // A failure is kept too: the file appearing later is not tried again.
    pb::export_audio_clip_descriptor late;
    // A relative path is looked up from the project file's folder.
    late.path = "audio/late.wav";
    EXPECT_FALSE(provider(late));
    ASSERT_TRUE(pb::write_wav_file(tone, dir.path / "audio" / "late.wav"));
    EXPECT_FALSE(provider(late));
    // A new provider starts with an empty cache and finds the file, so the refusal above came from
    // the remembered failure and not from the file.
    EXPECT_TRUE(pb::make_project_audio_source_provider(project_file)(late));

    pb::export_audio_clip_descriptor keyless;
    // A clip with neither an id nor a path gives a null source instead of an error.
    EXPECT_FALSE(provider(keyless));
    EXPECT_FALSE(pb::decode_export_audio_source(dir.path / "nothing.wav"));
}

// Runs the whole chain from a project: build the plan, decode the track file beside the project
// file, then mix.
TEST(ExportAudioMix, ProjectMixPlaysItsClipsWhereTheyAre) {
    scratch_folder dir("tindrel_export_project_mix");
    pb::export_audio_mix tone;
    tone.sample_rate = 44100;
    tone.channels = 2;
    // One second of tone, longer than the half second the clip plays, so the silence after 1.0 s
    // comes from the clip's end and not from the source running out.
    tone.samples.assign(44100 * 2, 0.5f);
    ASSERT_TRUE(pb::write_wav_file(tone, dir.path / "tone.wav"));

    e::project p;
    p.scenes.push_back(timed_scene("a", 0.0, 2.0));
    e::audio_track entry;
    entry.id = "tone";
    entry.path = "tone.wav";
    p.resources.audio_tracks = {entry};
    e::audio_track c;
    c.id = "c";
    c.source_audio_id = "tone";
    c.clip_start_time = 0.5;
    c.clip_end_time = 1.0;
    c.pan = 1.0f;
    p.scenes[0].audio_clips = {c};
    pb::timeline_export_request request;
    // The clip's edges at 0.5 and 1.0 fall on plan times at this rate, so the plan's steps do not
    // shift them.
    request.frames_per_second = 10;
    const pb::export_audio_mix mix =
        pb::render_project_audio_mix(p, request, dir.path / "demo.qdy.txt", {44100, 2});
    EXPECT_TRUE(mix.missing_sources.empty());
    // The scene is 2 s long, which gives 2 x 44100 = 88200 frames of two samples each.
    ASSERT_EQ(mix.samples.size(), 2u * 88200u);
    // Finds the frame first and then the channel: 0.75 s is frame 33075, so its right sample is at
    // 33075 x 2 + 1.
    const auto at = [&](double t, int k) { return mix.samples[static_cast<std::size_t>(t * 44100) * 2 + k]; };
    EXPECT_EQ(at(0.25, 1), 0.0f);
    EXPECT_FLOAT_EQ(at(0.75, 1), 0.5f);
    EXPECT_EQ(at(0.75, 0), 0.0f);  // panned right
    EXPECT_EQ(at(1.25, 1), 0.0f);

    // The track was decoded a moment ago under the same id. The second mix must not reuse that
    // result, and it reports the source id, not the path.
    p.resources.audio_tracks[0].path = "gone.wav";
    const pb::export_audio_mix missing =
        pb::render_project_audio_mix(p, request, dir.path / "demo.qdy.txt", {44100, 2});
    EXPECT_EQ(missing.missing_sources, std::vector<std::string>{"tone"});
}

}  // namespace
