/*
 * Changes a finished RGBA image in place through four effects: a geometric warp, a box blur, a
 * bloom and a relief light. apply_post_warp reads the parameters and runs them in that order, so
 * each works on the result of the one before. The warp and the blur fill a second buffer and swap
 * it in at the end, while bloom and relief write into the existing pixels after taking the copies
 * they need. Out-of-range coordinates wrap to the opposite edge throughout, which lets the effects
 * carry on across tile seams. An effect that cannot get its first buffer returns and leaves the
 * image as it was.
 */
#include "engine/assets/post_warp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/assets/generator_helpers.h"

namespace velmar::gamedev::engine::assets {

namespace {

// Widening before the multiplication matters: 30000 by 30000 pixels need 3.6 billion bytes, more
// than a 32-bit int can hold.
std::size_t byte_count(const core::pixel_data* image) {
    return static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4u;
}

// A zero-filled buffer of the image's size; null when it cannot be had.
std::uint8_t* new_buffer(const core::pixel_data* image) {
    return static_cast<std::uint8_t*>(std::calloc(byte_count(image), 1));
}

// The image takes ownership of the buffer, which must come from the malloc family and match the
// unchanged width and height. Pointers into the old pixels are dead after this call.
void replace_buffer(core::pixel_data* image, std::uint8_t* buffer) {
    std::free(image->pixels);
    image->pixels = buffer;
}

// Exact inverse of the packing in sample_wrapped: 0xFF000000 is written as 0, 0, 0, 255.
void put_packed(std::uint8_t* p, std::uint32_t c) {
    p[0] = static_cast<std::uint8_t>(c);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c >> 16);
    p[3] = static_cast<std::uint8_t>(c >> 24);
}

// The remainder takes the sign of i in C++, so -1 with n = 8 gives -1 and is lifted to 7. n must
// be positive.
int wrap_index(int i, int n) {
    int r = i % n;
    if (r < 0) r += n;
    return r;
}

}  // namespace

std::uint32_t sample_wrapped(const core::pixel_data* image, int x, int y) {
    // Must come before wrap_index, which divides by the width and height.
    if (!has_pixels(image)) return 0xFF000000u;
    const int wx = wrap_index(x, image->width);
    const int wy = wrap_index(y, image->height);
    const std::uint8_t* p =
        image->pixels + (static_cast<std::size_t>(wy) * static_cast<std::size_t>(image->width) + wx) * 4u;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Folds a period of 2n back on itself and repeats the edge index: with n = 4, an i of 4 gives 3, 5
// gives 2, and -1 becomes 7 and then 0. The arithmetic is 64-bit because 2n may not fit in an int.
int mirror_index(int i, int n) {
    if (n < 1) return 0;
    const std::int64_t period = 2 * static_cast<std::int64_t>(n);
    std::int64_t r = static_cast<std::int64_t>(i) % period;
    if (r < 0) r += period;
    if (r >= n) r = period - r - 1;
    return static_cast<int>(std::clamp<std::int64_t>(r, 0, n - 1));
}

// Works backwards: for each destination pixel it finds the source position and copies the nearest
// lower pixel there, without blending. Every destination pixel is therefore filled exactly once,
// though source pixels may be repeated or skipped.
void warp_image(core::pixel_data* image, float rotate_degrees, float twirl_degrees, float wave, float pinch, int mode) {
    if (!has_pixels(image)) return;
    if (std::fabs(rotate_degrees) <= 0.001f && std::fabs(twirl_degrees) <= 0.001f && std::fabs(wave) <= 0.001f &&
        std::fabs(pinch) <= 0.001f) {
        return;
    }
    std::uint8_t* out = new_buffer(image);
    if (out == nullptr) return;

    const int width = image->width;
    const int height = image->height;
    const float cx = static_cast<float>(width - 1) * 0.5f;
    const float cy = static_cast<float>(height - 1) * 0.5f;
    // Half the diagonal, so t reaches 1 at the corners; the lower bound keeps the division valid
    // for a 1 by 1 image.
    const float radius = std::max(std::sqrt(cx * cx + cy * cy), 1.0f);
    const float twirl = twirl_degrees * pi_f / 180.0f;
    const float rotation = rotate_degrees * pi_f / 180.0f;
    // The wave value is used twice: as a phase in degrees here and as a displacement in pixels
    // below. A wave of 90 starts a quarter turn in and shifts by up to 90 pixels.
    const float phase = wave * pi_f / 180.0f;
    // The angle is negated because the mapping runs from destination to source.
    const float cr = std::cos(-rotation);
    const float sr = std::sin(-rotation);
    const bool pinched = std::fabs(pinch) > 0.001f;
    // The lower bound keeps the exponent positive when pinch is -1 or less.
    const float pinch_exponent = std::max(pinch + 1.0f, 0.05f);
    const bool waved = std::fabs(wave) > 0.001f;

    for (int y = 0; y < height; ++y) {
        std::uint8_t* dst = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u;
        const float fy = static_cast<float>(y);
        for (int x = 0; x < width; ++x, dst += 4) {
            const float fx = static_cast<float>(x);
            const float dx = fx - cx;
            const float dy = fy - cy;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float t = std::min(std::max(r / radius, 0.0f), 1.0f);
            // The twirl is strongest at the centre and fades to nothing at the corners, where t is
            // 1.
            const float a = std::atan2(dy, dx) - (1.0f - t) * twirl;
            float px = std::cos(a) * r;
            float py = std::sin(a) * r;
            if (pinched) {
                // Rescales the distance to t raised to the exponent. With pinch 1, t = 0.5 becomes
                // 0.25, so f is 0.5 and the pixel is read from half as far out, which enlarges the
                // middle. The centre itself would divide by zero, so it keeps a factor of 1.
                const float f = r > 0.00001f ? std::pow(t, pinch_exponent) * radius / r : 1.0f;
                px *= f;
                py *= f;
            }
            float u = px * cr - py * sr;
            float v = px * sr + py * cr;
            if (waved) {
                if (mode >= 1) {
                    // One full sine cycle spans the image height, and one cosine cycle its width,
                    // so the displacement matches at opposite edges.
                    u += wave * std::sin(two_pi * fy / static_cast<float>(std::max(height, 1)) + phase);
                    v += wave * std::cos(two_pi * fx / static_cast<float>(std::max(width, 1)) + phase);
                } else {
                    // The free wave advances 0.05 radians per pixel, a period of about 126 pixels
                    // whatever the image size, so opposite edges need not match. The vertical
                    // shift uses the already displaced ox, so the order of these lines shapes the
                    // result.
                    const float ox = u + wave * std::sin((v + cy) * 0.05f + phase);
                    const int sx = floor_to_int(cx + ox);
                    const int sy = floor_to_int(v + cy + wave * std::cos((ox + cx) * 0.05f + phase));
                    put_packed(dst, sample_wrapped(image, sx, sy));
                    continue;
                }
            }
            const int sx = floor_to_int(u + cx);
            const int sy = floor_to_int(v + cy);
            if (mode == 2) {
                // mirror_index already returns coordinates inside the image, so the wrapping in
                // sample_wrapped leaves them alone.
                put_packed(dst, sample_wrapped(image, mirror_index(sx, width), mirror_index(sy, height)));
            } else {
                put_packed(dst, sample_wrapped(image, sx, sy));
            }
        }
    }
    // Swapped in only after the loops, because every sample above reads the old pixels.
    replace_buffer(image, out);
}

// Averages a square window in two integer passes, rows and then columns. Strength is rounded to a
// radius of at most 12, so a window holds up to 625 pixels and its sum stays below 160000, well
// inside 32 bits.
void box_blur_image(core::pixel_data* image, float strength) {
    const int radius = round_half_away_to_int(std::min(std::max(strength, 0.0f), 12.0f));
    if (!has_pixels(image) || radius < 1) return;
    const int width = image->width;
    const int height = image->height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The window sum is exact in integers, so summing rows first and then columns gives the same totals.
    std::vector<std::int32_t> row_sums;
    // This allocation comes before new_buffer, so an early return here has no raw buffer to free.
    try {
        row_sums.resize(pixels * 4u);
    } catch (const std::bad_alloc&) {
        return;
    }
    std::uint8_t* out = new_buffer(image);
    if (out == nullptr) return;
    const int taps = (2 * radius + 1) * (2 * radius + 1);

    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = image->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u;
        std::int32_t* sums = row_sums.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u;
        for (int x = 0; x < width; ++x) {
            std::int32_t s[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                // The window wraps round, possibly more than once: at x = 0 with width 3 and
                // radius 2 it reads columns 1, 2, 0, 1, 2. Repeats count each time, so dividing by
                // taps still gives a true average.
                const std::uint8_t* p = src + static_cast<std::size_t>(wrap_index(x + k, width)) * 4u;
                s[0] += p[0];
                s[1] += p[1];
                s[2] += p[2];
                s[3] += p[3];
            }
            std::memcpy(sums + static_cast<std::size_t>(x) * 4u, s, sizeof s);
        }
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* dst = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u;
        for (int x = 0; x < width; ++x) {
            std::int32_t s[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                const std::int32_t* p =
                    row_sums.data() + (static_cast<std::size_t>(wrap_index(y + k, height)) * width + x) * 4u;
                s[0] += p[0];
                s[1] += p[1];
                s[2] += p[2];
                s[3] += p[3];
            }
            // The division drops the remainder: a sum of 1000 over 9 taps gives 111.
            for (int c = 0; c < 4; ++c)
                dst[static_cast<std::size_t>(x) * 4u + c] = static_cast<std::uint8_t>(s[c] / taps);
        }
    }
    replace_buffer(image, out);
}

void bloom_image(core::pixel_data* image, float strength) {
    const float k = std::min(std::max(strength, 0.0f), 4.0f);
    // Written as a negated comparison so that a NaN strength also leaves the image unchanged.
    if (!has_pixels(image) || !(k > 0.001f)) return;
    // A temporary image that owns its own buffer. box_blur_image may free and replace that buffer,
    // so bright.pixels has to be read again after the blur, as the second loop and the final free
    // do.
    core::pixel_data bright{new_buffer(image), image->width, image->height};
    if (bright.pixels == nullptr) return;
    const std::size_t count = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* s = image->pixels + i * 4u;
        std::uint8_t* d = bright.pixels + i * 4u;
        const float l = static_cast<float>(s[0] + s[1] + s[2]) / 765.0f;
        // Keeps the bright part: an average brightness of 0.55 or less gives 0, 0.775 gives 0.5
        // and full white gives 1.
        const float m = std::max((l - 0.55f) / 0.45f, 0.0f);
        d[0] = clamp_to_byte(static_cast<float>(s[0]) * m);
        d[1] = clamp_to_byte(static_cast<float>(s[1]) * m);
        d[2] = clamp_to_byte(static_cast<float>(s[2]) * m);
        d[3] = s[3];
    }
    box_blur_image(&bright, 4.0f);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* d = image->pixels + i * 4u;
        const std::uint8_t* b = bright.pixels + i * 4u;
        // Only the three colour channels receive the glow; alpha stays as it was.
        for (int c = 0; c < 3; ++c) d[c] = clamp_to_byte(static_cast<float>(b[c]) * k + static_cast<float>(d[c]));
    }
    std::free(bright.pixels);
}

// Treats brightness as height and scales each pixel by how its slope lies towards the light.
// light_x and light_y are fractions of the image size, limited to 0..1.
void bump_light_image(core::pixel_data* image, float strength, float light_x, float light_y) {
    const float s = std::min(std::max(strength, 0.0f), 4.0f);
    if (!has_pixels(image) || !(s > 0.001f)) return;
    const int width = image->width;
    const int height = image->height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The luma of the unchanged source stands in for the copy: every read happens before its pixel is written.
    std::vector<float> luma;
    std::vector<std::uint8_t> source;
    try {
        luma.resize(count);
        source.assign(image->pixels, image->pixels + count * 4u);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = source.data() + i * 4u;
        luma[i] = (0.299f * static_cast<float>(p[0]) + 0.587f * static_cast<float>(p[1]) +
                   0.114f * static_cast<float>(p[2])) /
                  255.0f;
    }
    // Neighbours beyond an edge come from the opposite side, so the slope is continuous across a
    // tile seam.
    auto luma_at = [&](int x, int y) {
        return luma[static_cast<std::size_t>(wrap_index(y, height)) * width + wrap_index(x, width)];
    };
    const float lx = std::min(std::max(light_x, 0.0f), 1.0f) * static_cast<float>(width);
    const float ly = std::min(std::max(light_y, 0.0f), 1.0f) * static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float gx = luma_at(x + 1, y) - luma_at(x - 1, y);
            const float gy = luma_at(x, y + 1) - luma_at(x, y - 1);
            const float dx = lx - static_cast<float>(x);
            const float dy = ly - static_cast<float>(y);
            // The lower bound avoids 0 / 0 when the light sits exactly on the pixel; shade is then
            // 1.
            const float d = std::max(std::sqrt(dx * dx + dy * dy), 0.0001f);
            // Brightness that rises towards the light brightens the pixel: with s = 1, gx = 0.5
            // and the light straight to the right, shade is 1.5. The limits cap the change at 0.25
            // to 1.8 times.
            const float shade = std::min(std::max(1.0f + s * (gx * dx + gy * dy) / d, 0.25f), 1.8f);
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            std::uint8_t* p = image->pixels + i * 4u;
            const std::uint8_t* c = source.data() + i * 4u;
            p[0] = clamp_to_byte(static_cast<float>(c[0]) * shade);
            p[1] = clamp_to_byte(static_cast<float>(c[1]) * shade);
            p[2] = clamp_to_byte(static_cast<float>(c[2]) * shade);
        }
    }
}

// Missing strengths and angles default to zero, for which each effect returns early, so a texture
// without these parameters passes through unchanged.
void apply_post_warp(core::pixel_data* image, const parameter_list& params, bool include_rotation_and_twirl) {
    if (image == nullptr || image->pixels == nullptr) return;
    const int mode = parameter_int(params, "post_warp_mode", 1);
    const float pinch = parameter_float(params, "post_pinch_strength", 0.0f);
    const float wave = parameter_float(params, "post_wave_angle", 0.0f);
    float twirl = 0.0f;
    float rotate = 0.0f;
    if (include_rotation_and_twirl) {
        twirl = parameter_float(params, "post_twirl_angle", 0.0f);
        rotate = parameter_float(params, "post_rotate_angle", 0.0f);
    }
    warp_image(image, rotate, twirl, wave, pinch, mode);
    box_blur_image(image, parameter_float(params, "post_blur_strength", 0.0f));
    bloom_image(image, parameter_float(params, "post_bloom_strength", 0.0f));
    const float bump_y = parameter_float(params, "post_bump_y", 0.5f);
    const float bump_x = parameter_float(params, "post_bump_x", 0.5f);
    bump_light_image(image, parameter_float(params, "post_bump_strength", 0.0f), bump_x, bump_y);
}

}  // namespace velmar::gamedev::engine::assets
