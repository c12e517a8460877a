/*
 * Works out once what a light needs that no lit point changes, then lights surface points from
 * that list. prepare_lights runs first; its list and the scene it came from go to either form of
 * evaluate_prepared_shadowed, and apply_lighting folds the returned light into a vertex colour.
 * Both forms end in evaluate_lighting, with shadows asked through a function pointer and a
 * context.
 */
#include "renderer/lighting_system.h"

#include <algorithm>
#include <cmath>

#include "renderer/float_clamp.h"
#include "renderer/lighting_evaluate.h"
#include "renderer/scene.h"

namespace velmar::gamedev::renderer {

namespace {

float call_std_function(const void* context, int index, const core::vec3& position) {
    return (*static_cast<const light_visibility*>(context))(index, position);
}

}  // namespace

std::vector<PreparedLight> LightingSystem::prepare_lights(const scene& s) const {
    std::vector<PreparedLight> out;
    prepare_lights(s, out);
    return out;
}

void LightingSystem::prepare_lights(const scene& s, std::vector<PreparedLight>& out) const {
    out.clear();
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
        // With 0.0f as the first argument, std::max turns a NaN into 0 as well as a negative
        // radius.
        p.radius = std::max(0.0f, src.radius);
        p.ambient = src.ambient;
        p.shininess = src.shininess;
        p.wrap = std::clamp(src.wrap, 0.0f, 1.0f);
        p.decay = std::max(0.0f, src.decay);
        // Radius 5 and decay 10 give range 15: light_stage keeps full strength up to 5, has (15 -
        // 10) / 10 = 0.5 at distance 10 and nothing from 15 on. A range of 0 means no fall-off at
        // all.
        p.range = p.radius + p.decay;
        p.cos_inner = std::cos(std::max(0.0f, src.inner_angle));
        // An outer angle below the inner one is raised to it: inner 0.5 and outer 0.3 both store
        // cos(0.5), and light_stage then cuts the cone off sharply instead of dividing by a zero
        // band.
        p.cos_outer = std::cos(src.outer_angle > src.inner_angle ? src.outer_angle : src.inner_angle);
        p.is_directional = src.type == 1;
        p.is_spot = src.type == 2;
        p.casts_shadows = src.casts_shadows;
        out.push_back(p);
    }
}

lighting_result LightingSystem::evaluate_prepared_shadowed(const scene& s, const std::vector<PreparedLight>& lights,
                                                           const core::vec3& normal, const core::vec3& position,
                                                           const core::vec3& eye,
                                                           const light_visibility& visibility) const {
    // Calling an empty std::function throws, so call_std_function is passed only with one that
    // holds a target.
    if (!visibility) return evaluate_lighting(s, lights.data(), lights.size(), normal, position, eye, nullptr, nullptr);
    return evaluate_lighting(s, lights.data(), lights.size(), normal, position, eye, &call_std_function, &visibility);
}

lighting_result LightingSystem::evaluate_prepared_shadowed(const scene& s, const std::vector<PreparedLight>& lights,
                                                           const core::vec3& normal, const core::vec3& position,
                                                           const core::vec3& eye, light_visibility_fn visibility,
                                                           const void* context) const {
    return evaluate_lighting(s, lights.data(), lights.size(), normal, position, eye, visibility, context);
}

std::uint8_t LightingSystem::combine_channel(std::uint8_t c, float ambient, float diffuse) {
    return combine_lit_channel(c, ambient, diffuse);
}

void LightingSystem::apply_lighting(vertex_pcu& v, const lighting_result& r, int specular_mode) {
    apply_lighting_to(v.color, r, specular_mode);
}

}  // namespace velmar::gamedev::renderer
