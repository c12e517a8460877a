#pragma once

#include "core/decoded_audio.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace velmar::gamedev::testing {

// A 16-bit clip from interleaved samples, with the duration its bytes give.
inline runtime::decoded_audio make_test_clip(std::uint32_t rate, std::uint16_t channels,
                                             const std::vector<std::int16_t>& samples) {
    runtime::decoded_audio audio;
    auto pcm = std::make_shared<runtime::pcm_clip>();
    runtime::wave_format& f = pcm->format;
    f.channels = channels;
    f.samples_per_second = rate;
    f.block_align = static_cast<std::uint16_t>(channels * 2);
    f.average_bytes_per_second = rate * f.block_align;
    pcm->data.resize(samples.size() * 2);
    if (!samples.empty()) std::memcpy(pcm->data.data(), samples.data(), pcm->data.size());
    pcm->frame_count = static_cast<std::uint32_t>(samples.size() / channels);
    audio.clip = pcm;
    audio.duration = static_cast<double>(pcm->data.size()) / f.average_bytes_per_second;
    return audio;
}

// Stereo frames whose left is 100 + i and right -(100 + i) times scale: every frame differs.
inline std::vector<std::int16_t> ramp(std::uint32_t frames, int scale = 1) {
    std::vector<std::int16_t> s(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        s[2 * i] = static_cast<std::int16_t>((100 + static_cast<int>(i % 300)) * scale);
        s[2 * i + 1] = static_cast<std::int16_t>(-(100 + static_cast<int>(i % 300)) * scale);
    }
    return s;
}

}  // namespace velmar::gamedev::testing
