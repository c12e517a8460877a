// The demo export: packaging a project with 200 file textures (256 KiB each,
// 50 MiB in all) into a runnable folder, counted in bytes packed per second;
// and a three-minute 48 kHz stereo timeline mix encoded as MP3, FLAC and WAV,
// counted in audio seconds per second of work.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/resource_directory.h"
#include "engine/export/demo_exporter.h"
#include "engine/export/export_audio_mix.h"
#include "engine/export/wav_file_writer.h"
#include "engine/project/project.h"
#include "platform/audio_encoding.h"

namespace {

namespace fs = std::filesystem;
namespace de = velmar::gamedev::engine::demo_export;
namespace e = velmar::gamedev::engine;
namespace pb = velmar::gamedev::engine::playback;

constexpr int texture_count = 200;
constexpr std::size_t texture_bytes = 256 * 1024;

// mkdtemp creates the folder and overwrites the six X's in place, which is why the pattern is a
// mutable string and is itself returned as the path. The result is empty if the folder cannot be
// created.
fs::path scratch_folder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

void write_bytes(const fs::path& file, std::size_t size, unsigned seed) {
    fs::create_directories(file.parent_path());
    std::string bytes(size, '\0');
    // Fills the file with repeatable, varied bytes: the product plus seed is shifted right by 13
    // and cut to its low 8 bits. For i = 1 and seed 0, 2654435761 >> 13 is 324027, whose low byte
    // is 187.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void BM_DemoPackage200Textures(benchmark::State& state) {
    const fs::path root = scratch_folder("tindrel-bench-demo-export");
    const fs::path resources = root / "Resources";
    write_bytes(resources / "RunnerTemplate" / "RovoRozuda", 4u << 20, 1);
    write_bytes(resources / "config" / "asset_templates.qdy.txt", 4096, 2);
    velmar::gamedev::runtime::set_resource_directory_override(resources.c_str());

    e::project p;
    p.name = "bench";
    for (int i = 0; i < texture_count; ++i) {
        // Half of them share a file name with another folder's file.
        const std::string relative = "textures/set" + std::to_string(i % 2) + "/tex" + std::to_string(i / 2) + ".png";
        // i = 6 and i = 7 give set0/tex3.png and set1/tex3.png, a pair that differs only by
        // folder. The path stored in the asset is relative to the folder that also holds
        // project_file.
        write_bytes(root / "project" / relative, texture_bytes, static_cast<unsigned>(i));
        e::texture_asset t;
        t.id = "t" + std::to_string(i);
        t.params.push_back({"template_id", std::string("texture.file")});
        t.params.push_back({"path", relative});
        p.resources.textures.push_back(t);
    }
    const fs::path project_file = root / "project" / "bench.qdy.txt";

    int run = 0;
    for (auto _ : state) {
        // Rebuilt for each run because the exporter takes the callbacks by move. They point to the
        // project and its path, both of which outlive the loop.
        de::demo_export_callbacks callbacks;
        callbacks.project = &p;
        callbacks.project_path = &project_file;
        callbacks.before_export = [] {};
        de::demo_exporter exporter(std::move(callbacks));
        // Each run writes to a new folder, and the finished one is deleted with the clock stopped
        // so that output does not pile up on disk.
        const fs::path out = root / ("out" + std::to_string(run++));
        if (!exporter.export_demo(out, de::options{})) state.SkipWithError(exporter.last_error.c_str());
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    // 200 x 262,144 is 52,428,800 bytes per run. The two files written under Resources are left
    // out of this figure.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(texture_count * texture_bytes));
    // The override is cleared before the folder it names is deleted and before `resources` goes
    // out of scope.
    velmar::gamedev::runtime::set_resource_directory_override(nullptr);
    fs::remove_all(root);
}
BENCHMARK(BM_DemoPackage200Textures)->Unit(benchmark::kMillisecond)->UseRealTime();

// 0 MP3 (320 kbit/s), 1 FLAC (level 8), 2 WAV.
void BM_EncodeThreeMinuteMix(benchmark::State& state) {
    const int format = static_cast<int>(state.range(0));
    constexpr int rate = 48000;
    constexpr double seconds = 180.0;
    pb::export_audio_mix mix;
    mix.sample_rate = rate;
    mix.channels = 2;
    mix.duration = seconds;
    // 48,000 x 180 is 8,640,000 frames, or 17,280,000 interleaved samples.
    mix.samples.resize(static_cast<std::size_t>(rate * seconds) * 2);
    for (std::size_t f = 0; f < mix.samples.size() / 2; ++f) {
        const float t = static_cast<float>(f) / rate;
        // Left is at the even index and right at the odd one. 2764.6 radians per second is about
        // 440 Hz, and 3140 about 500 Hz, so the channels differ. The amplitudes add up to at most
        // 0.5, which leaves headroom below full scale.
        mix.samples[2 * f] = 0.4f * std::sin(t * 2764.6f) + 0.1f * std::sin(t * 150.0f);
        mix.samples[2 * f + 1] = 0.4f * std::sin(t * 3140.0f) - 0.1f * std::sin(t * 90.0f);
    }
    const fs::path root = scratch_folder("tindrel-bench-mix");
    const char* extension = format == 0 ? ".mp3" : (format == 1 ? ".flac" : ".wav");
    const fs::path file = root / (std::string("mix") + extension);
    for (auto _ : state) {
        // The WAV writer is not given `error`, so a failure there reports the prefix alone. For
        // the encoder, the flag selects FLAC, and the number after it is a compression level of 8
        // for FLAC but a bit rate of 320 for MP3.
        bool ok = true;
        std::string error;
        if (format == 2)
            ok = pb::write_wav_file(mix, file);
        else
            ok = velmar::gamedev::runtime::encode_audio_file(mix.samples.data(), mix.samples.size(), rate, 2,
                                                             file.string(), format == 1, format == 1 ? 8 : 320, &error);
        if (!ok) state.SkipWithError(("encoding failed: " + error).c_str());
    }
    // Three minutes of audio per iteration, divided by elapsed time: an encode that takes 2 s
    // shows as 90.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(format == 0 ? "MP3" : (format == 1 ? "FLAC" : "WAV"));
    fs::remove_all(root);
}
BENCHMARK(BM_EncodeThreeMinuteMix)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
