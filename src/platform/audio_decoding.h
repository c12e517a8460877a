#pragma once

#include "core/decoded_audio.h"
#include "platform/float_pcm.h"

#include <cstdint>

namespace velmar::gamedev::runtime {

// Every decoded file becomes this: 16-bit stereo at 44100 Hz.
constexpr std::uint32_t decoded_sample_rate = 44100;
constexpr std::uint16_t decoded_channels = 2;

// Decodes a local audio file (WAV, MP3, FLAC, AAC/M4A, Ogg, WMA, ...) into target's clip,
// converted to decoded_sample_rate / decoded_channels 16-bit PCM. Sets duration, title (file
// name without folder and extension) and empties the other four texts. 0 on success; -1
// leaves target untouched. Clips are bounded by the 32-bit frame count and byte size the
// output device takes.
int decode_audio_file(decoded_audio* target, const char* utf8_path);

// The same decode as floats (sample / 32768). target is reset first; 0 when samples came out.
int decode_audio_file_float(const char* utf8_path, float_pcm* target);

}  // namespace velmar::gamedev::runtime
