/*
 * Declares the driver that renders on the CPU behind the render_driver interface. The factory
 * hands it out as an owning base pointer, so callers need not name the concrete type.
 */
#pragma once

#include <memory>

#include "renderer/render_driver.h"
#include "renderer/scene_renderer.h"

namespace velmar::gamedev::renderer {

// The CPU driver: frames are drawn by the caller's callable, scenes by its own SceneRenderer.
class software_render_driver final : public render_driver {
public:
    int kind() const override;
    const render_driver_capabilities& capabilities() const override;
    render_frame_result render_frame(const render_frame_request& request) override;
    render_scene_result render_scene(const core::render_target& target, const camera& cam, const scene& sc,
                                     render_perf_breakdown* perf) override;
    render_scene_result render_scene_over(const core::render_target& target, const camera& cam, const scene& sc,
                                          render_perf_breakdown* perf, const frame_background& background) override;

private:
    // The background is a pointer here, unlike in render_scene_over, so null can stand for a scene
    // without one.
    render_scene_result render_with(const core::render_target& target, const camera& cam, const scene& sc,
                                    render_perf_breakdown* perf, const frame_background* background);

    // Kept for the driver's lifetime, so frame numbers run on between scenes; its deleted copy
    // makes the driver non-copyable too.
    SceneRenderer renderer_;
};

std::unique_ptr<render_driver> make_software_render_driver();

}  // namespace velmar::gamedev::renderer
