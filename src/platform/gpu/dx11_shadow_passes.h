#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/dx11_gpu_mesh.h"
#include "platform/gpu/dx11_scene_shading.h"
#include "renderer/scene.h"

namespace velmar::gamedev::renderer::gpu {

// What the shadow passes produced this frame.
struct shadow_frame {
    bool directional = false;  // a directional map was rendered; its rows are in the constants
    int point_lights = 0;      // point lights that got cube maps
};

// The light list and the shadow maps the scene stages sample. GPU thread only.
class dx11_shadow_passes {
public:
    dx11_shadow_passes() = default;
    dx11_shadow_passes(const dx11_shadow_passes&) = delete;
    dx11_shadow_passes& operator=(const dx11_shadow_passes&) = delete;
    ~dx11_shadow_passes();

    bool create(std::string* error);
    void release();
    // Renders the maps the scene asks for (the driver restores its own state afterwards),
    // writes the shadow rows into frame and the per-light cube slot table (-1: none).
    shadow_frame render(const scene& sc, const gpu_mesh_cache& meshes, scene_constants& frame,
                        std::vector<int>& slots);
    // Writes max(count, 1) light entries; false when the buffer cannot be made or written.
    bool upload_lights(const scene& sc, const std::vector<int>& slots);

    std::uint32_t light_buffer() const { return light_buffer_; }
    std::uint32_t directional_map() const { return directional_map_; }
    std::uint32_t point_cube_array() const { return point_cube_array_; }
    std::size_t light_capacity() const { return light_capacity_; }

private:
    std::uint32_t light_buffer_ = 0;
    std::size_t light_capacity_ = 0;
    std::uint32_t directional_map_ = 0;
    std::uint32_t point_cube_array_ = 0;
    std::vector<float> light_scratch_;
};

}  // namespace velmar::gamedev::renderer::gpu
