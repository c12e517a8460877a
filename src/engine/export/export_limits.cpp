/*
 * Sizes an export before it is run: how many timeline samples a request takes and how many frames
 * its audio mix has. Both counts are worked out in double and held against their limit first, and
 * converted to integers only once they are known to fit.
 */
#include "engine/export/export_limits.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/project/project.h"

namespace velmar::gamedev::engine::playback {

double latest_scene_end_time(const project& p) {
    double end = 0.0;
    bool any = false;
    for (const scene_record& s : p.scenes) {
        if (std::isnan(s.end_time)) continue;
        // The first usable end replaces the starting 0, so scenes that all end below zero give a
        // negative result.
        end = any ? std::max(end, s.end_time) : s.end_time;
        any = true;
    }
    return end;
}

export_sample_span resolve_export_sample_span(const project& p, const timeline_export_request& request) {
    export_sample_span span;
    // A NaN start fails the comparison and becomes 0.
    span.start = request.start_time > 0.0 ? request.start_time : 0.0;
    // An end not after the start, such as 0 and 0, stands for the end of the latest scene.
    span.end = request.end_time > span.start ? request.end_time : latest_scene_end_time(p);
    if (!(span.end > span.start)) span.end = span.start;
    span.rate = request.frames_per_second >= 1.0 ? request.frames_per_second : 1.0;
    // Compared in double before any conversion: NaN and infinity fail the test.
    const double frames = std::floor((span.end - span.start) * span.rate);
    span.bounded = std::isfinite(span.start) && std::isfinite(span.end) && frames >= 0.0 &&
                   frames < static_cast<double>(max_export_samples);
    // Both ends are sampled: 2 seconds at 60 per second give 120 steps and 121 samples. That is
    // why the test above is strictly below the limit.
    span.count = span.bounded ? static_cast<std::uint64_t>(frames) + 1u : 0u;
    return span;
}

std::string export_span_too_long_message(const export_sample_span& span) {
    return fmt::format(
        "The export timeline is too long: {} s to {} s at {} frames per second passes the limit of {} frames.",
        span.start, span.end, span.rate, max_export_samples);
}

bool export_audio_mix_frames(double duration, std::int32_t rate, std::int32_t channels, std::uint64_t* frames) {
    const double r = static_cast<double>(std::max(rate, 1));
    const double c = static_cast<double>(std::max(channels, 1));
    const double d = duration > 0.0 ? duration : 0.0;  // NaN too
    // A part of a frame counts as a whole one: 48000 Hz for 0.00001 s is 0.48, so 1 frame.
    const double n = std::ceil(r * d);
    if (!std::isfinite(n) || n * c > static_cast<double>(max_export_audio_samples)) return false;
    if (frames != nullptr) *frames = static_cast<std::uint64_t>(n);
    return true;
}

std::string export_audio_too_long_message(double duration, std::int32_t rate, std::int32_t channels) {
    // Rate and channels are raised to 1 as in the check, so the message names the figures that
    // were compared.
    return fmt::format(
        "The export audio mix is too long: {} s at {} Hz with {} channels passes the limit of {} samples.", duration,
        std::max(rate, 1), std::max(channels, 1), max_export_audio_samples);
}

}  // namespace velmar::gamedev::engine::playback
