// The star trails' sample columns in eight lanes of AVX2 registers. Only this file's own functions
// are compiled for that instruction set: every shared header is included before the target
// switch. Called only where the processor has it (renderer::vector_path).

#include <cstdint>

#include "engine/effects/star_trail_lanes.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "engine/effects/star_trail_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

// One lane at a time: on the EPYC an eight-lane gather costs more than its eight plain loads.
struct avx2_gather {
    typedef int i __attribute__((vector_size(32)));
    static i gather(const std::int32_t* base, i index) {
        return i{base[index[0]], base[index[1]], base[index[2]], base[index[3]],
                 base[index[4]], base[index[5]], base[index[6]], base[index[7]]};
    }
};

}  // namespace

void star_trail_row_samples_avx2(const star_trail_row& row, std::uint8_t* maybe) {
    star_trail_lanes::math<renderer::simd8::ops, avx2_gather>::samples(row, maybe);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
