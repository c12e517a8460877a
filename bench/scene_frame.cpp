// Frame time of the software scene renderer on a reference scene: a floor and a grid of
// spheres, lit by 1 to 8 lights with shadows off, shadow maps or traced point-light shadows.
// Workers are set through the hardware thread count every parallel pass reads, so one
// machine shows how a frame scales with cores (up to what it really has).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "core/hardware_threads.h"
#include "core/render_backend_settings.h"
#include "core/render_target.h"
#include "renderer/geometry/mesh_primitives.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/scene_renderer.h"
#include "renderer/shadow_map.h"

namespace {

namespace core = velmar::gamedev::core;
namespace r = velmar::gamedev::renderer;

enum shadow_mode { shadows_off = 0, shadow_maps = 1, traced_shadows = 2 };

r::mesh floor_mesh(float h) {
    r::mesh m;
    auto vertex = [](float x, float z) {
        r::vertex_pcu v;
        v.position = {x, 0.0f, z};
        v.normal = {0.0f, 1.0f, 0.0f};
        v.color = {190, 190, 180, 255};
        return v;
    };
    m.vertices = {vertex(-h, -h), vertex(h, -h), vertex(h, h), vertex(-h, h)};
    r::triangle a;
    a.indices[0] = 0;
    a.indices[1] = 1;
    a.indices[2] = 2;
    r::triangle b;
    b.indices[0] = 0;
    b.indices[1] = 2;
    b.indices[2] = 3;
    m.triangles = {a, b};
    m.update_bounds();
    return m;
}

// 16 spheres on a 4 x 4 grid sharing about `triangles` triangles.
std::unique_ptr<r::scene> build_scene(int triangles, int lights, int shadows) {
    auto s = std::make_unique<r::scene>();
    s->active_lighting = true;
    s->ambient = {0.15f, 0.15f, 0.15f};
    s->default_shading_model = 3;
    s->shadows = shadows != shadows_off;
    s->shadow_type = 1;
    s->shadow_map_resolution = 1024;

    const int per_sphere = std::max(triangles / 16, 8);
    const int segments = std::max(4, static_cast<int>(std::sqrt(static_cast<double>(per_sphere))));
    const int rings = std::max(2, per_sphere / (2 * segments));
    s->meshes.push_back(floor_mesh(12.0f));
    r::mesh sphere = r::create_sphere_mesh(nullptr, 1.0f, segments, rings);
    for (r::vertex_pcu& v : sphere.vertices) v.color = {220, 120, 90, 255};
    s->meshes.push_back(std::move(sphere));

    r::mesh_instance ground;
    ground.mesh_index = 0;
    ground.update_world_bounds(s->meshes[0]);
    s->instances.push_back(ground);
    for (int i = 0; i < 16; ++i) {
        r::mesh_instance ball;
        ball.mesh_index = 1;
        ball.transform.position = {-6.0f + 4.0f * static_cast<float>(i % 4), 1.2f,
                                   -6.0f + 4.0f * static_cast<float>(i / 4)};
        ball.update_world_bounds(s->meshes[1]);
        s->instances.push_back(ball);
    }

    for (int i = 0; i < lights; ++i) {
        r::scene_light l;
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(lights);
        l.color = {static_cast<std::uint8_t>(150 + 100 * (i % 2)), 200, static_cast<std::uint8_t>(255 - 20 * i), 255};
        l.intensity = 1.5f / static_cast<float>(lights);
        l.shininess = 24.0f;
        l.casts_shadows = shadows != shadows_off;
        l.position = {8.0f * std::cos(a), 9.0f, 8.0f * std::sin(a)};
        if (shadows == traced_shadows) {
            l.type = 0;
        } else if (i % 2 == 0) {
            l.type = 1;
            l.direction = {-std::cos(a), -1.5f, -std::sin(a)};
        } else {
            l.type = 2;
            l.direction = {-l.position.x, -l.position.y, -l.position.z};
            l.inner_angle = 0.5f;
            l.outer_angle = 0.8f;
        }
        s->lights.push_back(l);
    }
    return s;
}

const r::scene& cached_scene(int triangles, int lights, int shadows) {
    static std::map<std::tuple<int, int, int>, std::unique_ptr<r::scene>> cache;
    auto& slot = cache[{triangles, lights, shadows}];
    if (!slot) slot = build_scene(triangles, lights, shadows);
    return *slot;
}

struct frame_target {
    std::vector<std::uint8_t> bytes;
    core::pixel_data color{};
    core::float_data depth{};

    frame_target(int w, int h) : bytes(static_cast<std::size_t>(w) * h * 4) {
        color = {bytes.data(), w, h};
        depth.width = w;
        depth.height = h;
        depth.values.assign(static_cast<std::size_t>(w) * h, 1000000000.0f);
    }
    core::render_target target() { return {&color, &depth, {0, 0, color.width, color.height}}; }
};

// Args: triangles, lights, shadow mode, back end, workers, width, height.
void render_frames(benchmark::State& state) {
    const int triangles = static_cast<int>(state.range(0));
    const int lights = static_cast<int>(state.range(1));
    const int shadows = static_cast<int>(state.range(2));
    const int backend = static_cast<int>(state.range(3));
    const int workers = static_cast<int>(state.range(4));
    const int width = static_cast<int>(state.range(5));
    const int height = static_cast<int>(state.range(6));

    const r::scene& sc = cached_scene(triangles, lights, shadows);
    core::set_hardware_thread_count_override(workers);
    r::render_backend_settings settings;
    settings.mode = backend;
    const r::scoped_render_backend_settings scoped(settings);
    frame_target ft(width, height);
    r::camera cam;
    cam.position = {0.0f, 11.0f, -16.0f};
    cam.target = {0.0f, 0.0f, 0.0f};
    cam.fov = 60.0f;
    cam.near = 0.1f;
    r::SceneRenderer renderer;
    // One frame with a breakdown warms the allocator and the pool and gives the counters;
    // the timed frames run without one, as a runner frame would.
    r::render_perf_breakdown perf;
    const r::scene_stats stats = renderer.render(ft.target(), cam, sc, &perf);
    for (auto _ : state) {
        std::fill(ft.depth.values.begin(), ft.depth.values.end(), 1000000000.0f);
        benchmark::DoNotOptimize(renderer.render(ft.target(), cam, sc, nullptr));
        benchmark::DoNotOptimize(ft.bytes.data());
    }
    core::set_hardware_thread_count_override(0);
    state.counters["triangles"] = static_cast<double>(stats.triangles_total);
    state.counters["drawn"] = static_cast<double>(stats.triangles_rendered);
    state.counters["shadow_ms"] = perf.lighting_ms;
    state.counters["max_workers"] = perf.max_workers;
    state.counters["shadow_rays"] = perf.shadow_rays;
}

constexpr int k_small = 5000;
constexpr int k_medium = 100000;
constexpr int k_large = 1000000;

// Every back end and worker count on the medium scene with shadow maps, at both sizes.
void backends_and_workers(benchmark::internal::Benchmark* b) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        for (int backend : {0, 1, 2, 3}) {
            for (int workers : {1, 2, 4, 8}) b->Args({k_medium, 4, shadow_maps, backend, workers, w, h});
        }
    }
}

// Shadow kinds and light counts on the parallel tile back end, one and all workers.
void shadow_kinds(benchmark::internal::Benchmark* b) {
    for (int shadows : {shadows_off, shadow_maps, traced_shadows}) {
        for (int lights : {1, 8}) {
            for (int workers : {1, 8}) b->Args({k_medium, lights, shadows, 3, workers, 1280, 720});
        }
    }
}

// Scene size and resolution on parallel tiles, one and all workers. The million-triangle
// scene keeps to one shadow-mapped light: every map gathers every triangle.
void sizes(benchmark::internal::Benchmark* b) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        for (int workers : {1, 8}) {
            b->Args({k_small, 4, shadow_maps, 3, workers, w, h});
            b->Args({k_medium, 4, shadow_maps, 3, workers, w, h});
            b->Args({k_large, 1, shadows_off, 3, workers, w, h});
        }
    }
    b->Args({k_large, 1, shadow_maps, 3, 8, 1920, 1080});
}

BENCHMARK(render_frames)
    ->Name("scene/backend_workers")
    ->ArgNames({"tris", "lights", "shadows", "backend", "workers", "w", "h"})
    ->Apply(backends_and_workers)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->UseRealTime();
BENCHMARK(render_frames)
    ->Name("scene/shadows")
    ->ArgNames({"tris", "lights", "shadows", "backend", "workers", "w", "h"})
    ->Apply(shadow_kinds)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->UseRealTime();
BENCHMARK(render_frames)
    ->Name("scene/size")
    ->ArgNames({"tris", "lights", "shadows", "backend", "workers", "w", "h"})
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->UseRealTime();

// The shadow pass alone, as a frame runs it: a fresh frame state each time, so what a
// steady frame allocates, fills and faults in is counted; one untimed frame first, as in
// render_frames. Args: triangles, lights, workers.
void build_shadows(benchmark::State& state) {
    const r::scene& sc = cached_scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), shadow_maps);
    core::set_hardware_thread_count_override(static_cast<int>(state.range(2)));
    {
        r::render_frame_state warm;
        r::build_frame_shadows(warm, sc, nullptr);
    }
    std::size_t gathered = 0;
    for (auto _ : state) {
        r::render_frame_state frame;
        r::build_frame_shadows(frame, sc, nullptr);
        gathered = frame.shadow_triangles.size();
        benchmark::DoNotOptimize(frame.shadow_maps.data());
    }
    core::set_hardware_thread_count_override(0);
    state.counters["gathered"] = static_cast<double>(gathered);
}

void shadow_pass_cases(benchmark::internal::Benchmark* b) {
    for (int lights : {1, 8}) {
        for (int workers : {1, 2, 8}) b->Args({k_medium, lights, workers});
    }
}

BENCHMARK(build_shadows)
    ->Name("scene/shadow_pass")
    ->ArgNames({"tris", "lights", "workers"})
    ->Apply(shadow_pass_cases)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->UseRealTime();

}  // namespace
