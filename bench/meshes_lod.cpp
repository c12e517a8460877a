// Topology-preserving level of detail of spheres: levels 2 and 4 at 2k and 8k triangles.
#include <benchmark/benchmark.h>

#include "engine/meshes/topology_lod.h"
#include "renderer/geometry/mesh_primitives.h"

namespace {

using namespace velmar::gamedev;

// The copy of the sphere and the empty id table are made inside the timed loop, since the
// reduction changes the mesh in place and must start from the full sphere each time.
void lod_of_sphere(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));  // segments = rings; 2 x side^2 triangles
    const int level = static_cast<int>(state.range(1));
    const renderer::mesh sphere = renderer::create_sphere_mesh(nullptr, 1.0f, side, side);
    engine::mesh_recipe_operator op;
    op.type = "lod";
    // Braces rather than a cast, so a level that might not fit would be rejected at compile time
    // instead of being narrowed.
    op.params.push_back({"level", std::int32_t{level}});
    std::size_t out = 0;
    for (auto _ : state) {
        renderer::mesh m = sphere;
        engine::editable_mesh_topology ids;
        engine::assets::apply_topology_lod(m, &ids, op, nullptr);
        out = m.triangles.size();
        benchmark::DoNotOptimize(m.vertices.data());
    }
    state.counters["input_triangles"] = static_cast<double>(sphere.triangles.size());
    state.counters["output_triangles"] = static_cast<double>(out);
}

// Sides 32 and 64 give 2048 and 8192 triangles. Iterations(1) fixes each case at a single pass.
BENCHMARK(lod_of_sphere)
    ->Args({32, 2})
    ->Args({32, 4})
    ->Args({64, 2})
    ->Args({64, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
