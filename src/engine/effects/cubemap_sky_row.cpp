#include "engine/effects/cubemap_sky_row.h"

#include "renderer/vector_path.h"

// Four lanes in SSE registers, which every x86-64 processor has (no target switch).
#include "renderer/simd4.h"
#include "engine/effects/cubemap_sky_lane_math.h"

namespace velmar::gamedev::engine::playback {

void cubemap_sky_row_sse(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out) {
    cubemap_lanes::math<renderer::simd4::ops>::row(view, sy, first, end, out);
}

void cubemap_sky_row(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            cubemap_sky_row_avx512(view, sy, first, end, out);
            break;
        case renderer::vector_path::avx2:
            cubemap_sky_row_avx2(view, sy, first, end, out);
            break;
        default:
            cubemap_sky_row_sse(view, sy, first, end, out);
            break;
    }
}

}  // namespace velmar::gamedev::engine::playback
