#pragma once

// opaque_pixel over GCC vector lanes. Include only inside the instruction-set region of one file
// (opaque_pixel_row*.cpp): the functions are templates of that file's own lane types. Each lane
// makes opaque_channel's float steps, so each pixel is the one-pixel packing's.

#include <cstdint>

#include "engine/effects/opaque_pixel_row.h"

namespace velmar::gamedev::engine::playback::opaque_lanes {

// `L` is one of the renderer's lane ops (simd4::ops, simd8::ops, simd16::ops).
template <class L>
struct math {
    using f = typename L::f;
    using i = typename L::i;
    static constexpr int width = L::width;

    static i channel(f v) {
        f c = v * L::splat(255.0f);
        c = c > L::splat(0.0f) ? c : L::splat(0.0f);
        c = c < L::splat(255.0f) ? c : L::splat(255.0f);
        return __builtin_convertvector(c, i);
    }

    // Each lane's pixel twice, in order: the first half's lanes, then the second half's.
    static void store_twice(std::uint32_t* out, i p) {
        i low;
        i high;
        if constexpr (width == 4) {
            low = __builtin_shufflevector(p, p, 0, 0, 1, 1);
            high = __builtin_shufflevector(p, p, 2, 2, 3, 3);
        } else if constexpr (width == 8) {
            low = __builtin_shufflevector(p, p, 0, 0, 1, 1, 2, 2, 3, 3);
            high = __builtin_shufflevector(p, p, 4, 4, 5, 5, 6, 6, 7, 7);
        } else {
            static_assert(width == 16, "lanes of 4, 8 or 16");
            low = __builtin_shufflevector(p, p, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
            high = __builtin_shufflevector(p, p, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
        }
        __builtin_memcpy(out, &low, sizeof low);
        __builtin_memcpy(out + width, &high, sizeof high);
    }

    static void row(const float* r, const float* g, const float* b, int count, int step, std::uint32_t* out) {
        int k = 0;
        for (; k + width <= count; k += width) {
            const i p = channel(L::load(r + k)) | (channel(L::load(g + k)) << 8) | (channel(L::load(b + k)) << 16) |
                        L::splat_int(static_cast<int>(0xFF000000u));
            if (step == 2) {
                store_twice(out + 2 * k, p);
            } else {
                __builtin_memcpy(out + k, &p, sizeof p);
            }
        }
        for (; k < count; ++k) {
            const std::uint32_t p = opaque_pixel(r[k], g[k], b[k]);
            for (int j = 0; j < step; ++j) out[k * step + j] = p;
        }
    }
};

}  // namespace velmar::gamedev::engine::playback::opaque_lanes
