#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/gpu/accelerated_layer_batch_result.h"
#include "platform/gpu/dx11_fullscreen_pass.h"
#include "platform/gpu/dx11_render_texture.h"
#include "platform/gpu/dx11_storage_buffer.h"

namespace velmar::gamedev::runtime {

class dx11_device;
struct procedural_stack_packing;

// A resource-manager image on the GPU and the revision it was uploaded at.
struct cached_gpu_texture {
    std::unique_ptr<dx11_render_texture> texture;
    std::uint64_t revision = 0;
};

// The GLSL fragment sources the passes are compiled from. Tests swap in a broken source to
// see a pass fail; null means the built-in one.
struct accelerator_shader_sources {
    const char* tunnel = nullptr;
    const char* celestial = nullptr;
    const char* image_glitch = nullptr;
    const char* layer_compositor = nullptr;
    const char* postprocess = nullptr;
    const char* procedural_stack = nullptr;
};

// The GPU path of the costly 2D stages: effects, the procedural sky, runs of framebuffer
// layers and the final post chain, each drawn by a full-screen pass and read back into the
// caller's image. Every operation answers false (or the zero result) when it cannot do the
// work, leaving the caller's image untouched, and the caller runs its CPU path for that call.
//
// Threads: render_effect, draw_procedural_sky and draw_layers hold the mutex for their whole
// work; apply_postprocess takes it only once a stage is active; supports_layer takes none.
// Members ending in _unlocked, and the route helpers below, are called with the mutex held.
// The device must outlive the accelerator; no operation may run during destruction.
class dx11_procedural_accelerator final : public engine::playback::procedural_effect_accelerator {
public:
    explicit dx11_procedural_accelerator(const dx11_device& device, const accelerator_shader_sources& sources = {});
    ~dx11_procedural_accelerator() override;
    dx11_procedural_accelerator(const dx11_procedural_accelerator&) = delete;
    dx11_procedural_accelerator& operator=(const dx11_procedural_accelerator&) = delete;

    bool render_effect(const std::string& effect_id, const engine::playback::procedural_effect_context& context) override;
    bool draw_procedural_sky(core::pixel_data* target, const renderer::camera& camera,
                             const engine::scene_settings& settings, double time) override;
    bool supports_layer(const engine::framebuffer_layer& layer) override;
    engine::playback::layer_batch_result draw_layers(core::pixel_data* target,
                                                     const std::vector<const engine::framebuffer_layer*>& layers,
                                                     const engine::assets::resource_manager& resources,
                                                     const engine::project& project, double time,
                                                     const core::float_data* depth) override;
    bool apply_postprocess(core::pixel_data* frame, const engine::playback::final_postprocess_values& values) override;

    // draw_layers with the batch's own counters; draw_layers answers them in the engine's form.
    accelerated_layer_batch_result draw_layer_batch(core::pixel_data* target,
                                                    const std::vector<const engine::framebuffer_layer*>& layers,
                                                    const engine::assets::resource_manager& resources,
                                                    const engine::project& project, double time,
                                                    const core::float_data* depth);

    // Uploads made by the texture cache so far.
    std::uint64_t texture_uploads() const;
    // Sky panoramas rendered so far, and whether the panorama texture exists.
    std::uint64_t sky_panorama_renders() const;
    bool sky_panorama_allocated() const;

private:
    // ---- accelerator core (dx11_procedural_accelerator.cpp) ----
    // The GPU copy of a resource-manager texture, uploaded only on a new revision or size;
    // null without a resource manager, image or pixels, or when the upload fails.
    cached_gpu_texture* cached_texture(const std::string& texture_id,
                                       const engine::playback::procedural_effect_context& context);
    // effect_target_ readable at this size (kept when it already is).
    bool ensure_effect_target(int width, int height);
    // frame_ping_/frame_pong_ readable at this size, made as a pair; true only when both
    // layer compositor passes are ready too.
    bool ensure_frame_targets(int width, int height);
    // Makes pass from source unless it is complete; writes message (with the compiler's text in
    // place of %s) to the error stream on failure when message is not null.
    bool ensure_pass(dx11_fullscreen_pass& pass, const char* source, std::size_t constants_size, bool linear,
                     bool wrap_u, const char* message);
    void warm_up_passes();

    // ---- effect dispatch, tunnel, image glitch (dx11_procedural_accelerator_effects.cpp) ----
    // Renders the effect into effect_target_ at the context target's size.
    bool render_effect_unlocked(const std::string& effect_id, const engine::playback::procedural_effect_context& context);
    bool render_tunnel_effect(const engine::playback::procedural_effect_context& context);
    bool render_image_glitch_effect(const engine::playback::procedural_effect_context& context, bool breakup);
    void warm_up_effect_passes(dx11_render_texture& target, const dx11_render_texture& source);

    // ---- procedural stack (dx11_procedural_accelerator_stack.cpp) ----
    bool render_procedural_stack_effect(const engine::playback::procedural_effect_context& context, std::int32_t kind);
    void warm_up_procedural_stack_pass(dx11_render_texture& target, const dx11_render_texture& source);
    // procedural_stack_block_ at least this many bytes (grown, never shrunk).
    bool ensure_procedural_stack_block(std::size_t bytes);

    // ---- celestial effects and sky (dx11_procedural_accelerator_celestial.cpp) ----
    bool ensure_celestial_pass();
    // The pass that renders the sky panorama: its own build of the celestial shader when that
    // compiles, else the celestial pass itself.
    dx11_fullscreen_pass& celestial_panorama_pass();
    bool render_celestial_effect(const engine::playback::procedural_effect_context& context, std::int32_t kind);
    void warm_up_celestial_pass(dx11_render_texture& target, const dx11_render_texture& source);

    // ---- layer batches (dx11_procedural_accelerator_layers.cpp) ----
    bool ensure_depth_mask_target(int width, int height);
    void warm_up_layer_compositor_passes(dx11_render_texture& target, const dx11_render_texture& source);

    // ---- final post chain (dx11_procedural_accelerator_post.cpp) ----
    void warm_up_postprocess_pass(dx11_render_texture& target, const dx11_render_texture& source);

    const dx11_device* device_;
    accelerator_shader_sources sources_;
    mutable std::mutex mutex_;
    dx11_fullscreen_pass tunnel_pass_;
    dx11_fullscreen_pass celestial_pass_;
    dx11_fullscreen_pass glitch_linear_pass_;
    dx11_fullscreen_pass glitch_nearest_pass_;
    dx11_fullscreen_pass compositor_linear_pass_;
    dx11_fullscreen_pass compositor_nearest_pass_;
    dx11_fullscreen_pass postprocess_pass_;
    dx11_fullscreen_pass procedural_stack_pass_;
    // The stack's large constant block, bound as storage buffer 0 of procedural_stack_pass_.
    dx11_storage_buffer procedural_stack_block_;
    // The stack's packing, kept between frames so a steady frame allocates nothing.
    std::unique_ptr<procedural_stack_packing> procedural_stack_packing_;
    dx11_render_texture effect_target_;
    dx11_render_texture sky_cache_target_;
    dx11_render_texture frame_ping_;
    dx11_render_texture frame_pong_;
    dx11_render_texture depth_mask_target_;
    std::vector<std::uint8_t> depth_mask_pixels_;
    std::uint64_t texture_uploads_ = 0;
    bool sky_cache_valid_ = false;
    double sky_cache_time_ = 0.0;
    engine::scene_settings sky_cache_settings_;
    float sky_cache_camera_position_[3] = {0.0f, 0.0f, 0.0f};
    std::uint64_t sky_panorama_renders_ = 0;
    dx11_fullscreen_pass celestial_panorama_pass_;
    bool celestial_panorama_pass_tried_ = false;
    bool celestial_failure_reported_ = false;
    std::unordered_map<std::string, cached_gpu_texture> texture_cache_;
    // The post chain's separable blur keeps its horizontal half here, in floats (post route).
    dx11_render_texture postprocess_blur_rows_;
};

}  // namespace velmar::gamedev::runtime
