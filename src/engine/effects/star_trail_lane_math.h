#pragma once

// The star trails' sample columns over GCC vector lanes. Include only inside the instruction-set
// region of one file (star_trail_lanes*.cpp): every function is a template of that file's own lane
// types. Each step is the float operation of the one-sample code (surely_starless in
// celestial_effects.cpp) in its order, so every lane finds that code's columns.

#include <cstdint>

#include "engine/effects/lane_floor.h"
#include "engine/effects/star_trail_lanes.h"

namespace velmar::gamedev::engine::playback::star_trail_lanes {

// `L` is one of the renderer's lane ops (simd4::ops, simd8::ops, simd16::ops); `G` gathers ints:
// G::gather(base, index) has base[index] in each lane.
template <class L, class G>
struct math {
    using f = typename L::f;
    using i = typename L::i;
    static constexpr int width = L::width;

    static void samples(const star_trail_row& row, std::uint8_t* maybe) {
        const i byte = L::splat_int(255);
        for (int x0 = 0; x0 < row.count; x0 += width) {
            const int n = row.count - x0 < width ? row.count - x0 : width;
            const f nx = (__builtin_convertvector(L::iota() + L::splat_int(x0), f) + L::splat(0.5f)) / L::splat(row.width);
            i bits = L::splat_int(0);
            for (int s = 0; s < row.samples; ++s) {
                const f a = nx - L::splat(row.steps[s]);
                const f magnitude = reinterpret_cast<f>(reinterpret_cast<i>(a) & L::splat_int(0x7FFFFFFF));
                const i big = ~(magnitude < L::splat(8388608.0f));
                const f in = big ? L::splat(0.0f) : a;
                const f gx = (in - lanes::floor<L>(in)) * L::splat(256.0f);
                const i column = __builtin_convertvector(gx, i);
                const f in_x = gx - __builtin_convertvector(column, f);
                const i first = in_x > L::splat(0.01f) ? column : column - L::splat_int(1);
                const i last = in_x < L::splat(0.99f) ? column : column + L::splat_int(1);
                const i star = G::gather(row.column_stars, first & byte) | G::gather(row.column_stars, last & byte);
                bits |= (big | (star != L::splat_int(0))) & L::splat_int(1 << s);
            }
            int room[width];
            __builtin_memcpy(room, &bits, sizeof bits);
            for (int k = 0; k < n; ++k) maybe[x0 + k] = static_cast<std::uint8_t>(room[k]);
        }
    }
};

}  // namespace velmar::gamedev::engine::playback::star_trail_lanes
