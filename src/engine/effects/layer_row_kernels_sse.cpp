// The plain-layer row kernels four pixels at a time in SSE registers (the x86-64 baseline: no target switch).

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/effects/layer_row_kernels.h"

namespace velmar::gamedev::engine::playback {
namespace {

constexpr int lane_width = 4;
typedef float lane_f __attribute__((vector_size(16)));
typedef std::int32_t lane_i __attribute__((vector_size(16)));
typedef std::uint32_t lane_u __attribute__((vector_size(16)));

// Four lanes: the divider keeps up with the rest of a group, and c / 255 by its three-operation
// product form measures about 11% slower on a layer row, so the division stays.
constexpr bool lane_units_by_product = false;

// No permute of lanes by a register of indices in the baseline.
constexpr bool lane_permutes = false;

inline lane_f lane_sqrt(lane_f v) { return reinterpret_cast<lane_f>(_mm_sqrt_ps(reinterpret_cast<__m128>(v))); }

inline lane_f lane_max(lane_f a, lane_f b) {
    return reinterpret_cast<lane_f>(_mm_max_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b)));
}
inline lane_f lane_min(lane_f a, lane_f b) {
    return reinterpret_cast<lane_f>(_mm_min_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b)));
}

// Through the integers: the baseline has no rounding instruction.
inline lane_f lane_trunc(lane_f v) { return __builtin_convertvector(__builtin_convertvector(v, lane_i), lane_f); }

inline bool lane_any(lane_i m) { return _mm_movemask_epi8(reinterpret_cast<__m128i>(m)) != 0; }

inline lane_u lane_gather(const std::uint8_t* row, int, const int* indices) {
    std::uint32_t pixels[lane_width];
    for (int j = 0; j < lane_width; ++j) {
        __builtin_memcpy(&pixels[j], row + static_cast<std::size_t>(indices[j]) * 4u, 4);
    }
    lane_u v;
    __builtin_memcpy(&v, pixels, sizeof v);
    return v;
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback

#include "engine/effects/layer_row_lanes.h"

namespace velmar::gamedev::engine::playback {

const layer_row_kernels& layer_row_kernels_sse() { return these_kernels; }

}  // namespace velmar::gamedev::engine::playback
