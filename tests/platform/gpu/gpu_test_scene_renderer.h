#pragma once

// Draws a scene with the GPU scene and shadow programs into a software render target, the
// way the GPU render driver does, so the shaders can be held against the software renderer
// before and apart from the driver. Every member hands its GL work to the device's thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/render_target.h"
#include "platform/gpu/gpu_shadow_maps.h"
#include "renderer/camera.h"
#include "renderer/scene.h"

namespace velmar::gamedev::runtime {
class dx11_device;
}

namespace velmar::gamedev::testing_gpu {

class gpu_test_scene_renderer {
public:
    explicit gpu_test_scene_renderer(const runtime::dx11_device& device);
    ~gpu_test_scene_renderer();

    bool ready() const { return program_ != 0; }
    const std::string& error() const { return error_; }

    // Colour and linear view depth (infinity where nothing was drawn) into the target.
    bool render(const core::render_target& target, const renderer::camera& cam, const renderer::scene& s);
    // Scene shadow data as the last render() left it.

    const runtime::gpu_shadow_maps& shadows() const { return shadows_; }
    runtime::gpu_shadow_frame last_shadow_frame() const { return shadow_frame_; }

private:
    struct batch {
        std::uint32_t slot = 0;
        std::uint32_t vertex_array = 0;
        std::uint32_t buffer = 0;
        int count = 0;
    };
    const std::vector<batch>& mesh_batches(const renderer::mesh& m);
    std::uint32_t texture_of(const core::pixel_data* image);
    void draw_instance(const renderer::scene& s, const renderer::mesh_instance& inst);
    bool render_on_gpu_thread(const core::render_target& target, const renderer::camera& cam,
                              const renderer::scene& s);

    const runtime::dx11_device& device_;
    std::uint32_t program_ = 0;
    std::uint32_t constants_ = 0;
    std::uint32_t sampler_ = 0;
    std::uint32_t white_ = 0;
    std::uint32_t framebuffer_ = 0;
    std::uint32_t color_ = 0;
    std::uint32_t depth_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string error_;
    runtime::gpu_shadow_maps shadows_;
    runtime::gpu_shadow_frame shadow_frame_;
    std::map<const renderer::mesh*, std::vector<batch>> meshes_;
    std::map<const core::pixel_data*, std::uint32_t> textures_;
};

}  // namespace velmar::gamedev::testing_gpu
