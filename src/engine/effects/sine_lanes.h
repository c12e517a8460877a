#pragma once

namespace velmar::gamedev::engine::playback {

// Who takes the sines of sine_row: std::sin one by one, or the C library's own steps in AVX2 or
// AVX-512 registers (four or eight doubles at a time).
enum class sine_kernel { library, avx2, avx512 };

// Whether a kernel can run here: the processor has its instructions with FMA, and the kernel gave
// std::sin's bits on a sample at start. The library always can.
bool sine_kernel_usable(sine_kernel kernel);

// The kernel sine_row uses: the widest usable one up to the renderer's vector path (the SSE path
// takes std::sin), so tests that walk the vector paths walk these kernels too.
sine_kernel active_sine_kernel();

// out[i] = std::sin(in[i]) for i in [0, count), every result with std::sin's bits: arguments the
// vector steps do not cover (magnitudes from 120 up, tiny ones, infinities and NaNs) go to
// std::sin. `out` may be `in`.
void sine_row(const float* in, float* out, int count);
// The same with a chosen kernel; one that cannot run here is taken as the library.
void sine_row_with(sine_kernel kernel, const float* in, float* out, int count);

}  // namespace velmar::gamedev::engine::playback
