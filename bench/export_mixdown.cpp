// The export's audio mixdown: one minute of 20 looping clips (10 s stereo
// sources at 44.1 kHz, panned and at different speeds) mixed at 48 kHz
// stereo from a 60-per-second plan. The counter is audio seconds mixed per
// second of work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/export/export_audio_mix.h"

namespace {

using namespace velmar::gamedev::engine::playback;

constexpr int clip_count = 20;
constexpr double seconds = 60.0;

std::shared_ptr<const export_audio_source_pcm> tone(int n) {
    auto s = std::make_shared<export_audio_source_pcm>();
    s->sample_rate = 44100;
    s->channels = 2;
    s->samples.resize(44100u * 10u * 2u);
    for (std::size_t f = 0; f < s->samples.size() / 2; ++f) {
        const float v = 0.05f * std::sin(static_cast<float>(f) * 0.01f * static_cast<float>(n + 1));
        s->samples[2 * f] = v;
        s->samples[2 * f + 1] = -v;
    }
    return s;
}

void BM_ExportMixdown(benchmark::State& state) {
    std::map<std::string, std::shared_ptr<const export_audio_source_pcm>> sources;
    for (int n = 0; n < clip_count; ++n) sources["src" + std::to_string(n)] = tone(n);
    // The key derived from a descriptor must match a name in `sources`; `at` throws for an unknown
    // one. Handing out shared pointers avoids copying the samples.
    const export_audio_source_provider provider = [&](const export_audio_clip_descriptor& d) {
        return sources.at(export_audio_source_key(d));
    };
    std::vector<export_frame_plan_item> plan;
    // The bound is inclusive, so there are 3,601 items and the last one lies at exactly 60.0 s.
    for (int i = 0; i <= static_cast<int>(seconds * 60); ++i) {
        export_frame_plan_item item;
        item.index = i;
        item.time = i / 60.0;
        for (int n = 0; n < clip_count; ++n) {
            export_audio_clip_descriptor d;
            d.clip_id = "clip" + std::to_string(n);
            d.source_audio_id = "src" + std::to_string(n);
            d.loop = true;
            d.playback_speed = 0.5 + 0.05 * n;
            // The position is not wrapped to the source's length: clip 19 runs at speed 1.45 and
            // reaches 87.0 s in a 10 s source, with `loop` set. Speeds go from 0.5 to 1.45 and
            // pans from -1.0 to 0.9; clip 10 sits at 1.0 and 0.0.
            d.source_position = item.time * d.playback_speed;
            d.pan = -1.0f + 0.1f * static_cast<float>(n);
            d.gain = 0.8f;
            item.audio_clips.push_back(d);
        }
        plan.push_back(std::move(item));
    }
    for (auto _ : state) {
        export_audio_mix mix = mix_export_audio(plan, provider, {48000, 2});
        benchmark::DoNotOptimize(mix.samples.data());
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportMixdown)->Unit(benchmark::kMillisecond);

}  // namespace
