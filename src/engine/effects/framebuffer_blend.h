/*
 * Computes one opaque result pixel from a source, a destination, an opacity and a mode number.
 * with_blend_mode turns the number into a compile-time constant, and blend_mode_pixel then scales
 * the bytes to 0..1 through the shared constant table and works out the coverage. The mode's
 * colour comes from a per-channel formula, a luma comparison or a trip through HSL, and is mixed
 * with the destination by coverage. Dissolve instead picks source or destination whole.
 * Intermediate colours may leave 0..1; blend_rgb_to_color clamps them at the end.
 */
#pragma once

#include <cmath>
#include <cstdint>

#include "renderer/geometry/color_u8.h"

// The per-pixel arithmetic of the 28 framebuffer blend modes. The mode's
// record (number, id, label) lives in engine/project/blend_methods.h; drawing
// code picks blend_mode_pixel<mode> once per layer, so the pixel loops hold
// no virtual call or switch.
namespace velmar::gamedev::engine {

// All three are 0..1, hue included: it is a fraction of a full turn, so green sits at 1/3.
struct hsl_color {
    float h;
    float s;
    float l;
};

struct rgb_color {
    float r;
    float g;
    float b;
};

// c / 255 for every byte, worked out once: the same floats as the division.
struct unit_byte_table {
    float value[256];
    constexpr unit_byte_table() : value() {
        for (int c = 0; c < 256; ++c) value[c] = static_cast<float>(c) / 255.0f;
    }
};
inline constexpr unit_byte_table unit_bytes{};

// The comparison with 0 comes first so that NaN fails it and becomes 0.
inline float clamp_unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Each channel clamped to 0..1, times 255, truncated (NaN gives 0); alpha 255.
inline renderer::color_u8 blend_rgb_to_color(float r, float g, float b) {
    const auto byte = [](float v) {
        float c = clamp_unit(v) * 255.0f;
        if (c > 255.0f) c = 255.0f;
        return static_cast<std::uint8_t>(c);
    };
    return {byte(r), byte(g), byte(b), 255};
}

// A source of 0.5 returns d unchanged; darker sources darken and lighter ones lighten. The two
// curves in dd meet at d = 0.25, where the polynomial and the square root both give 0.5, so there
// is no visible step.
inline float soft_light_curve(float d, float s) {
    if (s <= 0.5f) return d - (1.0f - 2.0f * s) * d * (1.0f - d);
    const float dd = d <= 0.25f ? ((16.0f * d - 12.0f) * d + 4.0f) * d : std::sqrt(d);
    return d + (2.0f * s - 1.0f) * (dd - d);
}

// Burns with the doubled source up to 0.5 and dodges above it. For d = 0.75 and s = 0.25, t is
// 0.5, q is 0.5 and the result 0.5.
inline float vivid_light(float d, float s) {
    if (s <= 0.5f) {
        const float t = 2.0f * s;
        // Zero would be the divisor below; a black source gives black even over white.
        if (t <= 0.0f) return 0.0f;
        const float q = (1.0f - d) / t;
        return 1.0f - (q < 1.0f ? q : 1.0f);
    }
    const float t = (s - 0.5f) * 2.0f;
    // Near a full source the divisor 1 - t vanishes, so the result is fixed at 1, even over black.
    if (t >= 1.0f || std::fabs(1.0f - t) <= 1e-6f) return 1.0f;
    const float q = d / (1.0f - t);
    return q < 1.0f ? q : 1.0f;
}

inline hsl_color rgb_to_hsl(float r, float g, float b) {
    const float mx = std::fmax(r, std::fmax(g, b));
    const float mn = std::fmin(r, std::fmin(g, b));
    const float l = (mx + mn) * 0.5f;
    const float delta = mx - mn;
    // Greys have no hue, and black or white would divide by zero in the saturation below. They get
    // hue 0 and saturation 0.
    if (delta <= 1e-6f) return {0.0f, 0.0f, l};
    const float s = l > 0.5f ? delta / ((2.0f - mx) - mn) : delta / (mx + mn);
    float h;
    if (mx == r) {
        // Hue is counted in sixths of a turn until the return. Adding 6 when g < b keeps it from
        // going negative: (1, 0, 0.5) gives 5.5, then 0.917.
        h = (g - b) / delta + (g < b ? 6.0f : 0.0f);
    } else if (mx == g) {
        h = (b - r) / delta + 2.0f;
    } else {
        h = (r - g) / delta + 4.0f;
    }
    return {h / 6.0f, s, l};
}

// One channel of the hue wheel: up from p to q in the first sixth, q until the half, down again
// until two thirds, then p. The callers shift t by a third at most, so a single wrap brings it
// back into 0..1.
inline float hue_to_rgb(float p, float q, float t) {
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (t < 0.16666667f) return p + (q - p) * 6.0f * t;
    if (t < 0.5f) return q;
    if (t < 0.6666667f) return p + (q - p) * (0.6666667f - t) * 6.0f;
    return p;
}

inline rgb_color hsl_to_rgb(float h, float s, float l) {
    if (s <= 1e-6f) return {l, l, l};
    // q is the highest channel and p the lowest, placed evenly around l. With s = 1 and l = 0.5
    // they are 1 and 0.
    const float q = l < 0.5f ? (s + 1.0f) * l : (l + s) - l * s;
    const float p = 2.0f * l - q;
    return {hue_to_rgb(p, q, h + 0.33333334f), hue_to_rgb(p, q, h), hue_to_rgb(p, q, h - 0.33333334f)};
}

// The weights add up to 1, so white has luma 1.
inline float blend_luma(float r, float g, float b) { return 0.7152f * g + 0.2126f * r + 0.0722f * b; }

// The dissolve threshold of pixel (x, y): a fixed pattern in 0..1.
inline float dissolve_threshold(std::int32_t x, std::int32_t y) {
    // Unsigned arithmetic makes the overflow wrap in a defined way, also for negative coordinates.
    // Time is not an input, so the pattern stands still between frames.
    std::uint32_t h = static_cast<std::uint32_t>(y) * 668265263u + static_cast<std::uint32_t>(x) * 374761393u;
    h ^= h >> 13;
    h *= 1274126177u;
    const std::uint32_t t = (h ^ (h >> 16)) & 0xFFFFu;
    return static_cast<float>(t) / 65535.0f;
}

// The value v of a per-channel mode (every mode but 1, 7, 12 and 24..27).
template <int Mode>
inline float blend_channel_value(float s, float d) {
    // Values are left unclamped on purpose of the final mix: mode 3 with s = d = 0.75 gives 1.5,
    // which at coverage 0.5 mixes to 1.125 and ends at 1. Clamping here would give 0.875.
    if constexpr (Mode == 2) return s < d ? s : d;
    else if constexpr (Mode == 3 || Mode == 11) return d + s;
    else if constexpr (Mode == 4) return d * s;
    else if constexpr (Mode == 5) {
        if (s <= 0.0f) return 0.0f;
        const float q = (1.0f - d) / s;
        return 1.0f - (q < 1.0f ? q : 1.0f);
    } else if constexpr (Mode == 6) return d + s - 1.0f;
    else if constexpr (Mode == 8) return s > d ? s : d;
    else if constexpr (Mode == 9) return 1.0f - (1.0f - d) * (1.0f - s);
    else if constexpr (Mode == 10) {
        if (s >= 1.0f || std::fabs(1.0f - s) <= 1e-6f) return 1.0f;
        const float q = d / (1.0f - s);
        return q < 1.0f ? q : 1.0f;
    } else if constexpr (Mode == 13) return d <= 0.5f ? 2.0f * d * s : 1.0f - 2.0f * (1.0f - d) * (1.0f - s);
    else if constexpr (Mode == 14) return soft_light_curve(d, s);
    else if constexpr (Mode == 15) return s <= 0.5f ? 2.0f * s * d : 1.0f - 2.0f * (1.0f - s) * (1.0f - d);
    else if constexpr (Mode == 16) return vivid_light(d, s);
    else if constexpr (Mode == 17) return 2.0f * s + d - 1.0f;
    else if constexpr (Mode == 18) {
        // Up to the middle the doubled source caps the destination; above it the rescaled source
        // is a floor. At s = 0.5 the cap is 1, so d passes through.
        if (s <= 0.5f) {
            const float t = 2.0f * s;
            return t < d ? t : d;
        }
        const float t = 2.0f * (s - 0.5f);
        return t > d ? t : d;
    } else if constexpr (Mode == 19) return vivid_light(d, s) < 0.5f ? 0.0f : 1.0f;
    else if constexpr (Mode == 20) return std::fabs(d - s);
    else if constexpr (Mode == 21) return d + s - 2.0f * d * s;
    else if constexpr (Mode == 22) return d - s;
    else if constexpr (Mode == 23) return std::fabs(s) <= 1e-6f ? 1.0f : d / s;
    else return s;  // 0 normal
}

// Blends src over dst by mode Mode (0..27) with the layer opacity at target
// pixel (x, y). Every touched pixel comes out opaque; a coverage of 0 (or NaN)
// returns dst unchanged, alpha included.
template <int Mode>
inline renderer::color_u8 blend_mode_pixel(renderer::color_u8 src, renderer::color_u8 dst, float opacity,
                                           std::int32_t x, std::int32_t y) {
    const float* unit = unit_bytes.value;
    float k = unit[src.a] * opacity;
    if (!(k > 0.0f)) return dst;
    // An opacity above 1 would otherwise make the destination's share negative.
    if (k > 1.0f) k = 1.0f;
    const float sr = unit[src.r];
    const float sg = unit[src.g];
    const float sb = unit[src.b];
    if constexpr (Mode == 1) {
        // Coverage decides how many pixels switch to the source, not how strongly they mix: 0.25
        // takes about a quarter of them. At 1 none is rejected, since thresholds stop at 1.
        if (dissolve_threshold(x, y) > k) return dst;
        return blend_rgb_to_color(sr, sg, sb);
    } else {
        const float dr = unit[dst.r];
        const float dg = unit[dst.g];
        const float db = unit[dst.b];
        float vr, vg, vb;
        if constexpr (Mode == 7 || Mode == 12) {
            const float ls = blend_luma(sr, sg, sb);
            const float ld = blend_luma(dr, dg, db);
            // The whole colour comes from one side, so channels are never combined from both. Blue
            // (luma 0.0722) over red (0.2126) wins in mode 7 and loses in mode 12; a tie keeps the
            // destination.
            const bool take_source = Mode == 7 ? ld > ls : ls > ld;
            vr = take_source ? sr : dr;
            vg = take_source ? sg : dg;
            vb = take_source ? sb : db;
        } else if constexpr (Mode >= 24 && Mode <= 27) {
            const hsl_color hs = rgb_to_hsl(sr, sg, sb);
            const hsl_color hd = rgb_to_hsl(dr, dg, db);
            rgb_color v;
            // Only the components taken from hs change the destination. A grey source has hue 0,
            // so mode 24 turns a coloured destination red.
            if constexpr (Mode == 24) v = hsl_to_rgb(hs.h, hd.s, hd.l);
            else if constexpr (Mode == 25) v = hsl_to_rgb(hd.h, hs.s, hd.l);
            else if constexpr (Mode == 26) v = hsl_to_rgb(hs.h, hs.s, hd.l);
            else v = hsl_to_rgb(hd.h, hd.s, hs.l);
            vr = v.r;
            vg = v.g;
            vb = v.b;
        } else {
            vr = blend_channel_value<Mode>(sr, dr);
            vg = blend_channel_value<Mode>(sg, dg);
            vb = blend_channel_value<Mode>(sb, db);
        }
        const float keep = 1.0f - k;
        return blend_rgb_to_color(keep * dr + k * vr, keep * dg + k * vg, keep * db + k * vb);
    }
}

// Mode numbers outside 0..27 blend as normal, like find_framebuffer_blend_method.
inline int sanitize_blend_mode(std::int32_t mode) { return mode >= 0 && mode <= 27 ? mode : 0; }

// One blend with the mode chosen at run time: tests and one-off pixels. Loops
// pick blend_mode_pixel<mode> once instead.
renderer::color_u8 blend_framebuffer_pixel(std::int32_t mode, renderer::color_u8 src, renderer::color_u8 dst,
                                           float opacity, std::int32_t x, std::int32_t y);

// Calls fn(std::integral_constant<int, mode>) for the sanitized mode; the way
// a drawing routine instantiates its loop once per mode.
template <typename Fn>
decltype(auto) with_blend_mode(std::int32_t mode, Fn&& fn);

}  // namespace velmar::gamedev::engine

#include <type_traits>
#include <utility>

namespace velmar::gamedev::engine {

template <typename Fn>
decltype(auto) with_blend_mode(std::int32_t mode, Fn&& fn) {
    // Each case instantiates fn, so its body must compile for all 28 modes and return the same
    // type for each, as decltype(auto) requires.
    switch (sanitize_blend_mode(mode)) {
#define TINDREL_BLEND_CASE(n) \
    case n:                   \
        return std::forward<Fn>(fn)(std::integral_constant<int, n>{});
        TINDREL_BLEND_CASE(1) TINDREL_BLEND_CASE(2) TINDREL_BLEND_CASE(3) TINDREL_BLEND_CASE(4)
        TINDREL_BLEND_CASE(5) TINDREL_BLEND_CASE(6) TINDREL_BLEND_CASE(7) TINDREL_BLEND_CASE(8)
        TINDREL_BLEND_CASE(9) TINDREL_BLEND_CASE(10) TINDREL_BLEND_CASE(11) TINDREL_BLEND_CASE(12)
        TINDREL_BLEND_CASE(13) TINDREL_BLEND_CASE(14) TINDREL_BLEND_CASE(15) TINDREL_BLEND_CASE(16)
        TINDREL_BLEND_CASE(17) TINDREL_BLEND_CASE(18) TINDREL_BLEND_CASE(19) TINDREL_BLEND_CASE(20)
        TINDREL_BLEND_CASE(21) TINDREL_BLEND_CASE(22) TINDREL_BLEND_CASE(23) TINDREL_BLEND_CASE(24)
        TINDREL_BLEND_CASE(25) TINDREL_BLEND_CASE(26) TINDREL_BLEND_CASE(27)
#undef TINDREL_BLEND_CASE
        default:
            // Mode 0 has no case above and arrives here, along with the numbers sanitized to 0.
            return std::forward<Fn>(fn)(std::integral_constant<int, 0>{});
    }
}

}  // namespace velmar::gamedev::engine
