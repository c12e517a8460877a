#include "engine/effects/star_trail_lanes.h"

#include <cstdint>

#include "renderer/vector_path.h"

// Four lanes in SSE registers, which every x86-64 processor has (no target switch).
#include "renderer/simd4.h"
#include "engine/effects/star_trail_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Ints one lane at a time.
struct sse_gather {
    typedef int i __attribute__((vector_size(16)));
    static i gather(const std::int32_t* base, i index) {
        return i{base[index[0]], base[index[1]], base[index[2]], base[index[3]]};
    }
};

}  // namespace

void star_trail_row_samples_sse(const star_trail_row& row, std::uint8_t* maybe) {
    star_trail_lanes::math<renderer::simd4::ops, sse_gather>::samples(row, maybe);
}

void star_trail_row_samples(const star_trail_row& row, std::uint8_t* maybe) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            star_trail_row_samples_avx512(row, maybe);
            break;
        case renderer::vector_path::avx2:
            star_trail_row_samples_avx2(row, maybe);
            break;
        default:
            star_trail_row_samples_sse(row, maybe);
            break;
    }
}

}  // namespace velmar::gamedev::engine::playback
