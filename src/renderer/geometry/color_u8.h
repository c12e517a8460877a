#pragma once

#include <cstdint>

namespace velmar::gamedev::renderer {

// Straight-alpha RGBA8 colour, red first, as vertices and fades carry it.
struct color_u8 {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;

    friend bool operator==(const color_u8&, const color_u8&) = default;
};

}  // namespace velmar::gamedev::renderer
