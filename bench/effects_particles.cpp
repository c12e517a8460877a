// Full HD costs of the cube particle streams and of the model particles with
// a 10000-triangle mesh, serial and on 2, 4 and 8 workers (these effects stay
// on the calling thread whatever the count; the rows show that they do).

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "effects_render_bench.h"
#include "engine/project/project.h"
#include "renderer/geometry/mesh_primitives.h"

namespace {

using effects_bench::render_effect_frames;

void cube_particles(benchmark::State& state) { render_effect_frames(state, "cube_particles"); }
void cube_particles_96(benchmark::State& state) { render_effect_frames(state, "cube_particles", {{"effect_count", 96}}); }
void wired_cube_particles(benchmark::State& state) { render_effect_frames(state, "wired_cube_particles"); }
void wired_cube_particles_96(benchmark::State& state) {
    render_effect_frames(state, "wired_cube_particles", {{"effect_count", 96}});
}


// 18 particles of a torus of 100 x 50 quads: 10000 triangles each.
void model_particles_10k(benchmark::State& state) {
    namespace engine = velmar::gamedev::engine;
    engine::project project;
    engine::object_asset torus;
    torus.id = "torus";
    torus.evaluated_mesh = velmar::gamedev::renderer::create_torus_mesh(nullptr, 1.0f, 0.35f, 100, 50);
    if (torus.evaluated_mesh->triangles.size() != 10000) {
        state.SkipWithError("unexpected torus size");
        return;
    }
    project.resources.object_assets.push_back(std::move(torus));
    render_effect_frames(state, "model_particles", {{"effect_mesh_id", std::string("torus")}}, nullptr, &project);
}

}  // namespace

#define WORKERS ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
BENCHMARK(cube_particles)->WORKERS;
BENCHMARK(cube_particles_96)->WORKERS;
BENCHMARK(wired_cube_particles)->WORKERS;
BENCHMARK(wired_cube_particles_96)->WORKERS;
BENCHMARK(model_particles_10k)->WORKERS;
