#pragma once

#include "platform/audio_mixer.h"

#include <string>

namespace velmar::gamedev::runtime {

// The process's one mixer, fed to the one output device.
audio_mixer& audio_output_mixer();

// Opens the output device (16-bit stereo, 44100 Hz) on first use and keeps it open; later
// calls only answer. When it cannot be opened, one WARNING "no audio device: {reason}; playing
// silently" is logged and the reason written to reason; it is not tried again (every call answers
// false at once) until close_audio_output.
bool ensure_audio_output(std::string* reason = nullptr);

// Opening failed and playback goes on silently: failures to start a sound need no report of their own.
bool audio_output_missing();

// Closes the device (end of the process, or a test switching drivers) and forgets a failure to
// open it. Voices stay in the mixer and sound again once the device is reopened.
void close_audio_output();

// Replaces opening the system device, for tests: the opener decides whether the output
// opens, and the test pulls samples itself through audio_output_mixer().mix(). Null
// restores the system device.
using audio_output_opener = bool (*)(std::string* reason);
void set_audio_output_opener(audio_output_opener opener);

}  // namespace velmar::gamedev::runtime
