#pragma once

#include <cstdint>
#include <vector>

namespace velmar::gamedev::core {

// A row-major float image: depth buffers (smaller is nearer) and
// single-channel maps.
struct float_data {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> values;
};

}  // namespace velmar::gamedev::core
