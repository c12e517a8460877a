#pragma once

// The effects' straight-alpha "over" of float colours over GCC vector lanes. Include only inside
// the instruction-set region of one file (float_row_blend*.cpp): every function is a template of
// that file's own lane types. Each step is the float operation of channel_byte and
// procedural_effect_context::blend_pixel in their order, so every lane gives their bytes.

#include <cstdint>

#include "engine/effects/float_row_blend.h"

namespace velmar::gamedev::engine::playback::float_row_blend_lanes {

// `L` is one of the renderer's lane ops (simd4::ops, simd8::ops, simd16::ops).
template <class L>
struct math {
    using f = typename L::f;
    using i = typename L::i;
    static constexpr int width = L::width;

    // channel_byte(v) as an int.
    static i byte_of(f v) {
        const f top = L::splat(255.0f);
        const f c = (L::splat(0.0f) < v) ? ((v >= top) ? top : v) : L::splat(0.0f);
        return __builtin_convertvector(c, i);
    }

    // blend_pixel's channel: NaN and below 0 give 0, 255 and above 255, else truncated.
    static i clamped_byte(f c) {
        const f top = L::splat(255.0f);
        const f in = c > L::splat(0.0f) ? (c < top ? c : top) : L::splat(0.0f);
        return __builtin_convertvector(in, i);
    }

    static f load(const float* p) {
        f v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }

    // One vector of pixels at p; the colours at k.
    static void blend(std::uint8_t* p, const float_row& colours, int k, float alpha) {
        const f scale = L::splat(255.0f);
        const i red = byte_of(load(colours.r + k) * scale);
        const i green = byte_of(load(colours.g + k) * scale);
        const i blue = byte_of(load(colours.b + k) * scale);
        const i a = byte_of(load(colours.c + k) * L::splat(alpha) * scale);
        i old;
        __builtin_memcpy(&old, p, sizeof old);
        const i low = L::splat_int(255);
        const f sa = L::to_float(a) / scale;
        const f da = L::to_float((old >> 24) & low) / scale;
        const f inv = L::splat(1.0f) - sa;
        const f oa = da * inv + sa;
        const auto channel = [&](i dst, i src) {
            return clamped_byte((L::to_float(dst) * da * inv + L::to_float(src) * sa) / oa);
        };
        const i blended = channel(old & low, red) | (channel((old >> 8) & low, green) << 8) |
                          (channel((old >> 16) & low, blue) << 16) | (clamped_byte(oa * scale) << 24);
        const i opaque = red | (green << 8) | (blue << 16) | L::splat_int(static_cast<int>(0xFF000000u));
        const i keep = (a == L::splat_int(0)) | (oa <= L::splat(0.0f));
        const i out = keep ? old : (a == low ? opaque : blended);
        __builtin_memcpy(p, &out, sizeof out);
    }

    static void row(std::uint8_t* pixels, const float_row& colours, float alpha, int count) {
        int k = 0;
        for (; k + width <= count; k += width) blend(pixels + static_cast<std::ptrdiff_t>(k) * 4, colours, k, alpha);
        if (k == count) return;
        // The short end through copies: colours past it give alpha 0 and keep their pixels.
        const int n = count - k;
        float r[width] = {};
        float g[width] = {};
        float b[width] = {};
        float c[width] = {};
        std::uint8_t room[width * 4] = {};
        for (int j = 0; j < n; ++j) {
            r[j] = colours.r[k + j];
            g[j] = colours.g[k + j];
            b[j] = colours.b[k + j];
            c[j] = colours.c[k + j];
        }
        __builtin_memcpy(room, pixels + static_cast<std::ptrdiff_t>(k) * 4, static_cast<std::size_t>(n) * 4u);
        blend(room, float_row{r, g, b, c}, 0, alpha);
        __builtin_memcpy(pixels + static_cast<std::ptrdiff_t>(k) * 4, room, static_cast<std::size_t>(n) * 4u);
    }
};

}  // namespace velmar::gamedev::engine::playback::float_row_blend_lanes
