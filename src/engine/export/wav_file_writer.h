#pragma once

#include <filesystem>

#include "engine/export/export_audio_mix.h"

namespace velmar::gamedev::engine::playback {

// Writes the mix as a 16-bit PCM RIFF/WAVE file (the 44-byte header, then
// the samples), creating missing folders. False for an empty path, a mix
// without rate, channels or samples, one too large for the 32-bit sizes, or
// any file error.
bool write_wav_file(const export_audio_mix& mix, const std::filesystem::path& path);

// The same bytes written at the current position of an open file; false for
// the same mixes or a write error. The descriptor stays open.
bool write_wav_descriptor(const export_audio_mix& mix, int fd);

}  // namespace velmar::gamedev::engine::playback
