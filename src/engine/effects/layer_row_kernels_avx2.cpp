// The plain-layer row kernels eight pixels at a time in AVX registers.
// Every header is included before the target switch, so no inline function shared with other files
// gets these instructions; called only when the processor has them (renderer/vector_path.h).

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/effects/layer_row_kernels.h"

// clang ignores GCC's target pragma; its attribute region gives every function defined below
// (template instances and lambdas included) the same target.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace velmar::gamedev::engine::playback {
namespace {

constexpr int lane_width = 8;
typedef float lane_f __attribute__((vector_size(32)));
typedef std::int32_t lane_i __attribute__((vector_size(32)));
typedef std::uint32_t lane_u __attribute__((vector_size(32)));

inline lane_f lane_sqrt(lane_f v) { return reinterpret_cast<lane_f>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v))); }

}  // namespace
}  // namespace velmar::gamedev::engine::playback

#include "engine/effects/layer_row_lanes.h"

namespace velmar::gamedev::engine::playback {

const layer_row_kernels& layer_row_kernels_avx2() { return these_kernels; }

}  // namespace velmar::gamedev::engine::playback

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
