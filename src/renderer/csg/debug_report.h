#pragma once
// Debug records of a boolean: one per cut piece, classified and kept fragment.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/vec3.h"
#include "renderer/csg/csg_result.h"
#include "renderer/csg/mesh_query.h"

namespace velmar::gamedev::renderer::csg {

void record_debug_triangle(diagnostics& diag, const core::vec3& a, const core::vec3& b, const core::vec3& c,
                           std::uint32_t colour, int category, std::string text, int side, int operation,
                           int classification, const triangle& source);

// Multi-line report of a fragment; samples its corners and centroid afresh
// against `other` with the fixed tolerance 1e-5.
std::string describe_debug_triangle(std::string_view category, std::string_view side, int operation,
                                    int classification, const fragment& f, const mesh_query& other);
std::string describe_debug_triangle(std::string_view category, std::string_view side, int operation,
                                    int classification, const fragment& f, const renderer::mesh& other);

}  // namespace velmar::gamedev::renderer::csg
