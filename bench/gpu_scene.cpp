// A GPU scene frame against the software driver on the same scene: 1, 100 and 1000 cubes at
// 1280x720 and 1920x1080, unlit or under 4 shadow-casting point lights with 2048 maps. The
// target upload, the read-back and the first frame after a mesh rebuild are timed apart.
// Without a hardware GPU run it with TINDREL_ALLOW_SOFTWARE_GL=1 (Mesa's software rasteriser
// then stands in for the GPU).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/float_data.h"
#include "core/owned_pixels.h"
#include "core/render_target.h"
#include "platform/gpu/dx11_device.h"
#include "platform/gpu/dx11_render_driver.h"
#include "platform/gpu/dx11_render_texture.h"
#include "renderer/render_driver_software.h"

namespace {

namespace core = velmar::gamedev::core;
namespace r = velmar::gamedev::renderer;
namespace rt = velmar::gamedev::runtime;

// Builds a cube from -1 to 1 with eight shared corners. A corner's normal is its own position, so
// it points diagonally away from the centre and is not of unit length. The bounds come last
// because they depend on the finished vertices.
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
    // Two triangles per side, wound so that the right-hand rule gives an outward normal: for {0,
    // 2, 1} the edges (2, 2, 0) and (2, 0, 0) have the cross product (0, 0, -4), which points out
    // of the z = -1 side.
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

// Builds the scene from one mesh that the instances share by index, so a higher count adds
// instances and no geometry. With no lights the lighting and shadow fields keep their defaults.
r::scene cubes(int count, int shadowed_lights) {
    r::scene sc;
    if (shadowed_lights > 0) {
        sc.active_lighting = true;
        sc.ambient = {0.1f, 0.1f, 0.1f};
        sc.shadows = true;
        sc.shadow_type = 1;
        sc.shadow_map_resolution = 2048;
    }
    for (int i = 0; i < shadowed_lights; ++i) {
        r::scene_light l;
        l.type = 0;
        // Lights 0 to 3 take the corners (-10, -10), (10, -10), (-10, 10) and (10, 10) at z = 12,
        // between the camera at z = -10 and the first cubes at z = 20. A fifth would land on the
        // third.
        l.position = {i % 2 == 0 ? -10.0f : 10.0f, i / 2 == 0 ? -10.0f : 10.0f, 12.0f};
        l.color = {255, 240, 220, 255};
        l.radius = 30.0f;
        l.decay = 20.0f;
        l.casts_shadows = true;
        sc.lights.push_back(l);
    }
    sc.meshes.push_back(cube_mesh());
    for (int i = 0; i < count; ++i) {
        r::mesh_instance inst;
        inst.mesh_index = 0;
        // Ten columns by ten rows fill a layer, then the next one starts 3 units deeper; -13.5
        // centres the ten places on the axis. Instance 234 lands at (-1.5, -4.5, 26).
        inst.transform.position = {static_cast<float>(i % 10) * 3.0f - 13.5f, static_cast<float>((i / 10) % 10) * 3.0f - 13.5f,
                                   20.0f + static_cast<float>(i / 100) * 3.0f};
        inst.transform.rotation = {0.3f * static_cast<float>(i), 0.7f, 0.0f};
        // Needs the transform set above and the mesh already in the scene.
        inst.update_world_bounds(sc.meshes[0]);
        sc.instances.push_back(inst);
    }
    return sc;
}

// The colour and depth buffers of one frame with the target and camera that use them. The target
// points at this object's own depth member, so a copied or moved frame_target would still refer to
// the old one; create it in place.
struct frame_target {
    core::owned_pixels colour;
    core::float_data depth;
    core::render_target target;
    r::camera cam;

    frame_target(int w, int h) : colour(w, h) {
        depth.width = w;
        depth.height = h;
        depth.values.assign(static_cast<std::size_t>(w) * h, 1e9f);
        target.color = colour.get();
        target.depth = &depth;
        target.viewport = {0, 0, w, h};
        cam.position = {0.0f, 0.0f, -10.0f};
        cam.target = {0.0f, 0.0f, 0.0f};
    }
};

// Shared by the GPU and software benchmarks, so both drivers draw the same scene from the same
// camera. The colour clear is inside the timed loop and counts towards both.
void run(benchmark::State& state, r::render_driver& driver) {
    const int w = static_cast<int>(state.range(0));
    // Multiplying before dividing keeps the integer result exact: 1280 gives 720 and 1920 gives
    // 1080.
    const int h = w * 9 / 16;
    const r::scene sc = cubes(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    frame_target f(w, h);
    // The first frame uploads the meshes; BM_GpuSceneFirstFrameAfterRebuild times that apart.
    if (!driver.render_scene(f.target, f.cam, sc, nullptr).ok) {
        state.SkipWithError("scene refused");
        return;
    }
    for (auto _ : state) {
        std::memset(f.colour->pixels, 0, static_cast<std::size_t>(w) * h * 4);
        benchmark::DoNotOptimize(driver.render_scene(f.target, f.cam, sc, nullptr).ok);
    }
}

// The outcome of the first call is kept, so after a failure later calls return null without
// another attempt. The caller does not own the device, which outlives the drivers made on it.
rt::dx11_device* gpu_device() {
    static rt::dx11_device device;
    static const bool made = device.usable() || device.create();
    return made ? &device : nullptr;
}

void BM_GpuSceneFrame(benchmark::State& state) {
    rt::dx11_device* device = gpu_device();
    if (device == nullptr) {
        state.SkipWithError("no usable GPU device");
        return;
    }
    const std::unique_ptr<r::render_driver> driver = r::make_dx11_render_driver(device);
    run(state, *driver);
}

// A frame whose mesh changed since the last one: the GPU mesh is rebuilt and uploaded again.
void BM_GpuSceneFirstFrameAfterRebuild(benchmark::State& state) {
    rt::dx11_device* device = gpu_device();
    if (device == nullptr) {
        state.SkipWithError("no usable GPU device");
        return;
    }
    const std::unique_ptr<r::render_driver> driver = r::make_dx11_render_driver(device);
    const int w = static_cast<int>(state.range(0));
    r::scene sc = cubes(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    frame_target f(w, w * 9 / 16);
    if (!driver->render_scene(f.target, f.cam, sc, nullptr).ok) {
        state.SkipWithError("scene refused");
        return;
    }
    float nudge = 0.0f;
    for (auto _ : state) {
        // Alternates between 0.001 and 0, so the mesh differs from the previous frame in each
        // iteration, including the first one after the untimed frame.
        nudge = nudge == 0.0f ? 0.001f : 0.0f;
        // The corner moves between -0.999 and -1 in x. Three other corners stay at -1, so the
        // bounds do not change and need no update.
        sc.meshes[0].vertices[0].position.x = -1.0f + nudge;
        benchmark::DoNotOptimize(driver->render_scene(f.target, f.cam, sc, nullptr).ok);
    }
}

// The colour target's way onto the GPU and back, which every frame pays around its drawing.
void target_transfer(benchmark::State& state, bool read_back) {
    rt::dx11_device* device = gpu_device();
    if (device == nullptr) {
        state.SkipWithError("no usable GPU device");
        return;
    }
    const int w = static_cast<int>(state.range(0));
    const int h = w * 9 / 16;
    core::owned_pixels colour(w, h);
    rt::dx11_render_texture texture;
    // The upload here also gives the texture an image before the read-back runs start.
    if (!texture.create(*device, w, h, true) || !texture.upload(*colour.get())) {
        state.SkipWithError("render texture refused");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_back ? texture.read_back(*colour.get()) : texture.upload(*colour.get()));
    }
    // Four bytes per pixel: one pass at 1280x720 counts 3,686,400 bytes. The cast comes first so
    // that the whole product is 64-bit.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w * h * 4);
}

void BM_GpuTargetUpload(benchmark::State& state) { target_transfer(state, false); }
void BM_GpuTargetReadBack(benchmark::State& state) { target_transfer(state, true); }

void BM_SoftwareSceneFrame(benchmark::State& state) {
    const std::unique_ptr<r::render_driver> driver = r::make_software_render_driver();
    run(state, *driver);
}

// Width, cubes, shadow-casting point lights.
void sizes(benchmark::internal::Benchmark* b) {
    for (int w : {1280, 1920}) {
        for (int n : {1, 100, 1000}) b->Args({w, n, 0});
        // The lit case runs at 100 cubes alone, which makes four runs per width and eight per
        // benchmark.
        b->Args({w, 100, 4});
    }
    // The work runs on the GPU thread and the pool, not the calling one.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void widths(benchmark::internal::Benchmark* b) {
    for (int w : {1280, 1920}) b->Args({w});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_GpuSceneFrame)->Apply(sizes);
BENCHMARK(BM_SoftwareSceneFrame)->Apply(sizes);
BENCHMARK(BM_GpuSceneFirstFrameAfterRebuild)->Apply(sizes);
BENCHMARK(BM_GpuTargetUpload)->Apply(widths);
BENCHMARK(BM_GpuTargetReadBack)->Apply(widths);

}  // namespace
