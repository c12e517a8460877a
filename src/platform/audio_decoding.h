#pragma once

#include "core/decoded_audio.h"
#include "platform/float_pcm.h"

#include <cstdint>
#include <string>

namespace velmar::gamedev::runtime {

// Every decoded file becomes this: 16-bit stereo at 44100 Hz.
constexpr std::uint32_t decoded_sample_rate = 44100;
constexpr std::uint16_t decoded_channels = 2;

// Input rates no real file is outside of. A header may claim any rate: resampling from far
// above makes huge filter tables, from far below a clip thousands of times the file's size.
constexpr int min_decoded_input_rate = 1000;
constexpr int max_decoded_input_rate = 768000;

// The longest clip decoding makes, in seconds at decoded_sample_rate (one hour by default;
// at most what a 32-bit byte size holds). Process-wide; a decode reads it when it starts.
void set_max_decoded_audio_seconds(std::uint32_t seconds);
std::uint32_t max_decoded_audio_seconds();

// Decodes a local audio file (WAV, MP3, FLAC, AAC/M4A, Ogg, WMA, ...) into target's clip,
// converted to decoded_sample_rate / decoded_channels 16-bit PCM. Sets duration, title (file
// name without folder and extension) and empties the other four texts. 0 on success; -1
// leaves target untouched. A file at a rate outside the bounds above is refused before
// anything is resampled, and one that decodes longer than the maximum as soon as it passes
// it, so its memory never goes past the bound; both are logged as warnings with their
// reason. On -1, reason (when given) says why ("cannot decode" when the file is no audio
// the decoders read).
int decode_audio_file(decoded_audio* target, const char* utf8_path, std::string* reason = nullptr);

// Whether the file decodes, found from its first samples only; false with *reason (when given) saying why,
// as decode_audio_file says it ("the file is empty" for a file of no bytes).
bool audio_file_decodes(const char* utf8_path, std::string* reason = nullptr);

// The same decode as floats (sample / 32768). target is reset first; 0 when samples came out, else
// reason (when given) says why, as decode_audio_file says it.
int decode_audio_file_float(const char* utf8_path, float_pcm* target, std::string* reason = nullptr);

}  // namespace velmar::gamedev::runtime
