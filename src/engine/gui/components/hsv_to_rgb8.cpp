/*
 * Turns a hue, saturation and value into three bytes by choosing one of six hue sectors and adding
 * a shared offset to each channel.
 */
#include "engine/gui/components/hsv_to_rgb8.h"

#include <algorithm>
#include <cmath>

namespace velmar::gamedev::engine::gui {

namespace {

float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

std::uint8_t channel(float v) {
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f)) return 0;  // negative or not a number
    return static_cast<std::uint8_t>(std::min(scaled, 255.0f));
}

}  // namespace

rgb8 hsv_to_rgb8(float hue, float saturation, float value) {
    // Subtracting the floor makes -0.25 into 0.75. A tiny negative hue such as -1e-9 rounds up to
    // exactly 1, which the next check also turns into 0.
    float h = hue - std::floor(hue);
    if (!(h >= 0.0f && h < 1.0f)) h = 0.0f;  // an infinite hue wraps to nothing
    const float s = unit(saturation), v = unit(value);
    const float c = v * s;
    // Ramps up and down between sectors: h = 0.25 gives 6h = 1.5 and x = 0.5c, so full saturation
    // and value yield 127, 255, 0.
    const float x = c * (1.0f - std::fabs(std::fmod(6.0f * h, 2.0f) - 1.0f));
    const float m = v - c;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    if (h < 1.0f / 6.0f) {
        r = c, g = x;
    } else if (h < 2.0f / 6.0f) {
        r = x, g = c;
    } else if (h < 3.0f / 6.0f) {
        g = c, b = x;
    } else if (h < 4.0f / 6.0f) {
        g = x, b = c;
    } else if (h < 5.0f / 6.0f) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    return {channel(m + r), channel(m + g), channel(m + b)};
}

}  // namespace velmar::gamedev::engine::gui
