#pragma once
// Union, difference and intersection of two triangle meshes.

#include "core/vec3.h"
#include "renderer/csg/csg_result.h"

namespace velmar::gamedev::renderer::csg {

// Never fails by itself: degenerate input degrades to ambiguous fragments.
operation_result boolean_operation(const renderer::mesh& primary, const renderer::mesh& operand, boolean_kind kind,
                                   const tuning_parameters& tuning);

// Appends the fragment as one triangle with three vertices of its own
// (a, c, b and negated normals when flip is set).
void append_fragment(renderer::mesh& out, const fragment& f, bool flip);
// The source triangle's vertex interpolated at p (barycentric, not clamped).
vertex_pcu interpolate_vertex(const fragment& f, const core::vec3& p, bool flip);
// Makes the three per-slot material lists usable as one table (see the .cpp).
void normalize_material_lists(renderer::mesh& m);

}  // namespace velmar::gamedev::renderer::csg
