#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/export/timeline_export_request.h"
#include "engine/project/framebuffer_layer.h"
#include "engine/timeline/evaluated_scene_state.h"

namespace velmar::gamedev::engine {
struct project;
}

namespace velmar::gamedev::engine::playback {

// The timeline at one sampled time, with the evaluated layers of the active
// scene and of both scenes of a running transition.
struct timeline_export_sample {
    std::int32_t index = 0;
    double time = 0.0;
    evaluated_scene_state state;
    std::vector<framebuffer_layer> active_layers;
    std::vector<framebuffer_layer> outgoing_layers;  // empty without a transition
    std::vector<framebuffer_layer> incoming_layers;
};

// Evaluates the timeline at evenly spaced times from the request's start to
// its end (each time capped at the end), with the request's render settings
// as this thread's override. Throws std::length_error with a clear message
// when the span passes max_export_samples (callers check it first).
std::vector<timeline_export_sample> sample_timeline_for_export(const project& p,
                                                               const timeline_export_request& request);

// The same samples handed over one at a time, so a caller converting them
// never holds them all.
void for_each_export_sample(const project& p, const timeline_export_request& request,
                            const std::function<void(timeline_export_sample&&)>& visit);

}  // namespace velmar::gamedev::engine::playback
