#pragma once
// Booleans of two closed meshes by one shared arrangement. Each crossing pair of
// triangles yields its intersection segment once, in double precision, and both
// triangles are cut along the same segment with the same end points; so the
// pieces of the two sides meet along identical seams and need no refinement.
// Points closer than a small fraction of the scene (5e-5 of the diagonal) are
// joined, and a cut point that close to an edge is put on it (in both triangles
// of the edge), so no sliver or T-junction is left along a seam. Each face of
// a cut triangle is then classified by one interior point.

#include "renderer/csg/csg_result.h"
#include "renderer/csg/mesh_query.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::renderer::csg {

// Appends the kept pieces to result.mesh (as unwelded fragments) and fills the
// counters, cut segments and debug records. Returns false, leaving result
// untouched, when the inputs are not both closed, when faces lie flat on each
// other, or when the arrangement does not come out closed: the caller keeps
// its own answer then.
bool exact_boolean(const renderer::mesh& a, const renderer::mesh& b, boolean_kind kind, const mesh_query& query_a,
                   const mesh_query& query_b, operation_result& result);

// Closed up to T-junctions: every stretch of an edge not matched by exact
// position is covered by as many unmatched edges running one way as the other,
// within tol. Meshes with very many unmatched edges count as open.
bool closed_with_t_junctions(const renderer::mesh& m, float tol);

}  // namespace velmar::gamedev::renderer::csg
