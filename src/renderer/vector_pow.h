#pragma once

namespace velmar::gamedev::renderer {

// Lanes of one pow call: base, exponent and result arrays hold this many floats.
inline constexpr int pow_lanes_width = 8;

// out[i] = std::pow(base[i], exponent[i]) for every lane whose bit is set in `lanes` (bit i is lane
// i); other lanes of `out` are left alone. On processors with AVX-512, or else AVX2 and FMA, the
// eight lanes are raised together by the C library's own algorithm and tables, so every result
// has its bits; lanes that code does not cover (zero, negative or non-normal bases, results near
// the float range's ends) and every lane elsewhere go to std::pow one by one. All three arrays
// hold pow_lanes_width floats.
void pow_lanes(const float* base, const float* exponent, float* out, unsigned lanes);

// The most lanes pow_span takes: bit i of its mask is lane i.
inline constexpr int pow_span_lanes = 32;
// pow_lanes over `count` lanes (whole eights, at most pow_span_lanes) in one call: a lit span's
// powers without a call per eight lanes.
void pow_span(const float* base, const float* exponent, float* out, unsigned lanes, int count);

// Who raises the lanes of pow_lanes: std::pow one by one, or the eight-lane code in AVX2 or
// AVX-512 registers.
enum class pow_kernel { library, avx2, avx512 };

// Whether a kernel can run here: the processor has its instructions (and FMA), and it gave
// std::pow's bits on a sample at start. The library always can.
bool pow_kernel_usable(pow_kernel kernel);
// Whether the AVX-512 kernel can run here (the AVX-512 lit-span path raises its powers inline).
bool vector_pow_usable();
// The kernel pow_lanes uses: the widest usable one unless a test chose another.
pow_kernel active_pow_kernel();
// Tests compare the kernels (the AVX-512 lit-span path raises its powers inline and follows
// vector_path instead). A kernel that cannot run here is refused (false).
bool set_pow_kernel(pow_kernel kernel);

}  // namespace velmar::gamedev::renderer
