// Audio decoding and encoding speed in audio seconds per second, and the output mixer with
// 50 voices.
#include "platform/audio_decoding.h"
#include "platform/audio_encoding.h"
#include "platform/audio_mixer.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace rt = velmar::gamedev::runtime;

constexpr int rate = 44100;
// Also the numerator of the encode and decode rates, so the tone's length and the reported speed
// stay in step.
constexpr double clip_seconds = 10.0;

// Interleaved stereo, left sample first: 441000 frames make 882000 floats. The channels differ in
// pitch and level, so an encoder can't treat them as one.
std::vector<float> test_tone() {
    const auto frames = static_cast<std::size_t>(rate * clip_seconds);
    std::vector<float> s(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        s[2 * i] = 0.6f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / rate));
        // The inner sine bends the phase by up to 0.3 radians about 7 times a second (44100 x
        // 0.001 / 2 pi), so the right channel isn't a pure tone.
        s[2 * i + 1] = 0.4f * static_cast<float>(std::sin(2.0 * M_PI * 660.0 * i / rate + 0.3 * std::sin(i * 1e-3)));
    }
    return s;
}

// The process id keeps two runs at the same time from writing to each other's files.
fs::path bench_file(const char* name) {
    return fs::temp_directory_path() / ("tindrel_bench_audio_" + std::to_string(::getpid()) + name);
}

// Each iteration writes the same path again, so file output counts in the measured time. The size
// passed is the number of samples over both channels, not frames.
void BM_Encode(benchmark::State& state, bool flac) {
    const std::vector<float> tone = test_tone();
    const fs::path file = bench_file(flac ? ".flac" : ".mp3");
    for (auto _ : state) {
        std::string error;
        if (!rt::encode_audio_file(tone.data(), tone.size(), rate, 2, file.string(), flac, 192, &error))
            state.SkipWithError(error.c_str());
    }
    fs::remove(file);
    // Iterations x 10 s of audio divided by the elapsed time: 20 passes in half a second would
    // show as 400.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(clip_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Encode, flac, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, mp3, false)->Unit(benchmark::kMillisecond);

// The input file is encoded once before the loop and isn't timed. If that fails, the benchmark is
// skipped before any decoding.
void BM_Decode(benchmark::State& state, bool flac) {
    const std::vector<float> tone = test_tone();
    const fs::path file = bench_file(flac ? "_in.flac" : "_in.mp3");
    std::string error;
    if (!rt::encode_audio_file(tone.data(), tone.size(), rate, 2, file.string(), flac, 192, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        rt::decoded_audio audio;
        if (rt::decode_audio_file(&audio, file.c_str()) != 0) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(audio.clip->data.data());
    }
    fs::remove(file);
    state.counters["audio_s_per_s"] =
        benchmark::Counter(clip_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Decode, flac, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, mp3, false)->Unit(benchmark::kMillisecond);

// One device buffer (1024 frames) per iteration with 50 voices at different volumes and pans.
void BM_Mixer50Voices(benchmark::State& state) {
    const std::vector<float> tone = test_tone();
    auto clip = std::make_shared<rt::pcm_clip>();
    clip->format.channels = 2;
    clip->format.samples_per_second = rate;
    // Two channels of 16-bit samples make 4 bytes per frame, hence rate * 4 bytes per second
    // below.
    clip->format.block_align = 4;
    clip->format.average_bytes_per_second = rate * 4;
    clip->data.resize(tone.size() * 2);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        // The tone peaks at 0.6, about 19660 after scaling, so the cast stays within 16 bits.
        const auto s = static_cast<std::int16_t>(tone[i] * 32767.0f);
        std::memcpy(clip->data.data() + 2 * i, &s, 2);
    }
    // Frames, not samples: the interleaved tone holds two floats per frame.
    clip->frame_count = static_cast<std::uint32_t>(tone.size() / 2);
    const std::shared_ptr<const rt::pcm_clip> pcm = clip;

    constexpr std::uint32_t buffer_frames = 1024;
    std::vector<std::int16_t> out(buffer_frames * 2);
    std::unique_ptr<rt::audio_mixer> mixer;
    // Starts at the clip's end so that the first iteration takes the rebuild branch and creates
    // the mixer; starting at 0 would call mix on a null pointer.
    std::uint32_t mixed = clip->frame_count;
    for (auto _ : state) {
        // Rebuilds before a buffer would run past the clip's length. 430 buffers cover 440320 of
        // 441000 frames and the next would reach 441344, so the voices are added anew with the
        // clock stopped.
        if (mixed + buffer_frames > clip->frame_count) {
            state.PauseTiming();
            mixer = std::make_unique<rt::audio_mixer>();
            for (int v = 0; v < 50; ++v)
                mixer->add_voice(pcm, static_cast<std::uint32_t>(v * 37), 0.02f * static_cast<float>(v % 10),
                                 -1.0f + 0.04f * static_cast<float>(v));
            mixed = 0;
            state.ResumeTiming();
        }
        mixer->mix(out.data(), buffer_frames);
        mixed += buffer_frames;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(
        static_cast<double>(buffer_frames) / rate * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mixer50Voices)->Unit(benchmark::kMicrosecond);

}  // namespace
