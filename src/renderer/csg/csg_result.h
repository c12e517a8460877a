#pragma once
// Records passed between the CSG stages and returned by booleans and slices.

#include <cstdint>
#include <string>
#include <vector>

#include "core/vec3.h"
#include "renderer/geometry/csg_records.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::renderer::csg {

// A piece of one source triangle. It never points back into a mesh: pieces copy
// the source vertices and triangle and only get new corners.
struct fragment {
    core::vec3 a{};
    core::vec3 b{};
    core::vec3 c{};
    vertex_pcu source_vertices[3]{};
    triangle source{};
};

struct operation_result {
    renderer::mesh mesh;
    std::vector<std::string> warnings;
    csg::diagnostics diagnostics;
};

// Packed RGBA8 colours of the records, red in the lowest byte.
inline constexpr std::uint32_t k_cut_colour_primary = 0xFF50AAFFu;
inline constexpr std::uint32_t k_cut_colour_operand = 0xFFFFDC78u;
inline constexpr std::uint32_t k_cut_colour_slice = 0xFF50B4FFu;
inline constexpr std::uint32_t k_cut_piece_colour = 0x6CFFD250u;
// Debug triangles of classified and kept fragments.
inline constexpr std::uint32_t k_colour_inside = 0x6078D250u;
inline constexpr std::uint32_t k_colour_boundary = 0x7840DCFFu;
inline constexpr std::uint32_t k_colour_ambiguous = 0xB44040FFu;
inline constexpr std::uint32_t k_colour_kept_primary = 0x60FFA060u;
inline constexpr std::uint32_t k_colour_kept_operand = 0x6C4094FFu;

}  // namespace velmar::gamedev::renderer::csg
