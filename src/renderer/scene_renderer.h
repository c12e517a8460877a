#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/render_target.h"
#include "renderer/camera.h"
#include "renderer/lighting_system.h"
#include "renderer/scene.h"
#include "renderer/shadow_map.h"

namespace velmar::gamedev::renderer {

struct render_perf_breakdown;
class render_backend;
class frame_background;

// One entry of a frame's instance lists: the instance and the camera depth of its origin.
struct draw_item {
    const mesh_instance* instance = nullptr;
    float depth = 0.0f;
};

// Draws one 3D scene into a render target on the CPU: shadows first, then the opaque
// instances front to back and the blended ones back to front through a back end made from
// the effective back-end settings. Only the frame counter survives a call.
class SceneRenderer {
public:
    SceneRenderer() = default;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Safe with a target lacking colour or depth storage: nothing is drawn and only
    // meshes_total is set. perf, when given, is reset first. A background, when given, is painted
    // over the whole colour image first (by the tile jobs themselves where the back end can).
    scene_stats render(const core::render_target& target, const camera& cam, const scene& sc,
                       render_perf_breakdown* perf = nullptr, const frame_background* background = nullptr);

    // Stateless; per-pixel lit commands carry its address.
    LightingSystem lighting;
    // Number of the next frame; frames of a new renderer count from 1.
    std::atomic<std::uint64_t> frame_counter{1};

private:
    // Lets tests drive single instances, without a back end too.
    friend struct instance_render_probe;

    void build_shadow_map(render_frame_state& frame, const scene& sc, render_perf_breakdown* perf) const;
    void render_instance(const core::render_target& target, const camera& cam, const scene& sc,
                         const mesh_instance& instance, const std::vector<PreparedLight>& prepared,
                         render_frame_state& frame, render_perf_breakdown* perf, render_backend* backend,
                         const frame_context& context) const;
    // The same, adding its counters to `stats`; a list an instance's dropped lights leave goes
    // to `light_store` when given (else to a slot of this thread's scratch).
    void render_instance(const core::render_target& target, const camera& cam, const scene& sc,
                         const mesh_instance& instance, const std::vector<PreparedLight>& prepared,
                         render_frame_state& frame, scene_stats& stats, std::vector<PreparedLight>* light_store,
                         render_perf_breakdown* perf, render_backend* backend, const frame_context& context) const;
};

}  // namespace velmar::gamedev::renderer
