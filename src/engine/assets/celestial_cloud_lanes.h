#pragma once

#include <cstdint>

namespace velmar::gamedev::engine::celestial {

struct params;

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

// alpha[k] = sample_cloud_layer_sanitized(direction k, time, p).alpha for k < count, the
// directions given as x, y and z arrays, in lanes of the active vector path.
void cloud_alpha_row(const float* dx, const float* dy, const float* dz, int count, const cloud_row_constants& c,
                     float* alpha);

// The same on one instruction set; callers check the processor has it.
void cloud_alpha_row_sse(const float* dx, const float* dy, const float* dz, int count, const cloud_row_constants& c,
                         float* alpha);
void cloud_alpha_row_avx2(const float* dx, const float* dy, const float* dz, int count, const cloud_row_constants& c,
                          float* alpha);
void cloud_alpha_row_avx512(const float* dx, const float* dy, const float* dz, int count,
                            const cloud_row_constants& c, float* alpha);

}  // namespace velmar::gamedev::engine::celestial
