/*
 * Blends one pixel with a mode known only at run time, by turning its number into a template
 * argument.
 */
#include "engine/effects/framebuffer_blend.h"

namespace velmar::gamedev::engine {

renderer::color_u8 blend_framebuffer_pixel(std::int32_t mode, renderer::color_u8 src, renderer::color_u8 dst,
                                           float opacity, std::int32_t x, std::int32_t y) {
    return with_blend_mode(mode, [&](auto m) { return blend_mode_pixel<decltype(m)::value>(src, dst, opacity, x, y); });
}

}  // namespace velmar::gamedev::engine
