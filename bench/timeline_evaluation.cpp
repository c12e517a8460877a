// Whole-timeline evaluation of a busy scene, once per frame in playback:
// 200 object tracks (100 keys, 3 modifiers each), 20 lights, 20 keyed
// layers and 8 clips.
#include <benchmark/benchmark.h>

#include "engine/timeline/framebuffer_layer_evaluation.h"
#include "engine/timeline/timeline_evaluation.h"
#include "timeline_bench_project.h"

namespace {

using namespace velmar::gamedev::engine;

void BM_EvaluateTimeline(benchmark::State& state) {
    const project p = timeline_bench::bench_project(200, 20, 20, 8);
    const playback::scene_evaluation_defaults defaults;
    double t = 0.0;
    for (auto _ : state) {
        playback::evaluated_scene_state s = playback::evaluate_timeline(p, t, defaults);
        benchmark::DoNotOptimize(s.objects.data());
        // Layers are evaluated when the frame is drawn.
        std::vector<framebuffer_layer> layers = playback::evaluate_framebuffer_layers(p.scenes[0], t, true);
        benchmark::DoNotOptimize(layers.data());
        t += 1.0 / 60.0;
        if (t > 60.0) t = 0.0;
    }
}
BENCHMARK(BM_EvaluateTimeline)->Unit(benchmark::kMicrosecond);

}  // namespace
