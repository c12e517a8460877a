#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::gui {

// What the mesh preview derives from the mesh it shows and keeps until the mesh (or its ids) change:
// the unique and boundary edges, the vertices of each stable id and the position twins of every vertex.
// Each part is built on first use after an invalidation.
class preview_mesh_cache {
public:
    using edge = std::array<std::uint32_t, 2>;  // smaller index first

    // The mesh's triangles or vertex ids changed: everything goes.
    void invalidate_all();
    // Only positions moved (a transform preview): the twins go, edges and id groups stay.
    void invalidate_positions() { twins_valid_ = false; }

    // Each triangle's edges (a, b), (b, c), (c, a) in triangle order, each pair kept the first time it is met.
    const std::vector<edge>& unique_edges(const renderer::mesh& m);
    // The edges met exactly once over all triangles, in unique-edge order.
    const std::vector<edge>& boundary_edges(const renderer::mesh& m);

    // Vertices below the vertex count that carry a non-zero id, sorted by id, then index.
    struct id_vertex {
        std::uint64_t id;
        std::uint32_t vertex;
    };
    const std::vector<id_vertex>& id_groups(const renderer::mesh& m, const std::vector<std::uint64_t>& ids);
    // Appends every vertex that carries `id` (ascending); the groups must be current.
    void append_vertices_with_id(std::uint64_t id, std::vector<std::uint32_t>& out) const;
    // The lowest vertex carrying `id`, or -1; the groups must be current.
    std::int64_t first_vertex_with_id(std::uint64_t id) const;

    // The lowest vertex before `i` whose position lies within squared distance 1e-10 of vertex i's, or -1.
    std::int64_t first_position_twin_before(const renderer::mesh& m, std::uint32_t i);
    // Appends every vertex (itself included) within squared distance 1e-10 of vertex i, ascending.
    void append_position_twins(const renderer::mesh& m, std::uint32_t i, std::vector<std::uint32_t>& out);

private:
    void build_edges(const renderer::mesh& m);
    void build_twins(const renderer::mesh& m);
    template <typename Visit>
    void visit_twin_candidates(const renderer::mesh& m, std::uint32_t i, Visit&& visit) const;

    bool edges_valid_ = false;
    std::vector<edge> edges_;
    std::vector<edge> boundary_;
    bool ids_valid_ = false;
    std::vector<id_vertex> groups_;
    bool twins_valid_ = false;
    // Finite vertices sorted by the cell of a grid a little coarser than the twin distance.
    struct cell_vertex {
        std::int64_t cx, cy, cz;
        std::uint32_t vertex;
    };
    std::vector<cell_vertex> cells_;
};

// Screen-space buckets of projected triangles over one rectangle: a point query visits every triangle
// whose bounding box holds the point (and every triangle with a non-finite corner), so the nearest
// depth under a point is the one a walk over all triangles finds.
class visibility_grid {
public:
    struct corner {
        float x, y, depth;
    };
    // Corners: three per triangle, only triangles with valid indices. Area: x0, y0, x1, y1 inclusive.
    void build(const std::vector<corner>& corners, float x0, float y0, float x1, float y1);
    // The smallest barycentric depth at (x, y) over the triangles that contain the point; +infinity
    // when none does.
    float nearest_depth(float x, float y) const;

private:
    float outer_x0_ = 0.0f, outer_y0_ = 0.0f, outer_x1_ = -1.0f, outer_y1_ = -1.0f;
    float ax_ = 0.0f, ay_ = 0.0f, bx_ = -1.0f, by_ = -1.0f, cell_w_ = 1.0f, cell_h_ = 1.0f;
    int cols_ = 0, rows_ = 0;
    const std::vector<corner>* corners_ = nullptr;
    std::vector<std::uint32_t> starts_;   // cols * rows + 1 offsets into items_
    std::vector<std::uint32_t> items_;    // triangle numbers
    std::vector<std::uint32_t> always_;   // triangles with a non-finite corner
};

}  // namespace velmar::gamedev::engine::gui
