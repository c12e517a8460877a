#pragma once

#include <cstdint>

namespace velmar::gamedev::engine::assets {

// The lowbias32 integer hash shared by the sky and caustics patterns (unsigned wrap-around).
inline std::uint32_t lowbias32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// lowbias32 mapped to 0..1 (times 2^-32).
inline float hash01(std::uint32_t x) { return static_cast<float>(lowbias32(x)) * 0x1p-32f; }

}  // namespace velmar::gamedev::engine::assets
