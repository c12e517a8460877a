#pragma once

// The GPU objects of the shadow passes and the light list: the directional depth map, the
// point-shadow cube-map array, the light storage buffer and the two shadow programs.
// render() and upload_lights() run on the device's GPU thread; create() and release() hand
// their work to it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/gpu_light_buffer.h"
#include "platform/gpu/gpu_scene_shading.h"
#include "platform/gpu/gpu_shadow_passes.h"

namespace velmar::gamedev::runtime {

class dx11_device;

struct gpu_shadow_frame {
    bool directional = false;  // the directional map was drawn; the constants' shadow rows are set
    int point_lights = 0;      // cube maps drawn this frame
};

class gpu_shadow_maps {
public:
    // Draws every batch of one instance's GPU mesh with the bound program (position at
    // attribute 0); draws nothing for an instance that has no GPU mesh.
    using draw_instance_fn = std::function<void(const renderer::mesh_instance&)>;

    gpu_shadow_maps() = default;
    ~gpu_shadow_maps();
    gpu_shadow_maps(const gpu_shadow_maps&) = delete;
    gpu_shadow_maps& operator=(const gpu_shadow_maps&) = delete;

    // Compiles the shadow programs; false with the compiler's text in error.
    bool create(const dx11_device& device, std::string* error);
    void release();

    // Draws the scene's shadow data (nothing unless it asks for shadow maps), writes the
    // directional rows of `frame` (zero without a map) and `slots`, the cube slot per light
    // (-1 without one). Leaves the depth test, culling, blending, program and framebuffer
    // changed: the caller restores its own state.
    gpu_shadow_frame render(const renderer::scene& s, const draw_instance_fn& draw, gpu_scene_constants& frame,
                            std::vector<int>& slots);

    // Writes the lights (with their slots) into the storage buffer, growing it when too small.
    bool upload_lights(const renderer::scene& s, const std::vector<int>& slots);

    std::uint32_t light_buffer() const { return light_buffer_; }
    std::size_t light_capacity() const { return light_capacity_; }
    std::uint32_t directional_map() const { return directional_map_; }
    int directional_side() const { return directional_side_; }
    std::uint32_t point_cube_array() const { return cube_array_; }
    int point_side() const { return cube_side_; }
    int point_count() const { return cube_count_; }

private:
    bool ensure_directional(int side);
    bool ensure_cube_array(int side, int count);
    void release_directional();
    void release_cube_array();

    void release_on_gpu_thread();

    const dx11_device* device_ = nullptr;
    std::uint32_t directional_program_ = 0;
    std::uint32_t point_program_ = 0;
    std::uint32_t constants_ = 0;
    std::uint32_t framebuffer_ = 0;
    std::uint32_t light_buffer_ = 0;
    std::size_t light_capacity_ = 0;
    std::uint32_t directional_map_ = 0;
    int directional_side_ = 0;
    std::uint32_t cube_array_ = 0;
    int cube_side_ = 0;
    int cube_count_ = 0;
    std::vector<gpu_light_data> light_scratch_;
};

}  // namespace velmar::gamedev::runtime
