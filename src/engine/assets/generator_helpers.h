#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/channel_byte.h"
#include "core/pixel_data.h"

namespace velmar::gamedev::engine::assets {

// pi and 2 pi rounded to float.
constexpr float pi_f = 3.1415927f;
constexpr float two_pi = 6.2831855f;

// Colour of the generators, nominally 0..1 a channel; bytes are made only when a pixel is written.
struct float_color {
    float r;
    float g;
    float b;
};

// v limited to lo..hi; NaN stays NaN.
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Hue in turns (wraps), saturation and value clamped to 0..1.
float_color hsv_to_rgb(float h, float s, float v);

// channel x 255, clamped to 0..255, truncated; NaN gives 0.
inline std::uint8_t unit_to_byte(float channel) { return core::channel_byte(channel * 255.0f); }

// The same clamp and truncation for a value already in byte units.
inline std::uint8_t clamp_to_byte(float value) { return core::channel_byte(value); }

// Writes an opaque pixel at p with the byte conversion of write_pixel_rgb.
inline void put_rgb(std::uint8_t* p, float_color colour) {
    p[0] = unit_to_byte(colour.r);
    p[1] = unit_to_byte(colour.g);
    p[2] = unit_to_byte(colour.b);
    p[3] = 255;
}

// First byte of row y.
inline std::uint8_t* row_pointer(core::pixel_data* image, int y) {
    return image->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width) * 4u;
}

// a + (b - a) x t per channel.
inline float_color mix(float_color a, float_color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// One opaque pixel; positions outside the image are ignored.
void write_pixel_rgb(core::pixel_data* image, int x, int y, float_color colour);

// Rotate / twirl / pinch mapping of a pixel position to the point a generator samples.
void warp_sample_point(float x, float y, float centre_x, float centre_y, float rotate_degrees, float twirl_degrees,
                       float pinch, float& out_x, float& out_y);

// True when any of the three warp values is large enough to be applied.
inline bool warp_is_active(float rotate_degrees, float twirl_degrees, float pinch) {
    return (rotate_degrees > 0.001f || rotate_degrees < -0.001f) ||
           (twirl_degrees > 0.001f || twirl_degrees < -0.001f) || (pinch > 0.001f || pinch < -0.001f);
}

// The rotate / twirl / pinch of a generator, about the image centre.
struct pixel_warp {
    float centre_x;
    float centre_y;
    float rotate_degrees;
    float twirl_degrees;
    float pinch;
    bool active;
};

inline pixel_warp make_pixel_warp(const core::pixel_data& image, float rotate_degrees, float twirl_degrees,
                                  float pinch) {
    return {static_cast<float>(image.width) * 0.5f, static_cast<float>(image.height) * 0.5f, rotate_degrees,
            twirl_degrees, pinch, warp_is_active(rotate_degrees, twirl_degrees, pinch)};
}

// The point pixel (x, y) samples: the pixel itself while the warp is inactive.
inline void warped_pixel_point(const pixel_warp& warp, int x, int y, float& sx, float& sy) {
    sx = static_cast<float>(x);
    sy = static_cast<float>(y);
    if (warp.active) {
        warp_sample_point(sx, sy, warp.centre_x, warp.centre_y, warp.rotate_degrees, warp.twirl_degrees, warp.pinch,
                          sx, sy);
    }
}

// Whole waves of a pattern of this scale (radians a pixel) across a length of at least 1 pixel; at least 1,
// so the pattern repeats seamlessly.
std::int32_t whole_waves(float scale, float length);

// Floor to an integer, saturating at the int range (NaN gives 0).
std::int32_t floor_to_int(float v);

// Hash of one lattice point, in (-1, 1]; 32-bit wrap-around arithmetic.
float lattice_value(std::int32_t n);
float smoothed_noise(float x, float y);
float interpolated_noise(float x, float y);
// Value noise that repeats with the given periods (a period of 0 or less: no repeat on that axis).
float tileable_noise(float x, float y, float period_x, float period_y, float frequency);
// Jittered-cell (crystal) pattern that repeats with the periods; about -0.65..1.
float tileable_cell_noise(float x, float y, float period_x, float period_y, float scale, float seed);

// x wrapped into [0, period) when the period is positive, else x unchanged.
inline float wrap_coordinate(float x, float period) {
    if (!(period > 0.0f)) return x;
    // fmod keeps the sign of x; a negative remainder moves up by one period.
    float r = std::fmod(x, period);
    if (r < 0.0f) r += period;
    return r;
}

}  // namespace velmar::gamedev::engine::assets
