/*
 * Packs rows of float channels into opaque pixels, with one dispatcher that asks for the active
 * vector path on each call and hands the whole row to the matching lane width.
 */
#include "engine/effects/opaque_pixel_row.h"

#include "renderer/vector_path.h"

// Four lanes in SSE registers, which every x86-64 processor has (no target switch).
#include "renderer/simd4.h"
#include "engine/effects/opaque_pixel_lanes.h"

namespace velmar::gamedev::engine::playback {

void opaque_pixel_row_sse(const float* r, const float* g, const float* b, int count, int step, std::uint32_t* out) {
    opaque_lanes::math<renderer::simd4::ops>::row(r, g, b, count, step, out);
}

void opaque_pixel_row(const float* r, const float* g, const float* b, int count, int step, std::uint32_t* out) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            opaque_pixel_row_avx512(r, g, b, count, step, out);
            break;
        case renderer::vector_path::avx2:
            opaque_pixel_row_avx2(r, g, b, count, step, out);
            break;
        // Any path without a case of its own lands on the four-lane version; the choice alters
        // speed, not pixels.
        default:
            opaque_pixel_row_sse(r, g, b, count, step, out);
            break;
    }
}

}  // namespace velmar::gamedev::engine::playback
