/*
 * Computes the light arriving at a surface point and folds it into an 8-bit colour.
 * evaluate_lighting sums ambient, diffuse and specular over the prepared lights and clamps the
 * sums. apply_lighting_to then blends them into the channels, ambient and diffuse first, because
 * the highlight is laid over the lit colour. No state is kept between calls.
 */
#pragma once

// The lighting arithmetic, inline so the per-pixel and per-vertex loops run it without a
// call. LightingSystem's members are thin wrappers around these; both give the same floats.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/vec3.h"
#include "renderer/float_clamp.h"
#include "renderer/lighting_system.h"
#include "renderer/scene.h"

namespace velmar::gamedev::renderer {

inline core::vec3 clamp_each(const core::vec3& v, float hi) {
    return {clamp_nan_low(v.x, 0.0f, hi), clamp_nan_low(v.y, 0.0f, hi), clamp_nan_low(v.z, 0.0f, hi)};
}

// Ambient, diffuse and specular light at a surface point; `visibility` may be null.
inline lighting_result evaluate_lighting(const scene& s, const PreparedLight* lights, std::size_t light_count,
                                         const core::vec3& normal, const core::vec3& position, const core::vec3& eye,
                                         light_visibility_fn visibility, const void* context) {
    lighting_result out;
    // With active lighting off, one full unit of ambient is added, so a point that no light
    // reaches keeps at least its own colour.
    const float extra = s.active_lighting ? 0.0f : 1.0f;
    out.ambient = {std::max(0.0f, s.ambient.r) + extra, std::max(0.0f, s.ambient.g) + extra,
                   std::max(0.0f, s.ambient.b) + extra};

    core::vec3 n = core::normalize(normal);
    core::vec3 view = eye - position;
    // An eye almost on the point gives no usable direction, so +z stands in rather than
    // normalising a near-zero vector.
    if (core::length(view) <= 1e-4f) {
        view = {0.0f, 0.0f, 1.0f};
    } else {
        view = core::normalize(view);
    }
    // Light both faces: a surface seen from behind is lit as if it faced the eye.
    if (core::dot(n, view) < 0.0f) n = -n;

    float weighted_shininess = 0.0f;
    float shininess_weight = 0.0f;

    for (std::size_t i = 0; i < light_count; ++i) {
        const PreparedLight& light = lights[i];
        core::vec3 to_light;
        float distance = 0.0f;
        if (light.is_directional) {
            to_light = light.to_light;
            if (core::length(to_light) <= 1e-4f) continue;
        } else {
            const core::vec3 d = light.position - position;
            distance = core::length(d);
            if (distance <= 1e-4f) continue;
            to_light = d / distance;
        }

        float atten = 1.0f;
        // Full strength up to radius, then a linear fall over decay: with radius 6, range 10 and
        // decay 4, distance 8 gives (10 - 8) / 4 = 0.5. A range of 0 or less means no falloff.
        if (light.range > 0.0f) {
            if (distance <= light.radius) {
                atten = 1.0f;
            } else if (light.decay <= 1e-4f || distance >= light.range) {
                atten = 0.0f;
            } else {
                atten = std::clamp((light.range - distance) / light.decay, 0.0f, 1.0f);
            }
        }
        atten = std::clamp(atten, 0.0f, 1.0f);

        if (light.is_spot) {
            const float cone = core::dot(-to_light, light.direction);
            // Cosines shrink as the angle grows, so a point at or below cos_outer is outside the
            // cone. Between the two it fades: outer 0.7, inner 0.9 and cone 0.8 give 0.5.
            if (light.cos_outer >= cone) continue;
            if (light.cos_inner > cone) {
                const float band = light.cos_inner - light.cos_outer;
                float factor = band > 1e-4f ? (cone - light.cos_outer) / band : 0.0f;
                factor = std::clamp(factor, 0.0f, 1.0f);
                atten *= factor;
                if (atten <= 0.0f) continue;
            }
        }

        // Added before the facing and shadow tests, so surfaces turned away or in shadow still
        // receive it.
        if (light.ambient > 0.0f) {
            out.ambient += light.color * (std::max(0.0f, light.intensity) * light.ambient * atten);
        }

        // Wrap carries light past the edge where the dot product turns negative: wrap 0.5 and dot
        // -0.2 give 0.3 / 1.5 = 0.2. At zero the highlight is skipped too.
        const float wrapped = std::max(0.0f, (core::dot(n, to_light) + light.wrap) / (light.wrap + 1.0f));
        if (wrapped <= 0.0f) continue;

        float shadow = 1.0f;
        if (light.casts_shadows && visibility != nullptr) {
            // Passes the light's own index, not i, because a list with some lights dropped has
            // different positions.
            shadow = clamp_nan_low(visibility(context, static_cast<int>(light.index), position), 0.0f, 1.0f);
        }

        out.diffuse += light.color * (wrapped * light.intensity * atten * shadow);

        const core::vec3 half = core::normalize(to_light + view);
        if (light.shininess > 0.0f) {
            const float p = std::pow(std::max(0.0f, core::dot(n, half)), light.shininess);
            const float contribution = p * light.intensity * atten * shadow;
            out.specular += contribution;
            out.specular_color += light.color * contribution;
            shininess_weight += p;
            weighted_shininess += p * light.shininess;
        }
    }

    out.ambient = clamp_each(out.ambient, 3.0f);
    out.diffuse = clamp_each(out.diffuse, 3.0f);
    out.specular_color = clamp_each(out.specular_color, 1.0f);
    out.specular = clamp_nan_low(out.specular, 0.0f, 1.0f);
    // Average shininess weighted by highlight strength: p 0.5 at 10 and p 0.25 at 40 give 15 /
    // 0.75 = 20. Without a highlight it is 0, which avoids dividing by zero.
    out.shininess = shininess_weight > 0.0f ? weighted_shininess / shininess_weight : 0.0f;
    return out;
}

// Ambient fades out as diffuse nears 1, and beyond that diffuse alone scales the channel. For c
// 100, ambient 0.4 and diffuse 0.5, that is 0.5 * 40 + 50 = 70.
inline std::uint8_t combine_lit_channel(std::uint8_t c, float ambient, float diffuse) {
    const float a = clamp_nan_low(ambient, 0.0f, 3.0f);
    const float d = clamp_nan_low(diffuse, 0.0f, 3.0f);
    const float b = std::clamp(d, 0.0f, 1.0f);
    const float cf = static_cast<float>(c);
    return to_channel((1.0f - b) * (cf * a) + cf * d);
}

// Folds a lighting result into the colour's red, green and blue.
inline void apply_lighting_to(color_u8& color, const lighting_result& r, int specular_mode) {
    color.r = combine_lit_channel(color.r, r.ambient.x, r.diffuse.x);
    color.g = combine_lit_channel(color.g, r.ambient.y, r.diffuse.y);
    color.b = combine_lit_channel(color.b, r.ambient.z, r.diffuse.z);
    // The negated comparison also returns for a NaN specular.
    if (specular_mode == 0 || !(r.specular > 0.0f)) return;
    std::uint8_t* channels[3] = {&color.r, &color.g, &color.b};
    // Mode 1 moves channels towards white: 55 at specular 0.5 becomes 155. Other nonzero modes
    // move them towards the lights' specular colour, which can darken a channel.
    if (specular_mode == 1) {
        for (std::uint8_t* c : channels) {
            const float cf = static_cast<float>(*c);
            *c = to_channel(cf + (255.0f - cf) * r.specular);
        }
        return;
    }
    const float gloss = clamp_nan_low(r.shininess / 256.0f, 0.0f, 1.0f);
    // An exponent below 1 strengthens the highlight: specular 0.25 with shininess 128 has gloss
    // 0.5 and gives k = 0.5. The 0.1 floor keeps the exponent from reaching 0, where even a faint
    // specular would give k = 1.
    const float k = gloss > 0.0f ? std::pow(r.specular, std::max(1.0f - gloss, 0.1f)) : r.specular;
    const float specular[3] = {r.specular_color.x, r.specular_color.y, r.specular_color.z};
    for (int i = 0; i < 3; ++i) {
        const float cf = static_cast<float>(*channels[i]);
        *channels[i] = to_channel(cf + k * (clamp_nan_low(specular[i], 0.0f, 1.0f) * 255.0f - cf));
    }
}

}  // namespace velmar::gamedev::renderer
