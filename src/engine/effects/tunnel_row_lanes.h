#pragma once

#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::engine::playback {

// What the textured tunnel's pixels share within one picture.
struct tunnel_row_constants {
    float morph;         // m: how far shape b has taken over from shape a
    float camera_depth;
    float zoom;
    float drift;         // move speed x time
    float spin;          // rotate speed x time
    bool mirrored;       // mirrored repeat: v runs twice as fast
    float fade;
    float fog_near;
    float fog_span;
    float fog_strength;
    float fog_r, fog_g, fog_b;
    float fog_alpha;
};

// Texture coordinates and depth of `count` pixels from their shaped distances a and b and angle,
// as the tunnel works them out one by one.
void tunnel_row_coordinates(const tunnel_row_constants& c, const float* a, const float* b, const float* angle,
                            int count, float* u, float* v, float* depth);
// sample_nearest_wrap of `image` (with pixels) at each (u, v).
void tunnel_row_texels(const core::pixel_data& image, const float* u, const float* v, int count,
                       std::uint32_t* texels);
// Each pixel's lit and fogged colour and alpha, packed RGBA8 (red lowest), from its radius, depth
// and texel.
void tunnel_row_shade(const tunnel_row_constants& c, const float* radius, const float* depth,
                      const std::uint32_t* texels, int count, std::uint32_t* out);

// The same on one instruction set; callers check the processor has it. The row functions above
// run the active vector path's.
void tunnel_row_coordinates_sse(const tunnel_row_constants& c, const float* a, const float* b, const float* angle,
                                int count, float* u, float* v, float* depth);
void tunnel_row_coordinates_avx2(const tunnel_row_constants& c, const float* a, const float* b, const float* angle,
                                 int count, float* u, float* v, float* depth);
void tunnel_row_coordinates_avx512(const tunnel_row_constants& c, const float* a, const float* b,
                                   const float* angle, int count, float* u, float* v, float* depth);
void tunnel_row_texels_sse(const core::pixel_data& image, const float* u, const float* v, int count,
                           std::uint32_t* texels);
void tunnel_row_texels_avx2(const core::pixel_data& image, const float* u, const float* v, int count,
                            std::uint32_t* texels);
void tunnel_row_texels_avx512(const core::pixel_data& image, const float* u, const float* v, int count,
                              std::uint32_t* texels);
void tunnel_row_shade_sse(const tunnel_row_constants& c, const float* radius, const float* depth,
                          const std::uint32_t* texels, int count, std::uint32_t* out);
void tunnel_row_shade_avx2(const tunnel_row_constants& c, const float* radius, const float* depth,
                           const std::uint32_t* texels, int count, std::uint32_t* out);
void tunnel_row_shade_avx512(const tunnel_row_constants& c, const float* radius, const float* depth,
                             const std::uint32_t* texels, int count, std::uint32_t* out);

}  // namespace velmar::gamedev::engine::playback
