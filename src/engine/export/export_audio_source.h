#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/export/export_audio_clip_descriptor.h"

namespace velmar::gamedev::engine::playback {

// A decoded audio source: interleaved floats, nominally -1..1.
struct export_audio_source_pcm {
    std::int32_t sample_rate = 0;
    std::int32_t channels = 0;
    std::vector<float> samples;

    bool usable() const { return sample_rate >= 1 && channels >= 1 && !samples.empty(); }
};

// The source a clip plays, or null when it cannot be had. Shared, so a cached
// source is handed out without copying its samples.
using export_audio_source_provider =
    std::function<std::shared_ptr<const export_audio_source_pcm>(const export_audio_clip_descriptor&)>;

// Decodes the file; when that fails, the same path with a ".wav" extension
// (when that differs and is a regular file). Nothing when no samples came out,
// with *reason (when given) saying why the file itself did not decode.
std::optional<export_audio_source_pcm> decode_export_audio_source(const std::filesystem::path& file,
                                                                  std::string* reason = nullptr);

// Why each source key that was asked for could not be had: "<file>: <reason>".
using export_audio_source_failures = std::map<std::string, std::string>;

// A provider resolving clip paths against the project file and decoding each
// source key once: all copies share one cache, failures included. Not locked:
// one thread at a time. Each failure is written into *failures when given.
export_audio_source_provider make_project_audio_source_provider(
    const std::filesystem::path& project_file, std::shared_ptr<export_audio_source_failures> failures = nullptr);

// Where t source seconds fall: the two frames to interpolate between and
// the fraction; not `valid` for an unusable source, a negative, NaN or
// infinite t, and (unless looping) a t past the end.
struct export_audio_source_position {
    std::size_t i0 = 0;
    std::size_t i1 = 0;
    float fraction = 0.0f;
    bool valid = false;
};

inline export_audio_source_position locate_export_audio_source(const export_audio_source_pcm& source, double t,
                                                               bool loop) {
    export_audio_source_position at;
    if (!source.usable() || !(t >= 0.0) || !std::isfinite(t)) return at;
    const std::size_t frames = source.samples.size() / static_cast<std::size_t>(source.channels);
    if (frames == 0) return at;
    const double count = static_cast<double>(frames);
    double pos = t * static_cast<double>(source.sample_rate);
    // t >= 0, so pos is never negative; fmod (costly) only changes a pos past the end.
    // Infinity becomes NaN and is refused below.
    if (loop && !(pos < count)) pos = std::fmod(pos, count);
    // Also the guard before the conversion below.
    if (!(pos >= 0.0 && pos < count)) return at;
    const double whole = std::floor(pos);
    at.i0 = std::min(static_cast<std::size_t>(whole), frames - 1);
    at.i1 = at.i0 + 1 < frames ? at.i0 + 1 : (loop ? 0 : frames - 1);
    at.fraction = static_cast<float>(pos - whole);
    at.valid = true;
    return at;
}

// One output channel at a located position. A mono source feeds every
// channel; a stereo one feeds a mono mix from its left channel.
inline float read_export_audio_source(const export_audio_source_pcm& source, const export_audio_source_position& at,
                                      std::int32_t channel) {
    if (!at.valid) return 0.0f;
    const std::size_t channels = static_cast<std::size_t>(source.channels);
    const std::size_t c =
        channels == 1 || channel <= 0 ? 0 : std::min(static_cast<std::size_t>(channel), channels - 1);
    const float a = source.samples[at.i0 * channels + c];
    const float b = source.samples[at.i1 * channels + c];
    // Exact at both ends: fraction 0 gives a, fraction 1 gives b.
    return a * (1.0f - at.fraction) + b * at.fraction;
}

// The source at t source seconds on one output channel, linearly interpolated; 0 where
// locate_export_audio_source finds nothing.
inline float sample_export_audio_source(const export_audio_source_pcm& source, double t, std::int32_t channel,
                                        bool loop) {
    return read_export_audio_source(source, locate_export_audio_source(source, t, loop), channel);
}

}  // namespace velmar::gamedev::engine::playback
