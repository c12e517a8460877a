#pragma once

#include <cmath>

namespace velmar::gamedev::engine::playback {

// Pixel indices mapped to about -1..1 across each axis, each normalised by its
// own half size (at least 1), as the closed-form colour effects use them.
struct centred_axes {
    float cx;
    float cy;
    float norm_x;
    float norm_y;

    centred_axes(int width, int height)
        : cx(static_cast<float>(width) * 0.5f),
          cy(static_cast<float>(height) * 0.5f),
          norm_x(std::fmax(cx, 1.0f)),
          norm_y(std::fmax(cy, 1.0f)) {}

    float nx(float x) const { return (x - cx) / norm_x; }
    float ny(float y) const { return (y - cy) / norm_y; }
};

}  // namespace velmar::gamedev::engine::playback
