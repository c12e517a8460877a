#pragma once

#include <cstddef>

namespace velmar::gamedev::engine::assets {

// An edit never takes a mesh past these sizes: the action is skipped with a
// diagnostic instead of growing without bound (or overflowing 32-bit indices).
inline constexpr std::size_t k_max_edit_faces = 4000000;
inline constexpr std::size_t k_max_edit_vertices = 4000000;

inline bool edit_fits(std::size_t vertices, std::size_t faces) {
    return vertices <= k_max_edit_vertices && faces <= k_max_edit_faces;
}

}  // namespace velmar::gamedev::engine::assets
