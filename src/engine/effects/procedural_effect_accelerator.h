#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/float_data.h"
#include "core/pixel_data.h"
#include "engine/effects/final_postprocess_values.h"
#include "engine/effects/procedural_effect.h"
#include "engine/project/framebuffer_layer.h"
#include "engine/project/scene_settings.h"
#include "renderer/camera.h"

namespace velmar::gamedev::engine::playback {

// What draw_layers did; the other fields mean nothing when drawn is false.
struct layer_batch_result {
    bool drawn = false;
    std::int32_t layers = 0;
    std::int32_t passes = 0;
    std::int32_t uploads = 0;
    std::int32_t readbacks = 0;
    double milliseconds = 0.0;
};

// The optional GPU path of the costly 2D stages. Every caller falls back to
// its CPU path when there is none or an operation answers false / not drawn.
class procedural_effect_accelerator {
public:
    virtual ~procedural_effect_accelerator() = default;
    // True when context.target now holds the effect's picture; false leaves it untouched.
    virtual bool render_effect(const std::string& effect_id, const procedural_effect_context& context) = 0;
    virtual bool draw_procedural_sky(core::pixel_data* target, const renderer::camera& camera,
                                     const scene_settings& settings, double time) = 0;
    // True promises that draw_layers can draw this layer.
    virtual bool supports_layer(const framebuffer_layer& layer) = 0;
    // Draws the layers in order over target; a declined batch leaves target unchanged.
    virtual layer_batch_result draw_layers(core::pixel_data* target, const std::vector<const framebuffer_layer*>& layers,
                                           const assets::resource_manager& resources, const engine::project& project,
                                           double time, const core::float_data* depth) = 0;
    virtual bool apply_postprocess(core::pixel_data* frame, const final_postprocess_values& values) = 0;
};

// A thread's own choice of accelerator; an active override with an empty
// pointer means "CPU only" on that thread.
struct thread_accelerator_override {
    std::shared_ptr<procedural_effect_accelerator> accelerator;
    bool active = false;
};

// The process-wide accelerator (empty removes it).
void set_procedural_effect_accelerator(std::shared_ptr<procedural_effect_accelerator> accelerator);
// The calling thread's override when active, else the process-wide one. The
// copy keeps the accelerator alive while the caller uses it.
std::shared_ptr<procedural_effect_accelerator> current_procedural_effect_accelerator();
void set_thread_procedural_effect_accelerator(thread_accelerator_override state);
// The calling thread's override state, so a caller can restore it later.
thread_accelerator_override thread_procedural_effect_accelerator();

// Sets a thread override for a scope and restores the previous state on every way out.
class scoped_thread_accelerator {
public:
    explicit scoped_thread_accelerator(thread_accelerator_override state)
        : saved_(thread_procedural_effect_accelerator()) {
        set_thread_procedural_effect_accelerator(std::move(state));
    }
    ~scoped_thread_accelerator() { set_thread_procedural_effect_accelerator(std::move(saved_)); }
    scoped_thread_accelerator(const scoped_thread_accelerator&) = delete;
    scoped_thread_accelerator& operator=(const scoped_thread_accelerator&) = delete;

private:
    thread_accelerator_override saved_;
};

// False without an accelerator, else its supports_layer answer.
bool accelerator_supports_layer(const framebuffer_layer& layer);
// Not drawn and all zero without an accelerator or with an empty list; else its result.
layer_batch_result accelerator_draw_layers(core::pixel_data* target, const std::vector<const framebuffer_layer*>& layers,
                                           const assets::resource_manager& resources, const engine::project& project,
                                           double time, const core::float_data* depth);

}  // namespace velmar::gamedev::engine::playback
