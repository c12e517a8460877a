// The assets a mesh preset adds: fresh ids, the new group, and references among them following.
#include "engine/project/mesh_preset_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine = velmar::gamedev::engine;

namespace {

engine::object_asset asset(const char* id, const char* group, const char* source = "", const char* operand = "") {
    engine::object_asset a;
    a.id = id;
    a.name = id;
    a.group = group;
    a.source_object_id = source;
    // A plain asset gets an operator with an empty operand, so that empty references are tested as
    // well. A linked asset gets an operator only when an operand is given.
    if (*operand != '\0' || *source == '\0') {
        engine::mesh_recipe_operator op;
        op.type = "boolean_union";
        op.secondary_mesh_id = operand;
        a.recipe.operators.push_back(op);
    }
    return a;
}

TEST(MeshPresetImport, FreshIdsTheNewGroupAndReferencesFollowing) {
    // object_1 and object_3 are taken, so new ids go on from object_4; the gap at object_2 is not
    // filled.
    const std::vector<engine::object_asset> project = {asset("object_1", "Props"), asset("object_3", "")};
    engine::mesh_library library;
    library.name = "Props";
    library.objects = {asset("rock", "Props/A"), asset("rock", "Other"), asset("link", "Props", "rock", "rock")};

    const std::vector<engine::object_asset> group = engine::imported_mesh_preset(project, library, true);
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(group[0].id, "object_4");
    EXPECT_EQ(group[1].id, "object_5");
    EXPECT_EQ(group[2].id, "object_6");
    // The project already has a group Props, so the import goes into Props 2. A group that starts
    // with the library's name has that part replaced, turning Props/A into Props 2/A; an unrelated
    // one such as Other is placed below the new group.
    EXPECT_EQ(group[0].group, "Props 2/A");
    EXPECT_EQ(group[1].group, "Props 2/Other");
    EXPECT_EQ(group[2].group, "Props 2");
    EXPECT_EQ(group[2].source_object_id, "object_5") << "a repeated old id names the later asset";
    EXPECT_EQ(group[2].recipe.operators[0].secondary_mesh_id, "object_5");

    // With the flag off, a single asset is added and belongs to no group, although it had one in
    // the library.
    const std::vector<engine::object_asset> single = engine::imported_mesh_preset(project, library, false);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].id, "object_4");
    EXPECT_EQ(single[0].group, "");
}

// An asset stored without an id took every empty reference of the file: the linked asset below pointed
// at it, and so did the empty operand.
TEST(MeshPresetImport, EmptyReferencesStayEmptyBesideAnAssetWithoutId) {
    engine::mesh_library library;
    library.name = "Loose";
    // The second asset has neither source nor operand, so the helper gives it an operator with an
    // empty operand. Both empty references must not be taken as naming the first asset, whose id
    // is empty too.
    library.objects = {asset("", ""), asset("user", "", "", "")};
    const std::vector<engine::object_asset> added = engine::imported_mesh_preset({}, library, true);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].id, "object_1");
    EXPECT_EQ(added[1].source_object_id, "");
    ASSERT_EQ(added[1].recipe.operators.size(), 1u);
    EXPECT_EQ(added[1].recipe.operators[0].secondary_mesh_id, "");
}

}  // namespace
