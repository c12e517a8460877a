#pragma once
// Candidate lookup over the triangles of one mesh. The CSG stages are specified
// as scans over every triangle; this index only skips triangles that cannot
// pass their box, boundary or ray tests, and hands the rest back in mesh
// order, so results match a full scan.
//
// Not thread-safe: point queries reuse scratch buffers. Each operation builds
// its own queries on its own thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/vec3.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::renderer::csg {

// Direction of the parity ray of point classification (deliberately skew, not unit).
inline constexpr core::vec3 k_parity_ray{1.0f, 0.137f, 0.223f};

class mesh_query {
public:
    // `max_eps` is the largest tolerance any query will use; bigger ones fall back
    // to full scans. Small meshes, and queries built with indexed false, scan.
    mesh_query(const renderer::mesh& m, float max_eps, bool indexed = true);

    const renderer::mesh& source() const { return *mesh_; }
    std::size_t triangle_count() const { return mesh_->triangles.size(); }
    // Index of the first triangle with an out-of-range vertex index, or triangle_count().
    std::size_t first_bad_triangle() const { return first_bad_; }
    bool triangle_valid(std::size_t i) const { return valid_[i] != 0; }
    const core::vec3* corners(std::size_t i) const { return &corners_[i * 3]; }

    // Valid triangles whose box, grown by eps, may overlap [lo, hi]; ascending.
    void box_candidates(const core::vec3& lo, const core::vec3& hi, float eps,
                        std::vector<std::uint32_t>& out) const;
    // Valid triangles that may hold p within eps (plane distance and barycentric slack); ascending.
    const std::vector<std::uint32_t>& boundary_candidates(const core::vec3& p, float eps) const;
    // Valid triangles the parity ray from p may hit; ascending.
    const std::vector<std::uint32_t>& ray_candidates(const core::vec3& p, float eps) const;

private:
    struct grid {
        core::vec3 lo{};
        float cell = 1.0f;
        int res[3] = {1, 1, 1};
        std::vector<std::uint32_t> offsets;  // CSR over cells
        std::vector<std::uint32_t> items;
        // Triangles whose box is not finite: offered to every query.
        std::vector<std::uint32_t> always;
        bool used = false;
    };

    void all_valid(std::vector<std::uint32_t>& out) const;
    static void build_grid(grid& g, const std::vector<core::vec3>& lo, const std::vector<core::vec3>& hi,
                           const std::vector<std::uint8_t>& valid, int dims);
    static void collect(const grid& g, const core::vec3& lo, const core::vec3& hi, int dims,
                        std::vector<std::uint32_t>& out);

    const renderer::mesh* mesh_;
    float max_eps_;
    std::size_t first_bad_ = 0;
    std::vector<std::uint8_t> valid_;
    std::vector<core::vec3> corners_;
    grid space_;  // 3D boxes grown for box and boundary tests
    grid ray_;    // 2D boxes across the parity ray
    core::vec3 ray_u_{}, ray_v_{};
    mutable std::vector<std::uint32_t> scratch_boundary_;
    mutable std::vector<std::uint32_t> scratch_ray_;
};

}  // namespace velmar::gamedev::renderer::csg
