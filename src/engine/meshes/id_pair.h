#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace velmar::gamedev::engine::assets {

// An unordered pair of ids or indices as a hash key: (smaller, larger).
using id_pair = std::pair<std::uint64_t, std::uint64_t>;

inline id_pair unordered_pair(std::uint64_t a, std::uint64_t b) { return {std::min(a, b), std::max(a, b)}; }

struct id_pair_hash {
    std::size_t operator()(const id_pair& p) const {
        std::uint64_t h = p.first * 0x9e3779b97f4a7c15ull;
        h ^= p.second + 0x632be59bd9b4e019ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

}  // namespace velmar::gamedev::engine::assets
