#pragma once

// The star trails' sample columns over GCC vector lanes. Include only inside the instruction-set
// region of one file (star_trail_lanes*.cpp): every function is a template of that file's own lane
// types. Each step is the float operation of the one-sample code (surely_starless in
// celestial_effects.cpp) in its order, so every lane finds that code's columns.

#include <cstdint>

#include "engine/effects/lane_floor.h"
#include "engine/effects/star_trail_lanes.h"

namespace velmar::gamedev::engine::playback::star_trail_lanes {

// `L` is one of the renderer's lane ops (simd4::ops, simd8::ops, simd16::ops).
template <class L>
struct math {
    using f = typename L::f;
    using i = typename L::i;
    static constexpr int width = L::width;
    typedef std::uint8_t bytes __attribute__((vector_size(width)));

    static void store_bytes(std::uint8_t* p, i v) {
        const bytes b = __builtin_convertvector(v, bytes);
        __builtin_memcpy(p, &b, sizeof b);
    }

    // The columns of places x_begin .. x_begin + count - 1, a register at a time, on to count
    // rounded up to 16 (out's stride has room): any path's registers read whole ones.
    static void columns(const star_trail_row& row, int x_begin, int count, const star_trail_columns& out) {
        const i byte = L::splat_int(255);
        const int padded = (count + 15) & ~15;
        for (int x0 = 0; x0 < padded; x0 += width) {
            const f nx =
                (__builtin_convertvector(L::iota() + L::splat_int(x_begin + x0), f) + L::splat(0.5f)) / L::splat(row.width);
            i always = L::splat_int(0);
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
                store_bytes(out.first + s * out.stride + x0, first & byte);
                store_bytes(out.last + s * out.stride + x0, last & byte);
                always |= big & L::splat_int(1 << s);
            }
            store_bytes(out.always + x0, always);
        }
    }

    // Both steps a block of pixels at a time.
    static void samples(const star_trail_row& row, std::uint8_t* maybe) {
        constexpr int block = 64;
        std::uint8_t first[8 * block];
        std::uint8_t last[8 * block];
        std::uint8_t always[block];
        std::uint32_t start[257];
        std::uint32_t entry[2 * 8 * block];
        const star_trail_columns room{first, last, always, block};
        const star_column_pixels pixels{start, entry};
        const star_column_bits stars = star_column_bits_of(row.column_stars);
        for (int x0 = 0; x0 < row.count; x0 += block) {
            const int n = row.count - x0 < block ? row.count - x0 : block;
            columns(row, x0, n, room);
            star_column_pixels_of(room, row.samples, n, pixels);
            mark_star_samples(room, pixels, n, stars, maybe + x0);
        }
    }
};

}  // namespace velmar::gamedev::engine::playback::star_trail_lanes
