#pragma once

// Four floats at a time in SSE registers, which every x86-64 processor has, so no dispatch is
// needed. Each operator works lane by lane with the scalar operation's IEEE result: code written
// with these gives the same floats as its scalar form, operation for operation.

namespace velmar::gamedev::renderer::simd4 {

typedef float v4f __attribute__((vector_size(16)));
typedef int v4i __attribute__((vector_size(16)));

inline v4f load4(const float* p) {
    v4f v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, v4f v) { __builtin_memcpy(p, &v, sizeof v); }
inline v4f splat(float x) { return v4f{x, x, x, x}; }
inline v4f sqrt4(v4f v) { return __builtin_ia32_sqrtps(v); }
// std::max(0.0f, v): NaN gives 0.
inline v4f max0(v4f v) { return (splat(0.0f) < v) ? v : splat(0.0f); }
inline v4f clamp01_4(v4f v) { return (v < splat(0.0f)) ? splat(0.0f) : ((splat(1.0f) < v) ? splat(1.0f) : v); }
inline bool any(v4i m) { return __builtin_ia32_movmskps(reinterpret_cast<v4f>(m)) != 0; }
inline v4i all_lanes(bool b) { return b ? v4i{-1, -1, -1, -1} : v4i{0, 0, 0, 0}; }
// clamp_nan_low(v, 0, hi).
inline v4f clamp4(v4f v, float hi) { return (splat(0.0f) < v) ? ((v < splat(hi)) ? v : splat(hi)) : splat(0.0f); }
// to_channel as a float: 0 for NaN and below, 255 at and above, else truncated.
inline v4f channel4(v4f v) {
    const v4f c = (splat(0.0f) < v) ? ((v >= splat(255.0f)) ? splat(255.0f) : v) : splat(0.0f);
    return __builtin_convertvector(__builtin_convertvector(c, v4i), v4f);
}

// The helpers above under the names the width-generic stages use (see simd8.h).
struct ops {
    using f = v4f;
    using i = v4i;
    static constexpr int width = 4;
    static f load(const float* p) { return load4(p); }
    static void store(float* p, f v) { store4(p, v); }
    static f splat(float x) { return simd4::splat(x); }
    static f sqrt(f v) { return sqrt4(v); }
    static f max0(f v) { return simd4::max0(v); }
    static f clamp01(f v) { return clamp01_4(v); }
    static i all_lanes(bool b) { return simd4::all_lanes(b); }
    static f clamp(f v, float hi) { return clamp4(v, hi); }
    static f channel(f v) { return channel4(v); }
    // Bytes to ints, lane by lane.
    static i byte_ints(const unsigned char* p) {
        typedef unsigned char bytes __attribute__((vector_size(4)));
        bytes b;
        __builtin_memcpy(&b, p, sizeof b);
        return __builtin_convertvector(b, i);
    }
    // Bytes to floats, lane by lane.
    static f from_bytes(const unsigned char* p) { return __builtin_convertvector(byte_ints(p), f); }
    // The low byte of each lane into four bytes at p.
    static void store_bytes(unsigned char* p, i n) {
        typedef unsigned char bytes __attribute__((vector_size(4)));
        const bytes b = __builtin_convertvector(n, bytes);
        __builtin_memcpy(p, &b, sizeof b);
    }
    // static_cast<std::uint8_t>(static_cast<int>(v)) for values that fit an int, as ints.
    static i truncate_to_byte(f v) { return __builtin_convertvector(v, i) & 255; }
    // static_cast<int>(v) lane by lane, for values that fit an int.
    static i to_int(f v) { return __builtin_convertvector(v, i); }
    static i iota() { return i{0, 1, 2, 3}; }
    static i splat_int(int x) { return i{x, x, x, x}; }
    static f to_float(i v) { return __builtin_convertvector(v, f); }
    // One bit per lane, lane 0 lowest.
    static unsigned mask_bits(i m) { return static_cast<unsigned>(__builtin_ia32_movmskps(reinterpret_cast<f>(m))); }
    // The first `n` floats at p (n below the width), zeros after.
    static f load_partial(const float* p, int n) {
        f v = splat(0.0f);
        for (int k = 0; k < n; ++k) v[k] = p[k];
        return v;
    }
    // Writes the lanes whose bit is set, in lane order, to p[0], p[1], ...; returns how many.
    static int compress_store(float* p, f v, unsigned bits) {
        int n = 0;
        for (int k = 0; k < width; ++k) {
            if ((bits >> k) & 1u) p[n++] = v[k];
        }
        return n;
    }
    static int compress_store(int* p, i v, unsigned bits) {
        int n = 0;
        for (int k = 0; k < width; ++k) {
            if ((bits >> k) & 1u) p[n++] = v[k];
        }
        return n;
    }
};

}  // namespace velmar::gamedev::renderer::simd4
