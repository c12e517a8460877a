#pragma once

#include <cstdint>

#include "engine/meshes/component_ids.h"
#include "engine/meshes/edit_context.h"
#include "engine/meshes/face_subdivision.h"
#include "engine/project/object_asset.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::assets {

// The face (a, b, c) with the reference's per-face values, wound the way the reference turns.
renderer::triangle make_oriented_face(const renderer::mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                      const renderer::triangle& reference);

// Pushes the vertices onto the bounding box rounded with the radius (at most
// 0.95 of the smallest half extent); true when some vertex moved.
bool round_box_vertices(renderer::mesh& mesh, const vertex_index_set& vertices, float radius);

// The bevel width parameter: "width" (0.05), at least 0.0001.
float bevel_width(const mesh_recipe_operator& action);

// The whole-object bevel: subdivide every face, then round onto the box.
void run_object_bevel(edit_context& ctx, float width);

// Chamfers the named edges; targets that name no edge go to unresolved.
void run_edge_chamfer(edit_context& ctx, const id_list& targets, float width, id_list& unresolved);

}  // namespace velmar::gamedev::engine::assets
