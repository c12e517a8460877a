/*
 * Runs the three row steps of the textured tunnel with the lane code of the active vector path,
 * and supplies the four-lane version itself. The coordinates step fills u, v and depth, the texels
 * step reads u and v, and the shading step reads depth and texels, so a row goes through them in
 * that order with the same count. The arithmetic is one template shared by the three widths, which
 * differ in the register operations and the pixel gather they pass to it.
 */
#include "engine/effects/tunnel_row_lanes.h"

#include <cstddef>
#include <cstdint>

#include "renderer/vector_path.h"

// Four lanes in SSE registers, which every x86-64 processor has (no target switch).
#include "renderer/simd4.h"
#include "engine/effects/lane_pixel_gather.h"
#include "engine/effects/tunnel_row_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

using sse_math = tunnel_lanes::math<renderer::simd4::ops, lanes::plain_pixel_gather<renderer::simd4::v4i>>;

}  // namespace

void tunnel_row_coordinates_sse(const tunnel_row_constants& c, const float* a, const float* b, const float* angle,
                                int count, float* u, float* v, float* depth) {
    sse_math::coordinates(c, a, b, angle, count, u, v, depth);
}

void tunnel_row_texels_sse(const core::pixel_data& image, const float* u, const float* v, int count,
                           std::uint32_t* texels) {
    // SSE has no gather instruction, so this width reads its texels through plain_pixel_gather,
    // where the AVX2 and AVX-512 versions use the processor's own gather.
    sse_math::texels(image, u, v, count, texels);
}

void tunnel_row_shade_sse(const tunnel_row_constants& c, const float* radius, const float* depth,
                          const std::uint32_t* texels, int count, std::uint32_t* out) {
    sse_math::shade(c, radius, depth, texels, count, out);
}

void tunnel_row_coordinates(const tunnel_row_constants& c, const float* a, const float* b, const float* angle,
                            int count, float* u, float* v, float* depth) {
    // The path is looked up once per call rather than once per pixel, so a longer row spreads its
    // cost.
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            tunnel_row_coordinates_avx512(c, a, b, angle, count, u, v, depth);
            break;
        case renderer::vector_path::avx2:
            tunnel_row_coordinates_avx2(c, a, b, angle, count, u, v, depth);
            break;
        // A path other than the two named above runs the four-lane code, so a new one still works
        // before it has a case of its own here and in the two switches below.
        default:
            tunnel_row_coordinates_sse(c, a, b, angle, count, u, v, depth);
            break;
    }
}

void tunnel_row_texels(const core::pixel_data& image, const float* u, const float* v, int count,
                       std::uint32_t* texels) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            tunnel_row_texels_avx512(image, u, v, count, texels);
            break;
        case renderer::vector_path::avx2:
            tunnel_row_texels_avx2(image, u, v, count, texels);
            break;
        default:
            tunnel_row_texels_sse(image, u, v, count, texels);
            break;
    }
}

void tunnel_row_shade(const tunnel_row_constants& c, const float* radius, const float* depth,
                      const std::uint32_t* texels, int count, std::uint32_t* out) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            tunnel_row_shade_avx512(c, radius, depth, texels, count, out);
            break;
        case renderer::vector_path::avx2:
            tunnel_row_shade_avx2(c, radius, depth, texels, count, out);
            break;
        default:
            tunnel_row_shade_sse(c, radius, depth, texels, count, out);
            break;
    }
}

}  // namespace velmar::gamedev::engine::playback
