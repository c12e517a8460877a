#pragma once

namespace velmar::gamedev::renderer {

// Which vector code the hot pixel loops run. Every path gives the same bytes; the widest one
// the processor has is chosen once, at first use. avx512 is the AVX2 code with its powers raised
// in AVX-512 registers: it needs AVX-512 and FMA, and the power to match std::pow at start.
enum class vector_path { sse, avx2, avx512 };

bool vector_path_supported(vector_path path);
vector_path active_vector_path();
// Runs `path` from now on (tests and benchmarks compare paths), and puts core::blend_path (the post
// chain's and row blends' kernels) on the same width. False, and no change, when the processor
// lacks it.
bool force_vector_path(vector_path path);
// "sse", "avx2" or "avx512" (benchmarks name the path they ran).
const char* vector_path_name(vector_path path);

}  // namespace velmar::gamedev::renderer
