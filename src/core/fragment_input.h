#pragma once

#include <cstdint>

#include "core/vec3.h"

namespace velmar::gamedev::core {

// What the fragment rasterizer hands to its per-pixel callback, and also the
// per-corner attribute record (x, y, depth and factor of corners are unused).
struct fragment_input {
    float x = 0.0f;      // pixel centre, column + 0.5
    float y = 0.0f;      // pixel centre, row + 0.5
    float depth = 0.0f;  // perspective-correct w
    vec3 position{0.0f, 0.0f, 0.0f};
    vec3 normal{0.0f, 0.0f, 0.0f};     // normalised, or zero
    vec3 direction{0.0f, 0.0f, 1.0f};  // normalised, or (0, 0, 1)
    float factor = 1.0f;
    float u = 0.0f;
    float v = 0.0f;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
};

}  // namespace velmar::gamedev::core
