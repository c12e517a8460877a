#pragma once

#include <cstdint>

namespace velmar::gamedev::core {

// A rectangle of pixels whose top-left pixel is (x, y).
struct viewport_rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

}  // namespace velmar::gamedev::core
