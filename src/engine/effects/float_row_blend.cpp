/*
 * Sends a row of float colours to the blend kernel for the vector path the renderer reports as
 * active, and supplies the four-lane kernel itself.
 */
#include "engine/effects/float_row_blend.h"

#include <cstdint>

#include "renderer/vector_path.h"

// Four lanes in SSE registers, which every x86-64 processor has (no target switch).
#include "renderer/simd4.h"
#include "engine/effects/float_row_blend_lane_math.h"

namespace velmar::gamedev::engine::playback {

// A count of 10 runs as two blocks of four, then the last 2 pixels through a padded copy.
void blend_float_row_sse(std::uint8_t* pixels, const float_row& colours, float alpha, int count) {
    float_row_blend_lanes::math<renderer::simd4::ops>::row(pixels, colours, alpha, count);
}

void blend_float_row(std::uint8_t* pixels, const float_row& colours, float alpha, int count) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            blend_float_row_avx512(pixels, colours, alpha, count);
            break;
        case renderer::vector_path::avx2:
            blend_float_row_avx2(pixels, colours, alpha, count);
            break;
        // Any path without a case of its own lands here too.
        default:
            blend_float_row_sse(pixels, colours, alpha, count);
            break;
    }
}

}  // namespace velmar::gamedev::engine::playback
