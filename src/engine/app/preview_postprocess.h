#pragma once

#include <cstdint>

#include "core/pixel_data.h"
#include "engine/effects/final_postprocess.h"
#include "engine/effects/final_postprocess_values.h"
#include "engine/project/project_settings.h"

namespace velmar::gamedev::engine {

namespace playback {
struct runtime_context;
}

// Where one rendered frame's final post levels come from: the runtime's
// evaluated levels and clock when there is a runtime, else the project's
// own settings; bloom threshold (and bloom intensity without a runtime) are
// the application's.
struct preview_postprocess_sources {
    const playback::runtime_context* runtime = nullptr;
    const project_settings* settings = nullptr;  // required
    float bloom_intensity = 0.5f;
    std::uint8_t bloom_threshold = 120;
};

// The levels the final post chain of that frame runs with.
playback::final_postprocess_values preview_postprocess_values(const preview_postprocess_sources& sources);

// The final post chain of every frame the application renders: offered
// whole to the current accelerator, else the CPU chain (bloom, blur,
// distortions, glitches, fade) on the reused buffers.
void apply_preview_postprocess(core::pixel_data* pixels, const preview_postprocess_sources& sources,
                               playback::bloom_postprocess_buffers& buffers);

}  // namespace velmar::gamedev::engine
