/*
 * Blends one colour into one pixel, by an integer or a float rule, skipping null images and
 * positions outside them.
 */
#include "core/pixel_blend.h"

#include "core/channel_byte.h"

namespace velmar::gamedev::core {

void blend_pixel(pixel_data* p, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (!p || !p->pixels) return;
    if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
    // The row offset is computed in 64 bits so that a large image cannot overflow int.
    blend_over_integer(p->pixels + (static_cast<std::int64_t>(y) * p->width + x) * 4, r, g, b, a);
}

// Colours are on the 0..255 scale, alpha on 0..1. Over an opaque 100, 200 at alpha 0.5 gives 100 +
// 100 = 200, where an ordinary mix gives 150.
void blend_pixel_float(pixel_data* p, int x, int y, float r, float g, float b, float alpha) {
    if (!p || !p->pixels) return;
    if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
    // Written as a negation so that NaN is turned away too.
    if (!(alpha > 0.0f)) return;
    const float a = alpha > 1.0f ? 1.0f : alpha;
    std::uint8_t* d = p->pixels + (static_cast<std::int64_t>(y) * p->width + x) * 4;
    const float da = static_cast<float>(d[3]) / 255.0f;
    const float oa = (1.0f - a) * da + a;
    if (!(oa > 0.0f)) return;
    // The destination is not weighted by (1 - a): glows add onto opaque targets.
    d[0] = channel_byte((static_cast<float>(d[0]) * da + a * r) / oa);
    d[1] = channel_byte((static_cast<float>(d[1]) * da + a * g) / oa);
    d[2] = channel_byte((static_cast<float>(d[2]) * da + a * b) / oa);
    d[3] = channel_byte(oa * 255.0f);
}

}  // namespace velmar::gamedev::core
