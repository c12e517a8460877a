#pragma once

#include <cstdint>

#include "engine/effects/procedural_effect_accelerator.h"

namespace velmar::gamedev::runtime {

// What one GPU layer batch did; every field is zero when it refused.
struct accelerated_layer_batch_result {
    bool ok = false;
    std::int32_t effect_layers_rendered = 0;
    std::int32_t layers_composited = 0;  // layers placed on the target (empty placements not counted)
    std::int32_t texture_uploads = 0;    // the frame, the depth mask when made, texture-cache uploads
    std::int32_t batches = 0;
    double milliseconds = 0.0;           // from before the lock to after the read-back
};

// The engine's view of a batch: one compositor pass per drawn layer and one read-back.
inline engine::playback::layer_batch_result to_layer_batch_result(const accelerated_layer_batch_result& r) {
    engine::playback::layer_batch_result out;
    if (!r.ok) return out;
    out.drawn = true;
    out.layers = r.layers_composited;
    out.passes = r.layers_composited;
    out.uploads = r.texture_uploads;
    out.readbacks = r.batches;
    out.milliseconds = r.milliseconds;
    return out;
}

}  // namespace velmar::gamedev::runtime
