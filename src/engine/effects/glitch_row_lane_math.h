#pragma once

// The glitch effects' bilinear image samples over GCC vector lanes. Include only inside the
// instruction-set region of one file (glitch_row_lanes*.cpp): every function is a template of that
// file's own lane types. Each step is the float operation of glitch_image_sampler::sample_on and
// sample_bilinear_packed_at in its order, so every lane gives that code's bytes.

#include <cstdint>

#include "engine/effects/glitch_row_lanes.h"

namespace velmar::gamedev::engine::playback::glitch_lanes {

// `L` is one of the renderer's lane ops (simd4::ops, simd8::ops, simd16::ops); `G` gathers whole
// pixels: G::gather(base, index) has the 4 bytes at base + 4 * index in each lane.
template <class L, class G>
struct math {
    using f = typename L::f;
    using i = typename L::i;
    static constexpr int width = L::width;

    static void texels(const glitch_row_source& s, const float* px, int count, std::uint32_t* out) {
        const int w = s.image->width;
        const i top = L::splat_int(s.rows.y0 * w);
        const i bottom = L::splat_int(s.rows.y1 * w);
        const f sy = L::splat(s.rows.ty);
        const f ry = L::splat(1.0f - s.rows.ty);
        const i byte = L::splat_int(255);
        for (int k = 0; k < count; k += width) {
            const f u = (L::load(px + k) - L::splat(s.left)) / L::splat(s.span_x);
            const i inside = (u >= L::splat(0.0f)) & (u <= L::splat(1.0f));
            // Outside lanes read texel 0 and are dropped below.
            const f fu = inside ? (u < L::splat(1.0f) ? u : L::splat(0.0f)) : L::splat(0.0f);
            const f xf = L::splat(static_cast<float>(w - 1)) * fu;
            const i x0 = L::to_int(xf);
            const i x1 = x0 + L::splat_int(1) < L::splat_int(w) ? x0 + L::splat_int(1) : L::splat_int(0);
            const f sx = xf - L::to_float(x0);
            const f rx = L::splat(1.0f) - sx;
            const i p00 = G::gather(s.image->pixels, top + x0);
            const i p10 = G::gather(s.image->pixels, top + x1);
            const i p01 = G::gather(s.image->pixels, bottom + x0);
            const i p11 = G::gather(s.image->pixels, bottom + x1);
            i packed = L::splat_int(0);
            for (int c = 0; c < 4; ++c) {
                const int shift = 8 * c;
                const f mixed = L::to_float((p00 >> shift) & byte) * rx * ry +
                                L::to_float((p10 >> shift) & byte) * sx * ry +
                                L::to_float((p01 >> shift) & byte) * rx * sy +
                                L::to_float((p11 >> shift) & byte) * sx * sy;
                packed |= L::truncate_to_byte(L::clamp(mixed, 255.0f)) << shift;
            }
            packed = inside ? packed : L::splat_int(0);
            __builtin_memcpy(out + k, &packed, sizeof packed);
        }
    }
};

}  // namespace velmar::gamedev::engine::playback::glitch_lanes
