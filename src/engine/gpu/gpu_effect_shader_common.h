#pragma once

#include <string>

namespace velmar::gamedev::runtime {

// GLSL helpers shared by the effect shaders, so they compute as the CPU effects do. Paste the
// text after the #version line:
//   finite(v), clamp_to(v, lo, hi) (NaN gives lo, as the CPU's ternary clamp), fmax_c(a, b) (C's
//   fmax: NaN loses), fmod_c(x, y) (C's truncating fmod), sin_c(x) / cos_c(x) (the argument
//   reduced in double first: a GPU's own sin is only accurate near zero, the CPU's at any
//   size), channel_byte(v) (clamped to 0..255, NaN 0, truncated), lowbias32(x),
//   wrap_index(t, size) (repeat addressing of a nearest texel, non-finite t gives 0).
const char* gpu_effect_glsl_helpers();

// "#version 450 core\n" + the helpers + body.
std::string with_effect_glsl_helpers(const char* body);

}  // namespace velmar::gamedev::runtime
