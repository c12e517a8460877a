/*
 * Steps through the time span of an export and evaluates the project at each step. The span is
 * resolved and refused if unbounded, then the request's render settings are put in force, and then
 * each sample is built and passed to the visitor before the next one is begun. The vector form is
 * the same walk with a visitor that stores.
 */
#include "engine/export/export_timeline_sampling.h"

#include <algorithm>
#include <stdexcept>

#include "engine/export/export_limits.h"
#include "engine/project/project.h"
#include "engine/timeline/framebuffer_layer_evaluation.h"
#include "engine/timeline/timeline_evaluation.h"

namespace velmar::gamedev::engine::playback {

namespace {

// The scene's visible layers at t held inside the scene's span (when it has one).
std::vector<framebuffer_layer> scene_layers_at(const project& p, std::uint64_t index, double t) {
    if (index >= p.scenes.size()) return {};
    const scene_record& scene = p.scenes[static_cast<std::size_t>(index)];
    // A scene running from 2 to 5 and asked at 5.5 during a transition is evaluated at 5. The
    // comparison also keeps std::clamp from getting reversed bounds.
    const double local = scene.end_time > scene.start_time ? std::clamp(t, scene.start_time, scene.end_time) : t;
    return evaluate_framebuffer_layers(scene, local, true);
}

}  // namespace

void for_each_export_sample(const project& p, const timeline_export_request& request,
                            const std::function<void(timeline_export_sample&&)>& visit) {
    const export_sample_span span = resolve_export_sample_span(p, request);
    if (!span.bounded) throw std::length_error(export_span_too_long_message(span));
    // Lives until the function returns, so the visitor runs under these settings too.
    const renderer::scoped_render_backend_settings settings(request.render_settings);
    const double step = 1.0 / span.rate;
    for (std::uint64_t i = 0; i < span.count; ++i) {
        timeline_export_sample sample;
        // Fits, as a bounded span has at most 2^20 samples.
        sample.index = static_cast<std::int32_t>(i);
        // Computed from the index and not by adding steps up, so rounding errors do not pile up
        // over a long export.
        sample.time = std::min(span.start + static_cast<double>(i) * step, span.end);
        sample.state = evaluate_timeline(p, sample.time, request.evaluation_defaults);
        if (sample.state.has_scene) {
            sample.active_layers = scene_layers_at(p, sample.state.scene_index, sample.time);
            if (sample.state.transition.active) {
                sample.outgoing_layers = scene_layers_at(p, sample.state.transition.from_scene_index, sample.time);
                sample.incoming_layers = scene_layers_at(p, sample.state.transition.to_scene_index, sample.time);
            }
        }
        // The visitor may empty the sample, since the next turn starts with a new one.
        visit(std::move(sample));
    }
}

std::vector<timeline_export_sample> sample_timeline_for_export(const project& p,
                                                               const timeline_export_request& request) {
    std::vector<timeline_export_sample> samples;
    for_each_export_sample(p, request, [&](timeline_export_sample&& s) { samples.push_back(std::move(s)); });
    return samples;
}

}  // namespace velmar::gamedev::engine::playback
