// The engine on the project's own primitives, which wind their faces inward.
#include <gtest/gtest.h>

#include <cmath>

#include "renderer/csg/boolean_operation.h"
#include "renderer/csg/csg_test_meshes.h"
#include "renderer/csg/plane_slice.h"
#include "renderer/geometry/mesh_primitives.h"

namespace velmar::gamedev::renderer::csg {
namespace {

using testing::open_edges;
using testing::volume;

renderer::mesh moved(renderer::mesh m, core::vec3 by) {
    for (vertex_pcu& v : m.vertices) v.position += by;
    m.update_bounds();
    return m;
}

TEST(CsgOnPrimitives, SegmentedCubeMinusCube) {
    const renderer::mesh a = create_cube_mesh(nullptr, 1.0f, {1, 1, 1}, 2, 2, 2);
    const renderer::mesh b = moved(create_cube_mesh(nullptr, 1.0f, {1, 1, 1}, 1, 1, 1), {0.5f, 0.5f, 0.5f});
    const double va = std::fabs(volume(a));
    ASSERT_NEAR(va, 1.0, 1e-5);
    const operation_result r = boolean_operation(a, b, boolean_kind::subtract, tuning_parameters{});
    EXPECT_NEAR(std::fabs(volume(r.mesh)), 0.875, 1e-4);
    EXPECT_EQ(open_edges(r.mesh), "");
    const operation_result u = boolean_operation(a, b, boolean_kind::union_, tuning_parameters{});
    EXPECT_NEAR(std::fabs(volume(u.mesh)), 1.875, 1e-4);
    EXPECT_EQ(open_edges(u.mesh), "");
}

TEST(CsgOnPrimitives, SlicedSphereCapIsFlatClosedAndFacesLikeTheSphere) {
    const renderer::mesh sphere = create_sphere_mesh(nullptr, 1.0f, 24, 12);
    const core::vec3 n{0.0f, 1.0f, 0.0f};
    const operation_result r =
        slice_by_plane(sphere, {0, 0.3f, 0}, n, true, false, 7, 0xFFFFFFFFu, tuning_parameters{});
    ASSERT_TRUE(r.warnings.empty()) << r.warnings.front();
    EXPECT_EQ(r.diagnostics.log_lines.back(), "slice source winding: inward");
    EXPECT_EQ(open_edges(r.mesh), "");
    // Same sign of volume as the source: the cap is wound like the rest.
    EXPECT_GT(volume(r.mesh) * volume(sphere), 0.0);
    int cap = 0;
    for (const triangle& t : r.mesh.triangles) {
        if (t.material_slot != 7) continue;
        ++cap;
        for (std::uint32_t i : t.indices) EXPECT_NEAR(r.mesh.vertices[i].position.y, 0.3f, 1e-6f);
    }
    EXPECT_EQ(cap, 46);  // 48 cut points around the ring (each quad's diagonal adds one), less 2
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
