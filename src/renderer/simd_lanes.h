#pragma once

// What the wide vector ops (simd8.h, simd16.h) share: loads, stores, splats, clamps and
// conversions written once over GCC vector types of N lanes. Each gives, lane by lane, the scalar
// operation's IEEE result. `Ops` is the file's own ops: it spells out splat, splat_int and iota
// lane by lane (a loop here costs a quarter of a frame: it does not become one broadcast), and
// being a template of it keeps each instruction set's copies apart, as in those files.

namespace velmar::gamedev::renderer::simd_lanes {

template <class Ops, class F, class I, int N>
struct lane_ops {
    using f = F;
    using i = I;
    static constexpr int width = N;
    static f load(const float* p) {
        f v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(float* p, f v) { __builtin_memcpy(p, &v, sizeof v); }
    // std::max(0.0f, v): NaN gives 0.
    static f max0(f v) { return (Ops::splat(0.0f) < v) ? v : Ops::splat(0.0f); }
    static f clamp01(f v) {
        return (v < Ops::splat(0.0f)) ? Ops::splat(0.0f) : ((Ops::splat(1.0f) < v) ? Ops::splat(1.0f) : v);
    }
    static i all_lanes(bool b) { return Ops::splat_int(b ? -1 : 0); }
    // Per column of a window whose rows (`stride` floats apart) may each be read a register wide:
    // minus the count of its texels t with t + bias >= against, the columns from `cols` on zero.
    static i lit_columns(const float* p, int stride, int rows, int cols, float bias, float against) {
        const f b = Ops::splat(bias), a = Ops::splat(against);
        i sum = Ops::splat_int(0);
        for (int r = 0; r < rows; ++r, p += stride) sum += load(p) + b >= a;
        return sum & (Ops::iota() < Ops::splat_int(cols));
    }
    // clamp_nan_low(v, 0, hi).
    static f clamp(f v, float hi) {
        return (Ops::splat(0.0f) < v) ? ((v < Ops::splat(hi)) ? v : Ops::splat(hi)) : Ops::splat(0.0f);
    }
    // to_channel as a float: 0 for NaN and below, 255 at and above, else truncated.
    static f channel(f v) {
        const f top = Ops::splat(255.0f);
        const f c = (Ops::splat(0.0f) < v) ? ((v >= top) ? top : v) : Ops::splat(0.0f);
        return __builtin_convertvector(__builtin_convertvector(c, i), f);
    }
    // Bytes to ints, lane by lane.
    static i byte_ints(const unsigned char* p) {
        typedef unsigned char bytes __attribute__((vector_size(N)));
        bytes b;
        __builtin_memcpy(&b, p, sizeof b);
        return __builtin_convertvector(b, i);
    }
    // Bytes to floats, lane by lane.
    static f from_bytes(const unsigned char* p) { return __builtin_convertvector(Ops::byte_ints(p), f); }
    // The low byte of each lane into N bytes at p.
    static void store_bytes(unsigned char* p, i n) {
        typedef unsigned char bytes __attribute__((vector_size(N)));
        const bytes b = __builtin_convertvector(n, bytes);
        __builtin_memcpy(p, &b, sizeof b);
    }
    // static_cast<std::uint8_t>(static_cast<int>(v)) for values that fit an int, as ints.
    static i truncate_to_byte(f v) { return __builtin_convertvector(v, i) & 255; }
    // static_cast<int>(v) lane by lane, for values that fit an int.
    static i to_int(f v) { return __builtin_convertvector(v, i); }
    static f to_float(i v) { return __builtin_convertvector(v, f); }
};

}  // namespace velmar::gamedev::renderer::simd_lanes
