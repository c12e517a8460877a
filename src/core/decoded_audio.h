#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmar::gamedev::runtime {

// The wave format of decoded PCM, in the layout the output device takes.
struct wave_format {
    std::uint16_t format_tag = 1;  // PCM
    std::uint16_t channels = 0;
    std::uint32_t samples_per_second = 0;
    std::uint32_t average_bytes_per_second = 0;
    std::uint16_t block_align = 0;
    std::uint16_t bits_per_sample = 16;
    std::uint16_t extra_size = 0;
};

// Decoded 16-bit PCM: interleaved little-endian samples.
struct pcm_clip {
    wave_format format;
    std::vector<std::uint8_t> data;
    std::uint32_t frame_count = 0;
};

// The result of decoding an audio file. The clip is read-only and shared: copies of the
// record (the edit history's snapshots among them) hold the same samples; reset() lets go
// of this record's share early.
struct decoded_audio {
    std::shared_ptr<const pcm_clip> clip;
    double duration = 0.0;  // seconds
    std::string title;
    std::string artist;
    std::string album;
    std::string genre;
    std::string comment;
    std::vector<float> samples;  // left alone by decoding and reset

    // Frees the clip, zeroes the duration and empties the five texts.
    void reset();
    static void reset(decoded_audio* audio) {
        if (audio != nullptr) audio->reset();
    }
};

}  // namespace velmar::gamedev::runtime
