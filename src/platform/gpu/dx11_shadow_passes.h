#pragma once

// The driver's shadow passes over
// runtime::gpu_shadow_maps (gpu_shadow_maps.*), which draws the maps and keeps the light list.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/dx11_gpu_mesh.h"
#include "platform/gpu/dx11_scene_shading.h"
#include "platform/gpu/gpu_shadow_maps.h"
#include "renderer/scene.h"

namespace velmar::gamedev::runtime {
class dx11_device;
}

namespace velmar::gamedev::renderer::gpu {

using shadow_frame = runtime::gpu_shadow_frame;

// The light list and the shadow maps the scene stages sample. GPU thread only.
class dx11_shadow_passes {
public:
    bool create(const runtime::dx11_device& device, std::string* error) { return maps_.create(device, error); }
    void release() { maps_.release(); }
    shadow_frame render(const scene& sc, const gpu_mesh_cache& meshes, scene_constants& frame, std::vector<int>& slots);
    bool upload_lights(const scene& sc, const std::vector<int>& slots) { return maps_.upload_lights(sc, slots); }

    std::uint32_t light_buffer() const { return maps_.light_buffer(); }
    std::uint32_t directional_map() const { return maps_.directional_map(); }
    std::uint32_t point_cube_array() const { return maps_.point_cube_array(); }
    std::size_t light_capacity() const { return maps_.light_capacity(); }

private:
    runtime::gpu_shadow_maps maps_;
};

}  // namespace velmar::gamedev::renderer::gpu
