// Booleans of two overlapping spheres at growing triangle counts.
#include <benchmark/benchmark.h>

#include "renderer/csg/boolean_operation.h"
#include "renderer/geometry/mesh_primitives.h"

namespace {

using namespace velmar::gamedev;

// segments x rings x 2 triangles: 25x10, 50x50, 250x100.
renderer::mesh sphere(int segments, int rings, core::vec3 offset) {
    // The triangle count is segments * rings * 2, so the three sizes give 500, 5,000 and 50,000
    // triangles per operand.
    renderer::mesh m = renderer::create_sphere_mesh(nullptr, 1.0f, segments, rings);
    for (renderer::vertex_pcu& v : m.vertices) v.position += offset;
    // Shifting the vertices in place leaves the bounds where the unshifted sphere was, so they are
    // recomputed once after the loop.
    m.update_bounds();
    return m;
}

void boolean_of_spheres(benchmark::State& state, renderer::csg::boolean_kind kind) {
    const int segments = static_cast<int>(state.range(0));
    const int rings = static_cast<int>(state.range(1));
    const renderer::mesh a = sphere(segments, rings, {0.0f, 0.0f, 0.0f});
    // The offset is about 0.74 long, less than the two radii together (2.0), so the equal spheres
    // cross and neither contains the other.
    const renderer::mesh b = sphere(segments, rings, {0.7f, 0.21f, 0.13f});
    std::size_t out = 0;
    for (auto _ : state) {
        // Both operands are built before the loop and only read here, so the timing covers the
        // boolean and the release of its result, not the sphere set-up.
        renderer::csg::operation_result r = renderer::csg::boolean_operation(a, b, kind, {});
        out = r.mesh.triangles.size();
        benchmark::DoNotOptimize(r.mesh.vertices.data());
    }
    state.counters["input_triangles"] = static_cast<double>(a.triangles.size());
    state.counters["output_triangles"] = static_cast<double>(out);
}

// Each pair arrives in the benchmark as range(0) segments and range(1) rings.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({25, 10})->Args({50, 50})->Args({250, 100})->Unit(benchmark::kMillisecond);
}

void BM_CsgSubtractSpheres(benchmark::State& s) { boolean_of_spheres(s, renderer::csg::boolean_kind::subtract); }
void BM_CsgUnionSpheres(benchmark::State& s) { boolean_of_spheres(s, renderer::csg::boolean_kind::union_); }
void BM_CsgIntersectSpheres(benchmark::State& s) { boolean_of_spheres(s, renderer::csg::boolean_kind::intersect); }

BENCHMARK(BM_CsgSubtractSpheres)->Apply(sizes);
BENCHMARK(BM_CsgUnionSpheres)->Apply(sizes);
BENCHMARK(BM_CsgIntersectSpheres)->Apply(sizes);

}  // namespace
