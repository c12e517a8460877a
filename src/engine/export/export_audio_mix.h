#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/export/export_audio_source.h"
#include "engine/export/export_frame_plan.h"
#include "engine/export/timeline_export_request.h"

namespace velmar::gamedev::engine {
struct project;
}

namespace velmar::gamedev::engine::playback {

struct export_audio_format {
    std::int32_t sample_rate = 48000;
    std::int32_t channels = 2;
};

// A finished track: interleaved floats in -1..1.
struct export_audio_mix {
    std::int32_t sample_rate = 0;
    std::int32_t channels = 0;
    double duration = 0.0;
    std::vector<float> samples;                // frames x channels
    std::vector<std::string> missing_sources;  // keys not obtained, ascending, each once
    // Why each missing source was not had, "<file>: <reason>", in the order of missing_sources (the
    // project's own mixes only; empty otherwise).
    std::vector<std::string> missing_reasons;
};

// Every clip of each plan item, from its source position at the speed it
// has there, fills the output up to the next item's time; gains and pan
// applied, each addition clamped to -1..1. Sources are asked for once per
// key. Throws std::length_error with a clear message when the mix would pass
// max_export_audio_samples (callers check export_audio_mix_frames first).
export_audio_mix mix_export_audio(const std::vector<export_frame_plan_item>& plan,
                                  const export_audio_source_provider& provider, export_audio_format format);

// The plan mixed with sources resolved against the project file, saying why each missing one failed.
export_audio_mix mix_project_audio(const std::vector<export_frame_plan_item>& plan,
                                   const std::filesystem::path& project_file, export_audio_format format);

// The plan of the request mixed with sources resolved against the project file.
export_audio_mix render_project_audio_mix(const project& p, const timeline_export_request& request,
                                          const std::filesystem::path& project_file, export_audio_format format);

}  // namespace velmar::gamedev::engine::playback
