// The cube-map sky's rows in sixteen lanes of AVX-512 registers. Only this file's own functions are
// compiled for that instruction set: every shared header is included before the target switch.
// Called only where the processor has it (renderer::vector_path).

#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstddef>
#include <cstdint>

#include "core/pixel_data.h"
#include "engine/effects/cubemap_sky_row.h"
#include "engine/effects/native_sky.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif
#include "engine/effects/cubemap_sky_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

typedef float lanes_f __attribute__((vector_size(64)));
typedef int lanes_i __attribute__((vector_size(64)));
typedef unsigned lanes_u __attribute__((vector_size(64)));

struct avx512_lanes {
    using f = lanes_f;
    using i = lanes_i;
    using u = lanes_u;
    static constexpr int width = 16;
    static f splat(float x) { return f{x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x}; }
    static i splat_int(int x) { return i{x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x}; }
    static u splat_u(unsigned x) { return u{x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x}; }
    static i iota() { return i{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}; }
    static f load(const float* p) {
        f v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static f sqrt(f v) { return (f)_mm512_sqrt_ps((__m512)v); }
};

}  // namespace

void cubemap_sky_row_avx512(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out) {
    cubemap_lanes::math<avx512_lanes>::row(view, sy, first, end, out);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#pragma GCC diagnostic pop
