// Eight-lane powers as the lit spans ask for them (highlight bases in (0, 1], the sample's
// shininess 32 and its gloss power 0.875, one exponent a call), raised by each kernel this
// processor can run, eight lanes a call or a whole span's 32.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "renderer/vector_pow.h"

namespace {

namespace r = velmar::gamedev::renderer;

void BM_PowLanes(benchmark::State& state) {
    const auto kernel = static_cast<r::pow_kernel>(state.range(0));
    const float exponent = state.range(1) == 0 ? 32.0f : 0.875f;
    const r::pow_kernel before = r::active_pow_kernel();
    if (!r::set_pow_kernel(kernel)) {
        state.SkipWithError("this kernel cannot run on this processor");
        return;
    }
    constexpr int count = 4096;
    std::vector<float> base(count), power(count, exponent), out(count);
    std::uint32_t seed = 1u;
    for (float& b : base) {
        seed = seed * 1664525u + 1013904223u;
        const float u = static_cast<float>(seed >> 8) / 16777216.0f;
        // As the sample garden's spans have them: a highlight's base from 1/4 to 1, the gloss
        // power's evenly in log2 from 2^-30 to 1.
        b = state.range(3) == 0 ? u : state.range(1) == 0 ? 1.0f - 0.75f * u : std::exp2(-30.0f * u);
    }
    for (auto _ : state) {
        if (state.range(2) == r::pow_span_lanes) {
            for (int i = 0; i < count; i += r::pow_span_lanes) r::pow_span(&base[i], &power[i], &out[i], ~0u, r::pow_span_lanes);
        } else {
            for (int i = 0; i < count; i += r::pow_lanes_width) r::pow_lanes(&base[i], &power[i], &out[i], 0xffu);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    r::set_pow_kernel(before);
    state.SetItemsProcessed(static_cast<std::int64_t>(count) * state.iterations());
}

}  // namespace

// Kernels: 0 std::pow one by one, 1 AVX2 and FMA, 2 AVX-512. Powers: 0 shininess 32, 1 gloss 0.875.
// Lanes a call: pow_lanes' 8 or pow_span's 32. Bases: 0 even in [0, 1) (a power of 32 takes about
// one lane in 15 below 2^-126, the library's slow path), 1 as the sample garden's.
BENCHMARK(BM_PowLanes)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {8, 32}, {0, 1}})
    ->ArgNames({"kernel", "power", "lanes", "bases"});
