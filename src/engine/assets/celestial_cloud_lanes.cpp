/*
 * Works out rows of sky samples (cloud alpha, star cells, dust, shading, normalised directions) on
 * the active vector path. The two constants functions reduce the sky's params to per-row values;
 * each dispatching function asks for the path and forwards its arrays to the AVX-512, AVX2 or SSE
 * version. The SSE versions instantiate the shared lane templates with four-lane operations and
 * also serve any other path value. No state is held here: what carries over between rows is the
 * cell cache the caller passes.
 */
#include "engine/assets/celestial_cloud_lanes.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/celestial_shading.h"
#include "engine/project/parameter.h"
#include "renderer/vector_path.h"

// Four lanes in SSE registers, which every x86-64 processor has (no target switch).
#include "renderer/simd4.h"
#include "engine/assets/cloud_lane_math.h"

namespace velmar::gamedev::engine::celestial {

cloud_row_constants cloud_row_constants_of(const params& p, float time) {
    cloud_row_constants c{};
    c.covered = p.cloud_coverage > 0.0f;
    // The cap of 8 equals cloud_cell_cache::octaves, the slots the cache has for each sum, so the
    // two must change together. A detail of 3.6 rounds to 4 octaves, with 3 for the variation; a
    // detail of 1 keeps both at 1.
    c.octaves = std::clamp(engine::round_half_away_to_int(p.cloud_detail), 1, 8);
    c.variation_octaves = std::max(c.octaves - 1, 1);
    c.seed = static_cast<std::uint32_t>(p.cloud_seed);
    c.scale = p.cloud_scale;
    // The phase grows with time, which is why lattice_in_range tests it below; a NaN phase fails
    // that comparison and leaves the flag false.
    c.phase = p.cloud_speed * time;
    c.phase_031 = c.phase * 0.31f;
    c.phase_017 = c.phase * 0.17f;
    c.phase_073 = c.phase * 0.73f;
    c.variance = p.cloud_variance;
    // The mask's rise is centred on 1 - coverage: coverage 0.5 and softness 0.1 give low = 0.4 and
    // span = 0.2, a rise from 0.4 to 0.6.
    c.low = (1.0f - p.cloud_coverage) - p.cloud_softness;
    // Keeps the span above zero when softness is 0.
    c.span = std::max(2.0f * p.cloud_softness, 1e-5f);
    // Coordinates start within 32 * 2.7 + |phase| and grow by 2.03 (plus 7.1) an octave, for at
    // most seven more octaves: under 1.5e8.
    c.lattice_in_range = std::fabs(c.phase) < 1.0e6f && std::fabs(c.scale) <= 32.0f;
    return c;
}

void cloud_alpha_row_sse(const float* dx, const float* dy, const float* dz, int count, const cloud_row_constants& c,
                         float* alpha, cloud_cell_cache* cells) {
    cloud_lanes::math<renderer::simd4::ops>::cloud_alpha_row(dx, dy, dz, count, c, alpha, cells);
}

star_row_constants star_row_constants_of(const params& p) {
    // More density lowers the bar: density 1 gives 0.925, so a cell needs a first hash above that
    // to hold a star, while density 0 gives 1.
    return {static_cast<std::uint32_t>(p.star_seed), 1.0f - p.star_density * 0.075f};
}

void starless_row_sse(const float* dx, const float* dy, const float* dz, int count, const star_row_constants& c,
                      int* starless) {
    cloud_lanes::math<renderer::simd4::ops>::starless_row(dx, dy, dz, count, c, starless);
}

// A 1 here means no star, the opposite sense to holds in star_row_cells, though both take the same
// seed and threshold.
void starless_row(const float* dx, const float* dy, const float* dz, int count, const star_row_constants& c,
                  int* starless) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            starless_row_avx512(dx, dy, dz, count, c, starless);
            break;
        case renderer::vector_path::avx2:
            starless_row_avx2(dx, dy, dz, count, c, starless);
            break;
        default:
            starless_row_sse(dx, dy, dz, count, c, starless);
            break;
    }
}

void star_row_cells_sse(int row, const star_row_constants& c, std::uint8_t* holds) {
    cloud_lanes::math<renderer::simd4::ops>::star_row_cells(row, c, holds);
}

void star_row_cells(int row, const star_row_constants& c, std::uint8_t* holds) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            star_row_cells_avx512(row, c, holds);
            break;
        case renderer::vector_path::avx2:
            star_row_cells_avx2(row, c, holds);
            break;
        default:
            star_row_cells_sse(row, c, holds);
            break;
    }
}

void shade_starless_row_sse(const float* dx, const float* dy, const float* dz, const float* gradient,
                            const float* cloud_alpha, int count, const sky_row_constants& c, const sky_row_out& out) {
    cloud_lanes::math<renderer::simd4::ops>::shade_starless_row(dx, dy, dz, gradient, cloud_alpha, count, c, out);
}

// Takes gradient and cloud_alpha as finished inputs, so the alphas for the same directions must be
// worked out first, as cloud_alpha_row does.
void shade_starless_row(const float* dx, const float* dy, const float* dz, const float* gradient,
                        const float* cloud_alpha, int count, const sky_row_constants& c, const sky_row_out& out) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            shade_starless_row_avx512(dx, dy, dz, gradient, cloud_alpha, count, c, out);
            break;
        case renderer::vector_path::avx2:
            shade_starless_row_avx2(dx, dy, dz, gradient, cloud_alpha, count, c, out);
            break;
        default:
            shade_starless_row_sse(dx, dy, dz, gradient, cloud_alpha, count, c, out);
            break;
    }
}

void normalize_directions_row_sse(const float* from_x, const float* from_y, const float* from_z, float* x, float* y,
                                  float* z, float* base, int count) {
    cloud_lanes::math<renderer::simd4::ops>::normalize_row(from_x, from_y, from_z, x, y, z, base, count);
}

// The outputs may be the input arrays, as the in-place overload passes them, so each version must
// load a vector's three inputs before storing over them.
void normalize_directions_row(const float* from_x, const float* from_y, const float* from_z, float* x, float* y,
                              float* z, float* base, int count) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            normalize_directions_row_avx512(from_x, from_y, from_z, x, y, z, base, count);
            break;
        case renderer::vector_path::avx2:
            normalize_directions_row_avx2(from_x, from_y, from_z, x, y, z, base, count);
            break;
        default:
            normalize_directions_row_sse(from_x, from_y, from_z, x, y, z, base, count);
            break;
    }
}

void dust_row_sse(const float* x, const float* y, const float* z, int count, float time_term, std::uint32_t seed,
                  float* dust) {
    cloud_lanes::math<renderer::simd4::ops>::dust_row(x, y, z, count, time_term, seed, dust);
}

void dust_row(const float* x, const float* y, const float* z, int count, float time, std::int32_t star_seed,
              float* dust) {
    // The star field's own terms: its time's share and seed.
    const float time_term = time * 0.003f;
    // The per-path versions take the scaled time and this mixed seed, not the raw values, so a
    // direct caller has to apply both steps itself. At time 100 the time term is 0.3.
    const std::uint32_t seed = static_cast<std::uint32_t>(star_seed) ^ 0x4CF5AD43u;
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            dust_row_avx512(x, y, z, count, time_term, seed, dust);
            break;
        case renderer::vector_path::avx2:
            dust_row_avx2(x, y, z, count, time_term, seed, dust);
            break;
        default:
            dust_row_sse(x, y, z, count, time_term, seed, dust);
            break;
    }
}

void cloud_alpha_row(const float* dx, const float* dy, const float* dz, int count, const cloud_row_constants& c,
                     float* alpha, cloud_cell_cache* cells) {
    // Without coverage the cache is left untouched, so it keeps whatever cells an earlier row put
    // there.
    if (!c.covered) {
        std::fill(alpha, alpha + count, 0.0f);
        return;
    }
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            cloud_alpha_row_avx512(dx, dy, dz, count, c, alpha, cells);
            break;
        case renderer::vector_path::avx2:
            cloud_alpha_row_avx2(dx, dy, dz, count, c, alpha, cells);
            break;
        default:
            cloud_alpha_row_sse(dx, dy, dz, count, c, alpha, cells);
            break;
    }
}

}  // namespace velmar::gamedev::engine::celestial
