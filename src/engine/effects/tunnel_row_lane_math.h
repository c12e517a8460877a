#pragma once

// The textured tunnel's pixels over GCC vector lanes: texture coordinates and depth, the nearest
// texel with repeat addressing, then the lit and fogged colour. Include only inside the
// instruction-set region of one file (tunnel_row_lanes*.cpp): every function is a template of
// that file's own lane types. Each step is the float operation of the one-pixel code
// (tunnel_effect.cpp, sample_nearest_wrap) in its order, so every lane gives that code's bytes.

#include <cstdint>

#include "core/pixel_data.h"
#include "engine/effects/lane_floor.h"
#include "engine/effects/tunnel_row_lanes.h"

namespace velmar::gamedev::engine::playback::tunnel_lanes {

// `L` is one of the renderer's lane ops (simd4::ops, simd8::ops, simd16::ops); `G` gathers whole
// pixels: G::gather(base, index) has the 4 bytes at base + 4 * index in each lane.
template <class L, class G>
struct math {
    using f = typename L::f;
    using i = typename L::i;
    typedef unsigned u __attribute__((vector_size(sizeof(f))));
    static constexpr int width = L::width;

    static f to_float(i v) { return __builtin_convertvector(v, f); }
    static f floor(f v) { return lanes::floor<L>(v); }

    // channel_byte in each lane.
    static u channel(f x) { return __builtin_convertvector(L::channel(x), u); }

    // clamp_to(v, lo, hi): NaN gives lo.
    static f clamp_to(f v, float lo, float hi) {
        return v > L::splat(lo) ? (v < L::splat(hi) ? v : L::splat(hi)) : L::splat(lo);
    }

    // Loads `n` (up to width) values at p, zeros after.
    template <class T, class V>
    static V load_some(const T* p, int n) {
        T room[width] = {};
        for (int k = 0; k < n; ++k) room[k] = p[k];
        V v;
        __builtin_memcpy(&v, room, sizeof v);
        return v;
    }
    template <class T, class V>
    static void store_some(T* p, V v, int n) {
        T room[width];
        __builtin_memcpy(room, &v, sizeof v);
        for (int k = 0; k < n; ++k) p[k] = room[k];
    }
    template <class T, class V>
    static V take(const T* p, int n) {
        if (n == width) {
            V v;
            __builtin_memcpy(&v, p, sizeof v);
            return v;
        }
        return load_some<T, V>(p, n);
    }
    template <class T, class V>
    static void put(T* p, V v, int n) {
        if (n == width) {
            __builtin_memcpy(p, &v, sizeof v);
            return;
        }
        store_some<T, V>(p, v, n);
    }

    static void coordinates(const tunnel_row_constants& c, const float* a, const float* b, const float* angle,
                            int count, float* u, float* v, float* depth) {
        constexpr float two_pi = 6.2831855f;
        for (int k = 0; k < count; k += width) {
            const int n = count - k < width ? count - k : width;
            const f va = take<float, f>(a + k, n);
            const f vb = take<float, f>(b + k, n);
            const f theta = take<float, f>(angle + k, n);
            const f d = L::splat(1.0f) / (va * (L::splat(1.0f) - L::splat(c.morph)) + vb * L::splat(c.morph) +
                                          L::splat(c.camera_depth) + L::splat(0.0001f));
            f tv = theta / L::splat(two_pi) + L::splat(0.5f) + L::splat(c.spin);
            if (c.mirrored) tv = tv * L::splat(2.0f);
            put<float, f>(depth + k, d, n);
            put<float, f>(u + k, L::splat(c.zoom) * d + L::splat(c.drift), n);
            put<float, f>(v + k, tv, n);
        }
    }

    // sample_nearest_wrap's index along one side.
    static i wrap_index(f t, int size) {
        const i finite = (reinterpret_cast<i>(t) & L::splat_int(0x7FFFFFFF)) < L::splat_int(0x7F800000);
        const f in = finite ? t : L::splat(0.0f);
        f frac = in - floor(in);
        frac = frac < L::splat(0.0f) ? frac + L::splat(1.0f) : frac;
        // frac lies in [0, 1], so the product does too in [0, size]: its floor is a truncation.
        const i index = __builtin_convertvector(floor(L::splat(static_cast<float>(size)) * frac), i);
        const i wrapped = index < L::splat_int(size) ? (index < L::splat_int(0) ? L::splat_int(0) : index)
                                                     : L::splat_int(0);
        return finite ? wrapped : L::splat_int(0);
    }

    static void texels(const core::pixel_data& image, const float* u, const float* v, int count,
                       std::uint32_t* out) {
        for (int k = 0; k < count; k += width) {
            const int n = count - k < width ? count - k : width;
            const i x = wrap_index(take<float, f>(u + k, n), image.width);
            const i y = wrap_index(take<float, f>(v + k, n), image.height);
            const i texel = G::gather(image.pixels, y * L::splat_int(image.width) + x);
            put<std::uint32_t, i>(out + k, texel, n);
        }
    }

    static void shade(const tunnel_row_constants& c, const float* radius, const float* depth,
                      const std::uint32_t* texels, int count, std::uint32_t* out) {
        for (int k = 0; k < count; k += width) {
            const int n = count - k < width ? count - k : width;
            const f r = take<float, f>(radius + k, n);
            const f d = take<float, f>(depth + k, n);
            const i texel = take<std::uint32_t, i>(texels + k, n);
            const f shade = clamp_to(L::splat(c.fade) * d, 0.0f, 1.0f);
            const f light = clamp_to(L::splat(1.2f) - L::splat(0.35f) * r, 0.0f, 1.2f);
            const f lit = ((L::splat(1.0f) - shade) * L::splat(0.75f) + L::splat(0.25f)) * light;
            const f ff = clamp_to((d - L::splat(c.fog_near)) / L::splat(c.fog_span), 0.0f, 1.0f);
            const f fog = ff * ff * (L::splat(3.0f) - L::splat(2.0f) * ff) * L::splat(c.fog_strength);
            const f keep = L::splat(1.0f) - fog;
            const i byte = L::splat_int(0xFF);
            const f red = to_float(texel & byte) * lit * keep + fog * L::splat(c.fog_r);
            const f green = to_float((texel >> 8) & byte) * lit * keep + fog * L::splat(c.fog_g);
            const f blue = to_float((texel >> 16) & byte) * lit * keep + fog * L::splat(c.fog_b);
            const f cover = fog * L::splat(c.fog_alpha) * L::splat(255.0f);
            const f texel_alpha = to_float((texel >> 24) & byte);
            const f alpha = cover > texel_alpha ? cover : texel_alpha;
            const u packed = channel(red) | channel(green) << 8 | channel(blue) << 16 | channel(alpha) << 24;
            put<std::uint32_t, u>(out + k, packed, n);
        }
    }
};

}  // namespace velmar::gamedev::engine::playback::tunnel_lanes
