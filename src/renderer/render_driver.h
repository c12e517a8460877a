#pragma once

#include <functional>
#include <string_view>

#include "core/pixel_data.h"
#include "core/render_target.h"
#include "renderer/camera.h"
#include "renderer/scene.h"

namespace velmar::gamedev::renderer {

struct render_perf_breakdown;
class frame_background;

// Fixed flags of a driver. Only renders_scenes is read: it lets the runtime call render_scene.
struct render_driver_capabilities {
    bool gpu_accelerated = false;
    bool renders_frames = false;
    bool renders_scenes = false;
    bool renders_effects = false;
    bool blends_layers = false;
    bool post_processes = false;
};

// One frame to draw: render(surface) draws it; the result is then scaled into output when
// output is set and differs from surface.
struct render_frame_request {
    core::pixel_data* surface = nullptr;
    core::pixel_data* output = nullptr;
    int width = 0;
    int height = 0;
    std::function<bool(core::pixel_data*)> render;
};

// A result's message is text the driver keeps (a literal or its last error), valid while the
// driver lives and until its next call: reporting a frame allocates nothing.
struct render_frame_result {
    bool ok = false;
    bool handled = false;
    std::string_view message;
};

struct render_scene_result {
    bool ok = false;
    scene_stats stats{};
    int gpu_upload = 0;    // 1 when an accelerated driver copied the target's colour to the device
    int gpu_readback = 0;  // 1 when it copied its result back into the target
    double elapsed_ms = 0.0;
    std::string_view message;
};

// What the playback runtime draws frames and 3D scenes through. The application owns one at
// a time and replaces it when kind() no longer matches the selected driver.
class render_driver {
public:
    virtual ~render_driver() = default;
    // 1 software, 2 the GPU driver.
    virtual int kind() const = 0;
    virtual const render_driver_capabilities& capabilities() const = 0;
    // Rejects a request it cannot serve with ok false, calling nothing; else calls render once.
    virtual render_frame_result render_frame(const render_frame_request& request) = 0;
    // Draws into the target's colour and depth, or reports ok false so the caller draws on the CPU.
    virtual render_scene_result render_scene(const core::render_target& target, const camera& cam,
                                             const scene& sc, render_perf_breakdown* perf) = 0;
    // The same over a background for the whole colour image, which this paints first whatever the
    // outcome; the software driver paints it inside its tile jobs instead.
    virtual render_scene_result render_scene_over(const core::render_target& target, const camera& cam,
                                                  const scene& sc, render_perf_breakdown* perf,
                                                  const frame_background& background);
};

}  // namespace velmar::gamedev::renderer
