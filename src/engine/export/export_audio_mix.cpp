/*
 * Turns an export frame plan into one interleaved float track. The mixer sizes a silent buffer
 * from the last item's time, then treats each pair of neighbouring items as an interval and adds
 * the earlier item's clips to the frames in it. Sources are kept by key for the length of the
 * call, and keys without usable sound are returned with the mix. The project functions supply a
 * provider for the project's files and pair each missing key with a reason.
 */
#include "engine/export/export_audio_mix.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "engine/export/export_limits.h"

namespace velmar::gamedev::engine::playback {

namespace {

// The output frame at t: 0 for t not finite or not positive, else the
// nearest frame (halves away from zero), at most total.
std::uint64_t frame_at(double t, double rate, std::uint64_t total) {
    if (!std::isfinite(t) || t <= 0.0) return 0;
    const double v = rate * t;
    // Compared as doubles before rounding, so a huge product never reaches llround. At 48000 Hz,
    // 0.5 s gives frame 24000, or 20000 if that is the total.
    if (!(v < static_cast<double>(total))) return total;
    return std::min<std::uint64_t>(total, static_cast<std::uint64_t>(std::llround(v)));
}

// Broken values from a file silence a clip (gain) or centre it (pan).
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

void mix_clip(std::vector<float>& out, std::int32_t channels, double rate, std::uint64_t first, std::uint64_t last,
              double t0, const export_audio_clip_descriptor& d, const export_audio_source_pcm& source) {
    const float gain = finite_or(d.gain, 0.0f);
    const float pan = std::clamp(finite_or(d.pan, 0.0f), -1.0f, 1.0f);
    float channel_gain[2] = {gain, gain};
    if (channels >= 2) {
        // Pan only lowers the opposite side: gain 0.8 and pan 0.25 give 0.6 left and 0.8 right.
        // Mono output ignores pan.
        channel_gain[0] = gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
        channel_gain[1] = gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
    }
    const std::size_t stride = static_cast<std::size_t>(channels);
    for (std::uint64_t j = first; j < last; ++j) {
        // Computed afresh from the frame number, so no rounding error builds up. At 48000 Hz with
        // t0 at 1.0, frame 60000 is 0.25 s in; at speed 2 from position 3.0 it reads the source at
        // 3.5 s.
        const double s = (static_cast<double>(j) / rate - t0) * d.playback_speed + d.source_position;
        const export_audio_source_position at = locate_export_audio_source(source, s, d.loop);
        if (!at.valid) continue;
        float* frame = out.data() + static_cast<std::size_t>(j) * stride;
        for (std::int32_t k = 0; k < channels; ++k) {
            const float g = k < 2 ? channel_gain[k] : gain;
            float v = read_export_audio_source(source, at, k) * g;
            if (!(v == v)) v = 0.0f;  // a NaN sample from the source
            // Clamped after every addition, so the order of clips counts once the sum saturates.
            frame[k] = std::clamp(frame[k] + v, -1.0f, 1.0f);
        }
    }
}

}  // namespace

export_audio_mix mix_export_audio(const std::vector<export_frame_plan_item>& plan,
                                  const export_audio_source_provider& provider, export_audio_format format) {
    export_audio_mix mix;
    mix.sample_rate = std::max(format.sample_rate, 1);
    mix.channels = std::max(format.channels, 1);
    mix.duration = plan.empty() ? 0.0 : std::max(plan.back().time, 0.0);
    // std::max returns its first argument when that is NaN, so the line above does not catch it.
    if (std::isnan(mix.duration)) mix.duration = 0.0;
    std::uint64_t total = 0;
    // Checked before the buffer is allocated.
    if (!export_audio_mix_frames(mix.duration, mix.sample_rate, mix.channels, &total)) {
        throw std::length_error(export_audio_too_long_message(mix.duration, mix.sample_rate, mix.channels));
    }
    mix.samples.assign(static_cast<std::size_t>(total) * static_cast<std::size_t>(mix.channels), 0.0f);
    if (!provider || plan.size() < 2 || total == 0) return mix;

    const double rate = static_cast<double>(mix.sample_rate);
    std::unordered_map<std::string, std::shared_ptr<const export_audio_source_pcm>> sources;
    std::set<std::string> missing;
    for (std::size_t i = 1; i < plan.size(); ++i) {
        const double t0 = plan[i - 1].time;
        const double t1 = plan[i].time;
        // Also skips a pair in which either time is NaN.
        if (!(t0 < t1)) continue;
        const std::uint64_t first = frame_at(t0, rate, total);
        // Both ends are rounded the same way, so adjoining intervals share a boundary frame number
        // with no gap or overlap.
        const std::uint64_t last = frame_at(t1, rate, total);
        for (const export_audio_clip_descriptor& d : plan[i - 1].audio_clips) {
            const std::string& key = export_audio_source_key(d);
            auto found = sources.find(key);
            // A null result is stored too, so a source that fails is not asked for again.
            if (found == sources.end()) found = sources.emplace(key, provider(d)).first;
            const export_audio_source_pcm* source = found->second.get();
            if (source == nullptr || source->sample_rate <= 0 || source->channels <= 0) {
                missing.insert(key);
                continue;
            }
            mix_clip(mix.samples, mix.channels, rate, first, last, t0, d, *source);
        }
    }
    mix.missing_sources.assign(missing.begin(), missing.end());
    return mix;
}

export_audio_mix mix_project_audio(const std::vector<export_frame_plan_item>& plan,
                                   const std::filesystem::path& project_file, export_audio_format format) {
    // Shared with the provider, so reasons recorded during the mix can be looked up afterwards.
    const auto failures = std::make_shared<export_audio_source_failures>();
    export_audio_mix mix = mix_export_audio(plan, make_project_audio_source_provider(project_file, failures), format);
    for (const std::string& key : mix.missing_sources) {
        const auto why = failures->find(key);
        // One reason is added for each key, which keeps both lists in step.
        mix.missing_reasons.push_back(why != failures->end() ? why->second
                                      : key.empty()           ? std::string("an audio clip names no sound")
                                                                                      : "'" + key + "' was not loaded");
    }
    return mix;
}

// A std::length_error from the mixer passes through to the caller.
export_audio_mix render_project_audio_mix(const project& p, const timeline_export_request& request,
                                          const std::filesystem::path& project_file, export_audio_format format) {
    return mix_project_audio(build_export_frame_plan(p, request), project_file, format);
}

}  // namespace velmar::gamedev::engine::playback
