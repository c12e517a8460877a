#pragma once

#include <cstdint>
#include <vector>

namespace velmar::gamedev::runtime {

// Decoded audio as floats: interleaved samples in -1..1.
struct float_pcm {
    std::int32_t sample_rate = 0;
    std::int32_t channels = 0;
    std::vector<float> samples;
};

}  // namespace velmar::gamedev::runtime
