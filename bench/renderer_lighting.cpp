// Per-pixel lit triangles at 1280x720 with 1, 4 and 8 lights, drawn on the
// calling thread (command queue) and on the parallel tile pass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/owned_pixels.h"
#include "core/render_target.h"
#include "renderer/render_backend.h"
#include "renderer/scene.h"

namespace {

namespace core = velmar::gamedev::core;
namespace r = velmar::gamedev::renderer;

constexpr int width = 1280;
constexpr int height = 720;
constexpr int triangle_count = 20000;

void BM_PerPixelLighting(benchmark::State& state) {
    const int light_count = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));

    r::scene s;
    s.active_lighting = true;
    s.ambient = {0.1f, 0.1f, 0.1f};
    for (int i = 0; i < light_count; ++i) {
        r::scene_light l;
        // Types cycle through 0, 1 and 2, so the light count also changes the mix: one light is
        // type 0 only, four are 0, 1, 2, 0, and eight hold three, three and two.
        l.type = i % 3;
        l.position = {static_cast<float>(i) - 4.0f, 3.0f, 2.0f};
        l.direction = {0.2f, -1.0f, 0.5f};
        l.radius = 6.0f;
        l.decay = 4.0f;
        l.shininess = 24.0f;
        l.outer_angle = 0.8f;
        l.inner_angle = 0.5f;
        s.lights.push_back(l);
    }
    r::LightingSystem lighting;
    // The lights are prepared once, after the scene is complete; a light added to s later would
    // not be in this list.
    const std::vector<r::PreparedLight> lights = lighting.prepare_lights(s);

    std::vector<r::prepared_triangle_work> commands;
    commands.reserve(triangle_count);
    // Same sizing rule as a total coverage of twice the screen: 4 * 1280 * 720 / 20000 = 184.32,
    // so each leg is about 13.6 pixels.
    const float leg = std::sqrt(4.0f * width * height / triangle_count);
    std::uint32_t seed = 7;
    auto unit = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < triangle_count; ++i) {
        r::prepared_triangle_work cmd;
        const float x = unit() * (width - leg);
        const float y = unit() * (height - leg);
        const core::vec3 corners[3] = {{x, y, 3.0f}, {x + leg, y, 3.5f}, {x, y + leg, 4.0f}};
        for (int k = 0; k < 3; ++k) {
            cmd.vertices[k].position = corners[k];
            cmd.vertices[k].color = {200, 180, 160, 255};
            // Maps the screen onto a flat patch at height 0, x from -6 to 6.8 and z from -3 to
            // 4.2, below the lights at height 3. Each pixel so gets its own position relative to
            // the lights.
            cmd.vertices[k].base_position = {corners[k].x / 100.0f - 6.0f, 0.0f, corners[k].y / 100.0f - 3.0f};
            // The normals tilt a little more at each corner and are not unit length, so the normal
            // varies across the triangle.
            cmd.vertices[k].base_normal = {0.0f, 1.0f, 0.1f * static_cast<float>(k)};
        }
        cmd.min_x = static_cast<int>(std::floor(x));
        cmd.min_y = static_cast<int>(std::floor(y));
        cmd.max_x = static_cast<int>(std::ceil(x + leg));
        cmd.max_y = static_cast<int>(std::ceil(y + leg));
        cmd.per_pixel_lighting = true;
        // Commands store only pointers to the scene, the prepared lights and the lighting system.
        // These three locals must stay in place and unchanged until the last frame has been drawn.
        cmd.scene = &s;
        cmd.lights = &lights;
        cmd.lighting = &lighting;
        commands.push_back(cmd);
    }

    core::owned_pixels color(width, height);
    core::float_data depth;
    depth.width = width;
    depth.height = height;
    depth.values.assign(static_cast<std::size_t>(width) * height, 1e9f);
    core::render_target target{color.get(), &depth, {0, 0, width, height}};
    r::camera cam;
    cam.position = {0.0f, 5.0f, -5.0f};
    r::render_backend_settings settings;
    settings.mode = mode;
    settings.min_parallel_commands = 0;

    auto frame = [&]() {
        auto backend = r::make_render_backend(settings, commands.size());
        const r::render_backend_context ctx{&target, &cam, nullptr};
        backend->begin_frame(ctx);
        // All vertices have alpha 255 and no command is marked blended, so nothing is reserved for
        // the second kind.
        backend->reserve(commands.size(), 0);
        for (const auto& cmd : commands) backend->submit(cmd);
        benchmark::DoNotOptimize(backend->end_frame());
    };
    frame();  // warm: command room, pool threads, touched pages
    for (auto _ : state) {
        state.PauseTiming();
        // Only depth is reset. Old colours can stay because the triangles are opaque, but old
        // depths would take part in the next frame's depth test.
        std::fill(depth.values.begin(), depth.values.end(), 1e9f);
        state.ResumeTiming();
        frame();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(triangle_count) * state.iterations());
    // The library multiplies this per-frame figure by the iterations and divides by the time. The
    // 2.0 is the coverage chosen through leg, so 1,843,200 pixels a frame is the triangles'
    // nominal area, overlaps included, not a count of pixels written.
    state.counters["pixels/s"] = benchmark::Counter(2.0 * width * height, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Three light counts by two modes give six cases, timed by the wall clock because work may run on
// pool threads.
BENCHMARK(BM_PerPixelLighting)
    ->ArgsProduct({{1, 4, 8}, {1, 3}})
    ->ArgNames({"lights", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.2);
