#pragma once

// The lit-span stages, written once for any vector width: `S` is simd4::ops, simd8::ops or
// simd16::ops. Included by lit_span.cpp and, under their targets, by lit_span_avx2.cpp and
// lit_span_avx512.cpp; every header these stages use is included before, so no shared inline
// function is compiled for a wider target.

#include <algorithm>
#include <cmath>

#include "renderer/asin_lanes.h"
#include "renderer/atan2_lanes.h"
#include "renderer/float_clamp.h"
#include "renderer/gather_lanes.h"
#include "renderer/lit_span.h"
#include "renderer/normalize_or.h"
#include "renderer/scene.h"
#include "renderer/shadow_map_lanes.h"
#include "renderer/vector_pow.h"

namespace velmar::gamedev::renderer::lit_span_stages {

// Every stage works on S::width lanes at once with selects, no branches. A division or square root
// is done on every lane and its result picked or dropped afterwards: the lanes that use it get
// exactly the value the per-pixel path computes, the others throw theirs away.
// A span's stages run over `Lanes` lanes: lit_span_lanes, or fewer for a short span where the
// ops offer narrower registers.
template <int Lanes>
struct alignas(64) span_state {
    static constexpr int lanes = Lanes;
    float px[lanes], py[lanes], pz[lanes];  // world position
    float nx[lanes], ny[lanes], nz[lanes];  // normal, turned to the eye
    float vx[lanes], vy[lanes], vz[lanes];  // view direction
    float cr[lanes], cg[lanes], cb[lanes];  // colour channels
    float amb_r[lanes], amb_g[lanes], amb_b[lanes];
    float dif_r[lanes], dif_g[lanes], dif_b[lanes];
    float spec_sum[lanes], spc_r[lanes], spc_g[lanes], spc_b[lanes];
    float shine_weight[lanes], shine_sum[lanes];
};

// One light's diffuse and ambient share; live lanes, attenuation, the shadow factor and the
// specular base out. `live_out` gets each lane's mask (all bits set or none). The shadow lookup
// runs only for the live lanes among `real` (the span's pixels), as the per-pixel path asks it.
// `map`: the light's lit_span_shadow_map.
template <class S, bool Directional, bool Spot, int Lanes>
void light_stage(const lit_span_setup& s, const PreparedLight& light, const shadow_map* map, span_state<Lanes>& t,
                 unsigned real, int* live_out, float* atten_out, float* base_out, float* shadow_out) {
    constexpr int lanes = Lanes;
    using vf = typename S::f;
    using vi = typename S::i;
    const vi ranged = S::all_lanes(light.range > 0.0f);
    const vi decay_small = S::all_lanes(light.decay <= 1e-4f);
    const vi has_ambient = S::all_lanes(light.ambient > 0.0f);
    const float ambient_k = std::max(0.0f, light.intensity) * light.ambient;
    const float band = light.cos_inner - light.cos_outer;
    const bool band_wide = band > 1e-4f;
    // Without wrap the diffuse term is divided by exactly 1, which changes no float: skip it.
    const float wrap_scale = light.wrap + 1.0f;
    const bool unit_wrap = wrap_scale == 1.0f;
    const bool shadowed = light.casts_shadows && s.shadow != nullptr;
    const vf zero = S::splat(0.0f), one = S::splat(1.0f);
    auto fall_off = [&](vf distance) {
        const vf ramp = S::clamp01((light.range - distance) / light.decay);
        const vf ranged_atten =
            (distance <= light.radius) ? one : ((decay_small | (distance >= light.range)) ? zero : ramp);
        return S::clamp01(ranged ? ranged_atten : one);
    };
    // A directional light is as far from every pixel: one fall-off for all lanes.
    vf directional_atten = one;
    if constexpr (Directional) directional_atten = fall_off(zero);
    for (int g = 0; g < lanes; g += S::width) {
        const vf px = S::load(t.px + g), py = S::load(t.py + g), pz = S::load(t.pz + g);
        const vf nx = S::load(t.nx + g), ny = S::load(t.ny + g), nz = S::load(t.nz + g);
        vf tx, ty, tz;
        vf distance = zero;
        vi live = S::all_lanes(true);
        if constexpr (Directional) {
            tx = S::splat(light.to_light.x);
            ty = S::splat(light.to_light.y);
            tz = S::splat(light.to_light.z);
        } else {
            const vf dx = light.position.x - px;
            const vf dy = light.position.y - py;
            const vf dz = light.position.z - pz;
            distance = S::sqrt(dx * dx + dy * dy + dz * dz);
            live = ~(distance <= S::splat(1e-4f));
            tx = dx / distance;
            ty = dy / distance;
            tz = dz / distance;
        }

        vf atten = directional_atten;
        if constexpr (!Directional) atten = fall_off(distance);

        if constexpr (Spot) {
            const vf cone = -tx * light.direction.x + -ty * light.direction.y + -tz * light.direction.z;
            live &= ~(light.cos_outer >= cone);
            const vi inner = light.cos_inner > cone;
            const vf factor = S::clamp01(band_wide ? (cone - light.cos_outer) / band : zero);
            const vf reduced = atten * factor;
            live &= ~(inner & (reduced <= zero));
            atten = inner ? reduced : atten;
        }

        const vi add_ambient = live & has_ambient;
        const vf ka = ambient_k * atten;
        const vf ar = S::load(t.amb_r + g), ag = S::load(t.amb_g + g), ab = S::load(t.amb_b + g);
        S::store(t.amb_r + g, add_ambient ? ar + light.color.x * ka : ar);
        S::store(t.amb_g + g, add_ambient ? ag + light.color.y * ka : ag);
        S::store(t.amb_b + g, add_ambient ? ab + light.color.z * ka : ab);

        const vf lean = nx * tx + ny * ty + nz * tz + light.wrap;
        const vf wrapped = S::max0(unit_wrap ? lean : lean / wrap_scale);
        live &= ~(wrapped <= zero);

        // No lane lit by the light: its half vector, highlight base, shadow and diffuse go unread
        // (each is taken only on live lanes, and the diffuse sums stay as they are), so they are
        // not worked out. The base is stored as 0 so the power call reads plain numbers.
        if (S::mask_bits(live) == 0) {
            S::store(base_out + g, zero);
            S::store(atten_out + g, atten);
            __builtin_memcpy(live_out + g, &live, sizeof live);
            S::store(shadow_out + g, one);
            continue;
        }

        const vf hx = tx + S::load(t.vx + g);
        const vf hy = ty + S::load(t.vy + g);
        const vf hz = tz + S::load(t.vz + g);
        const vf hl = S::sqrt(hx * hx + hy * hy + hz * hz);
        const vi unit = zero < hl;
        const vf sx = unit ? hx / hl : zero, sy = unit ? hy / hl : zero, sz = unit ? hz / hl : zero;
        S::store(base_out + g, S::max0(nx * sx + ny * sy + nz * sz));
        S::store(atten_out + g, atten);
        __builtin_memcpy(live_out + g, &live, sizeof live);

        // The shadow lookup last: little is held in registers across its call.
        const vf lit = wrapped * light.intensity * atten;
        vf shadow = one;
        // No lane asked (the light misses them all, or padding) sees every lane lit: no lookup.
        const unsigned ask = shadowed ? S::mask_bits(live) & (real >> g) : 0u;
        if (ask != 0) {
            alignas(64) float seen[S::width];
            if (map != nullptr) {
                shadow_map_lanes::visibility<S>(*map, t.px + g, t.py + g, t.pz + g, ask, seen);
            } else {
                lit_span_shadows(s, static_cast<int>(light.index), t.px + g, t.py + g, t.pz + g, ask, seen, S::width);
            }
            shadow = S::load(seen);
        }
        const vf k = lit * shadow;
        const vf dr = S::load(t.dif_r + g), dg = S::load(t.dif_g + g), db = S::load(t.dif_b + g);
        S::store(t.dif_r + g, live ? dr + light.color.x * k : dr);
        S::store(t.dif_g + g, live ? dg + light.color.y * k : dg);
        S::store(t.dif_b + g, live ? db + light.color.z * k : db);
        S::store(shadow_out + g, shadow);
    }
}

// The powers of `count` lanes (whole registers and whole power calls, at most pow_span_lanes):
// inline where the ops raise them themselves, else pow_span out of line.
template <class S>
void raise_lanes(const float* base, const float* exponent, float* out, unsigned need, int count) {
    if constexpr (requires { S::pow_lanes(base, exponent, out, need); }) {
        for (int part = 0; part < count; part += S::width) {
            const unsigned bits = (need >> part) & ((1u << S::width) - 1u);
            if (bits != 0) S::pow_lanes(base + part, exponent + part, out + part, bits);
        }
    } else {
        pow_span(base, exponent, out, need, count);
    }
}

template <class S, int lanes>
void raise_lanes(const float* base, const float* exponent, float* out, unsigned need) {
    static_assert(lanes <= pow_span_lanes, "a span's powers in one call");
    raise_lanes<S>(base, exponent, out, need, lanes);
}

// The first `count` lanes of a span as bits (every lane from lit_span_lanes on).
inline unsigned first_lanes(int count) {
    static_assert(lit_span_lanes <= 32, "a span's lanes fit an unsigned mask");
    return count >= 32 ? ~0u : (1u << count) - 1u;
}

template <class S>
typename S::i load_mask(const int* p) {
    typename S::i m;
    __builtin_memcpy(&m, p, sizeof m);
    return m;
}

// The map the lanes look `light` up in: lit_span_shadow_map where it casts shadows, else null.
inline const shadow_map* light_map(const lit_span_setup& s, const PreparedLight& light) {
    return light.casts_shadows && s.shadow != nullptr ? lit_span_shadow_map(s, static_cast<int>(light.index)) : nullptr;
}

// light_map of the setup's first lit_span_kept_maps lights, kept in the span while its setup stays.
inline const shadow_map* const* kept_maps(const lit_span_setup& s, lit_span& span) {
    if (span.maps_setup != &s || span.maps_lights != s.lights || span.maps_light_count != s.light_count ||
        span.maps_shadow != s.shadow || span.maps_context != s.shadow_context) {
        for (std::size_t li = 0; li < static_cast<std::size_t>(lit_span_kept_maps); ++li) {
            span.maps[li] = li < s.light_count ? light_map(s, s.lights[li]) : nullptr;
        }
        span.maps_setup = &s;
        span.maps_lights = s.lights;
        span.maps_light_count = s.light_count;
        span.maps_shadow = s.shadow;
        span.maps_context = s.shadow_context;
    }
    return span.maps;
}

template <class S, int Lanes = lit_span_lanes>
void shade_lit_span_with(const lit_span_setup& s, lit_span& span) {
    constexpr int lanes = Lanes;
    static_assert(lanes % S::width == 0 && lanes % pow_lanes_width == 0 && lanes <= lit_span_lanes,
                  "a span is shaded in whole registers and whole power calls");
    using vf = typename S::f;
    using vi = typename S::i;
    // Pad to full width with copies of the last pixel: every lane holds sane numbers.
    const int last = span.count > 0 ? span.count - 1 : 0;
    for (int i = span.count; i < lanes; ++i) {
        span.p0[i] = span.p0[last];
        span.p1[i] = span.p1[last];
        span.p2[i] = span.p2[last];
        span.d[i] = span.d[last];
    }

    span_state<lanes> t;
    alignas(32) float alpha[lanes];
    const vf zero = S::splat(0.0f);
    for (int g = 0; g < lanes; g += S::width) {
        const vf p0 = S::load(span.p0 + g), p1 = S::load(span.p1 + g), p2 = S::load(span.p2 + g), d = S::load(span.d + g);
        auto weigh = [&](const float* a) { return (p0 * a[0] + p1 * a[1] + p2 * a[2]) * d; };
        const vf px = weigh(s.wx), py = weigh(s.wy), pz = weigh(s.wz);
        S::store(t.px + g, px);
        S::store(t.py + g, py);
        S::store(t.pz + g, pz);
        // normalize_or(normal, up)
        const vf rx = weigh(s.nx), ry = weigh(s.ny), rz = weigh(s.nz);
        const vf rl = S::sqrt(rx * rx + ry * ry + rz * rz);
        // Many registers hold normals of length exactly 1 already, and most do once normalised; a
        // division by 1 changes nothing, so a register whose every lane has length 1 skips those
        // divisions. Such a normal is its own unit vector, whose length (the same sum) is 1 again.
        const vf one = S::splat(1.0f);
        const unsigned all_lanes = (1u << S::width) - 1u;
        vf ux = rx, uy = ry, uz = rz, ul = rl;
        if (S::mask_bits(rl == one) != all_lanes) {
            const vi usable = S::splat(1e-5f) < rl;
            ux = usable ? rx / rl : zero;
            uy = usable ? ry / rl : zero;
            uz = usable ? rz / rl : one;
            // evaluate_lighting: normalize(normal)
            ul = S::sqrt(ux * ux + uy * uy + uz * uz);
        }
        const vi unit_n = zero < ul;
        vf ox = ux, oy = uy, oz = uz;
        if (S::mask_bits(ul == one) != all_lanes) {
            ox = ux / ul;
            oy = uy / ul;
            oz = uz / ul;
        }
        const vf qx = unit_n ? ox : zero;
        const vf qy = unit_n ? oy : zero;
        const vf qz = unit_n ? oz : zero;
        // normalize_or once more, as the look-up image and the reflection take the normal.
        const vi unit_twice = S::splat(1e-5f) < ul;
        S::store(span.ux + g, unit_twice ? ox : zero);
        S::store(span.uy + g, unit_twice ? oy : zero);
        S::store(span.uz + g, unit_twice ? oz : S::splat(1.0f));
        // The view direction: straight on when too close, else normalised (zero when its length
        // is not a number).
        const vf ex = s.eye.x - px, ey = s.eye.y - py, ez = s.eye.z - pz;
        const vf el = S::sqrt(ex * ex + ey * ey + ez * ez);
        const vi close = el <= S::splat(1e-4f);
        const vi unit_e = zero < el;
        const vf vx = close ? zero : (unit_e ? ex / el : zero);
        const vf vy = close ? zero : (unit_e ? ey / el : zero);
        const vf vz = close ? S::splat(1.0f) : (unit_e ? ez / el : zero);
        S::store(t.vx + g, vx);
        S::store(t.vy + g, vy);
        S::store(t.vz + g, vz);
        const vi behind = qx * vx + qy * vy + qz * vz < zero;
        S::store(t.nx + g, behind ? -qx : qx);
        S::store(t.ny + g, behind ? -qy : qy);
        S::store(t.nz + g, behind ? -qz : qz);
        S::store(t.cr + g, S::channel(weigh(s.r)));
        S::store(t.cg + g, S::channel(weigh(s.g)));
        S::store(t.cb + g, S::channel(weigh(s.b)));
        S::store(alpha + g, S::channel(weigh(s.a)));
    }

    const scene& sc = *s.sc;
    const float extra = sc.active_lighting ? 0.0f : 1.0f;
    const float ambient_r = std::max(0.0f, sc.ambient.r) + extra;
    const float ambient_g = std::max(0.0f, sc.ambient.g) + extra;
    const float ambient_b = std::max(0.0f, sc.ambient.b) + extra;
    // In registers: a loop of stores here becomes a string store that costs more than the span's
    // divisions. The compiler still joins stores it knows write zeros into one, so it is not told.
    vf cleared = zero;
    __asm__("" : "+v"(cleared));
    for (int g = 0; g < lanes; g += S::width) {
        S::store(t.amb_r + g, S::splat(ambient_r));
        S::store(t.amb_g + g, S::splat(ambient_g));
        S::store(t.amb_b + g, S::splat(ambient_b));
        for (float* sum : {t.dif_r, t.dif_g, t.dif_b, t.spec_sum, t.spc_r, t.spc_g, t.spc_b, t.shine_weight, t.shine_sum}) {
            S::store(sum + g, cleared);
        }
    }

    const unsigned real = first_lanes(std::min(span.count, lanes));
    const shadow_map* const* maps = kept_maps(s, span);
    // Lights with a highlight are gathered until their powers fill one call, then raised and added
    // up together, each light's in turn as the one-pixel lighting adds them.
    constexpr int slots = pow_span_lanes / lanes;
    static_assert(slots >= 1, "a light's powers in one call");
    alignas(32) int live[slots][lanes];
    alignas(32) float atten[slots][lanes];
    alignas(32) float base[slots][lanes];
    alignas(32) float shadow[slots][lanes];
    alignas(32) float shininess[slots][lanes];
    alignas(32) float p[slots][lanes];
    const PreparedLight* raised[slots];
    int filled = 0;
    auto add_highlights = [&] {
        // The power only for live lanes: padding lanes are thrown away.
        unsigned need = 0;
        for (int k = 0; k < filled; ++k) {
            unsigned bits = 0;
            for (int g = 0; g < lanes; g += S::width) bits |= S::mask_bits(load_mask<S>(live[k] + g)) << g;
            need |= (bits & real) << (k * lanes);
        }
        raise_lanes<S>(base[0], shininess[0], p[0], need, filled * lanes);
        for (int g = 0; g < lanes; g += S::width) {
            vf sum = S::load(t.spec_sum + g), r = S::load(t.spc_r + g), gg = S::load(t.spc_g + g);
            vf b = S::load(t.spc_b + g), weight = S::load(t.shine_weight + g), shine = S::load(t.shine_sum + g);
            for (int k = 0; k < filled; ++k) {
                const PreparedLight& light = *raised[k];
                const vi on = load_mask<S>(live[k] + g);
                const vf pv = S::load(p[k] + g);
                const vf contribution = pv * light.intensity * S::load(atten[k] + g) * S::load(shadow[k] + g);
                sum = on ? sum + contribution : sum;
                r = on ? r + light.color.x * contribution : r;
                gg = on ? gg + light.color.y * contribution : gg;
                b = on ? b + light.color.z * contribution : b;
                weight = on ? weight + pv : weight;
                shine = on ? shine + pv * light.shininess : shine;
            }
            S::store(t.spec_sum + g, sum);
            S::store(t.spc_r + g, r);
            S::store(t.spc_g + g, gg);
            S::store(t.spc_b + g, b);
            S::store(t.shine_weight + g, weight);
            S::store(t.shine_sum + g, shine);
        }
        filled = 0;
    };
    for (std::size_t li = 0; li < s.light_count; ++li) {
        const PreparedLight& light = s.lights[li];
        if (light.is_directional && core::length(light.to_light) <= 1e-4f) continue;
        const shadow_map* map = li < lit_span_kept_maps ? maps[li] : light_map(s, light);
        int* const on = live[filled];
        float *const a = atten[filled], *const bs = base[filled], *const sh = shadow[filled];
        if (light.is_directional) {
            if (light.is_spot) {
                light_stage<S, true, true>(s, light, map, t, real, on, a, bs, sh);
            } else {
                light_stage<S, true, false>(s, light, map, t, real, on, a, bs, sh);
            }
        } else if (light.is_spot) {
            light_stage<S, false, true>(s, light, map, t, real, on, a, bs, sh);
        } else {
            light_stage<S, false, false>(s, light, map, t, real, on, a, bs, sh);
        }
        if (!(light.shininess > 0.0f)) continue;
        raised[filled] = &light;
        // A register at a time: element stores here would each read the light again.
        const vf exponent = S::splat(light.shininess);
        for (int g = 0; g < lanes; g += S::width) {
            S::store(shininess[filled] + g, exponent);
            S::store(p[filled] + g, zero);
        }
        if (++filled == slots) add_highlights();
    }
    if (filled > 0) add_highlights();

    // The clamps of evaluate_lighting, then apply_lighting_to. A raised highlight's exponent and
    // lanes are found in the same pass; each register's bytes are stored as its colour is final.
    const bool raise_specular = s.specular_mode != 0 && s.specular_mode != 1;
    alignas(32) float specular[lanes];
    // k is the specular itself, or its power where there is gloss (per lane, real lanes only).
    alignas(32) float k[lanes], power[lanes];
    unsigned need = 0;
    for (int g = 0; g < lanes; g += S::width) {
        // `ambient` and `diffuse` come clamped to 0..3 as evaluate_lighting leaves them, and
        // apply_lighting_to's own clamp to 0..3 gives each back as it is; clamped to 0..1, such a
        // number is its least with 1.
        auto combine = [&](vf cf, vf ambient, vf diffuse) {
            const vf one = S::splat(1.0f);
            const vf b = (one < diffuse) ? one : diffuse;
            return S::channel((1.0f - b) * (cf * ambient) + cf * diffuse);
        };
        const vf ar = S::clamp(S::load(t.amb_r + g), 3.0f), ag = S::clamp(S::load(t.amb_g + g), 3.0f);
        const vf ab = S::clamp(S::load(t.amb_b + g), 3.0f);
        const vf dr = S::clamp(S::load(t.dif_r + g), 3.0f), dg = S::clamp(S::load(t.dif_g + g), 3.0f);
        const vf db = S::clamp(S::load(t.dif_b + g), 3.0f);
        S::store(t.cr + g, combine(S::load(t.cr + g), ar, dr));
        S::store(t.cg + g, combine(S::load(t.cg + g), ag, dg));
        S::store(t.cb + g, combine(S::load(t.cb + g), ab, db));
        // std::max({r, g, b}) of ambient plus diffuse: the first largest.
        const vf lr = ar + dr, lg = ag + dg, lb = ab + db;
        const vf lrg = (lr < lg) ? lg : lr;
        S::store(span.level + g, (lrg < lb) ? lb : lrg);
        const vf sp = S::clamp(S::load(t.spec_sum + g), 1.0f);
        S::store(specular + g, sp);
        if (raise_specular) {
            const vf weight = S::load(t.shine_weight + g);
            const vf mean = S::load(t.shine_sum + g) / weight;
            const vf shininess = zero < weight ? mean : zero;
            const vf gl = S::clamp(shininess / 256.0f, 1.0f);
            S::store(k + g, sp);
            need |= S::mask_bits((zero < sp) & (zero < gl)) << g;
            // std::max(1 - gloss, 0.1f)
            const vf rest = 1.0f - gl;
            S::store(power + g, (rest < S::splat(0.1f)) ? S::splat(0.1f) : rest);
        }
    }
    auto put = [&](int g, vf r, vf gg, vf b) {
        S::store_bytes(span.r + g, S::to_int(r));
        S::store_bytes(span.g + g, S::to_int(gg));
        S::store_bytes(span.b + g, S::to_int(b));
        S::store_bytes(span.a + g, S::to_int(S::load(alpha + g)));
    };
    if (s.specular_mode == 1) {
        for (int g = 0; g < lanes; g += S::width) {
            const vf sp = S::load(specular + g);
            const vi on = zero < sp;
            const vf cr = S::load(t.cr + g), cg = S::load(t.cg + g), cb = S::load(t.cb + g);
            put(g, on ? S::channel(cr + (255.0f - cr) * sp) : cr, on ? S::channel(cg + (255.0f - cg) * sp) : cg,
                on ? S::channel(cb + (255.0f - cb) * sp) : cb);
        }
    } else if (raise_specular) {
        need &= first_lanes(std::min(span.count, lanes));
        raise_lanes<S, lanes>(specular, power, k, need);
        for (int g = 0; g < lanes; g += S::width) {
            const vi on = zero < S::load(specular + g);
            const vf kk = S::load(k + g);
            const vf cr = S::load(t.cr + g), cg = S::load(t.cg + g), cb = S::load(t.cb + g);
            // Clamped to 0..1 twice, as the one-pixel path does: once gives the same.
            const vf sr = S::clamp(S::load(t.spc_r + g), 1.0f);
            const vf sg = S::clamp(S::load(t.spc_g + g), 1.0f);
            const vf sb = S::clamp(S::load(t.spc_b + g), 1.0f);
            put(g, on ? S::channel(cr + kk * (sr * 255.0f - cr)) : cr,
                on ? S::channel(cg + kk * (sg * 255.0f - cg)) : cg,
                on ? S::channel(cb + kk * (sb * 255.0f - cb)) : cb);
        }
    } else {
        for (int g = 0; g < lanes; g += S::width) put(g, S::load(t.cr + g), S::load(t.cg + g), S::load(t.cb + g));
    }
}

// A span in the ops' narrower registers (`S::half`) when it fits them, else in as few of its
// sixteen or lit_span_lanes lanes as hold it.
template <class S>
void shade_span(const lit_span_setup& setup, lit_span& span) {
    if constexpr (requires { typename S::half; }) {
        if (span.count <= S::half::width) {
            shade_lit_span_with<typename S::half, S::half::width>(setup, span);
            return;
        }
    }
    if constexpr (S::width <= pow_lanes_width) {
        // A short span in one power call's lanes: no register of padding alone.
        if (span.count <= pow_lanes_width) {
            shade_lit_span_with<S, pow_lanes_width>(setup, span);
            return;
        }
    }
    if (span.count <= 16) {
        shade_lit_span_with<S, 16>(setup, span);
    } else {
        shade_lit_span_with<S, lit_span_lanes>(setup, span);
    }
}

// std::floor lane by lane: whole numbers (from 2^23 up), infinities, NaN and -0 as they are. Ops
// with a rounding instruction (AVX) take it.
template <class S>
typename S::f floor_lanes(typename S::f x) {
    if constexpr (requires { S::floor(x); }) {
        return S::floor(x);
    } else {
        using vf = typename S::f;
        using vi = typename S::i;
        const vf zero = S::splat(0.0f);
        const vi small = (x < S::splat(8388608.0f)) & (x > S::splat(-8388608.0f));
        const vf whole = S::to_float(S::to_int(small ? x : zero));
        const vf down = (x < whole) ? whole - 1.0f : whole;
        return (small & ~(x == zero)) ? down : x;
    }
}

// engine::playback::wrap01 lane by lane: t less its floor, 0 where t is not finite.
template <class S>
typename S::f wrap01_lanes(typename S::f t) {
    using vf = typename S::f;
    using vi = typename S::i;
    const float inf = __builtin_huge_valf();
    const vi finite = (t > S::splat(-inf)) & (t < S::splat(inf));
    vf f = t - floor_lanes<S>(t);
    f = (f < S::splat(0.0f)) ? f + 1.0f : f;
    return finite ? f : S::splat(0.0f);
}

// One axis of engine::playback::bilinear_wrap_taps_at lane by lane: the two texel columns (or rows,
// times the row length `stride`) of a wrapped bilinear sample along n texels, 0 in the lanes off
// `on`, and the weight of the second. `next` is set when every lane on `on` has its second texel
// just after its first (none wraps to texel 0).
template <class S>
struct axis_taps {
    typename S::i at0, at1;
    typename S::f t;
    bool next;

    axis_taps(int n, int stride, typename S::f coord, typename S::i on) {
        using vf = typename S::f;
        using vi = typename S::i;
        // The wrapped coordinate lies in [0, 1], so x in [0, n - 1]: its floor is its truncation
        // and never passes the last texel.
        const vf x = static_cast<float>(n - 1) * wrap01_lanes<S>(coord);
        const vi x0 = S::to_int(x);
        const vi inside = x0 + 1 < S::splat_int(n);
        const vi x1 = inside ? x0 + 1 : S::splat_int(0);
        t = x - S::to_float(x0);
        next = n > 1 && S::mask_bits(inside | ~on) == S::mask_bits(S::all_lanes(true));
        // Below 16384 x 16384 texels every offset fits an int.
        at0 = on ? x0 * stride : S::splat_int(0);
        at1 = on ? x1 * stride : S::splat_int(0);
    }
};

// The lanes below `live` as a mask.
template <class S>
typename S::i live_lanes(int live) {
    return S::iota() < S::splat_int(live);
}

// The texels of a wrapped bilinear sample of a w x h grid lane by lane, as offsets into the grid
// (of lanes before `live`; 0 after), and the weights.
// `pairs`: every lane's second column is the texel after its first (at10 = at00 + 1 and
// at11 = at01 + 1 on the lanes before `live`), so a row's two texels can be read together.
template <class S>
struct taps_lanes {
    typename S::i at00, at10, at01, at11;
    typename S::f tx, ty;
    bool pairs;

    taps_lanes(const axis_taps<S>& x, const axis_taps<S>& y)
        : at00(y.at0 + x.at0), at10(y.at0 + x.at1), at01(y.at1 + x.at0), at11(y.at1 + x.at1), tx(x.t), ty(y.t),
          pairs(x.next) {}
    taps_lanes(int w, int h, typename S::f u, typename S::f v, int live)
        : taps_lanes(axis_taps<S>(w, 1, u, live_lanes<S>(live)), axis_taps<S>(h, w, v, live_lanes<S>(live))) {}
};

// engine::playback::sample_bilinear_wrap of `image` at the taps lane by lane: the texels' three
// channels as floats (whole numbers 0..255) into out[0..2]; the lanes from `live` on are scratch.
// `near` (lanes that mostly sample nearby texels): each row's texels are read as a run where they
// lie close.
template <class S>
void sample_taps(const core::pixel_data* image, const taps_lanes<S>& taps, typename S::f* out, bool near = false,
                 int live = S::width) {
    using vf = typename S::f;
    using vi = typename S::i;
    vi q00, q10, q01, q11;
    if (taps.pairs && !(near && S::width == 16)) {
        gather_lanes::word_pairs<S>(image->pixels, taps.at00, q00, q10);
        gather_lanes::word_pairs<S>(image->pixels, taps.at01, q01, q11);
    } else if (near) {
        gather_lanes::words_near<S>(image->pixels, taps.at00, taps.at10, live, q00, q10);
        gather_lanes::words_near<S>(image->pixels, taps.at01, taps.at11, live, q01, q11);
    } else {
        q00 = gather_lanes::words<S>(image->pixels, taps.at00);
        q10 = gather_lanes::words<S>(image->pixels, taps.at10);
        q01 = gather_lanes::words<S>(image->pixels, taps.at01);
        q11 = gather_lanes::words<S>(image->pixels, taps.at11);
    }
    const vf tx = taps.tx, ty = taps.ty;
    const vf sx = 1.0f - tx, sy = 1.0f - ty;
    for (int c = 0; c < 3; ++c) {
        const int shift = 8 * c;
        const vf value = S::to_float((q00 >> shift) & 255) * sx * sy + S::to_float((q10 >> shift) & 255) * tx * sy +
                         S::to_float((q01 >> shift) & 255) * sx * ty + S::to_float((q11 >> shift) & 255) * tx * ty;
        // Weights in [0, 1] that sum to 1 give a value in [0, 256): to_channel is its truncation.
        out[c] = S::to_float(S::to_int(value));
    }
}

// engine::playback::sample_bilinear_wrap of `image` at (u, v) lane by lane. Lanes from `live` on
// are scratch.
template <class S>
void sample_lanes(const core::pixel_data* image, typename S::f u, typename S::f v, int live, typename S::f* out) {
    sample_taps<S>(image, taps_lanes<S>(image->width, image->height, u, v, live), out);
}

// normalize_or(v, (0, 0, 1)) lane by lane.
template <class S>
void normalize_or_up(typename S::f& x, typename S::f& y, typename S::f& z) {
    const typename S::f len = S::sqrt(x * x + y * y + z * z);
    const typename S::i usable = S::splat(1e-5f) < len;
    x = usable ? x / len : S::splat(0.0f);
    y = usable ? y / len : S::splat(0.0f);
    z = usable ? z / len : S::splat(1.0f);
}

// The wrapped bilinear sample of `image` in the unit direction (x, y, z) of the lanes below
// `live`, as the per-pixel shading takes it: u from the angle about the vertical (wrapped into
// [0, 1) first where `wrap_u`), v from the height angle. An image one texel high samples its only
// row whatever the height angle, so its arcsine is not taken.
template <class S>
__attribute__((flatten)) void sample_direction(const core::pixel_data* image, typename S::f x, typename S::f y,
                                               typename S::f z, int live, bool wrap_u, typename S::f* out) {
    using vf = typename S::f;
    vf rise = S::splat(0.0f);
    if (image->height > 1) {
        // std::clamp(y, -1, 1): NaN stays.
        const vf bounded = (y < S::splat(-1.0f)) ? S::splat(-1.0f) : ((S::splat(1.0f) < y) ? S::splat(1.0f) : y);
        rise = asin_lanes::asin<S>(bounded, live);
    }
    vf u = atan2_lanes::atan2<S>(z, x, live) / 6.2831855f + 0.5f;
    if (wrap_u) u = u - floor_lanes<S>(u);
    const vf v = S::clamp01(0.5f - rise / 3.1415927f);
    // Neighbouring pixels' directions mostly fall in nearly the same texels.
    sample_taps<S>(image, taps_lanes<S>(image->width, image->height, u, v, live), out, true, live);
}

// The look-up image of the per-pixel path on the span's lit colours: its colour in the direction
// of the normal (white without an image) times the intensity times each channel.
template <class S>
void look_up_span(const lit_span_setup& s, lit_span& span) {
    using vf = typename S::f;
    using vi = typename S::i;
    const core::pixel_data* image = s.look_up_image;
    const float k = s.look_up_intensity;
    for (int g = 0; g < span.count; g += S::width) {
        vf tint[3] = {S::splat(1.0f), S::splat(1.0f), S::splat(1.0f)};
        if (image != nullptr) {
            const int live = std::min(S::width, span.count - g);
            const vf x = S::load(span.ux + g), y = S::load(span.uy + g), z = S::load(span.uz + g);
            // A lane's tint depends on its direction's bits alone: where every live lane has one
            // direction, the tint worked out for it before stands.
            std::uint32_t first[3];
            __builtin_memcpy(&first[0], span.ux + g, 4);
            __builtin_memcpy(&first[1], span.uy + g, 4);
            __builtin_memcpy(&first[2], span.uz + g, 4);
            const vi same = (reinterpret_cast<vi>(x) == S::splat_int(static_cast<int>(first[0]))) &
                            (reinterpret_cast<vi>(y) == S::splat_int(static_cast<int>(first[1]))) &
                            (reinterpret_cast<vi>(z) == S::splat_int(static_cast<int>(first[2])));
            const unsigned wanted = first_lanes(live);
            const bool shared = (S::mask_bits(same) & wanted) == wanted;
            if (shared && span.tint_image == image && first[0] == span.tint_direction[0] &&
                first[1] == span.tint_direction[1] && first[2] == span.tint_direction[2]) {
                for (int c = 0; c < 3; ++c) tint[c] = S::splat(span.tint[c]);
            } else {
                sample_direction<S>(image, x, y, z, live, true, tint);
                for (vf& t : tint) t = t / 255.0f;
                if (shared) {
                    span.tint_image = image;
                    for (int c = 0; c < 3; ++c) {
                        span.tint_direction[c] = first[c];
                        span.tint[c] = tint[c][0];
                    }
                }
            }
        }
        std::uint8_t* channels[3] = {span.r + g, span.g + g, span.b + g};
        for (int c = 0; c < 3; ++c) {
            S::store_bytes(channels[c], S::to_int(S::channel(tint[c] * k * S::from_bytes(channels[c]))));
        }
    }
}

// The texture modulation of the per-pixel path on the span's lit colours: the wrapped bilinear
// sample, then colour * texel / 255 in integers (the float quotient of two whole numbers up to
// 65025 by 255 truncates to the integer one).
template <class S>
__attribute__((flatten)) void texture_span(const lit_span_setup& s, lit_span& span) {
    using vf = typename S::f;
    for (int g = 0; g < span.count; g += S::width) {
        const vf p0 = S::load(span.p0 + g), p1 = S::load(span.p1 + g), p2 = S::load(span.p2 + g);
        const vf d = S::load(span.d + g);
        auto weigh = [&](const float* a) { return (p0 * a[0] + p1 * a[1] + p2 * a[2]) * d; };
        vf texel[3];
        sample_lanes<S>(s.texture, weigh(s.u), weigh(s.v), std::min(S::width, span.count - g), texel);
        std::uint8_t* channels[3] = {span.r + g, span.g + g, span.b + g};
        for (int c = 0; c < 3; ++c) {
            S::store_bytes(channels[c], S::to_int((S::from_bytes(channels[c]) * texel[c]) / 255.0f));
        }
    }
}

// clamp_nan_low lane by lane.
template <class S>
typename S::f clamp_lanes(typename S::f v, float lo, float hi) {
    return (S::splat(lo) < v) ? ((v < S::splat(hi)) ? v : S::splat(hi)) : S::splat(lo);
}

// sample_bump_height (material_shading.cpp) lane by lane at the taps: from the height cache when
// `cache` is set, else the luminance of the image's sample.
template <class S>
typename S::f bump_height_lanes(const bump_height_cache* cache, const core::pixel_data* image,
                                const taps_lanes<S>& taps) {
    using vf = typename S::f;
    if (cache != nullptr) {
        const float* heights = cache->heights.data();
        vf h00, h10, h01, h11;
        if (taps.pairs) {
            typename S::i w00, w10, w01, w11;
            gather_lanes::word_pairs<S>(heights, taps.at00, w00, w10);
            gather_lanes::word_pairs<S>(heights, taps.at01, w01, w11);
            h00 = reinterpret_cast<vf>(w00);
            h10 = reinterpret_cast<vf>(w10);
            h01 = reinterpret_cast<vf>(w01);
            h11 = reinterpret_cast<vf>(w11);
        } else {
            h00 = gather_lanes::floats<S>(heights, taps.at00);
            h10 = gather_lanes::floats<S>(heights, taps.at10);
            h01 = gather_lanes::floats<S>(heights, taps.at01);
            h11 = gather_lanes::floats<S>(heights, taps.at11);
        }
        const vf tx = taps.tx, ty = taps.ty;
        return h00 * (1.0f - tx) * (1.0f - ty) + h10 * tx * (1.0f - ty) + h01 * (1.0f - tx) * ty + h11 * tx * ty;
    }
    vf texel[3];
    sample_taps<S>(image, taps, texel);
    return (0.2126f * texel[0] + 0.7152f * texel[1] + 0.0722f * texel[2]) / 255.0f;
}

// The bump relief of a material (kind 3) on the span's colours, lane by lane with the float
// operations of material_shading.cpp's: nine heights around each pixel's texture coordinates, the
// relief normal against a fixed light, its highlight (a power, raised as the lighting's are) and
// the light level as the blend factor.
template <class S>
void bump_span(const lit_span_setup& s, lit_span& span) {
    using vf = typename S::f;
    constexpr int lanes = lit_span_lanes;
    const material_state& m = *s.bump;
    const float mix = clamp_nan_low(m.mix, 0.0f, 1.0f);
    const bump_height_cache* cache = m.bump_heights && m.bump_heights->is_valid() ? m.bump_heights.get() : nullptr;
    const core::pixel_data* image = m.env_texture.get();
    const int w = cache != nullptr ? cache->width : image->width;
    const int h = cache != nullptr ? cache->height : image->height;
    const float du = 1.0f / static_cast<float>(w);
    const float dv = 1.0f / static_cast<float>(h);
    const float strength = clamp_nan_low(m.bump_strength, 0.0f, 12.0f);
    const core::vec3 up{0.0f, 0.0f, 1.0f};
    const core::vec3 light = normalize_or({-0.55f, 0.65f, 0.85f}, up);
    const float sharpness = std::max(72.0f / std::max(strength, 0.1f), 6.0f);
    const float keep = 1.0f - mix;

    // First the relief and its highlight's base, then the powers, then the colours.
    // highlight is cleared a register at a time below: zeroing it whole here is a string store
    // that costs more than the stage's divisions.
    alignas(64) float gxs[lanes], gys[lanes], centre[lanes], nls[lanes], base[lanes], power[lanes];
    alignas(64) float highlight[lanes];
    for (int g = 0; g < span.count; g += S::width) {
        const vf p0 = S::load(span.p0 + g), p1 = S::load(span.p1 + g), p2 = S::load(span.p2 + g);
        const vf d = S::load(span.d + g);
        auto weigh = [&](const float* a) { return (p0 * a[0] + p1 * a[1] + p2 * a[2]) * d; };
        const vf u = weigh(s.u), v = weigh(s.v);
        const typename S::i on = live_lanes<S>(std::min(S::width, span.count - g));
        // The nine samples share three columns and three rows of taps.
        const axis_taps<S> columns[3] = {axis_taps<S>(w, 1, u + -1.0f * du, on), axis_taps<S>(w, 1, u + 0.0f * du, on),
                                         axis_taps<S>(w, 1, u + 1.0f * du, on)};
        const axis_taps<S> rows[3] = {axis_taps<S>(h, w, v + -1.0f * dv, on), axis_taps<S>(h, w, v + 0.0f * dv, on),
                                      axis_taps<S>(h, w, v + 1.0f * dv, on)};
        vf heights[3][3];  // [i + 1][j + 1]
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                heights[i][j] = bump_height_lanes<S>(cache, image, taps_lanes<S>(columns[i], rows[j]));
            }
        }
        auto H = [&](int i, int j) { return heights[i + 1][j + 1]; };
        const vf gx = ((H(1, -1) + 2.0f * H(1, 0) + H(1, 1)) - (H(-1, -1) + 2.0f * H(-1, 0) + H(-1, 1))) * strength;
        const vf gy = ((H(-1, 1) + 2.0f * H(0, 1) + H(1, 1)) - (H(-1, -1) + 2.0f * H(0, -1) + H(1, -1))) * strength;
        vf nx = -gx, ny = -gy, nz = S::splat(1.0f);
        normalize_or_up<S>(nx, ny, nz);
        const vf nl = nx * light.x + ny * light.y + nz * light.z;
        vf rx = nx * (2.0f * nl) - light.x, ry = ny * (2.0f * nl) - light.y, rz = nz * (2.0f * nl) - light.z;
        normalize_or_up<S>(rx, ry, rz);
        S::store(base + g, clamp_lanes<S>(rx * up.x + ry * up.y + rz * up.z, 0.0f, 1.0f));
        S::store(power + g, S::splat(sharpness));
        S::store(highlight + g, S::splat(0.0f));
        S::store(gxs + g, gx);
        S::store(gys + g, gy);
        S::store(nls + g, nl);
        S::store(centre + g, H(0, 0));
    }
    const unsigned need = first_lanes(std::min(span.count, lanes));
    raise_lanes<S, lanes>(base, power, highlight, need);
    for (int g = 0; g < span.count; g += S::width) {
        const vf gx = S::load(gxs + g), gy = S::load(gys + g);
        const vf slope = clamp_lanes<S>(S::sqrt(gx * gx + gy * gy), 0.0f, 1.0f);
        const vf edge = 0.65f * gy - 0.55f * gx;
        // The level clamped to 0..1 twice, as material_shading.cpp does: once gives the same. The
        // lean of a clamped 0..1 lies in 0.55..1.3, so its clamp to 0.05..1.55 gives it back.
        const vf k = clamp_lanes<S>(S::load(span.level + g), 0.0f, 1.0f);
        const vf lean = clamp_lanes<S>(S::load(nls + g), 0.0f, 1.0f) * 0.75f + 0.55f;
        const vf gain = 1.0f + (lean - 1.0f) * k;
        const vf offset = (220.0f * S::load(highlight + g) * slope + 115.0f * clamp_lanes<S>(edge, -1.0f, 1.0f) -
                           28.0f * slope + 36.0f * strength * (S::load(centre + g) - 0.5f)) *
                          k;
        std::uint8_t* channels[3] = {span.r + g, span.g + g, span.b + g};
        for (int c = 0; c < 3; ++c) {
            const vf cf = S::from_bytes(channels[c]);
            const vf t = clamp_lanes<S>(cf * gain + offset, 0.0f, 255.0f);
            S::store_bytes(channels[c], S::to_int(S::channel(keep * cf + mix * t)));
        }
    }
}

// The environment reflection of a material (kind 2) on the span's colours, lane by lane with the
// float operations of the per-pixel shading: the surface normal and the direction to the eye
// (each made a unit vector by the fragment, then again by the reflection), the eye direction
// mirrored about the normal, its angles into the image and the wrapped bilinear sample mixed in.
template <class S>
void reflection_span(const lit_span_setup& s, lit_span& span) {
    using vf = typename S::f;
    const material_state& m = *s.reflection;
    const float mix = clamp_nan_low(m.mix, 0.0f, 1.0f);
    const float keep = 1.0f - mix;
    for (int g = 0; g < span.count; g += S::width) {
        const vf nx = S::load(span.ux + g), ny = S::load(span.uy + g), nz = S::load(span.uz + g);
        const vf p0 = S::load(span.p0 + g), p1 = S::load(span.p1 + g), p2 = S::load(span.p2 + g);
        const vf d = S::load(span.d + g);
        auto weigh = [&](const float* a) { return (p0 * a[0] + p1 * a[1] + p2 * a[2]) * d; };
        vf ex = s.eye.x - weigh(s.wx), ey = s.eye.y - weigh(s.wy), ez = s.eye.z - weigh(s.wz);
        normalize_or_up<S>(ex, ey, ez);
        normalize_or_up<S>(ex, ey, ez);
        const vf twice = 2.0f * (nx * ex + ny * ey + nz * ez);
        vf rx = ex - nx * twice, ry = ey - ny * twice, rz = ez - nz * twice;
        normalize_or_up<S>(rx, ry, rz);
        vf env[3];
        sample_direction<S>(m.env_texture.get(), rx, ry, rz, std::min(S::width, span.count - g), false, env);
        std::uint8_t* channels[3] = {span.r + g, span.g + g, span.b + g};
        for (int c = 0; c < 3; ++c) {
            S::store_bytes(channels[c], S::to_int(S::channel(keep * S::from_bytes(channels[c]) + mix * env[c])));
        }
    }
}

// scene::apply_fog on the span's colours, lane by lane, registers of pixels the fog does not reach
// passed over.
template <class S>
void fog_span(const scene& sc, lit_span& span) {
    using vf = typename S::f;
    const float start = sc.fog_start;
    const float range = std::max(sc.fog_start + 1e-4f, sc.fog_end) - sc.fog_start;
    const float fog[3] = {static_cast<float>(sc.fog_color.r) / 255.0f, static_cast<float>(sc.fog_color.g) / 255.0f,
                          static_cast<float>(sc.fog_color.b) / 255.0f};
    const vf zero = S::splat(0.0f), one = S::splat(1.0f), top = S::splat(255.0f);
    for (int g = 0; g < span.count; g += S::width) {
        vf t = (S::load(span.d + g) - start) / range;
        t = (zero < t) ? ((one < t) ? one : t) : zero;
        // No fog on any lane (all before its start): every byte c comes back as itself, since
        // (fog * 0 + c / 255 * 1) * 255 truncates to c for each of the 256 bytes.
        if (S::mask_bits(zero < t) == 0) continue;
        const vf keep = 1.0f - t;
        std::uint8_t* channels[3] = {span.r + g, span.g + g, span.b + g};
        for (int c = 0; c < 3; ++c) {
            const vf v = (fog[c] * t + S::from_bytes(channels[c]) / 255.0f * keep) * 255.0f;
            S::store_bytes(channels[c], S::to_int((v < zero) ? zero : ((top < v) ? top : v)));
        }
    }
}

}  // namespace velmar::gamedev::renderer::lit_span_stages
