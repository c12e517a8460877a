#pragma once
// Small meshes and geometric checks shared by the CSG tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/vec3.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::renderer::csg::testing {

// Axis-aligned box, outward winding, four vertices of its own per face (hard edges).
renderer::mesh make_box(core::vec3 lo, core::vec3 hi);
// UV sphere, outward winding; seam and pole vertices repeat positions.
renderer::mesh make_sphere(core::vec3 center, float radius, int segments, int rings);
// One triangle per three corners, each vertex with the given normal, bounds updated.
renderer::mesh soup(std::initializer_list<core::vec3> corners, core::vec3 normal = {0, 0, 1});
// Reverses every triangle.
renderer::mesh reversed(renderer::mesh m);
// Both meshes in one (b's vertices after a's), bounds updated.
renderer::mesh joined(renderer::mesh a, const renderer::mesh& b);

// Signed volume by the divergence theorem (positive for outward winding).
double volume(const renderer::mesh& m);
// Volume of the boolean of two closed meshes by ray quadrature in double
// precision: rays along z through the centres of an n x n grid over the x-y
// box of both meshes, inside-intervals by parity, combined per kind (0 union,
// 1 a minus b, 2 intersection, 3 a alone). Independent of the CSG engine.
double volume_by_rays(const renderer::mesh& a, const renderer::mesh& b, int kind, int n);
// Closed and manifold by position: every stretch of every edge is covered by
// exactly one edge running each way, T-junctions allowed. Empty when it holds,
// else how many edges have an open stretch and where the first one is.
std::string open_edges(const renderer::mesh& m, float tol = 1e-4f);

}  // namespace velmar::gamedev::renderer::csg::testing
