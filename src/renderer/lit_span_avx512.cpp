// The lit-span walk and stages sixteen lanes at a time in AVX-512 registers, powers included, and
// the shadow-map rows. Built like lit_span_avx2.cpp: every header is included before the target
// switch. Floats are not contracted (-ffp-contract=off), so FMA enters only where the power asks
// for it by name. Called only where vector_pow_usable() holds (vector_path.h).

#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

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
#include "renderer/vector_pow_avx512.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif
#include "renderer/simd16.h"
#include "renderer/lit_span_stages.h"
#include "renderer/pixel_walk.h"
#include "renderer/lit_span_walk.h"
#include "renderer/shadow_raster_row_with.h"

namespace velmar::gamedev::renderer {

void shade_lit_span_avx512(const lit_span_setup& setup, lit_span& span) {
    lit_span_stages::shade_span<simd16::ops>(setup, span);
}

void draw_lit_span_triangle_avx512(const lit_span_triangle& triangle) {
    lit_span_walk::draw_lit_span_triangle_with<simd16::ops>(triangle);
}

void shadow_raster_row_avx512(const shadow_raster_triangle& t, float* row, int x0, int x1, float py) {
    shadow_raster::row_with<simd16::ops>(t, row, x0, x1, py);
}

}  // namespace velmar::gamedev::renderer
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#pragma GCC diagnostic pop
