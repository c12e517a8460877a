/*
 * Keeps one process-wide accelerator behind a mutex and one override per thread, and sends layer
 * work to whichever applies. Lookups read the calling thread's override first and take the lock
 * only when it is inactive. The layer functions hold their own shared pointer during the call, so
 * replacing the accelerator meanwhile can't destroy it under them.
 */
#include "engine/effects/procedural_effect_accelerator.h"

#include <mutex>

namespace velmar::gamedev::engine::playback {

namespace {

std::mutex holder_mutex;
std::shared_ptr<procedural_effect_accelerator> process_accelerator;
thread_local thread_accelerator_override thread_override;

}  // namespace

void set_procedural_effect_accelerator(std::shared_ptr<procedural_effect_accelerator> accelerator) {
    // Declared before the locked block so that it outlives the lock.
    std::shared_ptr<procedural_effect_accelerator> previous;
    {
        std::lock_guard<std::mutex> lock(holder_mutex);
        previous = std::move(process_accelerator);
        process_accelerator = std::move(accelerator);
    }
    // The old accelerator is released outside the lock: its destructor may be slow.
}

std::shared_ptr<procedural_effect_accelerator> current_procedural_effect_accelerator() {
    // The flag decides, not the pointer: an active override holding null returns null here and
    // doesn't fall through to the process-wide accelerator.
    if (thread_override.active) return thread_override.accelerator;
    std::lock_guard<std::mutex> lock(holder_mutex);
    return process_accelerator;
}

void set_thread_procedural_effect_accelerator(thread_accelerator_override state) {
    thread_override = std::move(state);
}

thread_accelerator_override thread_procedural_effect_accelerator() { return thread_override; }

bool accelerator_supports_layer(const framebuffer_layer& layer) {
    const std::shared_ptr<procedural_effect_accelerator> accelerator = current_procedural_effect_accelerator();
    return accelerator && accelerator->supports_layer(layer);
}

layer_batch_result accelerator_draw_layers(core::pixel_data* target, const std::vector<const framebuffer_layer*>& layers,
                                           const assets::resource_manager& resources, const engine::project& project,
                                           double time, const core::float_data* depth) {
    // Tested before the lookup, so an empty batch never takes the lock.
    if (layers.empty()) return {};
    const std::shared_ptr<procedural_effect_accelerator> accelerator = current_procedural_effect_accelerator();
    if (!accelerator) return {};
    return accelerator->draw_layers(target, layers, resources, project, time, depth);
}

}  // namespace velmar::gamedev::engine::playback
