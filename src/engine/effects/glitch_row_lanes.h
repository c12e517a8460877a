#pragma once

#include <cstdint>

#include "core/pixel_data.h"
#include "engine/effects/glitch_image_sampler.h"

namespace velmar::gamedev::engine::playback {

// Where a run of glitch samples on one image row reads: the image (with pixels), its bilinear rows
// for the row's v (within 0..1) and the fitted rectangle's left edge and width.
struct glitch_row_source {
    const core::pixel_data* image;
    bilinear_rows rows;
    float left;
    float span_x;
};

// The bilinear glitch texel at each target x in px, as glitch_image_sampler::sample_on gives it for
// an inside row without an alpha source: 0 where u = (x - left) / span_x is outside 0..1 or not a
// number. `count` is a multiple of 16 (px and out have that many entries).
void glitch_row_texels(const glitch_row_source& s, const float* px, int count, std::uint32_t* out);

// The same on one instruction set; callers check the processor has it. glitch_row_texels runs the
// active vector path's.
void glitch_row_texels_sse(const glitch_row_source& s, const float* px, int count, std::uint32_t* out);
void glitch_row_texels_avx2(const glitch_row_source& s, const float* px, int count, std::uint32_t* out);
void glitch_row_texels_avx512(const glitch_row_source& s, const float* px, int count, std::uint32_t* out);

}  // namespace velmar::gamedev::engine::playback
