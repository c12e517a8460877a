#include "renderer/csg/classification.h"

#include <gtest/gtest.h>

#include <random>

#include "renderer/csg/csg_test_meshes.h"

namespace velmar::gamedev::renderer::csg {
namespace {

using testing::make_box;
using testing::make_sphere;

fragment frag(core::vec3 a, core::vec3 b, core::vec3 c) {
    fragment f;
    f.a = a;
    f.b = b;
    f.c = c;
    return f;
}

TEST(CsgPredicates, DegenerateTrianglesHaveNoPlaneAndContainNothing) {
    EXPECT_FALSE(plane_from_triangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1e-5f).valid);
    EXPECT_FALSE(point_in_triangle({0.5f, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1e-5f));
    EXPECT_TRUE(is_degenerate_triangle({0, 0, 0}, {1e-3f, 0, 0}, {0, 1e-3f, 0}, 1e-5f));
    EXPECT_FALSE(ray_hits_triangle({0, 0, 0}, k_parity_ray, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 1e-5f, nullptr));

    const plane p = plane_from_triangle({0, 0, 1}, {1, 0, 1}, {0, 1, 1}, 1e-5f);
    ASSERT_TRUE(p.valid);
    EXPECT_FLOAT_EQ(p.nz, 1.0f);
    EXPECT_FLOAT_EQ(p.distance({3, 4, 3}), 2.0f);
}

TEST(CsgPredicates, PointInTriangleUsesInclusiveBarycentricSlack) {
    const core::vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    EXPECT_TRUE(point_in_triangle({0.25f, 0.25f, 5.0f}, a, b, c, 1e-5f));  // projected: plane distance not tested
    EXPECT_TRUE(point_in_triangle({1.0f, 0.0f, 0.0f}, a, b, c, 1e-5f));
    EXPECT_TRUE(point_in_triangle({-0.5e-5f, 0.5f, 0.0f}, a, b, c, 1e-5f));
    EXPECT_FALSE(point_in_triangle({-1e-3f, 0.5f, 0.0f}, a, b, c, 1e-5f));
    float t = 0.0f;
    EXPECT_TRUE(ray_hits_triangle({-1, 0.2f, 0.2f}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1e-5f, &t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_FALSE(ray_hits_triangle({1, 0.2f, 0.2f}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1e-5f, nullptr));
}

TEST(CsgClassifyPoint, CubeInsideOutsideAndSurface) {
    const renderer::mesh cube = make_box({0, 0, 0}, {1, 1, 1});
    struct row {
        core::vec3 p;
        classification expected;
    };
    const row rows[] = {
        {{0.5f, 0.5f, 0.5f}, classification::inside},
        {{1.5f, 0.5f, 0.5f}, classification::outside},
        {{-0.5f, 0.5f, 0.5f}, classification::outside},
        {{1.0f, 0.3f, 0.7f}, classification::boundary},
        {{1.000005f, 0.3f, 0.7f}, classification::boundary},  // within eps of the face
        {{1.0f, 1.0f, 0.5f}, classification::boundary},      // shared edge
        {{0.0f, 0.0f, 0.0f}, classification::boundary},      // corner
    };
    for (const row& r : rows) EXPECT_EQ(classify_point(r.p, cube, 1e-5f), r.expected) << r.p.x << " " << r.p.y;
}

TEST(CsgClassifyPoint, BadIndicesAndEmptyMeshesAreAmbiguous) {
    EXPECT_EQ(classify_point({0, 0, 0}, renderer::mesh{}, 1e-5f), classification::ambiguous);
    renderer::mesh cube = make_box({0, 0, 0}, {1, 1, 1});
    triangle bad;
    bad.indices[0] = 999;
    cube.triangles.insert(cube.triangles.begin() + 2, bad);
    EXPECT_EQ(classify_point({0.5f, 0.5f, 0.5f}, cube, 1e-5f), classification::ambiguous);
    EXPECT_EQ(classify_point({2.0f, 0.5f, 0.5f}, cube, 1e-5f), classification::ambiguous);
    // On a valid triangle listed before the bad one: still boundary.
    EXPECT_EQ(classify_point({1.0f, 0.6f, 0.2f}, cube, 1e-5f), classification::boundary);
    // On a triangle listed after it: ambiguous.
    EXPECT_EQ(classify_point({0.5f, 0.0f, 0.5f}, cube, 1e-5f), classification::ambiguous);
}

TEST(CsgClassifyFragment, FourSampleRules) {
    const renderer::mesh cube = make_box({0, 0, 0}, {2, 2, 2});
    struct row {
        const char* name;
        fragment f;
        classification expected;
    };
    const row rows[] = {
        {"all inside", frag({0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, {0.5f, 1.5f, 0.5f}), classification::inside},
        {"all outside", frag({3, 0, 0}, {4, 0, 0}, {3, 1, 0}), classification::outside},
        {"corners on face, centroid inside", frag({0, 0.2f, 0.2f}, {0, 1.8f, 0.2f}, {0, 0.2f, 1.8f}),
         classification::boundary},
        {"one corner on surface, rest outside", frag({2, 1, 1}, {3, 1, 1}, {3, 1.5f, 1}), classification::boundary},
        {"inside and outside, none on surface", frag({1, 1, 1}, {3.1f, 1, 1}, {1, 1.2f, 1}),
         classification::ambiguous},
    };
    for (const row& r : rows) EXPECT_EQ(classify_fragment(r.f, cube, 1e-5f), r.expected) << r.name;

    // Corners on a face and the centroid inside count as inside: surface samples are tolerated.
    const renderer::mesh box = make_box({0, 0, 0}, {1, 1, 1});
    const fragment across = frag({0, 0.1f, 0.1f}, {1, 0.1f, 0.1f}, {0.5f, 0.9f, 0.9f});
    EXPECT_EQ(classify_fragment(across, box, 1e-5f), classification::inside);
}

TEST(CsgClassifyFragment, SevenSamplesCountCornersCentroidAndMidpoints) {
    const renderer::mesh cube = make_box({0, 0, 0}, {2, 2, 2});
    // a inside; b, c, the centroid and midpoint b-c outside; midpoints a-b and c-a on the face x = 2.
    const sample_counts s =
        count_sample_classes(frag({1, 1, 1}, {3, 1, 1}, {3, 1.5f, 1}), cube, tuning_parameters{});
    EXPECT_EQ(s.inside + s.outside + s.boundary + s.ambiguous, 7u);
    EXPECT_EQ(s.boundary, 2u);
    EXPECT_EQ(s.inside, 1u);
    EXPECT_EQ(s.outside, 4u);
}

// The prepared query must give exactly what a full scan gives.
TEST(CsgMeshQuery, IndexedClassificationMatchesFullScan) {
    const renderer::mesh sphere = make_sphere({0.1f, -0.2f, 0.3f}, 1.0f, 24, 16);
    const mesh_query indexed(sphere, 1e-5f);
    const mesh_query scan(sphere, 1e-5f, false);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-1.3f, 1.3f);
    int boundary = 0;
    for (int i = 0; i < 1500; ++i) {
        core::vec3 p{coord(rng), coord(rng), coord(rng)};
        if (i % 3 == 0) p = sphere.vertices[rng() % sphere.vertices.size()].position;  // on the surface
        if (i % 3 == 1) {
            const triangle& t = sphere.triangles[rng() % sphere.triangles.size()];
            p = (sphere.vertices[t.indices[0]].position + sphere.vertices[t.indices[1]].position) * 0.5f;
        }
        const classification a = classify_point(p, indexed, 1e-5f);
        ASSERT_EQ(a, classify_point(p, scan, 1e-5f)) << i;
        boundary += a == classification::boundary;
    }
    EXPECT_GT(boundary, 500);
    // Non-finite points fall back to the full scan.
    const core::vec3 nan{std::nanf(""), 0, 0};
    EXPECT_EQ(classify_point(nan, indexed, 1e-5f), classify_point(nan, scan, 1e-5f));
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

TEST(CsgClassifyPoint, ParityCountsEveryTriangleTheRayTouches) {
    renderer::mesh cube = testing::make_box({0, 0, 0}, {1, 1, 1});
    // From here the ray leaves through the diagonal (1, 0, 0)-(1, 1, 1) of the face x = 1:
    // both triangles of the face count a hit, so the point reads as outside.
    EXPECT_EQ(classify_point({0.5f, 0.5f, 0.457f}, cube, 1e-5f), classification::outside);
    EXPECT_EQ(classify_point({0.5f, 0.5f, 0.4f}, cube, 1e-5f), classification::inside);
    // A degenerate triangle through a point changes nothing: no plane for the
    // boundary pass, no hit for the parity pass.
    const auto base = static_cast<std::uint32_t>(cube.vertices.size());
    for (const core::vec3& p : {core::vec3{0.5f, 0.5f, 0.4f}, core::vec3{2, 0.5f, 0.4f}, core::vec3{3, 0.5f, 0.4f}}) {
        vertex_pcu v;
        v.position = p;
        cube.vertices.push_back(v);
    }
    triangle sliver;
    sliver.indices[0] = base;
    sliver.indices[1] = base + 1;
    sliver.indices[2] = base + 2;
    cube.triangles.insert(cube.triangles.begin(), sliver);
    EXPECT_EQ(classify_point({0.5f, 0.5f, 0.4f}, cube, 1e-5f), classification::inside);
    EXPECT_EQ(classify_point({-1.0f, 0.5f, 0.4f}, cube, 1e-5f), classification::outside);
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
