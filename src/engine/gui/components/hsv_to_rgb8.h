#pragma once

#include <cstdint>

namespace velmar::gamedev::engine::gui {

struct rgb8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const rgb8&, const rgb8&) = default;
};

// The editors' one colour conversion: hue wrapped into [0, 1), saturation and value clamped to [0, 1],
// channels truncated. A value that is not a number counts as 0.
rgb8 hsv_to_rgb8(float hue, float saturation, float value);

}  // namespace velmar::gamedev::engine::gui
