#pragma once

#include <cstdint>
#include <string>

#include "engine/export/timeline_export_request.h"

namespace velmar::gamedev::engine {
struct project;
}

namespace velmar::gamedev::engine::playback {

// Times and rates come from project files and may be NaN, infinite or huge;
// these bounds keep every count below them from overflowing or asking for an
// allocation no machine has. An export past them is refused with a message.
// 2^20 samples: 4.8 hours at 60 per second.
inline constexpr std::uint64_t max_export_samples = 1u << 20;
// 2^30 interleaved floats (4 GiB): 3.1 hours of 48 kHz stereo; every such mix fits a WAV file.
inline constexpr std::uint64_t max_export_audio_samples = 1u << 30;

// The stretch a request samples, resolved as sampling does.
struct export_sample_span {
    double start = 0.0;
    double end = 0.0;
    double rate = 1.0;
    std::uint64_t count = 0;  // samples; meaningful only when bounded
    bool bounded = false;     // finite span with at most max_export_samples samples
};

// The latest finite end time of the project's scenes; 0 without scenes. An
// infinite end counts (and makes the span unbounded); NaN ends are skipped.
double latest_scene_end_time(const project& p);

export_sample_span resolve_export_sample_span(const project& p, const timeline_export_request& request);

// "The export timeline is too long: ..." naming the span and the bound.
std::string export_span_too_long_message(const export_sample_span& span);

// Output frames of a mix of that duration and rate, as mixing sizes it
// (ceil(rate x duration)); false when the duration is not finite or the
// interleaved sample count would pass max_export_audio_samples.
bool export_audio_mix_frames(double duration, std::int32_t rate, std::int32_t channels, std::uint64_t* frames);

std::string export_audio_too_long_message(double duration, std::int32_t rate, std::int32_t channels);

}  // namespace velmar::gamedev::engine::playback
