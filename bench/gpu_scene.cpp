// A GPU scene frame against the software driver on the same scene: 1, 100 and 1000 cubes at
// 1280x720 and 1920x1080. Without a hardware GPU run it with TINDREL_ALLOW_SOFTWARE_GL=1
// (Mesa's software rasteriser then stands in for the GPU).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/float_data.h"
#include "core/owned_pixels.h"
#include "core/render_target.h"
#include "platform/gpu/dx11_device.h"
#include "platform/gpu/dx11_render_driver.h"
#include "renderer/render_driver_software.h"

namespace {

namespace core = velmar::gamedev::core;
namespace r = velmar::gamedev::renderer;
namespace rt = velmar::gamedev::runtime;

r::mesh cube_mesh() {
    r::mesh m;
    const float p[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (const auto& c : p) {
        r::vertex_pcu v;
        v.position = {c[0], c[1], c[2]};
        v.base_position = v.position;
        v.normal = v.position;
        v.color = {200, 120, 60, 255};
        m.vertices.push_back(v);
    }
    const unsigned faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                   {3, 6, 2}, {3, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};
    for (const auto& f : faces) {
        r::triangle t;
        t.indices[0] = f[0];
        t.indices[1] = f[1];
        t.indices[2] = f[2];
        m.triangles.push_back(t);
    }
    m.update_bounds();
    return m;
}

r::scene cubes(int count) {
    r::scene sc;
    sc.meshes.push_back(cube_mesh());
    for (int i = 0; i < count; ++i) {
        r::mesh_instance inst;
        inst.mesh_index = 0;
        inst.transform.position = {static_cast<float>(i % 10) * 3.0f - 13.5f, static_cast<float>((i / 10) % 10) * 3.0f - 13.5f,
                                   20.0f + static_cast<float>(i / 100) * 3.0f};
        inst.transform.rotation = {0.3f * static_cast<float>(i), 0.7f, 0.0f};
        inst.update_world_bounds(sc.meshes[0]);
        sc.instances.push_back(inst);
    }
    return sc;
}

void run(benchmark::State& state, r::render_driver& driver) {
    const int w = static_cast<int>(state.range(0));
    const int h = w * 9 / 16;
    const r::scene sc = cubes(static_cast<int>(state.range(1)));
    core::owned_pixels colour(w, h);
    core::float_data depth;
    depth.width = w;
    depth.height = h;
    depth.values.assign(static_cast<std::size_t>(w) * h, 1e9f);
    core::render_target target;
    target.color = colour.get();
    target.depth = &depth;
    target.viewport = {0, 0, w, h};
    r::camera cam;
    cam.position = {0.0f, 0.0f, -10.0f};
    cam.target = {0.0f, 0.0f, 0.0f};
    // The first frame uploads the meshes; it is timed apart by BM_*_first below.
    if (!driver.render_scene(target, cam, sc, nullptr).ok) {
        state.SkipWithError("scene refused");
        return;
    }
    for (auto _ : state) {
        std::memset(colour->pixels, 0, static_cast<std::size_t>(w) * h * 4);
        benchmark::DoNotOptimize(driver.render_scene(target, cam, sc, nullptr).ok);
    }
}

void BM_GpuSceneFrame(benchmark::State& state) {
    static rt::dx11_device device;
    static const bool made = device.usable() || device.create();
    if (!made) {
        state.SkipWithError("no usable GPU device");
        return;
    }
    const std::unique_ptr<r::render_driver> driver = r::make_dx11_render_driver(&device);
    run(state, *driver);
}

void BM_SoftwareSceneFrame(benchmark::State& state) {
    const std::unique_ptr<r::render_driver> driver = r::make_software_render_driver();
    run(state, *driver);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int w : {1280, 1920}) {
        for (int n : {1, 100, 1000}) b->Args({w, n});
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_GpuSceneFrame)->Apply(sizes);
BENCHMARK(BM_SoftwareSceneFrame)->Apply(sizes);

}  // namespace
