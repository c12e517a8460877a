#pragma once

#include <cstddef>
#include <cstdint>

#include "core/hardware_threads.h"
#include "core/pixel_data.h"
#include "engine/effects/final_postprocess_values.h"

namespace effects_bench {

// Deterministic bytes in every channel.
inline void fill_pattern(velmar::gamedev::core::pixel_data& image, std::uint32_t s) {
    const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4u;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        image.pixels[i] = static_cast<std::uint8_t>(s >> 24);
    }
}

// The final post chain with every stage on.
inline velmar::gamedev::engine::playback::final_postprocess_values every_post_stage() {
    velmar::gamedev::engine::playback::final_postprocess_values v;
    v.bloom_intensity = 0.8f;
    v.bloom_threshold = 100;
    v.blur_level = 1.0f;
    v.zoom_blur_level = 0.5f;
    v.twirl_level = 0.3f;
    v.wave_level = 0.1f;
    v.image_displacement_level = 0.4f;
    v.vhs_glitch_level = 0.4f;
    v.time = 1.3f;
    v.fade_level = 0.2f;
    return v;
}

// The worker count of a benchmark: the hardware thread count every split reads.
struct thread_scope {
    explicit thread_scope(int n) { velmar::gamedev::core::set_hardware_thread_count_override(n); }
    ~thread_scope() { velmar::gamedev::core::set_hardware_thread_count_override(0); }
};

}  // namespace effects_bench
