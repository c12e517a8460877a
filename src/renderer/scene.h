#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/pixel_data.h"
#include "renderer/geometry/mesh.h"
#include "renderer/mesh_instance.h"
#include "renderer/scene_light.h"

namespace velmar::gamedev::renderer {

struct rgb8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

struct rgb_float {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// What one frame draws; owned by its builder, only read by the renderer.
struct scene {
    std::vector<mesh> meshes;
    std::vector<mesh_instance> instances;
    std::vector<scene_light> lights;  // list position = light index used by shadows
    std::int32_t default_shading_model = 3;  // for meshes whose own model is 0
    const core::pixel_data* fake_phong_texture = nullptr;
    std::shared_ptr<const core::pixel_data> fake_phong_texture_owner;  // preferred when set
    float fake_phong_intensity = 1.0f;
    bool active_lighting = false;
    bool shadows = false;
    std::int32_t shadow_type = 1;  // 1 shadow map; anything else draws none
    std::int32_t shadow_map_resolution = 1024;
    bool fog_enabled = false;
    rgb8 fog_color{120, 130, 140};
    float fog_start = 5.0f;
    float fog_end = 15.0f;
    rgb_float ambient{};

    // Linear distance fog on a vertex colour by its view depth (position.z).
    void apply_vertex_fog(vertex_pcu& v) const;
    // The same ramp on three colour bytes at view depth `depth`.
    void apply_fog(float depth, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const;
};

// Result counters of one frame.
struct scene_stats {
    std::uint32_t triangles_total = 0;
    std::uint32_t triangles_rendered = 0;
    std::uint32_t meshes_total = 0;
    std::uint32_t meshes_rendered = 0;
};

}  // namespace velmar::gamedev::renderer
