/*
 * Declares a backend that stores no triangles, just the current frame's context and counts.
 */
#pragma once

#include "renderer/render_backend.h"

namespace velmar::gamedev::renderer {

// Draws every triangle the moment it is submitted.
class legacy_immediate_render_backend final : public render_backend {
public:
    void begin_frame(const render_backend_context& context) override;
    void reserve(std::size_t opaque, std::size_t blended) override;
    void submit(const prepared_triangle_work& command) override;
    scene_stats end_frame() override;

private:
    // Borrowed, so it must outlive the frame; null between frames, when submit draws nothing.
    const render_backend_context* context = nullptr;
    scene_stats stats{};
};

}  // namespace velmar::gamedev::renderer
