/*
 * Feeds small hand-made edge lists to first_open_stretch and checks which part of one fixed edge,
 * 2 units long, is not covered exactly once in each direction. The table gives the expected
 * position and counts for each list, or nothing when the edge is fully matched. A second test
 * covers an edge too short to be judged.
 */
#include "renderer/csg/edge_cover.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velmar::gamedev::renderer::csg {
namespace {

TEST(CsgEdgeCover, FindsTheFirstStretchNotMatchedOnceEachWay) {
    const directed_edge e{{0, 0, 0}, {2, 0, 0}};
    struct row {
        const char* name;
        std::vector<directed_edge> others;  // besides e itself
        std::optional<open_stretch> open;
    };
    const row rows[] = {
        {"matched by its reverse", {{{2, 0, 0}, {0, 0, 0}}}, std::nullopt},
        {"matched by two halves (a T-junction)", {{{2, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 0}}}, std::nullopt},
        {"reverse within tol of the line", {{{2, 0.00005f, 0}, {0, 0, 0}}}, std::nullopt},
        {"reverse off the line", {{{2, 0.01f, 0}, {0, 0, 0}}}, open_stretch{0.5f, 1, 0}},
        {"first half matched only", {{{1, 0, 0}, {0, 0, 0}}}, open_stretch{0.75f, 1, 0}},
        {"second half matched only: the stretch nearest p", {{{2, 0, 0}, {1, 0, 0}}}, open_stretch{0.25f, 1, 0}},
        {"a second face the same way", {{{0, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {0, 0, 0}}}, open_stretch{0.5f, 2, 1}},
        {"an edge no longer than tol, passed over", {{{2, 0, 0}, {2.00005f, 0, 0}}}, open_stretch{0.5f, 1, 0}},
    };
    for (const row& r : rows) {
        // The edge is in its own list, so it counts itself: left unmatched it gives 1 forward and
        // 0 back.
        std::vector<directed_edge> edges{e};
        edges.insert(edges.end(), r.others.begin(), r.others.end());
        const std::optional<open_stretch> got = first_open_stretch(e, edges, 1e-4f);
        ASSERT_EQ(got.has_value(), r.open.has_value()) << r.name;
        if (!got) continue;
        // t is the middle of the open stretch as a fraction of e: with x from 0 to 1 matched, 0.5
        // to 1 stays open, giving 0.75.
        EXPECT_FLOAT_EQ(got->t, r.open->t) << r.name;
        EXPECT_EQ(got->forward, r.open->forward) << r.name;
        EXPECT_EQ(got->back, r.open->back) << r.name;
    }
}

TEST(CsgEdgeCover, AnEdgeNoLongerThanTolIsNeverOpen) {
    const directed_edge tiny{{0, 0, 0}, {0.00005f, 0, 0}};
    const std::vector<directed_edge> edges{tiny};
    EXPECT_FALSE(first_open_stretch(tiny, edges, 1e-4f).has_value());
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
