#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmar::gamedev::renderer::gpu {

inline constexpr std::uint64_t content_hash_seed = 0xcbf29ce484222325ull;

// A fast 64-bit hash of bytes, eight at a time: the caches' content fingerprints.
inline std::uint64_t content_hash(const void* data, std::size_t size, std::uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h ^ (h >> 32);
}

}  // namespace velmar::gamedev::renderer::gpu
