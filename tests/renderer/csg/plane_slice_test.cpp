/*
 * Cuts small meshes with slice_by_plane and checks the kept part, the cap that closes it and the
 * diagnostics that describe the cut. Most tests go through a helper that fixes the cap's material
 * slot and colour, then pick the cap triangles out by that slot and compare their winding with the
 * stored normals. Signed volume and the open-edge check show whether cap and clipped sides fit
 * together. Further tests cover cuts that cannot be capped, planes that miss or touch the mesh,
 * unusable normals, and the vertex interpolation and mesh flip helpers.
 */
#include "renderer/csg/plane_slice.h"

#include <gtest/gtest.h>

#include <cmath>

#include "renderer/csg/csg_test_meshes.h"

namespace velmar::gamedev::renderer::csg {
namespace {

using testing::joined;
using testing::make_box;
using testing::make_sphere;
using testing::open_edges;
using testing::volume;

// Packed with the first channel in the lowest byte: 0x80402010 is expected back as {0x10, 0x20,
// 0x40, 0x80}. Four different bytes make a swapped channel show.
constexpr std::uint32_t k_cap_colour = 0x80402010u;

operation_result slice(const renderer::mesh& m, core::vec3 point, core::vec3 normal, bool keep_positive,
                       bool invert = false) {
    // Slot 5 is how cap_triangles recognises the cap, so source meshes passed here must not use
    // that slot themselves.
    return slice_by_plane(m, point, normal, keep_positive, invert, 5, k_cap_colour, tuning_parameters{});
}

// Triangles of the cap: those carrying the cap slot.
std::vector<triangle> cap_triangles(const renderer::mesh& m) {
    std::vector<triangle> out;
    for (const triangle& t : m.triangles)
        if (t.material_slot == 5) out.push_back(t);
    return out;
}

// Takes the direction from the order of the corners, not from the stored vertex normals, so a cap
// whose winding and normals disagree is noticed.
core::vec3 face_normal(const renderer::mesh& m, const triangle& t) {
    const core::vec3& a = m.vertices[t.indices[0]].position;
    return core::normalize(
        core::cross(m.vertices[t.indices[1]].position - a, m.vertices[t.indices[2]].position - a));
}

TEST(CsgPlaneSlice, CubeThroughTheMiddleKeepsTheUpperHalfWithADownwardCap) {
    const renderer::mesh cube = make_box({0, 0, 0}, {1, 1, 1});
    // The normal has length 2 on purpose: the plane normal need not be a unit vector, and the
    // cap's normal must still come out as exactly (0, -1, 0).
    const operation_result r = slice(cube, {0, 0.5f, 0}, {0, 2, 0}, true);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_NEAR(volume(r.mesh), 0.5, 1e-5);
    EXPECT_EQ(open_edges(r.mesh), "");
    EXPECT_NEAR(r.mesh.bounds.min.y, 0.5f, 1e-6f);
    const std::vector<triangle> cap = cap_triangles(r.mesh);
    ASSERT_FALSE(cap.empty());
    for (const triangle& t : cap) {
        EXPECT_NEAR(face_normal(r.mesh, t).y, -1.0f, 1e-5f);
        EXPECT_EQ(r.mesh.vertices[t.indices[0]].normal, (core::vec3{0, -1, 0}));
        EXPECT_EQ(r.mesh.vertices[t.indices[0]].color, (color_u8{0x10, 0x20, 0x40, 0x80}));
        for (std::uint32_t i : t.indices) EXPECT_NEAR(r.mesh.vertices[i].position.y, 0.5f, 1e-6f);
    }
    // Four side faces, each with a diagonal: four corners plus four diagonal points.
    const std::vector<std::string> expected{"slice cap outer 0 holes 0 vertices 8 triangles 6", "slice contours: 1",
                                            "slice segments: 8", "slice source winding: outward"};
    // A polygon of n corners splits into n - 2 triangles, so the 8 contour vertices give 6. The
    // points in the middle of the sides are kept as corners, because the clipped side triangles
    // end there and dropping them would change these counts.
    EXPECT_EQ(r.diagnostics.log_lines, expected);
    // Each of the four sides has two triangles that cross the plane, and each of those adds one
    // segment.
    EXPECT_EQ(r.diagnostics.cut_segments.size(), 8u);
    EXPECT_EQ(r.diagnostics.cut_segments[0].color, 0xFF50B4FFu);
    EXPECT_EQ(r.diagnostics.debug_triangles.size(), 0u);
    EXPECT_EQ(r.diagnostics.kept_primary, 0);
}

TEST(CsgPlaneSlice, InwardWindingAndInvertTurnTheCap) {
    const renderer::mesh inward = testing::reversed(make_box({0, 0, 0}, {1, 1, 1}));
    const operation_result r = slice(inward, {0, 0.5f, 0}, {0, 1, 0}, true);
    EXPECT_EQ(r.diagnostics.log_lines.back(), "slice source winding: inward");
    // With inward winding the faces point into the solid, so the cap must too: up, into the kept
    // upper half, where an outward cube gets a downward cap.
    for (const triangle& t : cap_triangles(r.mesh)) EXPECT_NEAR(face_normal(r.mesh, t).y, 1.0f, 1e-5f);
    EXPECT_NEAR(volume(r.mesh), -0.5, 1e-5);

    const renderer::mesh cube = make_box({0, 0, 0}, {1, 1, 1});
    const operation_result inv = slice(cube, {0, 0.5f, 0}, {0, 1, 0}, false, true);
    // The lower half of an outward cube has volume 0.5 and a cap facing +y. Inverting reverses all
    // triangles, so the volume becomes negative and the cap faces -y, in winding and in stored
    // normals alike.
    EXPECT_NEAR(volume(inv.mesh), -0.5, 1e-5);
    for (const triangle& t : cap_triangles(inv.mesh)) {
        EXPECT_NEAR(face_normal(inv.mesh, t).y, -1.0f, 1e-5f);
        EXPECT_EQ(inv.mesh.vertices[t.indices[0]].normal, (core::vec3{0, -1, 0}));
    }
}

TEST(CsgPlaneSlice, SphereCapIsFlatAndClosed) {
    const renderer::mesh sphere = make_sphere({0, 0, 0}, 1.0f, 16, 10);
    const core::vec3 n = core::normalize({0.3f, 1.0f, 0.2f});
    // The plane passes 0.25 from the centre along a slanted normal, so the cut does not follow the
    // sphere's rings and crosses triangles at many angles.
    const core::vec3 point = n * 0.25f;
    const operation_result r = slice(sphere, point, n, false);
    // The streamed message is evaluated only if the check fails, that is when there is a warning,
    // so front() is not called on an empty list.
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    EXPECT_EQ(open_edges(r.mesh), "");
    EXPECT_GT(volume(r.mesh), 0.0);
    EXPECT_LT(volume(r.mesh), volume(sphere));
    const std::vector<triangle> cap = cap_triangles(r.mesh);
    ASSERT_GT(cap.size(), 8u);
    for (const triangle& t : cap) {
        for (std::uint32_t i : t.indices) EXPECT_NEAR(core::dot(r.mesh.vertices[i].position - point, n), 0.0f, 1e-5f);
        // A dot product of 0.9999 allows a tilt of about 0.8 degrees.
        EXPECT_GT(core::dot(face_normal(r.mesh, t), n), 0.9999f);  // outward: along +n on the kept negative side
    }
    // Everything kept lies on the negative side.
    for (const vertex_pcu& v : r.mesh.vertices) EXPECT_LE(core::dot(v.position - point, n), 1e-5f);
}

TEST(CsgPlaneSlice, HollowBoxGivesACapWithAHole) {
    struct row {
        const char* name;
        core::vec3 lo, hi;
    };
    // Centred, the hole's corners lie on the outer contour's diagonals, where the
    // touching-ear rule alone stalls; the cap must still come out whole.
    for (const row& c : {row{"centred", {1, 1, 1}, {3, 3, 3}}, row{"off-centre", {1, 1, 1.3f}, {2.6f, 3, 3.1f}}}) {
        // Reversing the inner box makes its faces point into the cavity, so its signed volume is
        // subtracted and its contour is taken as a hole, not as a second outer contour.
        const renderer::mesh shell = joined(make_box({0, 0, 0}, {4, 4, 4}), testing::reversed(make_box(c.lo, c.hi)));
        const operation_result r = slice(shell, {0, 2, 0}, {0, 1, 0}, true);
        EXPECT_TRUE(r.warnings.empty()) << c.name;
        // Outer contour and hole have 8 vertices each, and the bridge that joins them into one
        // polygon repeats its two ends: 8 + 8 + 2 = 18, which gives 18 - 2 = 16 triangles.
        EXPECT_EQ(r.diagnostics.log_lines[0], "slice cap outer 0 holes 1 vertices 18 triangles 16") << c.name;
        EXPECT_EQ(r.diagnostics.log_lines[1], "slice contours: 2") << c.name;
        const core::vec3 size = c.hi - c.lo;
        // Halving works only because both cavities run from y = 1 to y = 3, evenly about the plane
        // at y = 2. The centred one gives (64 - 8) / 2 = 28. A new row must keep that y range.
        EXPECT_NEAR(volume(r.mesh), (64.0 - double(size.x) * size.y * size.z) / 2.0, 1e-4) << c.name;
        EXPECT_EQ(open_edges(r.mesh), "") << c.name;
    }
}

TEST(CsgPlaneSlice, TrivialAndInvalidCases) {
    const renderer::mesh cube = make_box({0, 0, 0}, {1, 1, 1});
    // Whole mesh on the kept side: a copy (flipped with invert).
    operation_result all = slice(cube, {0, -1, 0}, {0, 1, 0}, true);
    EXPECT_EQ(all.mesh.triangles.size(), 12u);
    // With nothing cut, not even the winding line is logged.
    EXPECT_TRUE(all.diagnostics.log_lines.empty());
    all = slice(cube, {0, -1, 0}, {0, 1, 0}, true, true);
    EXPECT_NEAR(volume(all.mesh), -1.0, 1e-6);
    // Whole mesh removed: empty, material lists kept.
    renderer::mesh textured = cube;
    textured.material_texture_ids = {"a", "b"};
    textured.material_textures = {nullptr, nullptr};
    textured.material_texture_owners.resize(2);
    const operation_result none = slice(textured, {0, 2, 0}, {0, 1, 0}, true);
    EXPECT_TRUE(none.mesh.triangles.empty());
    EXPECT_EQ(none.mesh.material_texture_ids.size(), 2u);
    // An empty result has zero bounds, not the inverted infinite box that a running minimum and
    // maximum would start from.
    EXPECT_EQ(none.mesh.bounds.max, (core::vec3{0, 0, 0}));
    // A flat mesh in the plane is kept whole on either side.
    renderer::mesh flat = make_box({0, 0, 0}, {1, 0, 1});
    // All vertices lie on the plane, so neither side can claim them; the mesh must survive
    // whichever side is kept, including the side triangles that have no area.
    EXPECT_EQ(slice(flat, {0, 0, 0}, {0, 1, 0}, false).mesh.triangles.size(), flat.triangles.size());
    EXPECT_EQ(slice(flat, {0, 0, 0}, {0, 1, 0}, true).mesh.triangles.size(), flat.triangles.size());
    // Unusable normals: the source back with a warning.
    for (const core::vec3& n : {core::vec3{0, 0, 0}, core::vec3{std::nanf(""), 1, 0}, core::vec3{INFINITY, 0, 0}}) {
        // Zero, NaN and infinity each fail to give a direction when normalised. The call must
        // report this and return all 12 triangles instead of cutting along a meaningless plane.
        const operation_result bad = slice(cube, {0, 0.5f, 0}, n, true);
        EXPECT_EQ(bad.mesh.triangles.size(), 12u);
        ASSERT_EQ(bad.warnings.size(), 1u);
        EXPECT_EQ(bad.warnings[0], "Slice plane normal must be finite and non-zero");
    }
    EXPECT_TRUE(slice(renderer::mesh{}, {0, 0, 0}, {0, 1, 0}, true).mesh.triangles.empty());
}

TEST(CsgPlaneSlice, VertexTouchingThePlaneLeavesADegenerateTriangleForTheWeld) {
    renderer::mesh tri;
    for (const core::vec3& p : {core::vec3{0, 0, 0}, core::vec3{1, -1, 0}, core::vec3{-1, -1, 0}}) {
        vertex_pcu v;
        v.position = p;
        tri.vertices.push_back(v);
    }
    triangle t;
    t.indices[0] = 0; t.indices[1] = 1; t.indices[2] = 2;
    tri.triangles.push_back(t);
    // A second triangle crossing the plane so that something is kept.
    for (const core::vec3& p : {core::vec3{5, -1, 0}, core::vec3{6, 1, 0}, core::vec3{4, 1, 0}}) {
        vertex_pcu v;
        v.position = p;
        tri.vertices.push_back(v);
    }
    t.indices[0] = 3; t.indices[1] = 4; t.indices[2] = 5;
    tri.triangles.push_back(t);
    // The mesh was filled by hand, so its bounds must be computed before it is sliced.
    tri.update_bounds();
    // The first triangle has its tip on the plane and the rest below, so clipping leaves no area,
    // which shows up in degenerate_removed. The second crosses from y = -1 to y = 1 and gives the
    // single segment, from x = 4.5 to x = 5.5.
    const operation_result r = slice(tri, {0, 0, 0}, {0, 1, 0}, true);
    EXPECT_GE(r.diagnostics.degenerate_removed, 1);
    EXPECT_EQ(r.diagnostics.cut_segments.size(), 1u);  // the touching corner makes no segment
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

TEST(CsgPlaneSlice, CapVerticesAndClippedTrianglesCarryTheirAttributes) {
    renderer::mesh cube = testing::make_box({0, 0, 0}, {1, 1, 1});
    // These values differ from the ones expected on the cap, so the loop below can tell attributes
    // carried over from the source from those set for new cap triangles.
    for (triangle& t : cube.triangles) {
        t.alpha = 77;
        t.double_sided = 1;
        t.material_slot = 2;
    }
    // Off the cube's centre and different in x and z, so a uv measured from another origin or with
    // swapped axes would fail. The cap corner (1, 0.5, 0), for example, gets u = -(0 - 0.75) =
    // 0.75 and v = 1 - 0.25 = 0.75.
    const core::vec3 point{0.25f, 0.5f, 0.75f};
    const operation_result r = slice_by_plane(cube, point, {0, 1, 0}, true, false, 5, 0x80402010u, tuning_parameters{});
    ASSERT_TRUE(r.warnings.empty());
    int cap = 0, side = 0;
    for (const triangle& t : r.mesh.triangles) {
        if (t.material_slot == 5) {
            ++cap;
            EXPECT_EQ(t.alpha, 255);
            EXPECT_EQ(t.double_sided, 0);
            // Cap normal -y: basis U = (0, 0, -1), V = (1, 0, 0); uv measured from the plane point.
            for (std::uint32_t i : t.indices) {
                const vertex_pcu& v = r.mesh.vertices[i];
                EXPECT_FLOAT_EQ(v.uv.u, -(v.position.z - point.z));
                EXPECT_FLOAT_EQ(v.uv.v, v.position.x - point.x);
                EXPECT_EQ(v.base_position, v.position);
                EXPECT_EQ(v.base_normal, (core::vec3{0, -1, 0}));
            }
        } else {
            ++side;
            EXPECT_EQ(t.material_slot, 2);
            EXPECT_EQ(t.alpha, 77);
            EXPECT_EQ(t.double_sided, 1);
        }
    }
    EXPECT_EQ(cap, 6);
    EXPECT_GT(side, 6);
}

TEST(CsgPlaneSlice, BranchingCutLeavesTheKeptPartUncapped) {
    // An inner wall meets the box's cut where the box's diagonals do: three edges at one point.
    renderer::mesh wall;
    for (const core::vec3& p : {core::vec3{0.5f, 0, 0}, core::vec3{0.5f, 1, 0}, core::vec3{0.5f, 1, 1},
                                core::vec3{0.5f, 0, 1}}) {
        vertex_pcu v;
        v.position = p;
        v.normal = {1, 0, 0};
        wall.vertices.push_back(v);
    }
    triangle t;
    t.indices[0] = 0; t.indices[1] = 1; t.indices[2] = 2;
    wall.triangles.push_back(t);
    // Corner 0 is kept from the first triangle, so the two triangles 0-1-2 and 0-2-3 make up the
    // rectangle.
    t.indices[1] = 2; t.indices[2] = 3;
    wall.triangles.push_back(t);
    const renderer::mesh m = joined(testing::make_box({0, 0, 0}, {1, 1, 1}), wall);
    const operation_result r = slice(m, {0, 0.5f, 0}, {0, 1, 0}, true);
    // The box gives 8 segments and the wall 2. Where the wall meets the box three segments share
    // an end, so there is no single way to go on and no contour is formed. The clipped triangles
    // are still returned, with a warning in place of the cap.
    EXPECT_EQ(r.warnings, std::vector<std::string>{"Slice cap contour is open or non-manifold"});
    EXPECT_TRUE(cap_triangles(r.mesh).empty());
    // The top, four side faces cut into a triangle and a fanned quad each, the same for the wall.
    EXPECT_EQ(r.mesh.triangles.size(), 2u + 4u * 3u + 3u);
    const std::vector<std::string> expected{"slice contours: 0", "slice segments: 10", "slice source winding: outward"};
    EXPECT_EQ(r.diagnostics.log_lines, expected);
}

TEST(CsgPlaneSlice, FailedCapTriangulationSkipsOnlyThatContour) {
    // The tiny box's cap corners turn by less than the ear test's threshold: it gets no cap.
    const renderer::mesh m =
        joined(testing::make_box({0, 0, 0}, {6e-5f, 6e-5f, 6e-5f}), testing::make_box({1, -1, 1}, {2, 1, 2}));
    // The plane at 3e-5 halves the tiny box and also cuts the large one, which spans y from -1 to
    // 1. Both contours are found, with 8 segments each, and only the first fails.
    const operation_result r = slice(m, {0, 3e-5f, 0}, {0, 1, 0}, true);
    EXPECT_EQ(r.warnings, std::vector<std::string>{"Slice cap triangulation failed"});
    const std::vector<std::string> expected{
        "slice cap outer 0 holes 0 vertices 8 triangles 0", "slice cap outer 1 holes 0 vertices 8 triangles 6",
        "slice contours: 2", "slice segments: 16", "slice source winding: outward"};
    EXPECT_EQ(r.diagnostics.log_lines, expected);
    const std::vector<triangle> cap = cap_triangles(r.mesh);
    ASSERT_EQ(cap.size(), 6u);
    // The tiny box ends at x = 6e-5 and the large one starts at x = 1, so this shows that every
    // cap triangle belongs to the large box.
    for (const triangle& c : cap)
        for (std::uint32_t i : c.indices) EXPECT_GE(r.mesh.vertices[i].position.x, 1.0f);
}

TEST(CsgPlaneSlice, LerpAndFlipOfVertices) {
    vertex_pcu p, q;
    p.position = {0, 0, 0};
    q.position = {2, 4, 6};
    p.normal = {1, 0, 0};
    q.normal = {0, 1, 0};
    p.color = {0, 0, 0, 255};
    q.color = {255, 100, 7, 255};
    p.uv = {0, 1};
    q.uv = {1, 3};
    const vertex_pcu v = lerp_vertex(p, q, 0.5f);
    EXPECT_EQ(v.position, (core::vec3{1, 2, 3}));
    EXPECT_EQ(v.base_position, v.position);
    // Halfway between the two normals lies (0.5, 0.5, 0), which is shorter than a unit vector;
    // scaled back to length 1 it has sqrt(0.5) in both components.
    EXPECT_FLOAT_EQ(v.normal.x, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(v.normal.y, std::sqrt(0.5f));
    EXPECT_EQ(v.base_normal, v.normal);
    EXPECT_EQ(v.color, (color_u8{127, 50, 3, 255}));  // truncated
    EXPECT_FLOAT_EQ(v.uv.u, 0.5f);
    EXPECT_FLOAT_EQ(v.uv.v, 2.0f);
    q.normal = {-1, 0, 0};
    // The sum is zero and has no direction, so the result must be a zero vector and not the NaN
    // that dividing by its length would give.
    EXPECT_EQ(lerp_vertex(p, q, 0.5f).normal, (core::vec3{0, 0, 0}));  // opposite normals cancel

    renderer::mesh m = testing::make_box({0, 0, 0}, {1, 1, 1});
    // Not of unit length and different from the vertex's normal, so the check at the end shows
    // that flipping negates base_normal on its own, without normalising it or copying it from
    // normal.
    m.vertices[0].base_normal = {0, 0, 2};
    const renderer::mesh before = m;
    flip_mesh(m);
    // Swapping the second and third index reverses the winding while each triangle keeps its first
    // corner.
    EXPECT_EQ(m.triangles[0].indices[0], before.triangles[0].indices[0]);
    EXPECT_EQ(m.triangles[0].indices[1], before.triangles[0].indices[2]);
    EXPECT_EQ(m.triangles[0].indices[2], before.triangles[0].indices[1]);
    EXPECT_EQ(m.vertices[0].normal, -before.vertices[0].normal);
    EXPECT_EQ(m.vertices[0].base_normal, (core::vec3{0, 0, -2}));
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
