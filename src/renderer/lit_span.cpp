#include "renderer/lit_span.h"

#include <algorithm>
#include <cmath>

#include "renderer/float_clamp.h"
#include "renderer/scene.h"
#include "renderer/simd4.h"

namespace velmar::gamedev::renderer {

namespace {

// Every stage works on four lanes at once with selects, no branches. A division or square root
// is done on every lane and its result picked or dropped afterwards: the lanes that use it get
// exactly the value the per-pixel path computes, the others throw theirs away.
constexpr int lanes = lit_span_lanes;
using namespace simd4;

struct alignas(16) span_state {
    float px[lanes], py[lanes], pz[lanes];  // world position
    float nx[lanes], ny[lanes], nz[lanes];  // normal, turned to the eye
    float vx[lanes], vy[lanes], vz[lanes];  // view direction
    float cr[lanes], cg[lanes], cb[lanes];  // colour channels
    float amb_r[lanes], amb_g[lanes], amb_b[lanes];
    float dif_r[lanes], dif_g[lanes], dif_b[lanes];
    float spec_sum[lanes], spc_r[lanes], spc_g[lanes], spc_b[lanes];
    float shine_weight[lanes], shine_sum[lanes];
};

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
    alignas(16) float alpha[lanes];
    const v4f zero = splat(0.0f);
    for (int g = 0; g < lanes; g += 4) {
        const v4f p0 = load4(span.p0 + g), p1 = load4(span.p1 + g), p2 = load4(span.p2 + g), d = load4(span.d + g);
        auto weigh = [&](const float* a) { return (p0 * a[0] + p1 * a[1] + p2 * a[2]) * d; };
        const v4f px = weigh(s.wx), py = weigh(s.wy), pz = weigh(s.wz);
        store4(t.px + g, px);
        store4(t.py + g, py);
        store4(t.pz + g, pz);
        // normalize_or(normal, up)
        const v4f rx = weigh(s.nx), ry = weigh(s.ny), rz = weigh(s.nz);
        const v4f rl = sqrt4(rx * rx + ry * ry + rz * rz);
        const v4i usable = splat(1e-5f) < rl;
        const v4f ux = usable ? rx / rl : zero;
        const v4f uy = usable ? ry / rl : zero;
        const v4f uz = usable ? rz / rl : splat(1.0f);
        // evaluate_lighting: normalize(normal)
        const v4f ul = sqrt4(ux * ux + uy * uy + uz * uz);
        const v4i unit_n = zero < ul;
        const v4f qx = unit_n ? ux / ul : zero;
        const v4f qy = unit_n ? uy / ul : zero;
        const v4f qz = unit_n ? uz / ul : zero;
        // The view direction: straight on when too close, else normalised (zero when its length
        // is not a number).
        const v4f ex = s.eye.x - px, ey = s.eye.y - py, ez = s.eye.z - pz;
        const v4f el = sqrt4(ex * ex + ey * ey + ez * ez);
        const v4i close = el <= splat(1e-4f);
        const v4i unit_e = zero < el;
        const v4f vx = close ? zero : (unit_e ? ex / el : zero);
        const v4f vy = close ? zero : (unit_e ? ey / el : zero);
        const v4f vz = close ? splat(1.0f) : (unit_e ? ez / el : zero);
        store4(t.vx + g, vx);
        store4(t.vy + g, vy);
        store4(t.vz + g, vz);
        const v4i behind = qx * vx + qy * vy + qz * vz < zero;
        store4(t.nx + g, behind ? -qx : qx);
        store4(t.ny + g, behind ? -qy : qy);
        store4(t.nz + g, behind ? -qz : qz);
        store4(t.cr + g, channel4(weigh(s.r)));
        store4(t.cg + g, channel4(weigh(s.g)));
        store4(t.cb + g, channel4(weigh(s.b)));
        store4(alpha + g, channel4(weigh(s.a)));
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
        t.spec_sum[i] = t.spc_r[i] = t.spc_g[i] = t.spc_b[i] = 0.0f;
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
        // Padding lanes are thrown away: no power for them.
        for (int i = 0; i < lanes; ++i) {
            p[i] = live[i] != 0 && i < span.count ? std::pow(base[i], light.shininess) : 0.0f;
        }
        for (int i = 0; i < lanes; ++i) {
            const bool on = live[i] != 0;
            const float contribution = p[i] * light.intensity * atten[i] * 1.0f;
            t.spec_sum[i] = on ? t.spec_sum[i] + contribution : t.spec_sum[i];
            t.spc_r[i] = on ? t.spc_r[i] + light.color.x * contribution : t.spc_r[i];
            t.spc_g[i] = on ? t.spc_g[i] + light.color.y * contribution : t.spc_g[i];
            t.spc_b[i] = on ? t.spc_b[i] + light.color.z * contribution : t.spc_b[i];
            t.shine_weight[i] = on ? t.shine_weight[i] + p[i] : t.shine_weight[i];
            t.shine_sum[i] = on ? t.shine_sum[i] + p[i] * light.shininess : t.shine_sum[i];
        }
    }

    // The clamps of evaluate_lighting, then apply_lighting_to.
    alignas(16) float specular[lanes], gloss[lanes], sr[lanes], sg[lanes], sb[lanes];
    for (int g = 0; g < lanes; g += 4) {
        auto combine = [&](v4f cf, v4f ambient, v4f diffuse) {
            const v4f a = clamp4(clamp4(ambient, 3.0f), 3.0f);
            const v4f dd = clamp4(clamp4(diffuse, 3.0f), 3.0f);
            const v4f b = clamp01_4(dd);
            return channel4((1.0f - b) * (cf * a) + cf * dd);
        };
        store4(t.cr + g, combine(load4(t.cr + g), load4(t.amb_r + g), load4(t.dif_r + g)));
        store4(t.cg + g, combine(load4(t.cg + g), load4(t.amb_g + g), load4(t.dif_g + g)));
        store4(t.cb + g, combine(load4(t.cb + g), load4(t.amb_b + g), load4(t.dif_b + g)));
        store4(sr + g, clamp4(clamp4(load4(t.spc_r + g), 1.0f), 1.0f));
        store4(sg + g, clamp4(clamp4(load4(t.spc_g + g), 1.0f), 1.0f));
        store4(sb + g, clamp4(clamp4(load4(t.spc_b + g), 1.0f), 1.0f));
        store4(specular + g, clamp4(load4(t.spec_sum + g), 1.0f));
        const v4f weight = load4(t.shine_weight + g);
        const v4f mean = load4(t.shine_sum + g) / weight;
        const v4f shininess = zero < weight ? mean : zero;
        store4(gloss + g, clamp4(shininess / 256.0f, 1.0f));
    }
    if (s.specular_mode == 1) {
        for (int g = 0; g < lanes; g += 4) {
            const v4f sp = load4(specular + g);
            const v4i on = zero < sp;
            const v4f cr = load4(t.cr + g), cg = load4(t.cg + g), cb = load4(t.cb + g);
            store4(t.cr + g, on ? channel4(cr + (255.0f - cr) * sp) : cr);
            store4(t.cg + g, on ? channel4(cg + (255.0f - cg) * sp) : cg);
            store4(t.cb + g, on ? channel4(cb + (255.0f - cb) * sp) : cb);
        }
    } else if (s.specular_mode != 0) {
        alignas(16) float k[lanes];
        for (int i = 0; i < lanes; ++i) {
            k[i] = i < span.count && specular[i] > 0.0f && gloss[i] > 0.0f ? std::pow(specular[i], std::max(1.0f - gloss[i], 0.1f))
                                                         : specular[i];
        }
        for (int g = 0; g < lanes; g += 4) {
            const v4i on = zero < load4(specular + g);
            const v4f kk = load4(k + g);
            const v4f cr = load4(t.cr + g), cg = load4(t.cg + g), cb = load4(t.cb + g);
            store4(t.cr + g, on ? channel4(cr + kk * (load4(sr + g) * 255.0f - cr)) : cr);
            store4(t.cg + g, on ? channel4(cg + kk * (load4(sg + g) * 255.0f - cg)) : cg);
            store4(t.cb + g, on ? channel4(cb + kk * (load4(sb + g) * 255.0f - cb)) : cb);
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
