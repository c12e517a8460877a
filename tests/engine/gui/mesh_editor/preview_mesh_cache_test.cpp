/*
 * Checks the preview's edge lists, weld expansion and highlight against brute-force versions
 * written out in the test, on two seeded random meshes. Results are compared as whole vectors, so
 * order counts as well as content: edges in the order the triangles first use them, vertices and
 * triangles ascending.
 */
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "engine/gui/mesh_editor/preview_mesh_cache.h"
#include "preview_fixture.h"

namespace preview_test {
namespace {

// The edge list as written: every triangle's three edges, each (smaller, larger) pair kept once.
std::vector<std::array<std::uint32_t, 2>> literal_unique_edges(const renderer::mesh& m) {
    // A linear search keeps first-use order, which a sorted container would lose. Corners are
    // picked independently and may repeat: a triangle (4, 4, 9) gives (4, 4) and (4, 9), the
    // latter used twice.
    std::vector<std::array<std::uint32_t, 2>> out;
    for (const renderer::triangle& t : m.triangles)
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = t.indices[k], b = t.indices[(k + 1) % 3];
            const std::array<std::uint32_t, 2> e{std::min(a, b), std::max(a, b)};
            if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
        }
    return out;
}

TEST(MeshPreviewCache, EdgesAndWeldGroupsMatchTheLiteralForm) {
    for (std::uint32_t seed : {5u, 29u}) {
        const renderer::mesh m = seeded_mesh(seed, 500);
        engine::gui::preview_mesh_cache cache;
        const auto literal = literal_unique_edges(m);
        EXPECT_EQ(cache.unique_edges(m), literal);
        std::map<std::array<std::uint32_t, 2>, int> uses;
        for (const renderer::triangle& t : m.triangles)
            for (int k = 0; k < 3; ++k)
                ++uses[{std::min(t.indices[k], t.indices[(k + 1) % 3]), std::max(t.indices[k], t.indices[(k + 1) % 3])}];
        std::vector<std::array<std::uint32_t, 2>> boundary;
        // A boundary edge is one with a use count of exactly 1. Walking the literal list rather
        // than the map keeps the order of first use.
        for (const auto& e : literal)
            if (uses[e] == 1) boundary.push_back(e);
        EXPECT_EQ(cache.boundary_edges(m), boundary);

        // Random ids, a few shared: weld expansion of a selection and of a highlight, against a walk over
        // every vertex for every seed.
        std::mt19937 rng(seed);
        std::vector<std::uint64_t> ids(m.vertices.size());
        // Id 0 means no id and welds with nothing. The 253 vertices draw about 169 other ids from
        // 1 to 60, so shared ids are common.
        for (auto& id : ids) id = rng() % 3 == 0 ? 0 : 1 + rng() % 60;
        preview p;
        p.set_element_ids(ids, {}, {}, {});
        p.set_mesh(&m);
        p.element_mode = kind::vertex;
        std::set<std::uint32_t> expected;
        for (std::uint64_t i = 0; i < m.vertices.size(); i += 9) {
            p.selection.push_back({kind::vertex, 0, i});
            // The vertex itself is affected even when its id is 0.
            expected.insert(static_cast<std::uint32_t>(i));
            for (std::size_t j = 0; j < ids.size(); ++j)
                if (ids[i] != 0 && ids[j] == ids[i]) expected.insert(static_cast<std::uint32_t>(j));
        }
        const std::vector<std::uint32_t> affected = p.compute_affected_vertices();
        EXPECT_EQ(affected, std::vector<std::uint32_t>(expected.begin(), expected.end()));

        p.highlight_mode = kind::vertex;
        // These ids lie within the 1 to 60 drawn above. A triangle is expected once, however many
        // of its corners match.
        p.highlight_ids = {7, 13, 59};
        p.rebuild_highlight();
        std::vector<std::uint32_t> triangles;
        for (std::uint32_t t = 0; t < m.triangles.size(); ++t) {
            bool hit = false;
            for (std::uint32_t v : m.triangles[t].indices)
                hit = hit || (ids[v] != 0 && std::find(p.highlight_ids.begin(), p.highlight_ids.end(), ids[v]) != p.highlight_ids.end());
            if (hit) triangles.push_back(t);
        }
        EXPECT_EQ(p.highlight_triangles, triangles);
    }
}

}  // namespace
}  // namespace preview_test
