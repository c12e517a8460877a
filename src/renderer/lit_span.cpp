#include "renderer/lit_span.h"

#include <algorithm>
#include <cmath>

#include "renderer/float_clamp.h"
#include "renderer/scene.h"

namespace velmar::gamedev::renderer {

namespace {

// Every stage below is a loop over the lanes written with selects only, no branches, so the
// compiler can run it in vector registers. A division or square root is done on every lane and
// its result picked or dropped afterwards: the lanes that use it get exactly the value the
// per-pixel path computes, the others throw theirs away.
constexpr int lanes = lit_span_lanes;

// to_channel as a float: 0 for NaN and below, 255 at and above, else truncated.
inline float channel_value(float v) {
    const float c = v > 0.0f ? (v >= 255.0f ? 255.0f : v) : 0.0f;
    return static_cast<float>(static_cast<int>(c));
}

// std::clamp(v, 0, 1), NaN passing through as it does there.
inline float clamp01(float v) { return v < 0.0f ? 0.0f : (1.0f < v ? 1.0f : v); }

struct alignas(16) span_state {
    float px[lanes], py[lanes], pz[lanes];  // world position
    float nx[lanes], ny[lanes], nz[lanes];  // normal, turned to the eye
    float vx[lanes], vy[lanes], vz[lanes];  // view direction
    float cr[lanes], cg[lanes], cb[lanes];  // colour channels
    float amb_r[lanes], amb_g[lanes], amb_b[lanes];
    float dif_r[lanes], dif_g[lanes], dif_b[lanes];
    float spec[lanes], spc_r[lanes], spc_g[lanes], spc_b[lanes];
    float shine_weight[lanes], shine_sum[lanes];
};

// Four lanes at a time in SSE registers, which every x86-64 processor has. Each operator works
// lane by lane with the scalar operation's IEEE result: the same floats as the per-pixel path.
typedef float v4f __attribute__((vector_size(16)));
typedef int v4i __attribute__((vector_size(16)));

inline v4f load4(const float* p) {
    v4f v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, v4f v) { __builtin_memcpy(p, &v, sizeof v); }
inline v4f splat(float x) { return v4f{x, x, x, x}; }
inline v4f sqrt4(v4f v) { return __builtin_ia32_sqrtps(v); }
// std::max(0.0f, v): NaN gives 0.
inline v4f max0(v4f v) { return (splat(0.0f) < v) ? v : splat(0.0f); }
inline v4f clamp01_4(v4f v) { return (v < splat(0.0f)) ? splat(0.0f) : ((splat(1.0f) < v) ? splat(1.0f) : v); }
inline v4i all_lanes(bool b) { return b ? v4i{-1, -1, -1, -1} : v4i{0, 0, 0, 0}; }

// One light's diffuse and ambient share; live lanes, attenuation and the specular base out.
template <bool Directional, bool Spot>
void light_stage(const PreparedLight& light, span_state& t, int* live_out, float* atten_out, float* base_out) {
    const v4i ranged = all_lanes(light.range > 0.0f);
    const v4i decay_small = all_lanes(light.decay <= 1e-4f);
    const v4i has_ambient = all_lanes(light.ambient > 0.0f);
    const float ambient_k = std::max(0.0f, light.intensity) * light.ambient;
    const float band = light.cos_inner - light.cos_outer;
    const bool band_wide = band > 1e-4f;
    const v4f zero = splat(0.0f), one = splat(1.0f);
    for (int g = 0; g < lanes; g += 4) {
        const v4f px = load4(t.px + g), py = load4(t.py + g), pz = load4(t.pz + g);
        const v4f nx = load4(t.nx + g), ny = load4(t.ny + g), nz = load4(t.nz + g);
        v4f tx, ty, tz;
        v4f distance = zero;
        v4i live = all_lanes(true);
        if constexpr (Directional) {
            tx = splat(light.to_light.x);
            ty = splat(light.to_light.y);
            tz = splat(light.to_light.z);
        } else {
            const v4f dx = light.position.x - px;
            const v4f dy = light.position.y - py;
            const v4f dz = light.position.z - pz;
            distance = sqrt4(dx * dx + dy * dy + dz * dz);
            live = ~(distance <= splat(1e-4f));
            tx = dx / distance;
            ty = dy / distance;
            tz = dz / distance;
        }

        const v4f ramp = clamp01_4((light.range - distance) / light.decay);
        const v4f ranged_atten =
            (distance <= light.radius) ? one : ((decay_small | (distance >= light.range)) ? zero : ramp);
        v4f atten = clamp01_4(ranged ? ranged_atten : one);

        if constexpr (Spot) {
            const v4f cone = -tx * light.direction.x + -ty * light.direction.y + -tz * light.direction.z;
            live &= ~(light.cos_outer >= cone);
            const v4i inner = light.cos_inner > cone;
            const v4f factor = clamp01_4(band_wide ? (cone - light.cos_outer) / band : zero);
            const v4f reduced = atten * factor;
            live &= ~(inner & (reduced <= zero));
            atten = inner ? reduced : atten;
        }

        const v4i add_ambient = live & has_ambient;
        const v4f ka = ambient_k * atten;
        const v4f ar = load4(t.amb_r + g), ag = load4(t.amb_g + g), ab = load4(t.amb_b + g);
        store4(t.amb_r + g, add_ambient ? ar + light.color.x * ka : ar);
        store4(t.amb_g + g, add_ambient ? ag + light.color.y * ka : ag);
        store4(t.amb_b + g, add_ambient ? ab + light.color.z * ka : ab);

        const v4f wrapped = max0((nx * tx + ny * ty + nz * tz + light.wrap) / (light.wrap + 1.0f));
        live &= ~(wrapped <= zero);

        // The shadow factor is 1: spans serve only triangles without shadow lookups.
        const v4f k = wrapped * light.intensity * atten * 1.0f;
        const v4f dr = load4(t.dif_r + g), dg = load4(t.dif_g + g), db = load4(t.dif_b + g);
        store4(t.dif_r + g, live ? dr + light.color.x * k : dr);
        store4(t.dif_g + g, live ? dg + light.color.y * k : dg);
        store4(t.dif_b + g, live ? db + light.color.z * k : db);

        const v4f hx = tx + load4(t.vx + g);
        const v4f hy = ty + load4(t.vy + g);
        const v4f hz = tz + load4(t.vz + g);
        const v4f hl = sqrt4(hx * hx + hy * hy + hz * hz);
        const v4i unit = zero < hl;
        const v4f sx = unit ? hx / hl : zero, sy = unit ? hy / hl : zero, sz = unit ? hz / hl : zero;
        store4(base_out + g, max0(nx * sx + ny * sy + nz * sz));
        store4(atten_out + g, atten);
        for (int i = 0; i < 4; ++i) live_out[g + i] = live[i] != 0 ? 1 : 0;
    }
}

}  // namespace

void shade_lit_span(const lit_span_setup& s, lit_span& span) {
    // Pad to full width with copies of the last pixel: every lane holds sane numbers.
    const int last = span.count > 0 ? span.count - 1 : 0;
    for (int i = span.count; i < lanes; ++i) {
        span.p0[i] = span.p0[last];
        span.p1[i] = span.p1[last];
        span.p2[i] = span.p2[last];
        span.d[i] = span.d[last];
    }

    span_state t;
    float alpha[lanes];
    for (int i = 0; i < lanes; ++i) {
        const float p0 = span.p0[i], p1 = span.p1[i], p2 = span.p2[i], d = span.d[i];
        t.px[i] = (p0 * s.wx[0] + p1 * s.wx[1] + p2 * s.wx[2]) * d;
        t.py[i] = (p0 * s.wy[0] + p1 * s.wy[1] + p2 * s.wy[2]) * d;
        t.pz[i] = (p0 * s.wz[0] + p1 * s.wz[1] + p2 * s.wz[2]) * d;
        // normalize_or(normal, up)
        const float rx = (p0 * s.nx[0] + p1 * s.nx[1] + p2 * s.nx[2]) * d;
        const float ry = (p0 * s.ny[0] + p1 * s.ny[1] + p2 * s.ny[2]) * d;
        const float rz = (p0 * s.nz[0] + p1 * s.nz[1] + p2 * s.nz[2]) * d;
        const float rl = std::sqrt(rx * rx + ry * ry + rz * rz);
        const float rux = rx / rl, ruy = ry / rl, ruz = rz / rl;
        const bool usable = rl > 1e-5f;
        const float ux = usable ? rux : 0.0f;
        const float uy = usable ? ruy : 0.0f;
        const float uz = usable ? ruz : 1.0f;
        // evaluate_lighting: normalize(normal)
        const float ul = std::sqrt(ux * ux + uy * uy + uz * uz);
        const float qux = ux / ul, quy = uy / ul, quz = uz / ul;
        const bool unit_n = ul > 0.0f;
        const float qx = unit_n ? qux : 0.0f;
        const float qy = unit_n ? quy : 0.0f;
        const float qz = unit_n ? quz : 0.0f;
        // The view direction: straight on when too close, else normalised (zero when its length
        // is not a number).
        const float ex = s.eye.x - t.px[i];
        const float ey = s.eye.y - t.py[i];
        const float ez = s.eye.z - t.pz[i];
        const float el = std::sqrt(ex * ex + ey * ey + ez * ez);
        const float eux = ex / el, euy = ey / el, euz = ez / el;
        const bool close = el <= 1e-4f;
        const bool unit_e = el > 0.0f;
        t.vx[i] = close ? 0.0f : (unit_e ? eux : 0.0f);
        t.vy[i] = close ? 0.0f : (unit_e ? euy : 0.0f);
        t.vz[i] = close ? 1.0f : (unit_e ? euz : 0.0f);
        const bool behind = qx * t.vx[i] + qy * t.vy[i] + qz * t.vz[i] < 0.0f;
        t.nx[i] = behind ? -qx : qx;
        t.ny[i] = behind ? -qy : qy;
        t.nz[i] = behind ? -qz : qz;
        t.cr[i] = channel_value((p0 * s.r[0] + p1 * s.r[1] + p2 * s.r[2]) * d);
        t.cg[i] = channel_value((p0 * s.g[0] + p1 * s.g[1] + p2 * s.g[2]) * d);
        t.cb[i] = channel_value((p0 * s.b[0] + p1 * s.b[1] + p2 * s.b[2]) * d);
        alpha[i] = channel_value((p0 * s.a[0] + p1 * s.a[1] + p2 * s.a[2]) * d);
    }

    const scene& sc = *s.sc;
    const float extra = sc.active_lighting ? 0.0f : 1.0f;
    const float ambient_r = std::max(0.0f, sc.ambient.r) + extra;
    const float ambient_g = std::max(0.0f, sc.ambient.g) + extra;
    const float ambient_b = std::max(0.0f, sc.ambient.b) + extra;
    for (int i = 0; i < lanes; ++i) {
        t.amb_r[i] = ambient_r;
        t.amb_g[i] = ambient_g;
        t.amb_b[i] = ambient_b;
        t.dif_r[i] = t.dif_g[i] = t.dif_b[i] = 0.0f;
        t.spec[i] = t.spc_r[i] = t.spc_g[i] = t.spc_b[i] = 0.0f;
        t.shine_weight[i] = t.shine_sum[i] = 0.0f;
    }

    for (std::size_t li = 0; li < s.light_count; ++li) {
        const PreparedLight& light = s.lights[li];
        if (light.is_directional && core::length(light.to_light) <= 1e-4f) continue;
        int live[lanes];
        alignas(16) float atten[lanes];
        alignas(16) float base[lanes];
        if (light.is_directional) {
            if (light.is_spot) {
                light_stage<true, true>(light, t, live, atten, base);
            } else {
                light_stage<true, false>(light, t, live, atten, base);
            }
        } else if (light.is_spot) {
            light_stage<false, true>(light, t, live, atten, base);
        } else {
            light_stage<false, false>(light, t, live, atten, base);
        }
        if (!(light.shininess > 0.0f)) continue;
        float p[lanes];
        for (int i = 0; i < lanes; ++i) p[i] = live[i] != 0 ? std::pow(base[i], light.shininess) : 0.0f;
        for (int i = 0; i < lanes; ++i) {
            const bool on = live[i] != 0;
            const float contribution = p[i] * light.intensity * atten[i] * 1.0f;
            t.spec[i] = on ? t.spec[i] + contribution : t.spec[i];
            t.spc_r[i] = on ? t.spc_r[i] + light.color.x * contribution : t.spc_r[i];
            t.spc_g[i] = on ? t.spc_g[i] + light.color.y * contribution : t.spc_g[i];
            t.spc_b[i] = on ? t.spc_b[i] + light.color.z * contribution : t.spc_b[i];
            t.shine_weight[i] = on ? t.shine_weight[i] + p[i] : t.shine_weight[i];
            t.shine_sum[i] = on ? t.shine_sum[i] + p[i] * light.shininess : t.shine_sum[i];
        }
    }

    // The clamps of evaluate_lighting, then apply_lighting_to.
    float specular[lanes], gloss[lanes], sr[lanes], sg[lanes], sb[lanes];
    for (int i = 0; i < lanes; ++i) {
        auto combine = [](float cf, float ambient, float diffuse) {
            const float a = clamp_nan_low(clamp_nan_low(ambient, 0.0f, 3.0f), 0.0f, 3.0f);
            const float dd = clamp_nan_low(clamp_nan_low(diffuse, 0.0f, 3.0f), 0.0f, 3.0f);
            const float b = clamp01(dd);
            return channel_value((1.0f - b) * (cf * a) + cf * dd);
        };
        t.cr[i] = combine(t.cr[i], t.amb_r[i], t.dif_r[i]);
        t.cg[i] = combine(t.cg[i], t.amb_g[i], t.dif_g[i]);
        t.cb[i] = combine(t.cb[i], t.amb_b[i], t.dif_b[i]);
        sr[i] = clamp_nan_low(clamp_nan_low(t.spc_r[i], 0.0f, 1.0f), 0.0f, 1.0f);
        sg[i] = clamp_nan_low(clamp_nan_low(t.spc_g[i], 0.0f, 1.0f), 0.0f, 1.0f);
        sb[i] = clamp_nan_low(clamp_nan_low(t.spc_b[i], 0.0f, 1.0f), 0.0f, 1.0f);
        specular[i] = clamp_nan_low(t.spec[i], 0.0f, 1.0f);
        const float mean = t.shine_sum[i] / t.shine_weight[i];
        const float shininess = t.shine_weight[i] > 0.0f ? mean : 0.0f;
        gloss[i] = clamp_nan_low(shininess / 256.0f, 0.0f, 1.0f);
    }
    if (s.specular_mode == 1) {
        for (int i = 0; i < lanes; ++i) {
            const bool on = specular[i] > 0.0f;
            const float r = channel_value(t.cr[i] + (255.0f - t.cr[i]) * specular[i]);
            const float g = channel_value(t.cg[i] + (255.0f - t.cg[i]) * specular[i]);
            const float b = channel_value(t.cb[i] + (255.0f - t.cb[i]) * specular[i]);
            t.cr[i] = on ? r : t.cr[i];
            t.cg[i] = on ? g : t.cg[i];
            t.cb[i] = on ? b : t.cb[i];
        }
    } else if (s.specular_mode != 0) {
        float k[lanes];
        for (int i = 0; i < lanes; ++i) {
            k[i] = specular[i] > 0.0f && gloss[i] > 0.0f ? std::pow(specular[i], std::max(1.0f - gloss[i], 0.1f))
                                                         : specular[i];
        }
        for (int i = 0; i < lanes; ++i) {
            const bool on = specular[i] > 0.0f;
            const float r = channel_value(t.cr[i] + k[i] * (sr[i] * 255.0f - t.cr[i]));
            const float g = channel_value(t.cg[i] + k[i] * (sg[i] * 255.0f - t.cg[i]));
            const float b = channel_value(t.cb[i] + k[i] * (sb[i] * 255.0f - t.cb[i]));
            t.cr[i] = on ? r : t.cr[i];
            t.cg[i] = on ? g : t.cg[i];
            t.cb[i] = on ? b : t.cb[i];
        }
    }
    for (int i = 0; i < lanes; ++i) {
        span.r[i] = static_cast<std::uint8_t>(t.cr[i]);
        span.g[i] = static_cast<std::uint8_t>(t.cg[i]);
        span.b[i] = static_cast<std::uint8_t>(t.cb[i]);
        span.a[i] = static_cast<std::uint8_t>(alpha[i]);
    }
}

}  // namespace velmar::gamedev::renderer
