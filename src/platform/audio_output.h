#pragma once

#include "platform/audio_mixer.h"

#include <string>

namespace velmar::gamedev::runtime {

// The process's one mixer, fed to the one output device.
audio_mixer& audio_output_mixer();

// Opens the output device (16-bit stereo, 44100 Hz) on first use and keeps it open; later
// calls only answer. When it cannot be opened the reason is logged and written to reason,
// and the next call tries again.
bool ensure_audio_output(std::string* reason = nullptr);

// Closes the device (end of the process, or a test switching drivers). Voices stay in the
// mixer and sound again once the device is reopened.
void close_audio_output();

// Replaces opening the system device, for tests: the opener decides whether the output
// opens, and the test pulls samples itself through audio_output_mixer().mix(). Null
// restores the system device.
using audio_output_opener = bool (*)(std::string* reason);
void set_audio_output_opener(audio_output_opener opener);

}  // namespace velmar::gamedev::runtime
