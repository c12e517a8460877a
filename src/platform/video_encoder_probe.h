#pragma once

#include "platform/video_encoder_capability.h"

#include <cstdint>
#include <vector>

namespace velmar::gamedev::runtime {

// Whether a hardware (or software) encoder for the export codec exists and opens. Codecs other
// than 0 (H.264) and 1 (HEVC) answer false. Probed once per process.
bool has_video_encoder(std::int32_t codec, bool hardware);

// Always three entries, for codecs 0, 1 and 2 in that order; codec 2 is never available.
std::vector<video_encoder_capability> query_video_encoders();

}  // namespace velmar::gamedev::runtime
