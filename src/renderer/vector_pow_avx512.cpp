// The eight-lane power out of line, for code built without AVX-512 (vector_pow.cpp).
#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "renderer/vector_pow_avx512.h"

namespace velmar::gamedev::renderer {

POW8_TARGET unsigned pow8_avx512(const float* base, const float* exponent, float* out, unsigned lanes) {
    return pow8::raise_lanes(base, exponent, out, lanes);
}

}  // namespace velmar::gamedev::renderer
#pragma GCC diagnostic pop
