// Ordering a scene's 50 keyed layers around the 3D scene, once per frame.
#include <benchmark/benchmark.h>

#include "engine/timeline/image_layer_layout.h"
#include "engine/timeline/layer_ordering.h"
#include "timeline_bench_project.h"

namespace {

using namespace velmar::gamedev::engine;

// The time advances by a sixtieth of a second per iteration and wraps after 60, so it stays within
// the scene and the ordering is asked at changing times.
void BM_OrderFramebufferLayers(benchmark::State& state) {
    const project p = timeline_bench::bench_project(0, 0, 50, 0);
    double t = 0.0;
    for (auto _ : state) {
        playback::ordered_framebuffer_layers o = playback::order_framebuffer_layers(p.scenes[0], t);
        benchmark::DoNotOptimize(o.above_scene.data());
        t += 1.0 / 60.0;
        if (t > 60.0) t = 0.0;
    }
}
BENCHMARK(BM_OrderFramebufferLayers)->Unit(benchmark::kMicrosecond);

void BM_ImageLayerLayout(benchmark::State& state) {
    const project p = timeline_bench::bench_project(0, 0, 50, 0);
    // Ordered once, outside the loop, at a time between the layer keys at 6 and 12 seconds.
    const playback::ordered_framebuffer_layers o = playback::order_framebuffer_layers(p.scenes[0], 10.0);
    for (auto _ : state) {
        // One iteration lays out the whole list, so the reported time is for all its layers
        // together.
        for (const framebuffer_layer& layer : o.layers) {
            benchmark::DoNotOptimize(playback::compute_image_layer_layout(1920, 1080, 512, 256, layer));
        }
    }
}
BENCHMARK(BM_ImageLayerLayout);

}  // namespace
