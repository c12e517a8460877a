/*
 * Checks would_create_link_cycle against one table: a row names an asset, a source it might be
 * linked to, and the verdict expected. The shared asset list already holds a chain, a closed loop
 * and a link with an empty source, so rows differ only in the two ids.
 */
#include "engine/project/link_cycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmar::gamedev::engine::assets {
namespace {

object_asset asset(const char* id, const char* links_to = nullptr) {
    object_asset a;
    a.id = id;
    // An empty string still makes a link, as G needs; only a null pointer leaves the asset
    // unlinked.
    if (links_to != nullptr) {
        a.source_kind = object_source_kind::linked_object;
        a.source_object_id = links_to;
    }
    return a;
}

TEST(LinkCycle, FoundByWalkingTheSources) {
    // A -> B -> C (C is no link); D -> E -> F -> D; G is a link without a source.
    const std::vector<object_asset> assets = {asset("A", "B"), asset("B", "C"), asset("C"),     asset("D", "E"),
                                              asset("E", "F"), asset("F", "D"), asset("G", "")};
    struct cycle_case {
        const char* asset;
        const char* source;
        bool expected;
    };
    // Row "C", "A" is true because A leads to B and B back to C. Row "X", "D" is true although X
    // is in no loop: the walk from D would never end.
    const cycle_case cases[] = {
        {"", "C", true},       {"C", "", true},          {"C", "C", true},   {"C", "A", true},
        {"B", "A", true},      {"X", "D", true},         {"X", "A", false},  {"X", "missing", false},
        {"X", "G", false},     {"C", "B", true},         {"Z", "C", false},
    };
    for (const cycle_case& c : cases) {
        EXPECT_EQ(would_create_link_cycle(assets, c.asset, c.source), c.expected) << c.asset << " -> " << c.source;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
