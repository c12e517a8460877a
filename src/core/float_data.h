#pragma once

#include <cstdint>

#include "core/large_storage.h"

namespace velmar::gamedev::core {

// A row-major float image: depth buffers (smaller is nearer) and
// single-channel maps. The values start on a pair of cache lines, as frames do, so tiles drawn
// side by side on different threads write no line in common.
struct float_data {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float_values values;
};

}  // namespace velmar::gamedev::core
