#pragma once

#include "engine/assets/caustics_pattern.h"

namespace velmar::gamedev::engine::playback {

// caustics::evaluate_pattern along a row of `count` positions u at one v, with the picture's
// terms: out[k] holds evaluate_pattern(u[k], v, ...) to the bit. The sines go through sine_row and
// the powers through renderer::pow_lanes, each with the C library's bits; `room` holds
// 8 * count floats.
void caustics_pattern_row(const caustics::pattern_terms& terms, const float* u, float v, int count, float* room,
                          float* out);

}  // namespace velmar::gamedev::engine::playback
