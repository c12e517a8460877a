// Full HD costs of the caustics, celestial, plasma, rings and checker scroll
// effects, serial and on 2, 4 and 8 workers (the hardware thread count every
// row split reads; 1 = serial).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "effects_bench_util.h"
#include "core/owned_pixels.h"
#include "engine/effects/procedural_effect_registry.h"

namespace {

using effects_bench::thread_scope;
namespace core = velmar::gamedev::core;
namespace engine = velmar::gamedev::engine;
namespace playback = velmar::gamedev::engine::playback;

constexpr int width = 1920;
constexpr int height = 1080;

void render_effect(benchmark::State& state, const char* id, const engine::parameter_list& params = {}) {
    thread_scope threads(static_cast<int>(state.range(0)));
    const playback::procedural_effect_definition* d =
        playback::find_procedural_effect(playback::procedural_effect_registry(), id);
    if (d == nullptr) {
        state.SkipWithError("effect not registered");
        return;
    }
    engine::framebuffer_layer layer;
    layer.effect_id = id;
    layer.params = params;
    core::owned_pixels target(width, height);
    playback::procedural_effect_context context;
    context.target = target.get();
    context.layer = &layer;
    double time = 1.0;
    for (auto _ : state) {
        context.time = time;
        time += 1.0 / 60.0;
        d->renderer->render(context);
        benchmark::DoNotOptimize(target->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void caustics(benchmark::State& state) { render_effect(state, "effect.caustics"); }
void caustics_split(benchmark::State& state) {
    render_effect(state, "effect.caustics", {{"effect_chromatic_split", 0.01f}});
}
void starfield(benchmark::State& state) { render_effect(state, "effect.starfield"); }
void star_trails(benchmark::State& state) { render_effect(state, "effect.star_trails"); }
void meteors_64(benchmark::State& state) { render_effect(state, "effect.meteor_shower", {{"effect_count", 64}}); }
void nebula(benchmark::State& state) { render_effect(state, "effect.nebula"); }
void aurora(benchmark::State& state) { render_effect(state, "effect.aurora"); }
void clouds(benchmark::State& state) { render_effect(state, "effect.clouds"); }
void celestial_glow(benchmark::State& state) { render_effect(state, "effect.celestial_glow"); }
void plasma(benchmark::State& state) { render_effect(state, "plasma"); }
void rings(benchmark::State& state) { render_effect(state, "rings"); }
void checker_scroll(benchmark::State& state) { render_effect(state, "checker_scroll"); }

}  // namespace

#define WORKERS ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
BENCHMARK(caustics)->WORKERS;
BENCHMARK(caustics_split)->WORKERS;
BENCHMARK(starfield)->WORKERS;
BENCHMARK(star_trails)->WORKERS;
BENCHMARK(meteors_64)->WORKERS;
BENCHMARK(nebula)->WORKERS;
BENCHMARK(aurora)->WORKERS;
BENCHMARK(clouds)->WORKERS;
BENCHMARK(celestial_glow)->WORKERS;
BENCHMARK(plasma)->WORKERS;
BENCHMARK(rings)->WORKERS;
BENCHMARK(checker_scroll)->WORKERS;
