/*
 * Builds small sets of assets that refer to each other, by link or by a boolean operand, and
 * checks which ones mesh_dependants reports for a given id. The results are indexes into the asset
 * list, turned back into ids for comparison, so their order is checked as well. A second test
 * builds one long chain of links to show where the search stops.
 */
#include "engine/project/mesh_dependants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmar::gamedev::engine {
namespace {

object_asset plain(const char* id) {
    object_asset a;
    a.id = id;
    return a;
}

object_asset linked(const char* id, const char* source) {
    object_asset a;
    a.id = id;
    a.source_kind = object_source_kind::linked_object;
    a.source_object_id = source;
    return a;
}

// An asset with a boolean whose operand names `operand`, `depth` operand levels down (1: the operator itself).
object_asset operand_user(const char* id, const char* operand, int depth) {
    object_asset a;
    a.id = id;
    a.source_kind = object_source_kind::recipe;
    mesh_recipe_operator op;
    op.type = "boolean_subtract";
    op.secondary_mesh_id = operand;
    // Each pass wraps the operator made so far as an operand of a new union. Depth 3 takes two
    // passes, so the subtract that names the operand ends up two unions down; depth 1 takes none.
    for (int level = 1; level < depth; ++level) {
        mesh_recipe_operator outer;
        outer.type = "boolean_union";
        outer.operand_operators.push_back(op);
        op = outer;
    }
    a.recipe.operators.push_back(op);
    return a;
}

std::vector<std::string> ids_of(const std::vector<object_asset>& assets, const std::vector<std::size_t>& at) {
    std::vector<std::string> out;
    for (const std::size_t i : at) out.push_back(assets[i].id);
    return out;
}

TEST(MeshDependants, EveryAssetBuiltFromTheOneNearestFirstEachOnce) {
    // R <- T (link) <- TT (link); R <- C (operand three levels down) <- CT (link); L links nothing here;
    // X <- Y <- X, a cycle validation refuses, still ends.
    const std::vector<object_asset> assets = {
        linked("TT", "T"),       operand_user("C", "R", 3), linked("T", "R"), plain("R"),
        linked("CT", "C"),       linked("L", "other"),      linked("X", "Y"), linked("Y", "X"),
        operand_user("D", "T", 1),
    };
    struct dependants_case {
        const char* id;
        std::vector<std::string> expected;
    };
    // For R, the direct users C and T come first in list order. Then come C's user CT and T's
    // users TT and D, although TT stands first in the list. X reports Y but not itself, even
    // though the cycle leads back to it.
    const std::vector<dependants_case> cases = {
        {"R", {"C", "T", "CT", "TT", "D"}},
        {"T", {"TT", "D"}},
        {"TT", {}},
        {"X", {"Y"}},
        {"missing", {}},
        {"", {}},
    };
    for (const dependants_case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ids_of(assets, mesh_dependants(assets, c.id)), c.expected);
    }
}

TEST(MeshDependants, AChainLongerThanTheBuildsBoundStopsAtIt) {
    std::vector<object_asset> assets;
    std::vector<std::string> names;
    // This gives k_max_operator_depth + 6 names: m0 and five more links than the bound allows. The
    // search from m0 must therefore return exactly the bound and leave the last five out.
    for (int i = 0; i <= k_max_operator_depth + 5; ++i) names.push_back("m" + std::to_string(i));
    assets.push_back(plain(names[0].c_str()));
    for (std::size_t i = 1; i < names.size(); ++i) assets.push_back(linked(names[i].c_str(), names[i - 1].c_str()));
    EXPECT_EQ(mesh_dependants(assets, "m0").size(), static_cast<std::size_t>(k_max_operator_depth));
}

}  // namespace
}  // namespace velmar::gamedev::engine
