// Plane slice of a 50k-triangle sphere, cap included.
#include <benchmark/benchmark.h>

#include "renderer/csg/plane_slice.h"
#include "renderer/geometry/mesh_primitives.h"

namespace {

using namespace velmar::gamedev;

void BM_CsgSliceSphere(benchmark::State& state) {
    const renderer::mesh m = renderer::create_sphere_mesh(nullptr, 1.0f, 250, 100);  // 50k triangles
    // With a unit normal, normal * 0.2f lies 0.2 from the centre of the radius 1 sphere, so a
    // plane through it cuts off-centre, in a circle of radius about 0.98.
    const core::vec3 normal = core::normalize({0.3f, 1.0f, 0.2f});
    std::size_t out = 0;
    for (auto _ : state) {
        renderer::csg::operation_result r =
            renderer::csg::slice_by_plane(m, normal * 0.2f, normal, true, false, 0, 0xFFFFFFFFu, {});
        // Overwritten on every pass; the same input is sliced each time, and the last count feeds
        // the counter.
        out = r.mesh.triangles.size();
        benchmark::DoNotOptimize(r.mesh.vertices.data());
    }
    state.counters["input_triangles"] = static_cast<double>(m.triangles.size());
    state.counters["output_triangles"] = static_cast<double>(out);
}

BENCHMARK(BM_CsgSliceSphere)->Unit(benchmark::kMillisecond);

}  // namespace
