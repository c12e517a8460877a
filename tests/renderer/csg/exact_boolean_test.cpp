/*
 * Runs the exact boolean on closed boxes, one of them turned so that no faces are parallel, and
 * checks that the results are closed and have the right volume. Volumes are compared loosely with
 * an independent ray estimate and tightly with each other through set identities. The other tests
 * cover the closedness check on its own and the inputs for which the boolean must return false and
 * leave its result empty.
 */
#include "renderer/csg/exact_boolean.h"

#include <gtest/gtest.h>

#include <cmath>

#include "renderer/csg/boolean_operation.h"
#include "renderer/csg/csg_test_meshes.h"

namespace velmar::gamedev::renderer::csg {
namespace {

using testing::make_box;
using testing::open_edges;
using testing::soup;
using testing::volume;
using testing::volume_by_rays;

// A box turned about two axes, so none of its faces is parallel to an axis-aligned box's.
renderer::mesh turned_box(core::vec3 lo, core::vec3 hi, float about_y, float about_x) {
    renderer::mesh m = make_box(lo, hi);
    const float cy = std::cos(about_y), sy = std::sin(about_y), cx = std::cos(about_x), sx = std::sin(about_x);
    for (vertex_pcu& v : m.vertices) {
        const core::vec3 p = v.position;
        // The turn about y comes first and its result r is then turned about x; swapping the two
        // would give a different box.
        const core::vec3 r{p.x * cy + p.z * sy, p.y, -p.x * sy + p.z * cy};
        v.position = {r.x, r.y * cx - r.z * sx, r.y * sx + r.z * cx};
    }
    // The positions were changed in place, so the bounds from make_box no longer fit.
    m.update_bounds();
    return m;
}

// A tetrahedron whose face (0,2,1) is split at the midpoint m of edge 0-1 while
// the neighbouring face (0,1,3) is not: one T-junction, still watertight.
renderer::mesh tetra_with_t_junction(core::vec3 m) {
    const core::vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0}, p3{0, 0, 1};
    return soup({p0, p2, m, m, p2, p1, p0, p1, p3, p0, p3, p2, p1, p2, p3});
}

TEST(CsgClosedWithTJunctions, TellsClosedFromOpen) {
    struct row {
        const char* name;
        renderer::mesh mesh;
        bool closed;
    };
    renderer::mesh missing_face = make_box({0, 0, 0}, {1, 1, 1});
    missing_face.triangles.pop_back();
    renderer::mesh doubled_face = make_box({0, 0, 0}, {1, 1, 1});
    doubled_face.triangles.push_back(doubled_face.triangles[0]);
    // Triangle 0 is now there twice as it was and once reversed. With its neighbours, each of its
    // edges runs twice each way: balanced, yet not once each way, so a check that only compares
    // the two counts would pass it.
    doubled_face.triangles.push_back(testing::reversed(doubled_face).triangles[0]);
    const row rows[] = {
        {"box", make_box({0, 0, 0}, {1, 1, 1}), true},
        {"t-junction", tetra_with_t_junction({0.5f, 0, 0}), true},
        {"t-junction point off the edge", tetra_with_t_junction({0.5f, -0.01f, 0}), false},
        {"missing face", missing_face, false},
        {"face used twice", doubled_face, false},
    };
    for (const row& r : rows) EXPECT_EQ(closed_with_t_junctions(r.mesh, 1e-5f), r.closed) << r.name;
}

TEST(CsgExactBoolean, TurnedBoxesComeOutClosedWithTheirVolume) {
    const renderer::mesh a = make_box({0, 0, 0}, {1, 1, 1});
    const renderer::mesh b = turned_box({0.3f, 0.2f, 0.25f}, {1.4f, 1.1f, 1.3f}, 0.3f, 0.2f);
    const mesh_query qa(a, 1e-5f), qb(b, 1e-5f);
    const double va = volume(a), vb = volume(b);
    double v[3];
    // k serves as the boolean_kind, as the kind for volume_by_rays and as the index into v, so the
    // enum must keep the order union, subtract, intersect.
    for (int k = 0; k < 3; ++k) {
        operation_result r;
        ASSERT_TRUE(exact_boolean(a, b, static_cast<boolean_kind>(k), qa, qb, r)) << k;
        EXPECT_EQ(open_edges(r.mesh), "") << k;
        v[k] = volume(r.mesh);
        // The quadrature is coarse on sharp edges; the sums below are tight.
        const double estimate = volume_by_rays(a, b, k, 400);
        EXPECT_NEAR(v[k], estimate, 1e-2 * estimate) << k;
        EXPECT_GT(r.diagnostics.kept_primary, 0) << k;
        EXPECT_GT(r.diagnostics.kept_operand, 0) << k;
        EXPECT_GT(r.diagnostics.splits, 0) << k;
        // Each seam segment is reported once for each side.
        std::size_t primary = 0, operand = 0;
        for (const cut_segment& s : r.diagnostics.cut_segments) (s.color == k_cut_colour_primary ? primary : operand)++;
        EXPECT_EQ(primary, operand) << k;
        EXPECT_GT(primary, 0u) << k;
    }
    // Union plus intersection counts the shared part twice, just as va + vb does. Below, a minus b
    // plus the intersection gives back a. Neither sum depends on the ray estimate, so the
    // tolerance can be a thousand times tighter.
    EXPECT_NEAR(v[0] + v[2], va + vb, 1e-5 * (va + vb));
    EXPECT_NEAR(v[1] + v[2], va, 1e-5 * va);
}

TEST(CsgExactBoolean, DeclinesWhatItCannotDoExactly) {
    const renderer::mesh box = make_box({0, 0, 0}, {1, 1, 1});
    const renderer::mesh turned = turned_box({0.3f, 0.2f, 0.25f}, {1.4f, 1.1f, 1.3f}, 0.3f, 0.2f);
    renderer::mesh open_box = box;
    open_box.triangles.pop_back();
    renderer::mesh open_turned = turned;
    open_turned.triangles.pop_back();
    struct row {
        const char* name;
        renderer::mesh a, b;
    };
    const row rows[] = {
        {"open primary", open_box, turned},
        {"open operand", box, open_turned},
        // Faces lying on each other (the planes y = 0 and y = 1 are shared).
        {"coplanar faces", box, make_box({0.5f, 0, 0.5f}, {1.5f, 1, 1.5f})},
        {"no triangles", box, soup({})},
    };
    for (const row& c : rows) {
        const mesh_query qa(c.a, 1e-5f), qb(c.b, 1e-5f);
        // A fresh result for each row, so the emptiness checks below see only what this call left
        // behind.
        operation_result r;
        EXPECT_FALSE(exact_boolean(c.a, c.b, boolean_kind::union_, qa, qb, r)) << c.name;
        EXPECT_TRUE(r.mesh.triangles.empty()) << c.name;
        EXPECT_TRUE(r.diagnostics.debug_triangles.empty()) << c.name;
        EXPECT_TRUE(r.diagnostics.cut_segments.empty()) << c.name;
    }
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
