#pragma once

#include <cstdint>

#include "core/vec3.h"
#include "engine/assets/celestial_shading.h"

namespace velmar::gamedev::engine::celestial {

// What the cloud layer's alpha needs of sanitised params at one time, worked out once per row.
struct cloud_row_constants {
    bool covered;  // coverage above 0: otherwise the alpha is 0 and no noise is drawn
    int octaves;
    int variation_octaves;
    std::uint32_t seed;
    float scale;
    float phase;
    float phase_031;
    float phase_017;
    float phase_073;
    float variance;
    float low;   // where the mask starts
    float span;  // over which it rises
    // Every noise coordinate of every octave is a number well inside the int range (a phase under
    // a million, the scale at most 32): the lattice cells may come from the processor's floor.
    bool lattice_in_range;
};
cloud_row_constants cloud_row_constants_of(const params& sanitized, float time);

// What the star field's cell test needs of sanitised params.
struct star_row_constants {
    std::uint32_t seed;
    float threshold;  // a cell's first hash above it holds a star
};
star_row_constants star_row_constants_of(const params& sanitized);

// starless[k] is 1 where the star field surely has no star in the cell of unit direction k (its
// sample then depends on the direction only through the galactic band), else 0, in lanes of the
// active vector path.
void starless_row(const float* dx, const float* dy, const float* dz, int count, const star_row_constants& c,
                  int* starless);
void starless_row_sse(const float* dx, const float* dy, const float* dz, int count, const star_row_constants& c,
                      int* starless);
void starless_row_avx2(const float* dx, const float* dy, const float* dz, int count, const star_row_constants& c,
                       int* starless);
void starless_row_avx512(const float* dx, const float* dy, const float* dz, int count, const star_row_constants& c,
                         int* starless);

// holds[c] is 1 where star-field cell (row, c) holds a star, else 0, for the 256 columns of row
// (0 .. 127); in lanes of the active vector path.
void star_row_cells(int row, const star_row_constants& c, std::uint8_t* holds);
void star_row_cells_sse(int row, const star_row_constants& c, std::uint8_t* holds);
void star_row_cells_avx2(int row, const star_row_constants& c, std::uint8_t* holds);
void star_row_cells_avx512(int row, const star_row_constants& c, std::uint8_t* holds);

// The cloud noise's lattice cells met last, kept by whoever draws rows of directions from one row
// to the next (a tile's rows of sky mostly lie in the same cells at the coarse octaves): each
// octave of the noise's two sums keeps its last two cells' corner terms and the cell in every
// lane of the widest path (any path may read them). Rows with another seed empty it first.
struct cloud_cell_entry {
    // c0, c1 - c0, c2, c3 - c2, ..., c7 - c6 of the corner hashes c (c1 - c0 the difference a
    // lerp along x takes); a whole vector of the widest path.
    alignas(64) float term[16];
    int x[16];
    int y[16];
    int z[16];
};
struct cloud_cell_slot {
    cloud_cell_entry entry[2];
    int last;    // the entry of the last lane's cell
    bool valid;  // false until a vector has been through
};
struct cloud_cell_cache {
    static constexpr int octaves = 8;
    // Rows narrower than a call (a tile's, several to a call) visit the same columns in turn: the
    // places along such a row, where it is an even count of vectors, take the groups in turn, so
    // each half of a tile's row keeps cells of its own.
    static constexpr int column_groups = 2;
    cloud_cell_slot slot[column_groups][2][octaves];  // by group, the variation's octaves, then the base's
    std::uint32_t seed = 0;  // the cloud seed the cells were hashed with
    bool filled = false;     // false until a row has been through
    int row_samples = 0;     // the samples of such a row, or 0: every vector in the first group
};

// alpha[k] = sample_cloud_layer_sanitized(direction k, time, p).alpha for k < count, the
// directions given as x, y and z arrays, in lanes of the active vector path. cells, where given,
// carries the noise's cells from row to row (the same alphas, fewer hashes).
void cloud_alpha_row(const float* dx, const float* dy, const float* dz, int count, const cloud_row_constants& c,
                     float* alpha, cloud_cell_cache* cells = nullptr);

// The same on one instruction set; callers check the processor has it.
void cloud_alpha_row_sse(const float* dx, const float* dy, const float* dz, int count, const cloud_row_constants& c,
                         float* alpha, cloud_cell_cache* cells);
void cloud_alpha_row_avx2(const float* dx, const float* dy, const float* dz, int count, const cloud_row_constants& c,
                          float* alpha, cloud_cell_cache* cells);
void cloud_alpha_row_avx512(const float* dx, const float* dy, const float* dz, int count,
                            const cloud_row_constants& c, float* alpha, cloud_cell_cache* cells);

// normalize_direction of each of count directions (a multiple of 16) given as from_x, from_y and
// from_z arrays into x, y and z (the same arrays or apart), and base[k] = clamp01(y * 0.5 + 0.5)
// of the result; in lanes of the active vector path.
void normalize_directions_row(const float* from_x, const float* from_y, const float* from_z, float* x, float* y,
                              float* z, float* base, int count);
void normalize_directions_row_sse(const float* from_x, const float* from_y, const float* from_z, float* x, float* y,
                                  float* z, float* base, int count);
void normalize_directions_row_avx2(const float* from_x, const float* from_y, const float* from_z, float* x, float* y,
                                   float* z, float* base, int count);
void normalize_directions_row_avx512(const float* from_x, const float* from_y, const float* from_z, float* x,
                                     float* y, float* z, float* base, int count);
// In place.
inline void normalize_directions_row(float* x, float* y, float* z, float* base, int count) {
    normalize_directions_row(x, y, z, x, y, z, base, count);
}

// The galactic band's dust of count unit directions (a multiple of 16): dust[k] is the fractal
// noise the star field draws for direction k at time, with its stars' seed; in lanes of the
// active vector path.
void dust_row(const float* x, const float* y, const float* z, int count, float time, std::int32_t star_seed,
              float* dust);
void dust_row_sse(const float* x, const float* y, const float* z, int count, float time_term, std::uint32_t seed,
                  float* dust);
void dust_row_avx2(const float* x, const float* y, const float* z, int count, float time_term, std::uint32_t seed,
                   float* dust);
void dust_row_avx512(const float* x, const float* y, const float* z, int count, float time_term, std::uint32_t seed,
                     float* dust);

// What sample_sky's colours need of prepared params, worked out once per row: day and night,
// the gradient's colours, the sun and moon, the clouds' lit colour and weight, the exposure.
struct sky_row_constants {
    float daylight;
    float night;
    color3 night_color;
    color3 zenith;
    color3 horizon;
    core::vec3 sun_direction;
    disc_shape sun;
    color3 sun_color;
    float sun_intensity;
    core::vec3 moon_direction;
    disc_shape moon;
    color3 moon_color;
    float moon_intensity;
    color3 cloud_light;  // the cloud colour times its light
    float cloud_weight;  // times the cloud alpha
    float exposure;
};
sky_row_constants sky_row_constants_of(const prepared_sky& prepared);

// sample_sky's red, green, blue, luminance and star alpha for unit directions whose star cell
// holds no star while the galactic band is off, given each one's horizon-to-zenith blend and
// cloud alpha; count is a multiple of 16. In lanes of the active vector path.
struct sky_row_out {
    float* r;
    float* g;
    float* b;
    float* luminance;
    float* star_alpha;
    // Each channel before the star field is added (after the gradient, sun and moon): a sample
    // whose cell may hold a star is finished from these one by one.
    float* before_stars_r;
    float* before_stars_g;
    float* before_stars_b;
};
void shade_starless_row(const float* dx, const float* dy, const float* dz, const float* gradient,
                        const float* cloud_alpha, int count, const sky_row_constants& c, const sky_row_out& out);
void shade_starless_row_sse(const float* dx, const float* dy, const float* dz, const float* gradient,
                            const float* cloud_alpha, int count, const sky_row_constants& c, const sky_row_out& out);
void shade_starless_row_avx2(const float* dx, const float* dy, const float* dz, const float* gradient,
                             const float* cloud_alpha, int count, const sky_row_constants& c, const sky_row_out& out);
void shade_starless_row_avx512(const float* dx, const float* dy, const float* dz, const float* gradient,
                               const float* cloud_alpha, int count, const sky_row_constants& c,
                               const sky_row_out& out);

// What sample_sky_row works out before its samples, for one prepared sky at one time: a pixel
// loop makes it once and hands it to every row (a tile's row of the sky is 16 samples).
struct sky_row_setup {
    float time;
    float gradient_exponent;
    bool band;         // the galactic band is on: every sample goes through the stars one by one
    bool finite_time;  // else every star's twinkle is NaN and every cell is looked up
    sky_row_constants shading;
    cloud_row_constants clouds;
    star_row_constants stars;
};
sky_row_setup sky_row_setup_of(const prepared_sky& prepared, float time);

// sample_sky_row with its setup made beforehand (for the same prepared sky).
void sample_sky_row(const float* x, const float* y, const float* z, int count, const prepared_sky& prepared,
                    const sky_row_setup& setup, sample* out);
// Only its red, green and blue, into arrays with room for count rounded up to 16 (a frame packs
// them into pixels straight away; the daylight of every sample is setup.shading.daylight).
// cells, where given, carries the cloud noise's cells on to the next row.
void sky_colors_row(const float* x, const float* y, const float* z, int count, const prepared_sky& prepared,
                    const sky_row_setup& setup, float* red, float* green, float* blue,
                    cloud_cell_cache* cells = nullptr);

}  // namespace velmar::gamedev::engine::celestial
