// The lit spans' shadow lookup (shadow_map_lanes::visibility) on a 1024 x 1024 directional map
// with its window bounds, as a frame asks it: rows of screen pixels walking the map at a slant,
// eight lanes a call on the AVX2 path, each point on the surface the map saw there. The map holds a flat
// ground (windows answered by the bounds), a slope (its own windows straddle it: counted texel
// by texel) and blockers with edges (dark insides, partly lit rims).
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "renderer/gather_lanes.h"
#include "renderer/shadow_map.h"
#include "renderer/shadow_window_bounds.h"
#include "renderer/vector_path.h"

namespace {

namespace r = velmar::gamedev::renderer;

}  // namespace

// The lanes built for AVX2 as lit_span_avx2.cpp builds them: every other header before the switch.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "renderer/shadow_map_lanes.h"

namespace {

void visibility_avx2(const r::shadow_map& map, const float* x, const float* y, const float* z, unsigned lanes,
                     float* out) {
    r::shadow_map_lanes::visibility<r::simd8::ops>(map, x, y, z, lanes, out);
}

}  // namespace
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {

constexpr int side = 1024;

// Depth of the ground the map sees at texel (u, v): flat on the left half, sloping away on the
// right, with round blockers standing well above it.
float ground(float u, float v) { return u < 512.0f ? 20.0f : 20.0f + 0.006f * (u - 512.0f) + 0.003f * v; }

float blocker(float u, float v) {
    const float centres[][3] = {{200, 300, 60}, {700, 250, 90}, {420, 760, 70}, {860, 820, 50}, {600, 520, 35}};
    for (const auto& c : centres) {
        const float du = u - c[0], dv = v - c[1];
        if (du * du + dv * dv < c[2] * c[2]) return 12.0f + 0.01f * du;
    }
    return std::numeric_limits<float>::infinity();
}

r::shadow_map make_map() {
    r::shadow_map map;
    map.type = 1;
    map.light_direction = {0.0f, 0.0f, 1.0f};
    map.camera.position = {0.0f, 0.0f, 0.0f};
    map.camera.target = {0.0f, 0.0f, 1.0f};
    map.camera.fov = 90.0f;
    map.width = side;
    map.height = side;
    map.coverage = 8.0f;
    map.depth.resize(static_cast<std::size_t>(side) * side);
    for (int v = 0; v < side; ++v) {
        for (int u = 0; u < side; ++u) {
            const float fu = static_cast<float>(u) + 0.5f, fv = static_cast<float>(v) + 0.5f;
            map.depth[static_cast<std::size_t>(v) * side + u] = std::min(ground(fu, fv), blocker(fu, fv));
        }
    }
    map.window_bounds.resize(r::shadow_window_bounds_size(side, side));
    r::fill_shadow_window_bounds(map, 0, r::shadow_bounds_blocks(side));
    map.view = r::make_shadow_map_view(map);
    map.has_view = true;
    map.ready = true;
    return map;
}

// Screen rows of `width` pixels, each pixel 0.55 texels right and 0.3 down from the last, the
// rows 0.3 left and 0.55 down from each other: world points on the ground in the map's view.
struct points {
    std::vector<float> x, y, z;
};

points make_points(const r::shadow_map& map, int rows, int width) {
    points p;
    const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width);
    p.x.resize(n);
    p.y.resize(n);
    p.z.resize(n);
    const float aspect = map.view.projection.aspect, focal = map.view.projection.focal;
    std::size_t i = 0;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < width; ++col, ++i) {
            const float u = 10.0f + 0.55f * static_cast<float>(col) - 0.3f * static_cast<float>(row) + 300.0f;
            const float v = 10.0f + 0.3f * static_cast<float>(col) + 0.55f * static_cast<float>(row);
            const float z = ground(u, v);
            p.z[i] = z;
            p.x[i] = (2.0f * u / side - 1.0f) * aspect / focal * z;
            p.y[i] = (1.0f - 2.0f * v / side) / focal * z;
        }
    }
    return p;
}

void BM_ShadowLookup(benchmark::State& state) {
    if (!r::vector_path_supported(r::vector_path::avx2)) {
        state.SkipWithError("no AVX2 here");
        return;
    }
    static const r::shadow_map map = make_map();
    constexpr int rows = 96, width = 1600;
    static const points p = make_points(map, rows, width);
    std::vector<float> out(p.x.size());
    const std::size_t n = p.x.size();
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; i += 8) visibility_avx2(map, &p.x[i], &p.y[i], &p.z[i], 0xffu, &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    double lit = 0.0, dark = 0.0;
    for (const float v : out) {
        lit += v == 1.0f;
        dark += v == 0.0f;
    }
    state.counters["lit"] = lit / static_cast<double>(n);
    state.counters["dark"] = dark / static_cast<double>(n);
    state.SetItemsProcessed(static_cast<std::int64_t>(n) * state.iterations());
}

}  // namespace

BENCHMARK(BM_ShadowLookup);
