/*
 * Computes glitch image texels for a run of target columns, choosing the lane width at run time
 * from the renderer's active vector path. The four-lane version is instantiated here from the
 * shared lane template, and the dispatcher hands the same arguments to whichever version it picks.
 */
#include "engine/effects/glitch_row_lanes.h"

#include <cstdint>

#include "renderer/vector_path.h"

// Four lanes in SSE registers, which every x86-64 processor has (no target switch).
#include "renderer/simd4.h"
#include "engine/effects/lane_pixel_gather.h"
#include "engine/effects/glitch_row_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

using sse_math = glitch_lanes::math<renderer::simd4::ops, lanes::plain_pixel_gather<renderer::simd4::v4i>>;

}  // namespace

void glitch_row_texels_sse(const glitch_row_source& s, const float* px, int count, std::uint32_t* out) {
    sse_math::texels(s, px, count, out);
}

void glitch_row_texels(const glitch_row_source& s, const float* px, int count, std::uint32_t* out) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            glitch_row_texels_avx512(s, px, count, out);
            break;
        case renderer::vector_path::avx2:
            glitch_row_texels_avx2(s, px, count, out);
            break;
        // Any path without a case above lands on the SSE version.
        default:
            glitch_row_texels_sse(s, px, count, out);
            break;
    }
}

}  // namespace velmar::gamedev::engine::playback
