#pragma once

#include <cstdint>

namespace velmar::gamedev::runtime {

// What this machine can encode for one export codec number (0 H.264, 1 HEVC, 2 ProRes).
struct video_encoder_capability {
    std::int32_t codec = 0;
    bool available = false;
    bool hardware = false;
    bool software = false;
};

}  // namespace velmar::gamedev::runtime
