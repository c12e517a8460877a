#pragma once

// std::asin on the lanes of a register, written once for any vector width: `S` is simd4::ops,
// simd8::ops or simd16::ops. Included by lit_span_stages.h.

#include <cmath>

namespace velmar::gamedev::renderer::asin_lanes {

// The library's odd polynomial of asin in t (x^2 below 0.5, else (1 - |x|) / 2), less its first term.
template <class S>
typename S::f poly(typename S::f t) {
    return ((((t * 0x1.596d28p-5f + 0x1.8c283cp-6f) * t + 0x1.747e4ap-5f) * t + 0x1.3301e4p-4f) * t + 0x1.5555c8p-3f) *
           t;
}

// std::asin(x[k]) for the lanes below `live`, to the C library's bits; 0 in the others. Inside
// [-1, 1] the lanes take the library's own steps: x itself below 2^-27, an odd polynomial in x^2
// below 0.5, above it the polynomial in (1 - |x|) / 2 about its square root (split in two halves
// up to 0.975), and +-pi/2 at +-1, with the same constants in the same order. The rest (beyond
// +-1, NaN) is handed to the library one by one.
template <class S>
typename S::f asin(typename S::f x, int live) {
    using vf = typename S::f;
    using vi = typename S::i;
    const vi hx = reinterpret_cast<vi>(x);
    const vi ix = hx & S::splat_int(0x7fffffff);
    const vf ax = reinterpret_cast<vf>(ix);
    const float pio2_hi = 0x1.921fb6p+0f, pio2_lo = -0x1.777a5cp-25f, pio4_hi = 0x1.921fb6p-1f;

    // Below 0.5.
    const vf small = x + poly<S>(x * x) * x;

    // From 0.5 up: t = (1 - |x|) / 2 and its square root s.
    const vf t = (1.0f - ax) * 0.5f;
    const vf p = poly<S>(t);
    const vf s = S::sqrt(t);
    // Above 0.975 in one piece.
    const vf twice = (p * s + s) + (p * s + s);
    const vf steep = pio2_hi - (0x1.777a5cp-25f + twice);
    // Up to 0.975 with s split: f is s with its low 12 bits cleared.
    const vf f = reinterpret_cast<vf>(reinterpret_cast<vi>(s) & S::splat_int(static_cast<int>(0xfffff000u)));
    const vf c = (t - f * f) / (s + f);
    const vf pp = (s + s) * p - (pio2_lo - (c + c));
    const vf q = pio4_hi - (f + f);
    const vf middle = pio4_hi - (pp - q);
    const vf large = ix > S::splat_int(0x3f799999) ? steep : middle;
    const vf signed_large =
        reinterpret_cast<vf>(reinterpret_cast<vi>(large) ^ (hx & S::splat_int(-2147483647 - 1)));

    const vf at_one = x * pio2_hi + x * pio2_lo;
    const vi tiny = ix < S::splat_int(0x32000000);
    const vi below_half = ix < S::splat_int(0x3f000000);
    const vi one = ix == S::splat_int(0x3f800000);
    const vi inside = ix <= S::splat_int(0x3f800000);
    const vi on = S::iota() < S::splat_int(live);
    vf out = one ? at_one : (tiny ? x : (below_half ? small : signed_large));
    out = (on & inside) ? out : S::splat(0.0f);

    const unsigned rest = S::mask_bits(on & ~inside);
    if (rest != 0) {
        alignas(64) float xs[S::width], values[S::width];
        S::store(xs, x);
        S::store(values, out);
        for (unsigned left = rest; left != 0; left &= left - 1u) {
            const int lane = __builtin_ctz(left);
            values[lane] = std::asin(xs[lane]);
        }
        out = S::load(values);
    }
    return out;
}

}  // namespace velmar::gamedev::renderer::asin_lanes
