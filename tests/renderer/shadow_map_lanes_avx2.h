#pragma once

#include "renderer/shadow_map.h"

namespace velmar::gamedev::renderer::testing {

// shadow_map_lanes::visibility in eight AVX2 lanes, as the lit spans' AVX2 path runs it. Call only
// where vector_path_supported(vector_path::avx2).
void visibility_avx2(const shadow_map& map, const float* x, const float* y, const float* z, unsigned lanes,
                     float* out);

}  // namespace velmar::gamedev::renderer::testing
