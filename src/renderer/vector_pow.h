#pragma once

namespace velmar::gamedev::renderer {

// Lanes of one pow call: base, exponent and result arrays hold this many floats.
inline constexpr int pow_lanes_width = 8;

// out[i] = std::pow(base[i], exponent[i]) for every lane whose bit is set in `lanes` (bit i is lane
// i); other lanes of `out` are left alone. On processors with AVX-512 the eight lanes are raised
// together by the C library's own algorithm and tables, so every result has its bits; lanes it
// does not cover (zero, negative or non-normal bases, results near the float range's ends) and
// every lane elsewhere go to std::pow one by one. All three arrays hold pow_lanes_width floats.
void pow_lanes(const float* base, const float* exponent, float* out, unsigned lanes);

// Whether the eight-lane code can run here: the processor has AVX-512 and FMA, and the code gave
// std::pow's bits on a sample at start.
bool vector_pow_usable();
// Whether the eight-lane code runs: the processor has it and it matched std::pow at start.
bool vector_pow_active();
// Tests compare the paths: off sends every lane of pow_lanes to std::pow (the AVX-512 lit-span
// path raises its powers inline and follows vector_path instead). Turning it on is refused (false)
// where the eight-lane code cannot run.
bool set_vector_pow(bool on);

}  // namespace velmar::gamedev::renderer
