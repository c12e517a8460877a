#pragma once

// Eight floats at a time in AVX registers. Include only where AVX2 code is compiled (after
// `#pragma GCC target("avx2")`) and call only after checking the processor has it. Each
// operation gives, lane by lane, the scalar operation's IEEE result, like simd4.h.

namespace velmar::gamedev::renderer::simd8 {

typedef float v8f __attribute__((vector_size(32)));
typedef int v8i __attribute__((vector_size(32)));

struct ops {
    using f = v8f;
    using i = v8i;
    static constexpr int width = 8;
    static f load(const float* p) {
        f v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(float* p, f v) { __builtin_memcpy(p, &v, sizeof v); }
    static f splat(float x) { return f{x, x, x, x, x, x, x, x}; }
    static f sqrt(f v) { return __builtin_ia32_sqrtps256(v); }
    // std::max(0.0f, v): NaN gives 0.
    static f max0(f v) { return (splat(0.0f) < v) ? v : splat(0.0f); }
    static f clamp01(f v) { return (v < splat(0.0f)) ? splat(0.0f) : ((splat(1.0f) < v) ? splat(1.0f) : v); }
    static i all_lanes(bool b) { return b ? i{-1, -1, -1, -1, -1, -1, -1, -1} : i{0, 0, 0, 0, 0, 0, 0, 0}; }
    // clamp_nan_low(v, 0, hi).
    static f clamp(f v, float hi) { return (splat(0.0f) < v) ? ((v < splat(hi)) ? v : splat(hi)) : splat(0.0f); }
    // to_channel as a float: 0 for NaN and below, 255 at and above, else truncated.
    static f channel(f v) {
        const f c = (splat(0.0f) < v) ? ((v >= splat(255.0f)) ? splat(255.0f) : v) : splat(0.0f);
        return __builtin_convertvector(__builtin_convertvector(c, i), f);
    }
};

}  // namespace velmar::gamedev::renderer::simd8
