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
using testing::volume_by_rays;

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

// Rotation about x, then about z, then a shift.
renderer::mesh placed(renderer::mesh m, float about_x, float about_z, core::vec3 by) {
    const float cx = std::cos(about_x), sx = std::sin(about_x), cz = std::cos(about_z), sz = std::sin(about_z);
    for (vertex_pcu& v : m.vertices) {
        const core::vec3 p = v.position;
        const core::vec3 r{p.x, p.y * cx - p.z * sx, p.y * sx + p.z * cx};
        v.position = core::vec3{r.x * cz - r.y * sz, r.x * sz + r.y * cz, r.z} + by;
    }
    m.update_bounds();
    return m;
}

struct curved_case {
    const char* name;
    int segments;  // of both solids; the sphere has half as many rings
    float radius, height, about_x, about_z;
    core::vec3 offset;
};

class CsgCurvedSolids : public ::testing::TestWithParam<curved_case> {};

// A sphere against a cylinder: each result is closed, its volume matches a ray
// quadrature of the inputs, union and intersection add up to the two solids,
// and nothing is dropped as ambiguous.
TEST_P(CsgCurvedSolids, VolumesMatchAnIndependentEstimate) {
    const curved_case& c = GetParam();
    const renderer::mesh a = create_sphere_mesh(nullptr, 1.0f, c.segments, c.segments / 2);
    const renderer::mesh b = placed(create_cylinder_mesh(nullptr, c.radius, c.height, c.segments, 1), c.about_x,
                                    c.about_z, c.offset);
    const double va = std::fabs(volume(a)), vb = std::fabs(volume(b));
    double v[3];
    for (int k = 0; k < 3; ++k) {
        const operation_result r = boolean_operation(a, b, static_cast<boolean_kind>(k), tuning_parameters{});
        v[k] = std::fabs(volume(r.mesh));
        const double estimate = volume_by_rays(a, b, k, 500);
        EXPECT_NEAR(v[k], estimate, 1e-3 * estimate) << c.name << " kind " << k;
        EXPECT_EQ(r.diagnostics.ambiguous_skipped, 0) << c.name << " kind " << k;
        EXPECT_TRUE(r.warnings.empty()) << c.name << " kind " << k;
        EXPECT_EQ(open_edges(r.mesh), "") << c.name << " kind " << k;
    }
    EXPECT_GT(v[2], 0.05 * vb) << c.name;
    EXPECT_NEAR(v[0] + v[2], va + vb, 1e-3 * (va + vb)) << c.name;
    EXPECT_NEAR(v[1] + v[2], va, 1e-3 * va) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Placements, CsgCurvedSolids,
    ::testing::Values(curved_case{"centred16", 16, 0.5f, 3.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
                      curved_case{"centred24", 24, 0.5f, 3.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
                      curved_case{"centred32", 32, 0.5f, 3.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
                      curved_case{"bite16", 16, 0.5f, 3.0f, 0.0f, 0.0f, {0.8f, 0.0f, 0.0f}},
                      // Sphere ring vertices lie on the cylinder's vertical edges here.
                      curved_case{"bite24", 24, 0.5f, 3.0f, 0.0f, 0.0f, {0.8f, 0.0f, 0.0f}},
                      curved_case{"bite32", 32, 0.5f, 3.0f, 0.0f, 0.0f, {0.8f, 0.0f, 0.0f}},
                      curved_case{"tilted12", 12, 0.45f, 2.6f, 0.35f, 0.6f, {0.3f, 0.1f, 0.2f}},
                      curved_case{"tilted16", 16, 0.45f, 2.6f, 0.35f, 0.6f, {0.3f, 0.1f, 0.2f}},
                      curved_case{"tilted24", 24, 0.45f, 2.6f, 0.35f, 0.6f, {0.3f, 0.1f, 0.2f}},
                      curved_case{"tilted32", 32, 0.45f, 2.6f, 0.35f, 0.6f, {0.3f, 0.1f, 0.2f}},
                      // A thin cylinder through the top, nearly across the pole.
                      curved_case{"steep28", 28, 0.35f, 2.9f, 0.2f, 2.5f, {0.1f, 0.6f, -0.4f}},
                      // A short, wide cylinder lying against the side.
                      curved_case{"stub18", 18, 0.7f, 1.2f, 1.5f, 1.0f, {0.6f, 0.6f, 0.0f}}),
    [](const ::testing::TestParamInfo<curved_case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
