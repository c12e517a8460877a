#pragma once

// std::atan2 on the lanes of a register, written once for any vector width: `S` is simd4::ops,
// simd8::ops or simd16::ops. Included by lit_span_stages.h.

#include <cmath>

namespace velmar::gamedev::renderer::atan2_lanes {

// std::atan2(y[k], x[k]) for the lanes below `live`, to the C library's bits; 0 in the others.
// Where both are finite and nonzero, x is not 1 and |y / x| lies in [2^-29, 2^25), the lanes
// take the library's own steps: the quotient's magnitude reduced by its range, the same odd
// polynomial in the same order with the same constants, then the quadrant. A zero y or x (a
// normal straight up has both) gets the library's constants; the rest (infinities, NaN, x = 1
// and extreme quotients) is handed to the library one by one.
template <class S>
typename S::f atan2(typename S::f y, typename S::f x, int live) {
    using vf = typename S::f;
    using vi = typename S::i;
    const vi hx = reinterpret_cast<vi>(x), hy = reinterpret_cast<vi>(y);
    const vi magnitude = S::splat_int(0x7fffffff);
    const vi ix = hx & magnitude, iy = hy & magnitude;
    const vf t = reinterpret_cast<vf>(reinterpret_cast<vi>(y / x) & magnitude);
    const vi it = reinterpret_cast<vi>(t);
    const vi k = (iy - ix) >> 23;
    const vi infinite = S::splat_int(0x7f800000);
    const vi zero_i = S::splat_int(0);
    const vi usual = (ix < infinite) & (iy < infinite) & ~(ix == zero_i) & ~(iy == zero_i) &
                     ~(hx == S::splat_int(0x3f800000)) & (k <= S::splat_int(60)) &
                     ~((hx < zero_i) & (k < S::splat_int(-60))) & (it >= S::splat_int(0x31000000)) &
                     (it < S::splat_int(0x4c000000));

    // The reduction: below 0.4375 as it is, then by the ranges up to 11/16, 19/16, 39/16 and beyond.
    const vi below_7_16 = it < S::splat_int(0x3ee00000);
    const vi below_11_16 = it < S::splat_int(0x3f300000);
    const vi below_19_16 = it < S::splat_int(0x3f980000);
    const vi below_39_16 = it < S::splat_int(0x401c0000);
    const vf one = S::splat(1.0f);
    const vf num = below_7_16 ? t
                   : below_11_16 ? (t + t) - 1.0f
                   : below_19_16 ? t - 1.0f
                   : below_39_16 ? t - 1.5f
                                 : S::splat(-1.0f);
    const vf den = below_7_16 ? one : below_11_16 ? t + 2.0f : below_19_16 ? t + 1.0f : below_39_16 ? t * 1.5f + 1.0f : t;
    const vf r = num / den;
    const vf z = r * r, w = z * z;
    const vf s1 = (((((0x1.0ad3aep-6f * w + 0x1.97b4b2p-5f) * w + 0x1.10d66ap-4f) * w + 0x1.745cdcp-4f) * w +
                    0x1.24924ap-3f) *
                       w +
                   0x1.555556p-2f) *
                  z;
    const vf s2 =
        ((((-0x1.2b4442p-5f * w - 0x1.dde2d6p-5f) * w - 0x1.3b0f2ap-4f) * w - 0x1.c71c7p-4f) * w - 0x1.99999ap-3f) * w;
    const vf p = (s1 + s2) * r;
    const vf hi = below_11_16 ? S::splat(0x1.dac67p-2f)
                  : below_19_16 ? S::splat(0x1.921fb4p-1f)
                  : below_39_16 ? S::splat(0x1.f730bcp-1f)
                                : S::splat(0x1.921fb4p+0f);
    const vf lo = below_11_16 ? S::splat(0x1.586ed2p-28f)
                  : below_19_16 ? S::splat(0x1.4442dp-25f)
                  : below_39_16 ? S::splat(0x1.281f68p-25f)
                                : S::splat(0x1.4442dp-24f);
    const vf angle = below_7_16 ? r - p : hi - ((p - lo) - r);

    // The quadrant from the signs of y and x.
    const vi y_negative = hy < zero_i, x_negative = hx < zero_i;
    const vf pi = S::splat(0x1.921fb6p+1f);
    const vf lifted = angle + 0x1.777a5cp-24f;
    const vf left = y_negative ? lifted - pi : pi - lifted;
    const vf right = reinterpret_cast<vf>(reinterpret_cast<vi>(angle) ^ (y_negative & S::splat_int(-2147483647 - 1)));
    // Zeros, after the library's checks for NaN and x = 1: a zero y keeps its sign right of the
    // axis and turns to +-pi left of it; a zero x gives +-pi/2 by the sign of y.
    const vi plain = (ix <= infinite) & (iy <= infinite) & ~(hx == S::splat_int(0x3f800000));
    const vi zero_y = plain & (iy == zero_i);
    const vi zero_x = plain & ~(iy == zero_i) & (ix == zero_i);
    const vf half_pi = S::splat(0x1.921fb6p+0f);
    const vf on_axis = x_negative ? (y_negative ? -pi : pi) : y;
    const vf upright = y_negative ? -half_pi : half_pi;
    const vi on = S::iota() < S::splat_int(live);
    const vi known = usual | zero_y | zero_x;
    vf out = (known & on) ? (usual ? (x_negative ? left : right) : (zero_y ? on_axis : upright)) : S::splat(0.0f);

    const unsigned rest = S::mask_bits(on & ~known);
    if (rest != 0) {
        alignas(64) float ys[S::width], xs[S::width], values[S::width];
        S::store(ys, y);
        S::store(xs, x);
        S::store(values, out);
        for (unsigned left_bits = rest; left_bits != 0; left_bits &= left_bits - 1u) {
            const int lane = __builtin_ctz(left_bits);
            values[lane] = std::atan2(ys[lane], xs[lane]);
        }
        out = S::load(values);
    }
    return out;
}

}  // namespace velmar::gamedev::renderer::atan2_lanes
