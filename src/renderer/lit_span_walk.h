#pragma once

// A span-lit triangle from walk to stored pixels, written once for any vector width: `S` is
// simd4::ops, simd8::ops or simd16::ops. Included by lit_span.cpp and, under their targets, by
// lit_span_avx2.cpp and lit_span_avx512.cpp (every header it uses is included there before the
// target switch).

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "renderer/lit_span.h"
#include "renderer/lit_span_stages.h"
#include "renderer/pixel_walk.h"
#include "renderer/scene.h"

namespace velmar::gamedev::renderer::lit_span_walk {

// The walk's passing pixels are packed into the span group by group; every full span of
// lit_span_walk_lanes pixels is shaded and stored at once. Each pixel is shaded on its own lanes and
// each is a different pixel, so no depth test or blend of the triangle depends on another's write.
template <class S>
void draw_lit_span_triangle_with(const lit_span_triangle& t) {
    constexpr int lanes = lit_span_walk_lanes(S::width);
    static_assert(lanes <= lit_span_lanes && lanes + S::width <= lit_span_capacity, "the walk's span fits a lit_span");
    core::pixel_data* color = t.target->color;
    float* depth = t.target->depth->values.data();
    const std::size_t depth_width = static_cast<std::size_t>(t.target->depth->width);
    const std::size_t color_width = static_cast<std::size_t>(color->width);
    const scene& sc = *t.setup.sc;
    const bool fog = sc.fog_enabled;
    const bool write_depth = t.write_depth;

    using vi = typename S::i;
    lit_span span;
    auto flush = [&](int n) {
        span.count = n;
        lit_span_stages::shade_span<S>(t.setup, span);
        if (t.setup.look_up) lit_span_stages::look_up_span<S>(t.setup, span);
        if (t.setup.texture != nullptr) lit_span_stages::texture_span<S>(t.setup, span);
        if (t.setup.bump != nullptr) lit_span_stages::bump_span<S>(t.setup, span);
        if (t.setup.reflection != nullptr) lit_span_stages::reflection_span<S>(t.setup, span);
        if (t.finish != nullptr) t.finish(t.finish_context, span);
        if (fog) lit_span_stages::fog_span<S>(sc, span);
        // Each pixel is written as one 32-bit word (red in the low byte).
        // put_pixel on a register of pixels whose old words are `o`: below full alpha the colour is
        // blended over the pixel first; at full alpha the same expression gives the colour itself
        // (keep 0, weight 1), so every lane takes it.
        auto blend_group = [&span](const vi& o, int g, vi& out) {
            const typename S::f af = S::from_bytes(span.a + g) / 255.0f;
            const typename S::f keep = 1.0f - af;
            const vi r = S::truncate_to_byte(S::to_float(o & 255) * keep + S::from_bytes(span.r + g) * af);
            const vi gr = S::truncate_to_byte(S::to_float((o >> 8) & 255) * keep + S::from_bytes(span.g + g) * af);
            const vi b = S::truncate_to_byte(S::to_float((o >> 16) & 255) * keep + S::from_bytes(span.b + g) * af);
            out = r | (gr << 8) | (b << 16) | S::splat_int(static_cast<int>(0xff000000u));
        };
        // A register at a time: one whose pixels are neighbours along a row (most inside a large
        // triangle) reads its old words and writes its depths and new words whole; any other, pixel
        // by pixel. Lanes past n are worked and dropped.
        for (int g = 0; g < n; g += S::width) {
            const int m = std::min(S::width, n - g);
            // The register's alpha bytes compared at once; lanes past m do not count.
            const unsigned wanted = (1u << m) - 1u;
            const bool opaque = (S::mask_bits(S::byte_ints(span.a + g) == S::splat_int(255)) & wanted) == wanted;
            const std::size_t y = static_cast<std::size_t>(span.y[g]);
            const std::size_t x = static_cast<std::size_t>(span.x[g]);
            if (m == S::width && span.y[g + m - 1] == span.y[g] && span.x[g + m - 1] - span.x[g] == m - 1) {
                std::uint8_t* pixels = color->pixels + (y * color_width + x) * 4;
                if (write_depth) __builtin_memcpy(depth + y * depth_width + x, span.d + g, sizeof(float) * S::width);
                vi packed;
                if (opaque) {
                    const vi r = S::byte_ints(span.r + g), gr = S::byte_ints(span.g + g), b = S::byte_ints(span.b + g);
                    packed = r | (gr << 8) | (b << 16) | S::splat_int(static_cast<int>(0xff000000u));
                } else {
                    vi o;
                    __builtin_memcpy(&o, pixels, sizeof o);
                    blend_group(o, g, packed);
                }
                __builtin_memcpy(pixels, &packed, sizeof packed);
                continue;
            }
            if (opaque) {
                // The old pixels need not be read.
                for (int i = g; i < g + m; ++i) {
                    const std::size_t at = static_cast<std::size_t>(span.y[i]) * color_width + static_cast<std::size_t>(span.x[i]);
                    if (write_depth) depth[static_cast<std::size_t>(span.y[i]) * depth_width + static_cast<std::size_t>(span.x[i])] = span.d[i];
                    const std::uint32_t word = static_cast<std::uint32_t>(span.r[i]) | (static_cast<std::uint32_t>(span.g[i]) << 8) |
                                               (static_cast<std::uint32_t>(span.b[i]) << 16) | 0xff000000u;
                    __builtin_memcpy(color->pixels + at * 4, &word, 4);
                }
                continue;
            }
            // Lanes past m read the register's first pixel.
            std::uint8_t* at[S::width];
            alignas(64) int words[S::width];
            for (int i = 0; i < S::width; ++i) {
                const int k = g + (i < m ? i : 0);
                at[i] = color->pixels + (static_cast<std::size_t>(span.y[k]) * color_width + static_cast<std::size_t>(span.x[k])) * 4;
                __builtin_memcpy(words + i, at[i], 4);
            }
            vi o;
            __builtin_memcpy(&o, words, sizeof o);
            vi packed;
            blend_group(o, g, packed);
            __builtin_memcpy(words, &packed, sizeof packed);
            for (int i = 0; i < m; ++i) {
                if (write_depth) depth[static_cast<std::size_t>(span.y[g + i]) * depth_width + static_cast<std::size_t>(span.x[g + i])] = span.d[g + i];
                __builtin_memcpy(at[i], words + i, 4);
            }
        }
    };

    // The group's colour bytes are asked for while the span fills and shades: a blended store
    // reads them, and any store finds their line in cache.
    auto prefetch_pixels = [&](const pixel_walk::pixel_group<S>& g) {
        const std::uint8_t* row = color->pixels + static_cast<std::size_t>(g.y) * color_width * 4;
        __builtin_prefetch(row + static_cast<std::size_t>(g.x) * 4, 1);
        __builtin_prefetch(row + static_cast<std::size_t>(std::min(g.x + S::width, color->width) - 1) * 4, 1);
    };
    pixel_walk::corner_xyq corners;
    for (int k = 0; k < 3; ++k) {
        corners.x[k] = t.x[k];
        corners.y[k] = t.y[k];
        corners.q[k] = t.q[k];
    }
    if constexpr (requires { S::append_order(0u, 0); } && (lanes == S::width || lanes == 2 * S::width)) {
        // A span is one or two registers a value: each is gathered in registers and stored whole as
        // it fills (the last just before shading), and shading reads them straight back from the
        // stores (pieces stored at odd offsets would make those reads wait for the stores to reach
        // the cache).
        using vf = typename S::f;
        using vi = typename S::i;
        constexpr int width = S::width;
        vf w0 = S::splat(0.0f), w1 = w0, w2 = w0, d = w0;
        vi xs = S::splat_int(0), ys = xs;
        int count = 0;
        int base = 0;  // where the register being filled goes in the span: 0 or S::width
        auto store_register = [&](int at, vf a, vf b, vf c, vf dd, vi x, vi y) {
            S::store(span.p0 + at, a);
            S::store(span.p1 + at, b);
            S::store(span.p2 + at, c);
            S::store(span.d + at, dd);
            __builtin_memcpy(span.x + at, &x, sizeof x);
            __builtin_memcpy(span.y + at, &y, sizeof y);
        };
        pixel_walk::walk_groups<S>(*t.target, t.clip, corners, [&](const pixel_walk::pixel_group<S>& g) {
            prefetch_pixels(g);
            const vi order = S::append_order(g.passed, count);
            const vf a = S::permute(g.w0, order), b = S::permute(g.w1, order), c = S::permute(g.w2, order);
            const vf dd = S::permute(g.d, order);
            const vi x = S::permute(S::splat_int(g.x) + S::iota(), order), y = S::splat_int(g.y);
            const vi kept = S::iota() < S::splat_int(count);
            const int total = count + __builtin_popcount(g.passed);
            if (total < width) {
                w0 = kept ? w0 : a;
                w1 = kept ? w1 : b;
                w2 = kept ? w2 : c;
                d = kept ? d : dd;
                xs = kept ? xs : x;
                ys = kept ? ys : y;
                count = total;
                return;
            }
            store_register(base, kept ? w0 : a, kept ? w1 : b, kept ? w2 : c, kept ? d : dd, kept ? xs : x, kept ? ys : y);
            base += width;
            if (base == lanes) {
                flush(lanes);
                base = 0;
            }
            // The lanes that did not fit lead the permuted group.
            w0 = a;
            w1 = b;
            w2 = c;
            d = dd;
            xs = x;
            ys = y;
            count = total - width;
        });
        if (base + count > 0) {
            store_register(base, w0, w1, w2, d, xs, ys);
            flush(base + count);
        }
    } else {
        // Narrower registers: the groups are packed into the span in memory.
        int count = 0;
        pixel_walk::walk_groups<S>(*t.target, t.clip, corners, [&](const pixel_walk::pixel_group<S>& g) {
            prefetch_pixels(g);
            const unsigned bits = g.passed;
            S::compress_store(span.p0 + count, g.w0, bits);
            S::compress_store(span.p1 + count, g.w1, bits);
            S::compress_store(span.p2 + count, g.w2, bits);
            S::compress_store(span.x + count, S::splat_int(g.x) + S::iota(), bits);
            const int n = S::compress_store(span.d + count, g.d, bits);
            for (int k = 0; k < S::width; ++k) span.y[count + k] = g.y;
            count += n;
            if (count < lanes) return;
            flush(lanes);
            count -= lanes;
            // Fewer than one register's pixels were left over.
            for (int k = 0; k < S::width; ++k) {
                span.p0[k] = span.p0[lanes + k];
                span.p1[k] = span.p1[lanes + k];
                span.p2[k] = span.p2[lanes + k];
                span.d[k] = span.d[lanes + k];
                span.x[k] = span.x[lanes + k];
                span.y[k] = span.y[lanes + k];
            }
        });
        if (count > 0) flush(count);
    }
}

}  // namespace velmar::gamedev::renderer::lit_span_walk
