#include "engine/meshes/topology_lod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/meshes/lod_quadric.h"
#include "engine/meshes/mesh_fixtures.h"
#include "renderer/geometry/mesh_primitives.h"

namespace velmar::gamedev::engine::assets {
namespace {

using fixtures::closed_cube;
using fixtures::fresh_ids;
using fixtures::mesh_of;

constexpr const char* k_stop =
    "LOD stopped before the target to preserve manifold topology, protected boundaries, or material seams.";
constexpr const char* k_needs_targets = "Selected-fragment LOD requires stable selected face targets.";

mesh_recipe_operator lod(int level, const char* scope = nullptr, const char* targets = nullptr) {
    mesh_recipe_operator op;
    op.type = "lod";
    op.params.push_back({"level", std::int32_t{level}});
    if (scope) op.params.push_back({"scope", std::string(scope)});
    if (targets) op.params.push_back({"target_ids", std::string(targets)});
    return op;
}

// A flat n x n grid of quads in z = 0, shared corners; the left half slot 0, the right half `right_slot`.
renderer::mesh grid(int n, std::uint16_t right_slot = 0) {
    std::vector<core::vec3> points;
    std::vector<std::array<std::uint32_t, 3>> faces;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) points.push_back({float(i), float(j), 0.0f});
    auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    renderer::mesh m = mesh_of(points, faces);
    for (std::size_t f = 0; f < m.triangles.size(); ++f) {
        const int i = static_cast<int>((f / 2) % n);
        if (i >= n / 2) m.triangles[f].material_slot = right_slot;
    }
    return m;
}

double signed_volume(const renderer::mesh& m) {
    double sum = 0.0;
    for (const renderer::triangle& t : m.triangles) {
        const core::vec3 a = m.vertices[t.indices[0]].position, b = m.vertices[t.indices[1]].position,
                         c = m.vertices[t.indices[2]].position;
        sum += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
               double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
               double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
    }
    return sum / 6.0;
}

TEST(TopologyLod, LevelZeroSmallMeshesAndOtherOperatorsReturnAtOnce) {
    int reports = 0;
    operator_progress count = [&reports](float, const std::string&) { ++reports; };
    renderer::mesh five = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                  {{0, 1, 2}, {1, 3, 2}, {0, 1, 3}, {0, 3, 2}, {0, 2, 1}});
    editable_mesh_topology stale;  // no ids at all: a refresh would fill them
    for (const auto& [m, op] : std::vector<std::pair<renderer::mesh, mesh_recipe_operator>>{
             {closed_cube(), lod(0)}, {five, lod(4)}, {closed_cube(), lod(2)}}) {
        renderer::mesh copy = m;
        mesh_recipe_operator o = op;
        if (&op == &op && o.params[0] == parameter{"level", std::int32_t{2}}) o.type = "LOD";  // not exactly "lod"
        const mesh_edit_result r = apply_topology_lod(copy, &stale, o, count);
        EXPECT_FALSE(r.changed);
        EXPECT_TRUE(r.diagnostics.empty());
        EXPECT_EQ(copy.triangles.size(), m.triangles.size());
    }
    mesh_recipe_operator off = lod(3);
    off.enabled = false;
    renderer::mesh cube = closed_cube();
    EXPECT_FALSE(apply_topology_lod(cube, &stale, off, count).changed);
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(stale.vertex_ids.empty());
}

TEST(TopologyLod, ClosedCubeStopsWhereNoCollapseIsSafeAndStaysClosed) {
    renderer::mesh cube = closed_cube();
    editable_mesh_topology ids = fresh_ids(cube);
    const double volume = signed_volume(cube);
    const mesh_edit_result r = apply_topology_lod(cube, &ids, lod(4), nullptr);
    const edge_counts counts = count_open_and_nonmanifold_edges(cube, ids);
    EXPECT_EQ(counts.open, 0u);
    EXPECT_EQ(counts.non_manifold, 0u);
    EXPECT_GE(cube.triangles.size(), 4u);
    EXPECT_EQ(cube.triangles.size() > 4, !r.diagnostics.empty() && r.diagnostics.back() == k_stop);
    EXPECT_GT(signed_volume(cube) * volume, 0.0);  // no face turned over
    EXPECT_TRUE(topology_ids_consistent(cube, ids));
}

TEST(TopologyLod, SphereReducesToTheLevelKeepingItsSurfaceClosed) {
    // The generator repeats seam and pole positions; they become one point each.
    for (int level : {2, 4}) {
        renderer::mesh sphere = renderer::create_sphere_mesh(nullptr, 1.0f, 16, 8);
        const double volume = signed_volume(sphere);
        const std::size_t start = sphere.triangles.size();
        editable_mesh_topology ids = fresh_ids(sphere);
        // Counted on points as the reduction sees them (the final refresh splits
        // the seam's nearly equal positions again). The generator's pole faces
        // make a few sides non-manifold to begin with.
        auto counts_of = [](const renderer::mesh& m, editable_mesh_topology t) {
            share_coincident_positions(m, t);
            return count_open_and_nonmanifold_edges(m, t);
        };
        const edge_counts before = counts_of(sphere, ids);
        std::vector<std::pair<float, std::string>> reports;
        const mesh_edit_result r =
            apply_topology_lod(sphere, &ids, lod(level), [&](float f, const std::string& s) { reports.push_back({f, s}); });
        EXPECT_TRUE(r.changed);
        const std::size_t target = static_cast<std::size_t>(std::ceil(float(start) * (level == 2 ? 0.5f : 0.15f)));
        EXPECT_LE(sphere.triangles.size(), std::max<std::size_t>(target, 4) + 1) << level;
        const edge_counts after = counts_of(sphere, ids);
        EXPECT_EQ(after.open, 0u);
        EXPECT_LE(after.non_manifold, before.non_manifold);
        EXPECT_GT(signed_volume(sphere) * volume, 0.0);
        ASSERT_GE(reports.size(), 3u);
        EXPECT_EQ(reports.front(), (std::pair<float, std::string>{0.0f, "Preparing topology-preserving LOD"}));
        EXPECT_EQ(reports.back(), (std::pair<float, std::string>{1.0f, "Finalizing LOD mesh"}));
        for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
            EXPECT_EQ(reports[i].second, "Reducing mesh topology");
            EXPECT_GE(reports[i].first, reports[i - 1].first);
            EXPECT_LE(reports[i].first, 1.0f);
        }
    }
}

TEST(TopologyLod, SameInputSameResult) {
    renderer::mesh a = renderer::create_sphere_mesh(nullptr, 1.0f, 12, 6);
    renderer::mesh b = a;
    editable_mesh_topology ia = fresh_ids(a), ib = fresh_ids(b);
    apply_topology_lod(a, &ia, lod(3), nullptr);
    apply_topology_lod(b, &ib, lod(3), nullptr);
    ASSERT_EQ(a.triangles.size(), b.triangles.size());
    for (std::size_t v = 0; v < a.vertices.size(); ++v) EXPECT_EQ(a.vertices[v].position, b.vertices[v].position);
    EXPECT_EQ(ia, ib);
}

TEST(TopologyLod, OpenBordersAndMaterialSeamsAreKept) {
    renderer::mesh g = grid(6, 3);
    editable_mesh_topology ids = fresh_ids(g);
    const edge_counts before = count_open_and_nonmanifold_edges(g, ids);
    std::vector<core::vec3> seam;  // points where both slots meet, x = 3
    for (const renderer::vertex_pcu& v : g.vertices)
        if (v.position.x == 3.0f) seam.push_back(v.position);
    apply_topology_lod(g, &ids, lod(4), nullptr);
    const edge_counts after = count_open_and_nonmanifold_edges(g, ids);
    EXPECT_EQ(after.open, before.open);
    EXPECT_EQ(after.non_manifold, 0u);
    EXPECT_LT(g.triangles.size(), 72u);
    for (const core::vec3& p : seam) {
        bool found = false;
        for (const renderer::vertex_pcu& v : g.vertices) found = found || v.position == p;
        EXPECT_TRUE(found) << p.x << ", " << p.y;
    }
    // No face holds corners of both halves' interiors: slots stay apart.
    for (const renderer::triangle& t : g.triangles)
        for (std::uint32_t v : t.indices) {
            const float x = g.vertices[v].position.x;
            EXPECT_TRUE(t.material_slot == 3 ? x >= 3.0f : x <= 3.0f);
        }
}

TEST(TopologyLod, AnOpenGridKeepsEveryBorderPointAndEdge) {
    // 10 x 10 quads, 200 triangles, at level 4: the 40 border points stay where they are and
    // stay apart, so the 40 open edges all remain; only the inside is reduced.
    renderer::mesh g = grid(10);
    editable_mesh_topology ids = fresh_ids(g);
    ASSERT_EQ(g.triangles.size(), 200u);
    ASSERT_EQ(count_open_and_nonmanifold_edges(g, ids).open, 40u);
    apply_topology_lod(g, &ids, lod(4), nullptr);
    EXPECT_LT(g.triangles.size(), 200u);
    EXPECT_EQ(count_open_and_nonmanifold_edges(g, ids).open, 40u);
    std::vector<core::vec3> used;
    for (const renderer::triangle& t : g.triangles)
        for (std::uint32_t v : t.indices) used.push_back(g.vertices[v].position);
    for (int j = 0; j <= 10; ++j) {
        for (int i = 0; i <= 10; ++i) {
            if (i != 0 && i != 10 && j != 0 && j != 10) continue;
            const core::vec3 p{float(i), float(j), 0.0f};
            bool found = false;
            for (const core::vec3& u : used) found = found || u == p;
            EXPECT_TRUE(found) << "border point " << i << ", " << j;
        }
    }
}

TEST(TopologyLod, SelectionNeedsTargetsAndATopology) {
    renderer::mesh g = grid(4);
    editable_mesh_topology ids = fresh_ids(g);
    for (const char* targets : {"", "x,,"}) {
        renderer::mesh copy = g;
        const mesh_edit_result r = apply_topology_lod(copy, &ids, lod(4, "selection", targets), nullptr);
        EXPECT_FALSE(r.changed);
        EXPECT_EQ(r.diagnostics, std::vector<std::string>{k_needs_targets});
        EXPECT_EQ(copy.triangles.size(), g.triangles.size());
    }
    renderer::mesh copy = g;
    const mesh_edit_result r = apply_topology_lod(copy, nullptr, lod(4, "selection", "9"), nullptr);
    EXPECT_EQ(r.diagnostics, std::vector<std::string>{k_needs_targets});
    // "Selection" is not "selection": the whole mesh is reduced.
    renderer::mesh whole = g;
    editable_mesh_topology whole_ids = fresh_ids(whole);
    EXPECT_TRUE(apply_topology_lod(whole, &whole_ids, lod(4, "Selection", ""), nullptr).changed);
}

TEST(TopologyLod, SelectionReducesOnlyAmongTargetFaces) {
    renderer::mesh g = grid(6);
    editable_mesh_topology ids = fresh_ids(g);
    // Target the faces of the left half (x < 3).
    std::string targets;
    std::vector<std::uint64_t> others;
    for (std::size_t f = 0; f < g.triangles.size(); ++f) {
        bool left = true;
        for (std::uint32_t v : g.triangles[f].indices) left = left && g.vertices[v].position.x <= 3.0f;
        if (left) {
            targets += std::to_string(ids.face_ids[f]) + ",";
        } else {
            others.push_back(ids.face_ids[f]);
        }
    }
    const renderer::mesh before = g;
    const editable_mesh_topology before_ids = ids;
    EXPECT_TRUE(apply_topology_lod(g, &ids, lod(4, "selection", targets.c_str()), nullptr).changed);
    // Every face outside the selection is still there with its corners where they were.
    for (std::uint64_t id : others) {
        std::size_t old_f = 0, new_f = 0;
        while (before_ids.face_ids[old_f] != id) ++old_f;
        while (new_f < ids.face_ids.size() && ids.face_ids[new_f] != id) ++new_f;
        ASSERT_LT(new_f, ids.face_ids.size()) << id;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(g.vertices[g.triangles[new_f].indices[k]].position,
                      before.vertices[before.triangles[old_f].indices[k]].position);
    }
}

TEST(TopologyLod, AZeroAreaFaceAnywhereStopsTheReduction) {
    renderer::mesh sphere = renderer::create_sphere_mesh(nullptr, 1.0f, 12, 6);
    const std::uint32_t base = static_cast<std::uint32_t>(sphere.vertices.size());
    for (core::vec3 p : {core::vec3{5, 0, 0}, core::vec3{6, 0, 0}, core::vec3{7, 0, 0}}) {
        renderer::vertex_pcu v;
        v.position = p;
        sphere.vertices.push_back(v);
    }
    sphere.triangles.push_back(fixtures::face(base, base + 1, base + 2));
    const std::size_t count = sphere.triangles.size();
    editable_mesh_topology ids = fresh_ids(sphere);
    const mesh_edit_result r = apply_topology_lod(sphere, &ids, lod(2), nullptr);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(sphere.triangles.size(), count);
    EXPECT_EQ(r.diagnostics.back(), k_stop);
}

TEST(TopologyLodParts, EdgeCountsAndCoincidentPositions) {
    const renderer::mesh one = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(count_open_and_nonmanifold_edges(one, fresh_ids(one)).open, 3u);
    const renderer::mesh fan = mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
                                       {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
    const edge_counts c = count_open_and_nonmanifold_edges(fan, fresh_ids(fan));
    EXPECT_EQ(c.non_manifold, 1u);
    EXPECT_EQ(c.open, 6u);
    const renderer::mesh cube = closed_cube();
    EXPECT_EQ(count_open_and_nonmanifold_edges(cube, fresh_ids(cube)).open, 0u);

    // Box diagonal 10: points within 1e-4 of an earlier one take its id.
    renderer::mesh near = mesh_of({{0, 0, 0}, {6, 8, 0}, {0.00005f, 0, 0}, {0.0002f, 0, 0}, {6, 8, 0.00009f}}, {});
    editable_mesh_topology ids = fresh_ids(near);
    ids.edges.push_back({});
    share_coincident_positions(near, ids);
    EXPECT_EQ(ids.logical_ids[2], ids.logical_ids[0]);
    EXPECT_NE(ids.logical_ids[3], ids.logical_ids[0]);
    EXPECT_EQ(ids.logical_ids[4], ids.logical_ids[1]);
    EXPECT_TRUE(ids.edges.empty());
}

TEST(TopologyLodParts, QuadricOptimum) {
    quadric q{};
    add_quadric(q, plane_quadric({1, 0, 0}, {1, 1, 0}, {1, 0, 1}));  // x = 1
    add_quadric(q, plane_quadric({0, 2, 0}, {0, 2, 1}, {1, 2, 0}));  // y = 2
    EXPECT_FALSE(solve_quadric_position(q).valid);                   // a line of optima
    add_quadric(q, plane_quadric({0, 0, 3}, {1, 0, 3}, {0, 1, 3}));  // z = 3
    const quadric_position p = solve_quadric_position(q);
    ASSERT_TRUE(p.valid);
    EXPECT_NEAR(p.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.position.z, 3.0f, 1e-5f);
    EXPECT_NEAR(quadric_cost(q, p.position), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(quadric_cost(q, {0, 0, 0}), 1.0 + 4.0 + 9.0);
    // Zero-area faces add nothing; an optimum past the float range is no optimum.
    EXPECT_EQ(plane_quadric({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), quadric{});
    quadric far{};
    far[0] = far[5] = far[10] = 1e-9;
    far[3] = far[12] = -1e35;
    EXPECT_FALSE(solve_quadric_position(far).valid);
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets

namespace velmar::gamedev::engine::assets {
namespace {

// Hostile content under the sanitizers: corners past the vertex list, NaN and
// huge positions, id lists of the wrong length. Nothing may crash, and the
// result has one id per vertex and face.
TEST(TopologyLodRobustness, RandomHostileMeshesFinish) {
    std::mt19937 rng(7);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 60; ++round) {
        renderer::mesh m = renderer::create_sphere_mesh(nullptr, 1.0f, 4 + pick(6), 3 + pick(4));
        const int n = static_cast<int>(m.vertices.size());
        for (int k = pick(4); k > 0; --k) {
            const float bad[] = {std::nanf(""), 1e30f, -3e38f, 0.0f};
            m.vertices[pick(n)].position.x = bad[pick(4)];
        }
        if (pick(3) == 0) m.triangles[pick(int(m.triangles.size()))].indices[pick(3)] = n + 5;
        editable_mesh_topology ids;
        if (pick(2) == 0) {
            ids = fresh_ids(m);
            ids.logical_ids.resize(ids.logical_ids.size() / 2);
            ids.face_ids.push_back(99);
        }
        mesh_recipe_operator op = lod(1 + pick(4));
        if (pick(3) == 0) {
            op.params.push_back({"scope", std::string("selection")});
            op.params.push_back({"target_ids", std::string("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20")});
        }
        apply_topology_lod(m, &ids, op, nullptr);
        EXPECT_EQ(ids.vertex_ids.size(), m.vertices.size());
        EXPECT_EQ(ids.logical_ids.size(), m.vertices.size());
        EXPECT_EQ(ids.face_ids.size(), m.triangles.size());
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
