#pragma once

// std::floor over GCC vector lanes, for the effects' lane kernels. Include only inside the
// instruction-set region of a kernel file, after its lane ops (`L`: simd4::ops, simd8::ops or
// simd16::ops).

namespace velmar::gamedev::engine::playback::lanes {

// std::floor of a finite v: below 2^23 through a truncation, above it v is whole already; a zero
// keeps its sign.
template <class L>
inline typename L::f floor(typename L::f v) {
    using f = typename L::f;
    using i = typename L::i;
    const f magnitude = reinterpret_cast<f>(reinterpret_cast<i>(v) & L::splat_int(0x7FFFFFFF));
    const i small = magnitude < L::splat(8388608.0f);
    const f in = small ? v : L::splat(0.0f);
    const i truncated = __builtin_convertvector(in, i);
    const f whole = __builtin_convertvector(truncated, f);
    const f down = __builtin_convertvector(truncated + (whole > in), f);
    return small ? (v == L::splat(0.0f) ? v : down) : v;
}

}  // namespace velmar::gamedev::engine::playback::lanes
