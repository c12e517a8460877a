#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "renderer/render_driver.h"

namespace velmar::gamedev::runtime {
class dx11_device;
}

namespace velmar::gamedev::renderer {

// The GPU driver (kind 2) on the given device, which must outlive it. Construction always
// succeeds; a driver whose pipeline could not be made answers every scene with ok false and
// the reason, and the caller draws in software.
std::unique_ptr<render_driver> make_dx11_render_driver(const runtime::dx11_device* device);
// The same with other scene stage sources (GLSL 4.50): tests of the pipeline's failure path.
std::unique_ptr<render_driver> make_dx11_render_driver(const runtime::dx11_device* device, const char* vertex_source,
                                                       const char* pixel_source);

// Test access to a GPU driver's state (nullptr members for other drivers).
struct dx11_driver_probe {
    bool ready = false;
    std::string error;
    std::size_t cached_meshes = 0;
    std::size_t cached_textures = 0;
    std::uint64_t mesh_builds = 0;
    std::uint64_t texture_builds = 0;
};
dx11_driver_probe probe_dx11_render_driver(const render_driver& driver);

// Frames an unused cache entry is kept.
inline constexpr std::uint64_t dx11_cache_keep_frames = 120;

}  // namespace velmar::gamedev::renderer
