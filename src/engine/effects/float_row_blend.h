#pragma once

#include <cstdint>

namespace velmar::gamedev::engine::playback {

// A row of colours as floats 0..1 and their coverage, one entry a pixel.
struct float_row {
    const float* r;
    const float* g;
    const float* b;
    const float* c;
};

// For k < count, procedural_effect_context::blend_pixel of pixel k of `pixels` (RGBA bytes) with
// channel_byte(r * 255), channel_byte(g * 255), channel_byte(b * 255) and
// channel_byte(c * alpha * 255): the same bytes, in lanes of the active vector path.
void blend_float_row(std::uint8_t* pixels, const float_row& colours, float alpha, int count);
// The same on one instruction set; callers check the processor has it.
void blend_float_row_sse(std::uint8_t* pixels, const float_row& colours, float alpha, int count);
void blend_float_row_avx2(std::uint8_t* pixels, const float_row& colours, float alpha, int count);
void blend_float_row_avx512(std::uint8_t* pixels, const float_row& colours, float alpha, int count);

}  // namespace velmar::gamedev::engine::playback
