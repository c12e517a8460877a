#include "engine/meshes/collapse_orientation.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/meshes/mesh_fixtures.h"

namespace velmar::gamedev::engine::assets {
namespace {

using fixtures::fresh_ids;
using fixtures::mesh_of;

TEST(CollapseOrientation, RefusesFlipsFlatteningAndDuplicates) {
    // A square of two faces and a third face over the far corner.
    const renderer::mesh m = mesh_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                                     {{0, 1, 2}, {0, 2, 3}, {1, 4, 2}});
    const editable_mesh_topology ids = fresh_ids(m);
    const std::uint64_t p0 = ids.logical_ids[0], p1 = ids.logical_ids[1], p2 = ids.logical_ids[2];
    // Merging corner 2 into 0 at the middle: faces 0 and 1 vanish, face 2 keeps its side.
    EXPECT_TRUE(collapse_keeps_orientation(m, ids, p0, p2, {0.5f, 0.5f, 0}));
    // Merging 1 into 0 onto corner 4 flattens face 2; farther out it turns face 1 over.
    EXPECT_FALSE(collapse_keeps_orientation(m, ids, p0, p1, {2, 0, 0}));
    EXPECT_FALSE(collapse_keeps_orientation(m, ids, p0, p1, {3, 2, 0}));
    // A duplicate of face 2 elsewhere blocks every collapse away from it.
    renderer::mesh twice = m;
    twice.triangles.push_back(twice.triangles[2]);
    const editable_mesh_topology twice_ids = fresh_ids(twice);
    EXPECT_FALSE(collapse_keeps_orientation(twice, twice_ids, p0, ids.logical_ids[3], {0, 0.5f, 0}));
    EXPECT_FALSE(collapse_orientation_test(twice, twice_ids).keeps(p0, ids.logical_ids[3], {0, 0.5f, 0}));
}

// The prepared local test against the literal one on random small meshes built
// to hit every branch: shared points, zero-area and repeated-corner faces,
// duplicate and reversed faces, corners past the mesh.
TEST(CollapseOrientation, LocalTestMatchesTheLiteralOneOnRandomMeshes) {
    std::mt19937 rng(20261212);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int accepted = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        renderer::mesh m;
        const int vcount = 5 + pick(12);
        for (int i = 0; i < vcount; ++i)
            m.vertices.push_back(fixtures::vertex_at(float(pick(4)), float(pick(4)), float(pick(3))));
        const int fcount = 4 + pick(20);
        for (int f = 0; f < fcount; ++f) {
            const int kind = pick(20);
            if (kind == 0 && !m.triangles.empty()) {
                m.triangles.push_back(m.triangles[pick(int(m.triangles.size()))]);  // duplicate
            } else if (kind == 1 && !m.triangles.empty()) {
                renderer::triangle t = m.triangles[pick(int(m.triangles.size()))];
                std::swap(t.indices[1], t.indices[2]);  // reversed
                m.triangles.push_back(t);
            } else if (kind == 2) {
                m.triangles.push_back(fixtures::face(0, 1, static_cast<std::uint32_t>(vcount + 3)));  // past the end
            } else {
                m.triangles.push_back(fixtures::face(pick(vcount), pick(vcount), pick(vcount)));
            }
        }
        editable_mesh_topology ids;
        refresh_topology_ids(m, ids);
        for (int k = pick(3); k > 0; --k) ids.logical_ids[pick(vcount)] = ids.logical_ids[pick(vcount)];
        if (pick(4) == 0) ids.logical_ids.pop_back();  // a vertex without a logical id
        const collapse_orientation_test local(m, ids);
        for (int q = 0; q < 40; ++q) {
            const std::uint64_t a = ids.logical_ids[pick(int(ids.logical_ids.size()))];
            const std::uint64_t b = pick(10) == 0 ? a : ids.logical_ids[pick(int(ids.logical_ids.size()))];
            const core::vec3 pos = pick(3) == 0 ? m.vertices[pick(vcount)].position
                                                : core::vec3{pick(9) * 0.5f, pick(9) * 0.5f, pick(5) * 0.5f};
            const bool literal = collapse_keeps_orientation(m, ids, a, b, pos);
            ASSERT_EQ(local.keeps(a, b, pos), literal) << "round " << round << " query " << q;
            (literal ? accepted : refused)++;
        }
    }
    // Both answers must be common, or the comparison proves little.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused, 1000);
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
