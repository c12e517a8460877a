// Full HD costs of the cube particle streams, serial and on 2, 4 and 8
// workers (these effects stay on the calling thread whatever the count; the
// rows show that they do).

#include <benchmark/benchmark.h>

#include "effects_render_bench.h"

namespace {

using effects_bench::render_effect_frames;

void cube_particles(benchmark::State& state) { render_effect_frames(state, "cube_particles"); }
void cube_particles_96(benchmark::State& state) { render_effect_frames(state, "cube_particles", {{"effect_count", 96}}); }
void wired_cube_particles(benchmark::State& state) { render_effect_frames(state, "wired_cube_particles"); }
void wired_cube_particles_96(benchmark::State& state) {
    render_effect_frames(state, "wired_cube_particles", {{"effect_count", 96}});
}

}  // namespace

#define WORKERS ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
BENCHMARK(cube_particles)->WORKERS;
BENCHMARK(cube_particles_96)->WORKERS;
BENCHMARK(wired_cube_particles)->WORKERS;
BENCHMARK(wired_cube_particles_96)->WORKERS;
