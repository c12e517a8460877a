// Flat, Gouraud and fragment-callback fills: many small and a few large triangles.
#include <array>
#include <cmath>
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

// Times the triangle fills of core on a full HD target. Most benchmarks take a list of random
// triangles from workload, where argument 0 selects many small ones and 1 a few large ones, while
// the tunnel builds its own mesh. Geometry is prepared outside the timed loop, and the fills that
// use depth clear it at the start of each iteration, so that clear is part of the measured time.
constexpr int frame_w = 1920;
constexpr int frame_h = 1080;

// As triangles() fills them, x and y are pixel positions and z lies between 1 and 2.
struct tri {
    core::vec3 a, b, c;
};

// Deterministic triangles with sides of about `size` pixels spread over the frame.
std::vector<tri> triangles(int count, float size) {
    std::vector<tri> out;
    std::uint32_t seed = 777u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, and dividing by 2^24 gives a
        // value from 0 up to but not including 1.
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < count; ++i) {
        // Leaving room for one side keeps the triangle inside the frame: at size 900, y starts
        // between 0 and 180 and y + size ends at 1080 at most.
        const float x = next() * (frame_w - size), y = next() * (frame_h - size);
        // Braced lists are evaluated from left to right, so the calls to next() happen in a fixed
        // order and the triangles do not depend on the compiler.
        out.push_back({{x, y, 1.0f + next()}, {x + size, y + next() * size, 1.0f + next()},
                       {x + next() * size, y + size, 1.0f + next()}});
    }
    return out;
}

// Members are initialised in the order they are declared, so color and depth must stay above
// target, which is built from both of them.
struct frame {
    core::owned_pixels color{frame_w, frame_h};
    core::float_data depth{frame_w, frame_h, core::float_values(static_cast<std::size_t>(frame_w) * frame_h)};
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
        // Resets the buffer far beyond the depths in use, so that each iteration starts from the
        // same state and not from the depths the last one wrote.
        f.target.clear_depth(1e9f);
        for (const tri& t : tris) f.target.fill_triangle_depth(t.a, t.b, t.c, 200, 120, 40, 255);
    }
    // Counts triangles, so the small and large workloads give rates that cannot be compared
    // directly: 10,000 against 8 per iteration.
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
        // The corners are pure red, green and blue, so the colour varies across the whole
        // triangle, with or without the texture.
        for (const tri& t : tris)
            core::fill_triangle_gouraud_depth(f.color.get(), &f.depth, t.a, t.b, t.c, 255, 0, 0, 0, 255, 0, 0, 0, 255,
                                              0, 0, 1, 0, 0, 1, textured ? texture.get() : nullptr, 255,
                                              &f.target.viewport);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tris.size()));
}
BENCHMARK(BM_FillGouraud)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"large", "textured"});

// A tunnel seen down its axis: rings of quads from the frame's edge (w 1) to a far centre (w 40), a
// 256 x 256 texture wrapping several times around and along it; covers the frame, as the tunnel
// scene's plain triangles do.
static void BM_FillGouraudTunnel(benchmark::State& state) {
    frame f;
    core::owned_pixels texture(256, 256);
    std::uint32_t seed = 99u;
    for (int i = 0; i < 256 * 256 * 4; ++i) {
        seed = seed * 1664525u + 1013904223u;
        texture->pixels[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    // The z of p carries the depth, u runs around the tunnel and v along it.
    struct corner {
        core::vec3 p;
        float u, v;
    };
    constexpr int rings = 24, sides = 32;
    // Holds 25 rings of 33 corners, 825 in all, ring after ring. The last corner of a ring repeats
    // the first one's position but has u = 4 instead of 0; without it the closing quad would run
    // from u = 3.875 back to 0 and squeeze the texture backwards.
    std::vector<corner> grid;
    for (int r = 0; r <= rings; ++r) {
        // Runs from 1 at ring 0 to 40 at ring 24, so the radius shrinks from 1300 to 32.5 pixels.
        // The outer ring reaches past the frame's corners, which lie about 1101 pixels from the
        // centre.
        const float depth = 1.0f + 39.0f * static_cast<float>(r) / rings;
        const float radius = 1300.0f / depth;
        for (int k = 0; k <= sides; ++k) {
            const float angle = 6.2831853f * static_cast<float>(k) / sides;
            grid.push_back({{frame_w * 0.5f + radius * std::cos(angle), frame_h * 0.5f + radius * std::sin(angle), depth},
                            4.0f * static_cast<float>(k) / sides, 0.5f * depth});
        }
    }
    const bool translucent = state.range(0) != 0;
    for (auto _ : state) {
        f.target.clear_depth(1e9f);
        for (int r = 0; r < rings; ++r)
            for (int k = 0; k < sides; ++k) {
                // The row stride is sides + 1 = 33, so ring 1 starts at index 33. Corners a and b
                // lie on ring r, d and c on the next one; the extra ring and column keep the + 1
                // indices in range.
                const corner& a = grid[static_cast<std::size_t>(r * (sides + 1) + k)];
                const corner& b = grid[static_cast<std::size_t>(r * (sides + 1) + k + 1)];
                const corner& c = grid[static_cast<std::size_t>((r + 1) * (sides + 1) + k + 1)];
                const corner& d = grid[static_cast<std::size_t>((r + 1) * (sides + 1) + k)];
                // Splits the quad along the diagonal from a to c, giving 24 * 32 * 2 = 1536
                // triangles per iteration.
                for (const auto& t : {std::array<const corner*, 3>{&a, &b, &c}, std::array<const corner*, 3>{&a, &c, &d}})
                    core::fill_triangle_gouraud_depth(f.color.get(), &f.depth, t[0]->p, t[1]->p, t[2]->p, 230, 200, 180,
                                                      120, 140, 250, 90, 220, 160, t[0]->u, t[0]->v, t[1]->u, t[1]->v,
                                                      t[2]->u, t[2]->v, texture.get(), translucent ? 160 : 255,
                                                      &f.target.viewport);
            }
    }
    // Counts the pixels of the frame here, not triangles.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frame_w) * frame_h);
}
BENCHMARK(BM_FillGouraudTunnel)->Arg(0)->Arg(1)->ArgName("translucent")->Unit(benchmark::kMillisecond);

static void BM_FillTranslucentFlat(benchmark::State& state) {
    frame f;
    const std::vector<tri> tris = workload(state);
    // No depth buffer is passed, so there is nothing to clear, and the colours build up over the
    // iterations. Coordinates are cut to whole pixels by the casts.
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
    // Gives all three corners the same normal and colour.
    for (core::fragment_input& c : corners) {
        c.normal = {0, 1, 0};
        c.r = 200;
        c.g = 100;
        c.b = 50;
        c.a = 255;
    }
    // Writes red only; the other three channels are unnamed and stay as the rasterizer passes them
    // in.
    const core::fragment_shader shade = [](const core::fragment_input& in, std::uint8_t& r, std::uint8_t&,
                                           std::uint8_t&, std::uint8_t&) {
        // Going through int and masking makes values outside 0 to 1 wrap: u = 1.5 gives 382, which
        // becomes 126. Converting an out-of-range float straight to a byte would be undefined.
        r = static_cast<std::uint8_t>(static_cast<int>(in.u * 255.0f) & 255);
    };
    for (auto _ : state) {
        f.target.clear_depth(1e9f);
        for (const tri& t : tris) core::rasterize_triangle_fragments(f.color.get(), &f.depth, t.a, t.b, t.c, corners, shade);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tris.size()));
}
BENCHMARK(BM_RasterizeFragments)->Arg(0)->Arg(1)->ArgName("large");
