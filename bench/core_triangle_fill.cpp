// Flat, Gouraud and fragment-callback fills: many small and a few large triangles.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/float_data.h"
#include "core/fragment_rasterizer.h"
#include "core/owned_pixels.h"
#include "core/render_target.h"
#include "core/triangle_fill.h"

namespace core = velmar::gamedev::core;

namespace {

constexpr int frame_w = 1920;
constexpr int frame_h = 1080;

struct tri {
    core::vec3 a, b, c;
};

// Deterministic triangles with sides of about `size` pixels spread over the frame.
std::vector<tri> triangles(int count, float size) {
    std::vector<tri> out;
    std::uint32_t seed = 777u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < count; ++i) {
        const float x = next() * (frame_w - size), y = next() * (frame_h - size);
        out.push_back({{x, y, 1.0f + next()}, {x + size, y + next() * size, 1.0f + next()},
                       {x + next() * size, y + size, 1.0f + next()}});
    }
    return out;
}

struct frame {
    core::owned_pixels color{frame_w, frame_h};
    core::float_data depth{frame_w, frame_h, std::vector<float>(static_cast<std::size_t>(frame_w) * frame_h)};
    core::render_target target{color.get(), &depth, {0, 0, frame_w, frame_h}};
};

// Small: 10k triangles of ~8 pixels; large: 8 triangles of ~900 pixels.
std::vector<tri> workload(const benchmark::State& state) {
    return state.range(0) == 0 ? triangles(10000, 8.0f) : triangles(8, 900.0f);
}

}  // namespace

static void BM_FillFlatDepth(benchmark::State& state) {
    frame f;
    const std::vector<tri> tris = workload(state);
    for (auto _ : state) {
        f.target.clear_depth(1e9f);
        for (const tri& t : tris) f.target.fill_triangle_depth(t.a, t.b, t.c, 200, 120, 40, 255);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tris.size()));
}
BENCHMARK(BM_FillFlatDepth)->Arg(0)->Arg(1)->ArgName("large");

static void BM_FillGouraud(benchmark::State& state) {
    frame f;
    core::owned_pixels texture(64, 64);
    const std::vector<tri> tris = workload(state);
    const bool textured = state.range(1) != 0;
    for (auto _ : state) {
        f.target.clear_depth(1e9f);
        for (const tri& t : tris)
            core::fill_triangle_gouraud_depth(f.color.get(), &f.depth, t.a, t.b, t.c, 255, 0, 0, 0, 255, 0, 0, 0, 255,
                                              0, 0, 1, 0, 0, 1, textured ? texture.get() : nullptr, 255,
                                              &f.target.viewport);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tris.size()));
}
BENCHMARK(BM_FillGouraud)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"large", "textured"});

static void BM_FillTranslucentFlat(benchmark::State& state) {
    frame f;
    const std::vector<tri> tris = workload(state);
    for (auto _ : state)
        for (const tri& t : tris)
            core::fill_triangle(f.color.get(), static_cast<int>(t.a.x), static_cast<int>(t.a.y),
                                static_cast<int>(t.b.x), static_cast<int>(t.b.y), static_cast<int>(t.c.x),
                                static_cast<int>(t.c.y), 90, 90, 200);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tris.size()));
}
BENCHMARK(BM_FillTranslucentFlat)->Arg(0)->Arg(1)->ArgName("large");

static void BM_RasterizeFragments(benchmark::State& state) {
    frame f;
    const std::vector<tri> tris = workload(state);
    core::fragment_input corners[3];
    for (core::fragment_input& c : corners) {
        c.normal = {0, 1, 0};
        c.r = 200;
        c.g = 100;
        c.b = 50;
        c.a = 255;
    }
    const core::fragment_shader shade = [](const core::fragment_input& in, std::uint8_t& r, std::uint8_t&,
                                           std::uint8_t&, std::uint8_t&) {
        r = static_cast<std::uint8_t>(static_cast<int>(in.u * 255.0f) & 255);
    };
    for (auto _ : state) {
        f.target.clear_depth(1e9f);
        for (const tri& t : tris) core::rasterize_triangle_fragments(f.color.get(), &f.depth, t.a, t.b, t.c, corners, shade);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tris.size()));
}
BENCHMARK(BM_RasterizeFragments)->Arg(0)->Arg(1)->ArgName("large");
