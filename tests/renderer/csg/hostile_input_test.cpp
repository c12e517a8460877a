// Non-finite and huge coordinates must not crash, hang or reach undefined conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "renderer/csg/boolean_operation.h"
#include "renderer/csg/csg_test_meshes.h"
#include "renderer/csg/plane_slice.h"
#include "renderer/csg/slice_cap.h"

namespace velmar::gamedev::renderer::csg {
namespace {

constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// Spoils a single coordinate in each of two vertices, on different axes, and leaves the rest of
// the sphere finite, so good and bad triangles are mixed. The sphere must keep more than 20
// vertices for these indices to exist.
renderer::mesh poisoned(float value) {
    renderer::mesh m = testing::make_sphere({0.3f, 0.2f, 0.1f}, 0.7f, 12, 8);
    m.vertices[7].position.x = value;
    m.vertices[20].position.y = value;
    return m;
}

TEST(CsgHostileInput, BooleansAndSlicesSurviveNonFiniteVertices) {
    const renderer::mesh cube = testing::make_box({0, 0, 0}, {1, 1, 1});
    // 3e38 is finite but close to the largest float, about 3.4e38, so doubling or squaring it
    // overflows to infinity even though a finiteness check on the input would accept it.
    for (float value : {k_nan, k_inf, -k_inf, 3e38f}) {
        const renderer::mesh bad = poisoned(value);
        for (boolean_kind kind : {boolean_kind::union_, boolean_kind::subtract, boolean_kind::intersect}) {
            (void)boolean_operation(cube, bad, kind, tuning_parameters{});
            (void)boolean_operation(bad, cube, kind, tuning_parameters{});
        }
        // The results are discarded on purpose: no particular output is expected for such input,
        // and the test passes when every call returns.
        const operation_result s =
            slice_by_plane(bad, {0, 0.2f, 0}, {0, 1, 0}, true, false, 0, 0xFFFFFFFFu, tuning_parameters{});
        (void)s;
    }
}

TEST(CsgHostileInput, NonFiniteTuningStaysBounded) {
    const renderer::mesh a = testing::make_box({0, 0, 0}, {1, 1, 1});
    const renderer::mesh b = testing::make_box({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f});
    for (float value : {k_nan, k_inf, -1.0f}) {
        tuning_parameters t;
        t.eps = value;
        t.min_area = value;
        t.cut_eps = value;
        // The largest value the type holds, so a depth limit used as given would bound almost
        // nothing, and adding to it would overflow.
        t.max_depth = std::numeric_limits<std::int32_t>::max();
        (void)boolean_operation(a, b, boolean_kind::subtract, t);
        (void)slice_by_plane(a, {0, 0.5f, 0}, {0, 1, 0}, true, false, 0, 0, t);
    }
}

TEST(CsgHostileInput, CapContoursWithNonFiniteSegments) {
    // The first four segments form a loop through a corner with a NaN coordinate. NaN is unequal
    // even to itself, so comparing coordinates cannot join the two segments that meet there. The
    // fifth has infinite ends and touches none of the others.
    std::vector<segment3> segs{{{0, 0, 0}, {1, 0, 0}},       {{1, 0, 0}, {1, 0, 1}},
                               {{1, 0, 1}, {k_nan, 0, 1}},   {{k_nan, 0, 1}, {0, 0, 0}},
                               {{k_inf, 0, 0}, {0, 0, k_inf}}};
    (void)build_cap_contours(segs, 1e-5f);
    const std::vector<cap_polygon> polys =
        build_cap_polygons({{{0, 0, 0}, {k_nan, 0, 0}, {1, 0, 1}}, {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}}}, {1, 0, 0},
                           {0, 0, 1});
    (void)bridge_holes(polys, 1, {0});
    (void)ear_clip({{0, 0}, {k_nan, 0}, {1, 1}, {0, 1}}, true);
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

// Slices the same cube once with NaN tolerances and once with default tuning, and expects the same
// triangle count and log lines, so a NaN must not leak into the comparisons that classify vertices
// or join contours.
TEST(CsgHostileInput, NanSliceTolerancesFallBackToTheFloor) {
    const renderer::mesh cube = testing::make_box({0, 0, 0}, {1, 1, 1});
    tuning_parameters t;
    t.eps = k_nan;
    t.cut_eps = k_nan;
    const operation_result r = slice_by_plane(cube, {0, 0.5f, 0}, {0, 1, 0}, true, false, 0, 0, t);
    const operation_result ref = slice_by_plane(cube, {0, 0.5f, 0}, {0, 1, 0}, true, false, 0, 0, tuning_parameters{});
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.mesh.triangles.size(), ref.mesh.triangles.size());
    EXPECT_NEAR(testing::volume(r.mesh), 0.5, 1e-5);
    EXPECT_EQ(r.diagnostics.log_lines, ref.diagnostics.log_lines);
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
