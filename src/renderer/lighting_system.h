#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/vec3.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::renderer {

struct scene;

// A scene light with everything that does not depend on the lit point worked out once per frame.
struct PreparedLight {
    std::uint32_t index = 0;  // position in the scene's light list
    std::int32_t type = 0;
    core::vec3 position{0.0f, 0.0f, 0.0f};
    core::vec3 direction{0.0f, 0.0f, 0.0f};  // normalised
    core::vec3 to_light{0.0f, 0.0f, 0.0f};   // -direction, normalised
    core::vec3 color{0.0f, 0.0f, 0.0f};      // bytes / 255
    float intensity = 0.0f;
    float radius = 0.0f;
    float ambient = 0.0f;
    float shininess = 0.0f;
    float wrap = 0.0f;
    float decay = 0.0f;
    float range = 0.0f;  // radius + decay
    float cos_inner = 1.0f;
    float cos_outer = 1.0f;
    bool is_directional = false;
    bool is_spot = false;
    bool casts_shadows = false;
};

struct lighting_result {
    core::vec3 ambient{0.0f, 0.0f, 0.0f};
    core::vec3 diffuse{0.0f, 0.0f, 0.0f};
    float specular = 0.0f;
    float shininess = 0.0f;
    core::vec3 specular_color{0.0f, 0.0f, 0.0f};
};

// Visibility of light `index` from a world position, 0..1; may be empty (fully visible).
using light_visibility = std::function<float(int, const core::vec3&)>;
// The same as a plain function with a context, for the per-pixel path.
using light_visibility_fn = float (*)(const void* context, int index, const core::vec3& position);

// Stateless: every member is safe to call from several threads at once.
class LightingSystem {
public:
    std::vector<PreparedLight> prepare_lights(const scene& s) const;
    // The same into `out`, which keeps its room from frame to frame.
    void prepare_lights(const scene& s, std::vector<PreparedLight>& out) const;

    // Ambient, diffuse and specular light at a surface point.
    lighting_result evaluate_prepared_shadowed(const scene& s, const std::vector<PreparedLight>& lights,
                                               const core::vec3& normal, const core::vec3& position,
                                               const core::vec3& eye, const light_visibility& visibility) const;

    // The same with a plain function pointer for the per-pixel path, which must not
    // build a std::function per pixel. `visibility` may be null.
    lighting_result evaluate_prepared_shadowed(const scene& s, const std::vector<PreparedLight>& lights,
                                               const core::vec3& normal, const core::vec3& position,
                                               const core::vec3& eye, light_visibility_fn visibility,
                                               const void* context) const;

    // Folds a lighting result into the vertex colour's red, green and blue.
    static void apply_lighting(vertex_pcu& v, const lighting_result& r, int specular_mode);
    static std::uint8_t combine_channel(std::uint8_t c, float ambient, float diffuse);
};

}  // namespace velmar::gamedev::renderer
