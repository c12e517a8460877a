// The lit-span walk and stages, and the shadow-map rows, eight lanes at a time. Only this file's
// own functions are compiled for AVX2: every header is included before the target switch, so no inline function shared with
// other files gets AVX2 code. Called only when the processor has AVX2 (vector_path.h).

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/pixel_blend.h"
#include "core/render_target.h"
#include "core/viewport_rect.h"
#include "renderer/float_clamp.h"
#include "renderer/lit_span.h"
#include "renderer/scene.h"
#include "renderer/shadow_map.h"
#include "renderer/shadow_raster_row.h"
#include "renderer/vector_pow.h"

// clang ignores GCC's target pragma; its attribute region gives every function defined below
// (template instances and lambdas included) the same target.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "renderer/lit_span_stages.h"
#include "renderer/pixel_walk.h"
#include "renderer/lit_span_walk.h"
#include "renderer/shadow_raster_row_with.h"

namespace velmar::gamedev::renderer {

void shade_lit_span_avx2(const lit_span_setup& setup, lit_span& span) {
    lit_span_stages::shade_span<simd8::ops>(setup, span);
}

void draw_lit_span_triangle_avx2(const lit_span_triangle& triangle) {
    lit_span_walk::draw_lit_span_triangle_with<simd8::ops>(triangle);
}

void shadow_raster_row_avx2(const shadow_raster_triangle& t, float* row, int x0, int x1, float py) {
    shadow_raster::row_with<simd8::ops>(t, row, x0, x1, py);
}

}  // namespace velmar::gamedev::renderer
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
