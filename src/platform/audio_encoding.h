#pragma once

#include <cstddef>
#include <string>

namespace velmar::gamedev::runtime {

// Encodes interleaved float samples (-1..1; sample_count counts every channel) as FLAC
// (16-bit, blocks of at most 4096 frames) or MP3 (libmp3lame, mp3_bitrate_kbps clamped to
// 192..320). Samples become 16 bits by core::float_to_int16. The file appears whole or not at
// all: on failure nothing is left at the path and an older file there is kept. error, when
// given, is emptied first and receives the reason on failure.
bool encode_audio_file(const float* samples, std::size_t sample_count, int sample_rate, int channels,
                       const std::string& path, bool flac, int mp3_bitrate_kbps, std::string* error);

}  // namespace velmar::gamedev::runtime
