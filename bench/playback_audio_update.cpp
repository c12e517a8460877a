// The timeline audio update of one frame with 50 sounding clips, each a voice of the platform
// mixer (on an output the benchmark drains itself, so no device is needed): volume, pan, drift
// and jump checks, retirement and statistics in the steady state, one audio frame mixed between
// updates as the device would.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/project.h"
#include "engine/timeline/evaluated_scene_state.h"
#include "platform/audio_output.h"
#include "../tests/platform/test_wav_writer.h"

namespace {

namespace fs = std::filesystem;
namespace pb = velmar::gamedev::engine::playback;
namespace rt = velmar::gamedev::runtime;
using velmar::gamedev::engine::project;

constexpr int clip_count = 50;

bool open_without_device(std::string*) { return true; }

void BM_TimelineAudioUpdate50Clips(benchmark::State& state) {
    rt::set_audio_output_opener(open_without_device);
    const fs::path dir = fs::temp_directory_path() / ("tindrel_bench_timeline_audio_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Ten seconds of a quiet constant.
    velmar::gamedev::testing::write_test_wav(dir / "stem.wav", 44100, 2, std::vector<std::int16_t>(44100 * 2 * 10, 64));

    project proj;
    proj.scenes.emplace_back();
    proj.scenes[0].audio_clips.emplace_back();
    pb::runtime_context ctx;
    ctx.project_path = (dir / "demo.qdy.txt").string();
    ctx.playback_state = velmar::gamedev::engine::playback_state::playing;
    pb::runtime_host_dependencies deps;
    deps.context = &ctx;
    deps.project = &proj;
    pb::RuntimeHost host(deps, {});

    pb::evaluated_scene_state eval;
    for (int i = 0; i < clip_count; ++i) {
        pb::evaluated_audio_clip c;
        c.id = "clip_" + std::to_string(i);
        c.path = "stem.wav";
        c.clip_start = 0.01 * i;
        c.clip_end = 9.5;
        c.duration = 10.0;
        c.gain = 0.02f * static_cast<float>(i % 10);
        c.pan = -1.0f + 0.04f * static_cast<float>(i);
        eval.audio_clips.push_back(c);
    }
    std::vector<std::int16_t> mixed(735 * 2);
    double t = 1.0;
    const auto step = [&] {
        for (pb::evaluated_audio_clip& c : eval.audio_clips) {
            c.scene_time = t;
            c.position = t - c.clip_start;
        }
        ctx.position = static_cast<float>(t);
        host.update_timeline_audio(eval, false);
        rt::audio_output_mixer().mix(mixed.data(), 735);  // one 60 Hz frame of output
        t += 1.0 / 60.0;
    };
    step();  // decodes the clips and starts the players
    for (auto _ : state) {
        step();
        if (t > 8.0) t = 1.0;  // a jump back: every player seeks, as a loop of the show would
    }
    state.counters["clips"] = static_cast<double>(ctx.audio_stats.active_clips);
    ctx.stop_clip_players();
    ctx.clip_players.clear();
    rt::set_audio_output_opener(nullptr);
    fs::remove_all(dir);
}
BENCHMARK(BM_TimelineAudioUpdate50Clips)->Unit(benchmark::kMicrosecond);

}  // namespace
