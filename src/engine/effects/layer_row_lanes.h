#pragma once

// The plain-layer row kernels over lanes of `lane_width` pixels, written once for every vector
// path. The including file defines, in this namespace's unnamed namespace, lane_width, the GCC
// vector types lane_f (float), lane_i (int32) and lane_u (uint32) of that many lanes,
// lane_units_by_product (whether unit_of avoids the divider), lane_permutes (whether a permute of
// lanes by a register of indices is one instruction) and
// lane_sqrt(lane_f), lane_max(a, b) and lane_min(a, b) (a > b ? a : b and a < b ? a : b as the
// max and min instructions take them: b when either is NaN), lane_trunc(lane_f) (each lane, a
// value in 0..255, truncated to a whole number), lane_any(lane_i) (whether a lane of a mask is
// set) and
// lane_gather(row, row_width, indices) (the packed pixels row[indices[j]] of one group, every
// index below row_width), includes every other header first, and includes this one inside its target
// region. It may also define lane_byte<C>(lane_u) (byte C of each packed pixel as an int) and
// lane_pack_opaque(r, g, b) (channels 0..255 packed over alpha 255) and then defines
// TINDREL_LANE_BYTES; otherwise the shift and mask forms below are used. A pack that takes any
// channel value up to 32767 to 0..255 by saturation (below 0 to 0, above 255 to 255) may say so
// by constexpr bool lane_pack_saturates = true and TINDREL_LANE_PACK_SATURATES. A path with
// lane_permutes defines lane_permute(v, rel) (v[rel[j]] in lane j) and TINDREL_LANE_PERMUTE. A
// path with a fused multiply-add may define lane_fma(a, b, c) (a * b + c, one rounding) and
// TINDREL_LANE_FMA; it is used only where a * b is exact, so the sum rounds as the two steps do.
// Everything here has internal linkage, so each instruction set keeps its own copies.
//
// Lane by lane, each step is the scalar step of framebuffer_blend.h / image_framebuffer_layer.h:
// the same IEEE operations in the same order, branches taken as selects (the untaken side of a
// select may divide by zero; its value is dropped).

namespace velmar::gamedev::engine::playback {
namespace {

template <std::size_t... I>
lane_f splat_lanes(float x, std::index_sequence<I...>) {
    return lane_f{((void)I, x)...};
}
template <std::size_t... I>
lane_i splat_lanes_int(std::int32_t x, std::index_sequence<I...>) {
    return lane_i{((void)I, x)...};
}
template <std::size_t... I>
lane_i iota_lanes(std::index_sequence<I...>) {
    return lane_i{static_cast<std::int32_t>(I)...};
}

inline lane_f splat(float x) { return splat_lanes(x, std::make_index_sequence<lane_width>{}); }
inline lane_i splat_int(std::int32_t x) { return splat_lanes_int(x, std::make_index_sequence<lane_width>{}); }
inline lane_u splat_u(std::uint32_t x) { return reinterpret_cast<lane_u>(splat_int(static_cast<std::int32_t>(x))); }
inline lane_i lane_iota() { return iota_lanes(std::make_index_sequence<lane_width>{}); }

inline lane_f to_float(lane_i v) { return __builtin_convertvector(v, lane_f); }
// Truncation towards zero; only for values that fit an int32.
inline lane_i to_int(lane_f v) { return __builtin_convertvector(v, lane_i); }
inline lane_f abs_lanes(lane_f v) {
    return reinterpret_cast<lane_f>(reinterpret_cast<lane_u>(v) & splat_u(0x7FFFFFFFu));
}
inline lane_f select(lane_i m, lane_f a, lane_f b) { return m ? a : b; }

#if !defined(TINDREL_LANE_PERMUTE)
// v[rel[j]] in lane j (every rel below lane_width), lane by lane: only paths with lane_permutes
// call it, and those define their own one-instruction form.
inline lane_f lane_permute(lane_f v, lane_i rel) {
    lane_f out;
    for (int j = 0; j < lane_width; ++j) out[j] = v[rel[j]];
    return out;
}
#endif

#if !defined(TINDREL_LANE_BYTES)
template <int C>
inline lane_i lane_byte(lane_u v) {
    if constexpr (C == 3) return reinterpret_cast<lane_i>(v >> 24);
    else return reinterpret_cast<lane_i>((v >> (8 * C)) & splat_u(255u));
}
inline lane_u lane_pack_opaque(lane_u r, lane_u g, lane_u b) { return r | (g << 8) | (b << 16) | splat_u(0xFF000000u); }
#endif

inline std::int64_t lane_sum(lane_i v) {
    std::int32_t lanes[lane_width];
    __builtin_memcpy(lanes, &v, sizeof lanes);
    std::int64_t sum = 0;
    for (int i = 0; i < lane_width; ++i) sum += lanes[i];
    return sum;
}

// c / 255 of each channel value c, an integer 0..255 (a byte, or a texel clamped and truncated):
// the floats of unit_bytes. Without a division where lane_units_by_product: 255 * 65793 is
// 2^24 - 1, so a = c * 65793 / 2^24 is exact and c / 255 = a * (1 + 2^-24 + 2^-48 + ...); a * 2^-24
// is above half a unit in a's last place and below one, so a + a * 2^-24 rounds to the quotient.
// Checked against the division for all 256 values on every path; other inputs may differ.
// unit_of_whole takes c as a float.
inline lane_f unit_of_whole(lane_f c) {
    if constexpr (lane_units_by_product) {
        const lane_f a = c * splat(0x1.0101p-8f);
#if defined(TINDREL_LANE_FMA)
        // a * 2^-24 is exact (a is 0 or far above the smallest normal float), so the fused
        // form rounds the same sum once, as the addition does.
        return lane_fma(a, splat(0x1p-24f), a);
#else
        return a + a * splat(0x1p-24f);
#endif
    } else {
        return c / splat(255.0f);
    }
}
inline lane_f unit_of(lane_i c) { return unit_of_whole(to_float(c)); }

// v > lo ? (v < hi ? v : hi) : lo, NaN giving lo: two instructions.
inline lane_f clamp_lanes(lane_f v, lane_f lo, lane_f hi) { return lane_min(lane_max(v, lo), hi); }

// clamp_unit(v) * 255 truncated (NaN gives 0), as blend_rgb_to_color does per channel. A clamped
// value times 255 is at most 255, so no second clamp.
inline lane_u colour_byte(lane_f v) {
    return reinterpret_cast<lane_u>(to_int(clamp_lanes(v, splat(0.0f), splat(1.0f)) * splat(255.0f)));
}
#if !defined(TINDREL_LANE_PACK_SATURATES)
constexpr bool lane_pack_saturates = false;
#endif

// colour_byte of a v that is not NaN nor below 0, where the lower clamp changes nothing. Where
// lane_pack_opaque saturates, a v below 128 needs no upper clamp either: v * 255 from 255 on
// truncates to 255..32767, which the pack takes to 255 as min(v, 1) * 255 truncates to 255.
inline lane_u colour_byte_of_positive(lane_f v) {
    if constexpr (lane_pack_saturates) return reinterpret_cast<lane_u>(to_int(v * splat(255.0f)));
    else return reinterpret_cast<lane_u>(to_int(lane_min(v, splat(1.0f)) * splat(255.0f)));
}

// Modes whose value of units s and d is a unit, or a sum or product of them, or 1 minus a
// product below 1: never NaN nor below 0 (nor above 2), so neither is keep * d + k * value where k
// is in 0..1 (which stays at most 3).
template <int Mode>
inline constexpr bool value_never_negative =
    Mode == 0 || Mode == 2 || Mode == 3 || Mode == 4 || Mode == 8 || Mode == 9 || Mode == 11 || Mode == 13;

inline lane_f vivid_light_lanes(lane_f d, lane_f s) {
    const lane_f zero = splat(0.0f);
    const lane_f one = splat(1.0f);
    const lane_f t_low = splat(2.0f) * s;
    const lane_f q_low = (one - d) / t_low;
    const lane_f low = select(t_low <= zero, zero, one - select(q_low < one, q_low, one));
    const lane_f t_high = (s - splat(0.5f)) * splat(2.0f);
    const lane_f q_high = d / (one - t_high);
    const lane_i saturate = (t_high >= one) | (abs_lanes(one - t_high) <= splat(1e-6f));
    const lane_f high = select(saturate, one, select(q_high < one, q_high, one));
    return select(s <= splat(0.5f), low, high);
}

template <int Mode>
inline lane_f channel_value_lanes(lane_f s, lane_f d) {
    const lane_f zero = splat(0.0f);
    const lane_f one = splat(1.0f);
    const lane_f two = splat(2.0f);
    const lane_f half = splat(0.5f);
    if constexpr (Mode == 2) return select(s < d, s, d);
    else if constexpr (Mode == 3 || Mode == 11) return d + s;
    else if constexpr (Mode == 4) return d * s;
    else if constexpr (Mode == 5) {
        const lane_f q = (one - d) / s;
        return select(s <= zero, zero, one - select(q < one, q, one));
    } else if constexpr (Mode == 6) return d + s - one;
    else if constexpr (Mode == 8) return select(s > d, s, d);
    else if constexpr (Mode == 9) return one - (one - d) * (one - s);
    else if constexpr (Mode == 10) {
        const lane_f q = d / (one - s);
        const lane_i saturate = (s >= one) | (abs_lanes(one - s) <= splat(1e-6f));
        return select(saturate, one, select(q < one, q, one));
    } else if constexpr (Mode == 13) {
        return select(d <= half, two * d * s, one - two * (one - d) * (one - s));
    } else if constexpr (Mode == 14) {
        const lane_f low = d - (one - two * s) * d * (one - d);
        const lane_f dd = select(d <= splat(0.25f), ((splat(16.0f) * d - splat(12.0f)) * d + splat(4.0f)) * d,
                                 lane_sqrt(d));
        const lane_f high = d + (two * s - one) * (dd - d);
        return select(s <= half, low, high);
    } else if constexpr (Mode == 15) {
        return select(s <= half, two * s * d, one - two * (one - s) * (one - d));
    } else if constexpr (Mode == 16) return vivid_light_lanes(d, s);
    else if constexpr (Mode == 17) return two * s + d - one;
    else if constexpr (Mode == 18) {
        const lane_f t_low = two * s;
        const lane_f t_high = two * (s - half);
        return select(s <= half, select(t_low < d, t_low, d), select(t_high > d, t_high, d));
    } else if constexpr (Mode == 19) return select(vivid_light_lanes(d, s) < half, zero, one);
    else if constexpr (Mode == 20) return abs_lanes(d - s);
    else if constexpr (Mode == 21) return d + s - two * d * s;
    else if constexpr (Mode == 22) return d - s;
    else if constexpr (Mode == 23) return select(abs_lanes(s) <= splat(1e-6f), one, d / s);
    else return s;
}

struct hsl_lanes {
    lane_f h, s, l;
};

// fmax / fmin of values that are never NaN.
inline lane_f max_lanes(lane_f a, lane_f b) { return lane_max(b, a); }
inline lane_f min_lanes(lane_f a, lane_f b) { return lane_min(b, a); }

inline hsl_lanes rgb_to_hsl_lanes(lane_f r, lane_f g, lane_f b) {
    const lane_f zero = splat(0.0f);
    const lane_f mx = max_lanes(r, max_lanes(g, b));
    const lane_f mn = min_lanes(r, min_lanes(g, b));
    const lane_f l = (mx + mn) * splat(0.5f);
    const lane_f delta = mx - mn;
    const lane_f s = select(l > splat(0.5f), delta / ((splat(2.0f) - mx) - mn), delta / (mx + mn));
    const lane_f h_r = (g - b) / delta + select(g < b, splat(6.0f), zero);
    const lane_f h_g = (b - r) / delta + splat(2.0f);
    const lane_f h_b = (r - g) / delta + splat(4.0f);
    const lane_f h = select(mx == r, h_r, select(mx == g, h_g, h_b)) / splat(6.0f);
    const lane_i grey = delta <= splat(1e-6f);
    return {select(grey, zero, h), select(grey, zero, s), l};
}

inline lane_f hue_to_rgb_lanes(lane_f p, lane_f q, lane_f t) {
    const lane_f one = splat(1.0f);
    t = select(t < splat(0.0f), t + one, t);
    t = select(t > one, t - one, t);
    const lane_f rising = p + (q - p) * splat(6.0f) * t;
    const lane_f falling = p + (q - p) * (splat(0.6666667f) - t) * splat(6.0f);
    return select(t < splat(0.16666667f), rising,
                  select(t < splat(0.5f), q, select(t < splat(0.6666667f), falling, p)));
}

inline void hsl_to_rgb_lanes(lane_f h, lane_f s, lane_f l, lane_f& r, lane_f& g, lane_f& b) {
    const lane_f q = select(l < splat(0.5f), (s + splat(1.0f)) * l, (l + s) - l * s);
    const lane_f p = splat(2.0f) * l - q;
    const lane_i grey = s <= splat(1e-6f);
    r = select(grey, l, hue_to_rgb_lanes(p, q, h + splat(0.33333334f)));
    g = select(grey, l, hue_to_rgb_lanes(p, q, h));
    b = select(grey, l, hue_to_rgb_lanes(p, q, h - splat(0.33333334f)));
}

inline lane_f luma_lanes(lane_f r, lane_f g, lane_f b) {
    return splat(0.7152f) * g + splat(0.2126f) * r + splat(0.0722f) * b;
}

inline lane_f dissolve_threshold_lanes(lane_i x, std::int32_t y) {
    lane_u h = splat_u(static_cast<std::uint32_t>(y) * 668265263u) +
               reinterpret_cast<lane_u>(x) * splat_u(374761393u);
    h ^= h >> 13;
    h *= splat_u(1274126177u);
    const lane_u t = (h ^ (h >> 16)) & splat_u(0xFFFFu);
    return to_float(reinterpret_cast<lane_i>(t)) / splat(65535.0f);
}

// One group: texels of channels tr, tg, tb, ta (0..255 each) over pixels d (packed RGBA).
// `valid` marks the lanes to draw. Returns the lanes blended (not keyed, not clear) and writes the
// result to `out`.
// Inlined into every row loop: across a call the lanes would go through memory.
#define TINDREL_LANE_INLINE inline __attribute__((always_inline))

// The lanes of `active` whose texel the layer's colour key leaves.
TINDREL_LANE_INLINE lane_i unkeyed(lane_f tr, lane_f tg, lane_f tb, lane_i active, const layer_row_params& p) {
    if (!p.key_on) return active;
    const auto near = [&](lane_f c, std::int32_t key) {
        const lane_i diff = to_int(c) - splat_int(key);
        const lane_i magnitude = diff < splat_int(0) ? -diff : diff;
        return magnitude <= splat_int(p.key_tolerance);
    };
    return active & ~(near(tr, p.key_r) & near(tg, p.key_g) & near(tb, p.key_b));
}

// A texel's coverage: the texel's alpha unit times the opacity, at most 1, and whether it is
// above 0 (the lanes it writes).
struct lane_coverage {
    lane_f k;
    lane_f keep;  // 1 - k
    lane_i write;
};

TINDREL_LANE_INLINE lane_coverage coverage_of(lane_f ta, float opacity) {
    const lane_f k = unit_of_whole(ta) * splat(opacity);
    const lane_i write = k > splat(0.0f);
    // k > 1 ? 1 : k in one instruction; a NaN k (0 times an infinite opacity) gives 1 here, but
    // such a lane is not written.
    const lane_f clamped = lane_min(k, splat(1.0f));
    return {clamped, splat(1.0f) - clamped, write};
}

// The blend of texel channels tr, tg, tb (0..255 each) at coverage c over pixels d (packed
// RGBA), written to `out` in the lanes of `active` the coverage writes.
// With EveryLane the caller knows that every lane is written (active and c.write set in all of
// them, not dissolved), and the pixels below are not kept.
template <int Mode, bool EveryLane = false>
TINDREL_LANE_INLINE void blend_covered(lane_f tr, lane_f tg, lane_f tb, const lane_coverage& c, lane_u d, lane_i active,
                                       lane_i x, std::int32_t y, lane_u& out) {
    static_assert(!(EveryLane && Mode == 1), "dissolve leaves lanes unwritten");
    const lane_f k = c.k;
    lane_i write = active & c.write;
    const lane_f sr = unit_of_whole(tr);
    const lane_f sg = unit_of_whole(tg);
    const lane_f sb = unit_of_whole(tb);
    lane_u r, g, b;
    if constexpr (Mode == 1) {
        write &= ~(dissolve_threshold_lanes(x, y) > k);
        r = colour_byte(sr);
        g = colour_byte(sg);
        b = colour_byte(sb);
    } else {
        const lane_f dr = unit_of(lane_byte<0>(d));
        const lane_f dg = unit_of(lane_byte<1>(d));
        const lane_f db = unit_of(lane_byte<2>(d));
        lane_f vr, vg, vb;
        if constexpr (Mode == 7 || Mode == 12) {
            const lane_f ls = luma_lanes(sr, sg, sb);
            const lane_f ld = luma_lanes(dr, dg, db);
            const lane_i take_source = Mode == 7 ? ld > ls : ls > ld;
            vr = select(take_source, sr, dr);
            vg = select(take_source, sg, dg);
            vb = select(take_source, sb, db);
        } else if constexpr (Mode >= 24 && Mode <= 27) {
            const hsl_lanes hs = rgb_to_hsl_lanes(sr, sg, sb);
            const hsl_lanes hd = rgb_to_hsl_lanes(dr, dg, db);
            if constexpr (Mode == 24) hsl_to_rgb_lanes(hs.h, hd.s, hd.l, vr, vg, vb);
            else if constexpr (Mode == 25) hsl_to_rgb_lanes(hd.h, hs.s, hd.l, vr, vg, vb);
            else if constexpr (Mode == 26) hsl_to_rgb_lanes(hs.h, hs.s, hd.l, vr, vg, vb);
            else hsl_to_rgb_lanes(hd.h, hd.s, hs.l, vr, vg, vb);
        } else {
            vr = channel_value_lanes<Mode>(sr, dr);
            vg = channel_value_lanes<Mode>(sg, dg);
            vb = channel_value_lanes<Mode>(sb, db);
        }
        const lane_f keep = c.keep;
        if constexpr (value_never_negative<Mode>) {
            // Lanes with k outside 0..1 are not written.
            r = colour_byte_of_positive(keep * dr + k * vr);
            g = colour_byte_of_positive(keep * dg + k * vg);
            b = colour_byte_of_positive(keep * db + k * vb);
        } else {
            r = colour_byte(keep * dr + k * vr);
            g = colour_byte(keep * dg + k * vg);
            b = colour_byte(keep * db + k * vb);
        }
    }
    const lane_u blended = lane_pack_opaque(r, g, b);
    if constexpr (EveryLane) out = blended;
    else out = write ? blended : d;
}

template <int Mode>
TINDREL_LANE_INLINE lane_i blend_texels(lane_f tr, lane_f tg, lane_f tb, lane_f ta, lane_u d, lane_i valid,
                                        const layer_row_params& p, lane_i x, std::int32_t y, lane_u& out) {
    const lane_i active = unkeyed(tr, tg, tb, valid & (ta != splat(0.0f)), p);
    out = d;
    if (!lane_any(active)) return active;
    blend_covered<Mode>(tr, tg, tb, coverage_of(ta, p.opacity), d, active, x, y, out);
    return active;
}

// blend_texels of packed RGBA texels t.
template <int Mode>
TINDREL_LANE_INLINE lane_i blend_group(lane_u t, lane_u d, lane_i valid, const layer_row_params& p, lane_i x, std::int32_t y,
                          lane_u& out) {
    return blend_texels<Mode>(to_float(lane_byte<0>(t)), to_float(lane_byte<1>(t)), to_float(lane_byte<2>(t)),
                              to_float(lane_byte<3>(t)), d, valid, p, x, y, out);
}

template <int Mode>
std::uint64_t blend_row(const std::uint8_t* texels, std::uint8_t* dst, int count, const layer_row_params& params,
                        int x0, int y) {
    lane_i blended = splat_int(0);
    lane_i x = splat_int(x0) + lane_iota();
    const lane_i all = splat_int(-1);
    int i = 0;
    for (; i + lane_width <= count; i += lane_width, x += splat_int(lane_width)) {
        lane_u t, d, out;
        __builtin_memcpy(&t, texels + static_cast<std::size_t>(i) * 4u, sizeof t);
        __builtin_memcpy(&d, dst + static_cast<std::size_t>(i) * 4u, sizeof d);
        const lane_i active = blend_group<Mode>(t, d, all, params, x, y, out);
        if (!lane_any(active)) continue;
        blended -= active;
        __builtin_memcpy(dst + static_cast<std::size_t>(i) * 4u, &out, sizeof out);
    }
    if (i < count) {
        const int rest = count - i;
        lane_u t = splat_u(0u), d = splat_u(0u), out;
        __builtin_memcpy(&t, texels + static_cast<std::size_t>(i) * 4u, static_cast<std::size_t>(rest) * 4u);
        __builtin_memcpy(&d, dst + static_cast<std::size_t>(i) * 4u, static_cast<std::size_t>(rest) * 4u);
        const lane_i active = blend_group<Mode>(t, d, lane_iota() < splat_int(rest), params, x, y, out);
        blended -= active;
        __builtin_memcpy(dst + static_cast<std::size_t>(i) * 4u, &out, static_cast<std::size_t>(rest) * 4u);
    }
    return static_cast<std::uint64_t>(lane_sum(blended));
}

// horizontal_row's group of columns from i, in the first Channels planes.
template <int Channels>
TINDREL_LANE_INLINE void horizontal_group(const std::uint8_t* row, int row_width, const int* i0, const int* i1,
                                          const float* fx, int i, float* planes, std::size_t plane) {
    const lane_u a = lane_gather(row, row_width, i0 + i);
    const lane_u b = lane_gather(row, row_width, i1 + i);
    lane_f f;
    __builtin_memcpy(&f, fx + i, sizeof f);
    const auto channel = [&](int c, lane_i a_c, lane_i b_c) __attribute__((always_inline)) {
        const lane_f c0 = to_float(a_c);
        const lane_f h = c0 + (to_float(b_c) - c0) * f;
        __builtin_memcpy(planes + static_cast<std::size_t>(c) * plane + static_cast<std::size_t>(i), &h, sizeof h);
    };
    channel(0, lane_byte<0>(a), lane_byte<0>(b));
    channel(1, lane_byte<1>(a), lane_byte<1>(b));
    channel(2, lane_byte<2>(a), lane_byte<2>(b));
    if constexpr (Channels == 4) channel(3, lane_byte<3>(a), lane_byte<3>(b));
}

template <int Channels>
void horizontal_row(const std::uint8_t* row, int row_width, const int* i0, const int* i1, const float* fx, int count,
                    float* planes, std::size_t plane, const int*) {
    for (int i = 0; i < count; i += lane_width) horizontal_group<Channels>(row, row_width, i0, i1, fx, i, planes, plane);
}

// The lanes of the group of columns from i: i0 less the group's first i0, each below lane_width
// as an unsigned value when the group's pixels lie within lane_width of its first.
TINDREL_LANE_INLINE lane_i group_offsets(const int* i0, int i, bool& narrow) {
    lane_i at;
    __builtin_memcpy(&at, i0 + i, sizeof at);
    const lane_i rel = at - splat_int(i0[i]);
    narrow = !lane_any(reinterpret_cast<lane_i>(reinterpret_cast<lane_u>(rel) >= splat_u(lane_width)));
    return rel;
}

void adjacent_groups(const int* i0, int count, int* groups) {
    int i = 0;
    for (; i + lane_width <= count; i += lane_width) {
        bool narrow;
        const lane_i rel = group_offsets(i0, i, narrow);
        __builtin_memcpy(groups + i, &rel, sizeof rel);
        if (!narrow) groups[i] = -1;
    }
    for (; i < count; i += lane_width) groups[i] = -1;
}

// Widest run of source pixels horizontal_adjacent_row takes in two steps.
constexpr int adjacent_span_max = 1024;
constexpr int adjacent_levels = adjacent_span_max + 3 * layer_row_group;

// horizontal_row where i0 does not fall along the columns and each i1 is the pixel after its i0
// (the last pixel's own): a picture enlarged at least twofold first turns the pixels it reads
// into floats c and steps c[i1] - c[i0] once, and each group of columns then takes its c0 and
// c1 - c0 by a permute of those (the subtraction the same for the columns sharing a pixel pair),
// where horizontal_row converts and subtracts two gathered pixels a column.
template <int Channels, bool Grouped>
void horizontal_adjacent_body(const std::uint8_t* row, int row_width, const int* i0, const int* i1, const float* fx,
                              int count, float* planes, std::size_t plane, const int* groups) {
    const int lo = i0[0];
    const int span = i0[count - 1] - lo + 1;
    if (!lane_permutes || span > adjacent_span_max || 2 * span > count) {
        horizontal_row<Channels>(row, row_width, i0, i1, fx, count, planes, plane, groups);
        return;
    }
    // level[c][k] is channel c of pixel min(lo + k, row_width - 1), step[c][k] is
    // level[c][k + 1] - level[c][k]: a group whose first column reads pixel lo + k < lo + span
    // and whose others lie within lane_width of it reads both below span + lane_width, and the
    // steps there read levels up to span + lane_width.
    alignas(64) float level[4][adjacent_levels];
    alignas(64) float step[4][adjacent_levels];
    const int steps = span + lane_width;
    const int levels = steps + lane_width;
    for (int k = 0; k < levels; k += lane_width) {
        lane_u p;
        if (lo + k + lane_width <= row_width) {
            __builtin_memcpy(&p, row + static_cast<std::size_t>(lo + k) * 4u, sizeof p);
        } else {
            int at[lane_width];
            for (int j = 0; j < lane_width; ++j) at[j] = lo + k + j < row_width ? lo + k + j : row_width - 1;
            p = lane_gather(row, row_width, at);
        }
        const lane_f c[4] = {to_float(lane_byte<0>(p)), to_float(lane_byte<1>(p)), to_float(lane_byte<2>(p)),
                             Channels == 4 ? to_float(lane_byte<3>(p)) : splat(0.0f)};
        for (int ch = 0; ch < Channels; ++ch) __builtin_memcpy(&level[ch][k], &c[ch], sizeof c[ch]);
    }
    for (int k = 0; k < steps; k += lane_width) {
        for (int ch = 0; ch < Channels; ++ch) {
            lane_f here, next;
            __builtin_memcpy(&here, &level[ch][k], sizeof here);
            __builtin_memcpy(&next, &level[ch][k + 1], sizeof next);
            const lane_f d = next - here;
            __builtin_memcpy(&step[ch][k], &d, sizeof d);
        }
    }
    for (int i = 0; i < count; i += lane_width) {
        // A group reaching beyond lane_width pixels (or into the tables' padding) goes the long way.
        lane_i rel;
        if constexpr (Grouped) {
            if (groups[i] < 0) {
                horizontal_group<Channels>(row, row_width, i0, i1, fx, i, planes, plane);
                continue;
            }
            __builtin_memcpy(&rel, groups + i, sizeof rel);
        } else {
            bool narrow;
            rel = group_offsets(i0, i, narrow);
            if (!narrow) {
                horizontal_group<Channels>(row, row_width, i0, i1, fx, i, planes, plane);
                continue;
            }
        }
        const int base = i0[i] - lo;
        lane_f f;
        __builtin_memcpy(&f, fx + i, sizeof f);
        for (int ch = 0; ch < Channels; ++ch) {
            lane_f c0, d;
            __builtin_memcpy(&c0, &level[ch][base], sizeof c0);
            __builtin_memcpy(&d, &step[ch][base], sizeof d);
            const lane_f h = lane_permute(c0, rel) + lane_permute(d, rel) * f;
            __builtin_memcpy(planes + static_cast<std::size_t>(ch) * plane + static_cast<std::size_t>(i), &h, sizeof h);
        }
    }
}

template <int Channels>
void horizontal_adjacent_row(const std::uint8_t* row, int row_width, const int* i0, const int* i1, const float* fx,
                             int count, float* planes, std::size_t plane, const int* groups) {
    if (groups != nullptr) horizontal_adjacent_body<Channels, true>(row, row_width, i0, i1, fx, count, planes, plane, groups);
    else horizontal_adjacent_body<Channels, false>(row, row_width, i0, i1, fx, count, planes, plane, nullptr);
}

// Channel c of one group's texels: top + (bottom - top) * fy truncated, as bilinear_layer_texel
// finishes a texel. Its clamp to 0..255 is left out: top and bottom are bytes or x + (y - x) * f of
// bytes, with f and fy in 0..1, and x + (y - x) * f of x, y in 0..255 stays in 0..255 because each
// rounding is monotonic and 255 + half an ulp of 255 rounds to 255.
TINDREL_LANE_INLINE lane_f vertical_channel(const float* top, const float* bottom, std::size_t plane, int c, int i, lane_f fy) {
    const std::size_t at = static_cast<std::size_t>(c) * plane + static_cast<std::size_t>(i);
    lane_f t, b;
    __builtin_memcpy(&t, top + at, sizeof t);
    __builtin_memcpy(&b, bottom + at, sizeof b);
    return lane_trunc(t + (b - t) * fy);
}

// With Opaque, both source rows are opaque where this row reads them: every texel's alpha is then
// 255 + (255 - 255) * fy = 255, so no group is clear and every texel has the same coverage.
template <int Mode, bool Opaque>
std::uint64_t vertical_blend_row(const float* top, const float* bottom, std::size_t plane, float fy, std::uint8_t* dst,
                                 int count, const layer_row_params& row_params, int x0, int y) {
    // A copy: the row's stores could alias the caller's, so its fields would be loaded every group.
    const layer_row_params params = row_params;
    const lane_f f = splat(fy);
    lane_i blended = splat_int(0);
    const lane_coverage opaque = coverage_of(splat(255.0f), params.opacity);
    const bool cover = Opaque && Mode == 0 && params.opacity >= 1.0f && !params.key_on;
    // Opaque texels without a key are all active, and their coverage writes every lane or none:
    // when it writes them all, a whole group's blend replaces its pixels outright and is counted
    // without a mask.
    const bool every = Opaque && Mode != 1 && !params.key_on && !lane_any(~opaque.write);
    std::uint64_t whole_groups = 0;
    // The group of columns from i, `rest` of them: lane_width in every whole group, fewer only
    // in the last one.
    const auto group_at = [&](int i, int rest, auto whole_type) __attribute__((always_inline)) {
        constexpr bool whole = decltype(whole_type)::value;
        const lane_i x = splat_int(x0 + i) + lane_iota();
        const lane_i valid = whole ? splat_int(-1) : lane_iota() < splat_int(rest);
        lane_f ta = splat(255.0f);
        if constexpr (!Opaque) {
            // Alpha first: a group of clear texels (most of a sparse effect picture) blends
            // nothing, so its colour channels are never worked out.
            ta = vertical_channel(top, bottom, plane, 3, i, f);
            if (!lane_any(valid & (ta != splat(0.0f)))) return;
        }
        const lane_f tr = vertical_channel(top, bottom, plane, 0, i, f);
        const lane_f tg = vertical_channel(top, bottom, plane, 1, i, f);
        const lane_f tb = vertical_channel(top, bottom, plane, 2, i, f);
        std::uint8_t* at = dst + static_cast<std::size_t>(i) * 4u;
        lane_u d = splat_u(0u), out;
        if constexpr (whole && Opaque && Mode != 1) {
            if (cover || every) {
                if (cover) {
                    // k is 1: keep * d + k * s is 0 + s, and colour_byte(c / 255) is c for every
                    // byte c (checked on every path), so the pixel below is not read.
                    out = lane_pack_opaque(reinterpret_cast<lane_u>(to_int(tr)), reinterpret_cast<lane_u>(to_int(tg)),
                                           reinterpret_cast<lane_u>(to_int(tb)));
                } else {
                    __builtin_memcpy(&d, at, sizeof d);
                    blend_covered<Mode, true>(tr, tg, tb, opaque, d, valid, x, y, out);
                }
                __builtin_memcpy(at, &out, sizeof out);
                ++whole_groups;
                return;
            }
        }
        const std::size_t bytes = whole ? sizeof d : static_cast<std::size_t>(rest) * 4u;
        __builtin_memcpy(&d, at, bytes);
        lane_i active;
        if constexpr (Opaque) {
            active = unkeyed(tr, tg, tb, valid, params);
            out = d;
            if (lane_any(active)) blend_covered<Mode>(tr, tg, tb, opaque, d, active, x, y, out);
        } else {
            active = blend_texels<Mode>(tr, tg, tb, ta, d, valid, params, x, y, out);
        }
        if (whole && !lane_any(active)) return;
        blended -= active;
        __builtin_memcpy(at, &out, bytes);
    };
    int i = 0;
    for (; i + lane_width <= count; i += lane_width) group_at(i, lane_width, std::true_type{});
    if (i < count) group_at(i, count - i, std::false_type{});
    return static_cast<std::uint64_t>(lane_sum(blended)) + whole_groups * static_cast<std::uint64_t>(lane_width);
}

void channel_units(const std::int32_t* channels, float* units) {
    for (int i = 0; i < layer_row_group; i += lane_width) {
        lane_i c;
        __builtin_memcpy(&c, channels + i, sizeof c);
        const lane_f u = unit_of(c);
        __builtin_memcpy(units + i, &u, sizeof u);
    }
}

template <std::size_t... M>
constexpr layer_row_kernels make_layer_row_kernels(std::index_sequence<M...>) {
    return {&channel_units,
            &adjacent_groups,
            &horizontal_row<4>,
            &horizontal_adjacent_row<4>,
            &horizontal_row<3>,
            &horizontal_adjacent_row<3>,
            {&vertical_blend_row<static_cast<int>(M), false>...},
            {&vertical_blend_row<static_cast<int>(M), true>...},
            {&blend_row<static_cast<int>(M)>...}};
}

// This instruction set's kernels, returned by the including file's layer_row_kernels_<path>.
constexpr layer_row_kernels these_kernels = make_layer_row_kernels(std::make_index_sequence<28>{});

#undef TINDREL_LANE_INLINE

}  // namespace
}  // namespace velmar::gamedev::engine::playback
