#pragma once

#include "renderer/shadow_map.h"

namespace velmar::gamedev::renderer::testing {

// shadow_map_lanes::visibility in sixteen AVX-512 lanes, as the lit spans' AVX-512 path runs it.
// Call only where vector_path_supported(vector_path::avx512).
void visibility_avx512(const shadow_map& map, const float* x, const float* y, const float* z, unsigned lanes,
                       float* out);

}  // namespace velmar::gamedev::renderer::testing
