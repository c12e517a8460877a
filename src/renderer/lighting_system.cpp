#include "renderer/lighting_system.h"

#include <algorithm>
#include <cmath>

#include "renderer/float_clamp.h"
#include "renderer/scene.h"

namespace velmar::gamedev::renderer {

namespace {

float call_std_function(const void* context, int index, const core::vec3& position) {
    return (*static_cast<const light_visibility*>(context))(index, position);
}

core::vec3 clamp_each(const core::vec3& v, float hi) {
    return {clamp_nan_low(v.x, 0.0f, hi), clamp_nan_low(v.y, 0.0f, hi), clamp_nan_low(v.z, 0.0f, hi)};
}

lighting_result evaluate(const scene& s, const std::vector<PreparedLight>& lights, const core::vec3& normal,
                         const core::vec3& position, const core::vec3& eye, light_visibility_fn visibility,
                         const void* context) {
    lighting_result out;
    const float extra = s.active_lighting ? 0.0f : 1.0f;
    out.ambient = {std::max(0.0f, s.ambient.r) + extra, std::max(0.0f, s.ambient.g) + extra,
                   std::max(0.0f, s.ambient.b) + extra};

    core::vec3 n = core::normalize(normal);
    core::vec3 view = eye - position;
    if (core::length(view) <= 1e-4f) {
        view = {0.0f, 0.0f, 1.0f};
    } else {
        view = core::normalize(view);
    }
    // Light both faces: a surface seen from behind is lit as if it faced the eye.
    if (core::dot(n, view) < 0.0f) n = -n;

    float weighted_shininess = 0.0f;
    float shininess_weight = 0.0f;

    for (const PreparedLight& light : lights) {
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
            if (light.cos_outer >= cone) continue;
            if (light.cos_inner > cone) {
                const float band = light.cos_inner - light.cos_outer;
                float factor = band > 1e-4f ? (cone - light.cos_outer) / band : 0.0f;
                factor = std::clamp(factor, 0.0f, 1.0f);
                atten *= factor;
                if (atten <= 0.0f) continue;
            }
        }

        if (light.ambient > 0.0f) {
            out.ambient += light.color * (std::max(0.0f, light.intensity) * light.ambient * atten);
        }

        const float wrapped = std::max(0.0f, (core::dot(n, to_light) + light.wrap) / (light.wrap + 1.0f));
        if (wrapped <= 0.0f) continue;

        float shadow = 1.0f;
        if (light.casts_shadows && visibility != nullptr) {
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
    out.shininess = shininess_weight > 0.0f ? weighted_shininess / shininess_weight : 0.0f;
    return out;
}

}  // namespace

std::vector<PreparedLight> LightingSystem::prepare_lights(const scene& s) const {
    std::vector<PreparedLight> out;
    out.reserve(s.lights.size());
    for (std::size_t i = 0; i < s.lights.size(); ++i) {
        const scene_light& src = s.lights[i];
        PreparedLight p;
        p.index = static_cast<std::uint32_t>(i);
        p.type = src.type;
        p.position = src.position;
        p.direction = core::normalize(src.direction);
        p.to_light = core::normalize(-src.direction);
        p.color = {src.color.r / 255.0f, src.color.g / 255.0f, src.color.b / 255.0f};
        p.intensity = src.intensity;
        p.radius = std::max(0.0f, src.radius);
        p.ambient = src.ambient;
        p.shininess = src.shininess;
        p.wrap = std::clamp(src.wrap, 0.0f, 1.0f);
        p.decay = std::max(0.0f, src.decay);
        p.range = p.radius + p.decay;
        p.cos_inner = std::cos(std::max(0.0f, src.inner_angle));
        p.cos_outer = std::cos(src.outer_angle > src.inner_angle ? src.outer_angle : src.inner_angle);
        p.is_directional = src.type == 1;
        p.is_spot = src.type == 2;
        p.casts_shadows = src.casts_shadows;
        out.push_back(p);
    }
    return out;
}

lighting_result LightingSystem::evaluate_prepared_shadowed(const scene& s, const std::vector<PreparedLight>& lights,
                                                           const core::vec3& normal, const core::vec3& position,
                                                           const core::vec3& eye,
                                                           const light_visibility& visibility) const {
    if (!visibility) return evaluate(s, lights, normal, position, eye, nullptr, nullptr);
    return evaluate(s, lights, normal, position, eye, &call_std_function, &visibility);
}

lighting_result LightingSystem::evaluate_prepared_shadowed(const scene& s, const std::vector<PreparedLight>& lights,
                                                           const core::vec3& normal, const core::vec3& position,
                                                           const core::vec3& eye, light_visibility_fn visibility,
                                                           const void* context) const {
    return evaluate(s, lights, normal, position, eye, visibility, context);
}

std::uint8_t LightingSystem::combine_channel(std::uint8_t c, float ambient, float diffuse) {
    const float a = clamp_nan_low(ambient, 0.0f, 3.0f);
    const float d = clamp_nan_low(diffuse, 0.0f, 3.0f);
    const float b = std::clamp(d, 0.0f, 1.0f);
    const float cf = static_cast<float>(c);
    return to_channel((1.0f - b) * (cf * a) + cf * d);
}

void LightingSystem::apply_lighting(vertex_pcu& v, const lighting_result& r, int specular_mode) {
    v.color.r = combine_channel(v.color.r, r.ambient.x, r.diffuse.x);
    v.color.g = combine_channel(v.color.g, r.ambient.y, r.diffuse.y);
    v.color.b = combine_channel(v.color.b, r.ambient.z, r.diffuse.z);
    if (specular_mode == 0 || !(r.specular > 0.0f)) return;
    std::uint8_t* channels[3] = {&v.color.r, &v.color.g, &v.color.b};
    if (specular_mode == 1) {
        for (std::uint8_t* c : channels) {
            const float cf = static_cast<float>(*c);
            *c = to_channel(cf + (255.0f - cf) * r.specular);
        }
        return;
    }
    const float gloss = clamp_nan_low(r.shininess / 256.0f, 0.0f, 1.0f);
    const float k = gloss > 0.0f ? std::pow(r.specular, std::max(1.0f - gloss, 0.1f)) : r.specular;
    const float specular[3] = {r.specular_color.x, r.specular_color.y, r.specular_color.z};
    for (int i = 0; i < 3; ++i) {
        const float cf = static_cast<float>(*channels[i]);
        *channels[i] = to_channel(cf + k * (clamp_nan_low(specular[i], 0.0f, 1.0f) * 255.0f - cf));
    }
}

}  // namespace velmar::gamedev::renderer
