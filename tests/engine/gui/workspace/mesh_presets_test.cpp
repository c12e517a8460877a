// Mesh and mesh-group presets: what a save writes, how a load re-roots groups, renumbers ids and makes the
// references among the loaded meshes follow, and the failures shown.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/project/mesh_group_paths.h"
#include "engine/project/mesh_library.h"
#include "mesh_rig.h"

namespace workspace_test {
namespace {

namespace fs = std::filesystem;

// A scratch folder for preset files, removed afterwards.
struct preset_folder {
    fs::path path = fs::temp_directory_path() / ("tindrel-mesh-presets-" + std::to_string(::getpid()));
    preset_folder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~preset_folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

engine::project project_with(std::vector<engine::object_asset> assets) {
    engine::project p = small_project();
    p.resources.object_assets = std::move(assets);
    return p;
}

// Props/A (two), Props/B/C (one linked to the first, one with a nested boolean operand on the second),
// PropsOld and an ungrouped asset.
std::vector<engine::object_asset> props_assets() {
    engine::object_asset a1 = grouped_asset("rock", "Props/A");
    engine::object_asset a2 = grouped_asset("tree", "Props/A");
    engine::object_asset c = grouped_asset("link", "Props/B/C");
    c.source_kind = engine::object_source_kind::linked_object;
    c.source_object_id = "rock";
    engine::mesh_recipe_operator outer;
    outer.type = "boolean_union";
    outer.secondary_mesh_id = "outside";
    engine::mesh_recipe_operator inner;
    inner.type = "boolean_subtract";
    inner.secondary_mesh_id = "tree";
    outer.operand_operators.push_back(inner);
    c.recipe.operators.push_back(outer);
    return {a1, a2, c, grouped_asset("old", "PropsOld"), grouped_asset("outside", "")};
}

TEST(MeshPresets, GroupPathsAndUniqueGroupNames) {
    struct contains_case {
        const char* path;
        const char* group;
        bool expected;
    };
    for (const contains_case& t : std::vector<contains_case>{{"Props/Trees", "Props/Trees", true},
                                                             {"Props/Trees/Pines", "Props/Trees", true},
                                                             {"Props/TreesOld", "Props/Trees", false},
                                                             {"Props", "Props/Trees", false},
                                                             {"", "", true},
                                                             {"Props", "", false}}) {
        SCOPED_TRACE(fmt::format("{} in {}", t.path, t.group));
        EXPECT_EQ(engine::group_path_contains(t.path, t.group), t.expected);
    }
    const std::vector<engine::object_asset> assets = {grouped_asset("a", "Trees"), grouped_asset("b", "Trees 2"),
                                                      grouped_asset("c", "Rocks/Small")};
    EXPECT_EQ(engine::unique_group_name(assets, ""), "Imported Group");
    EXPECT_EQ(engine::unique_group_name(assets, "Trees"), "Trees 3");
    EXPECT_EQ(engine::unique_group_name(assets, "Bushes"), "Bushes");
    // Only a parent of other groups: not taken.
    EXPECT_EQ(engine::unique_group_name(assets, "Rocks"), "Rocks");
}

TEST(MeshPresets, SaveRequestsRememberWhatTheyWillSave) {
    mesh_rig r("mesh_save_requests", project_with(props_assets()));
    r.w->request_mesh_save(1);
    EXPECT_EQ(r.w->mesh_preset_index, 1u);
    r.w->request_mesh_save(9);
    EXPECT_EQ(r.w->mesh_preset_index, 1u) << "an index past the list is not remembered";
    r.w->request_mesh_group_save("Props/A");
    EXPECT_EQ(r.w->mesh_preset_group, "Props/A");
    r.w->request_mesh_group_save("");
    EXPECT_EQ(r.w->mesh_preset_group, "Props/A") << "an empty group is not remembered";
}

TEST(MeshPresets, GroupSaveWritesTheGroupRelativeAndLoadsBackReRooted) {
    preset_folder folder;
    mesh_rig r("mesh_group_round_trip", project_with(props_assets()));
    const fs::path file = folder.path / "sub" / "Props.qdmeshgroup.txt";
    r.w->request_mesh_group_save("Props");
    r.w->save_mesh_preset(file, true);
    EXPECT_TRUE(r.w->take_calls().empty()) << "a successful save shows nothing";
    EXPECT_EQ(r.history().undo.size(), 0u) << "a save changes nothing";

    engine::mesh_library written;
    std::string error;
    ASSERT_TRUE(engine::load_mesh_library_file(file, &written, &error)) << error;
    EXPECT_EQ(written.name, "Props");
    EXPECT_EQ(ids_and_groups(written.objects),
              (std::vector<std::string>{"rock@A", "tree@A", "link@B/C", "outside@"}))
        << "the mesh the group uses from outside it goes along, ungrouped";

    struct load_case {
        const char* what;
        std::vector<engine::object_asset> before;
        std::vector<std::string> imported;
    };
    const std::vector<load_case> cases = {
        {"into an empty project",
         {},
         {"object_1@Props/A", "object_2@Props/A", "object_3@Props/B/C", "object_4@Props"}},
        {"beside a group Props",
         {grouped_asset("object_1", "Props"), grouped_asset("object_2", "Props/A")},
         {"object_3@Props 2/A", "object_4@Props 2/A", "object_5@Props 2/B/C", "object_6@Props 2"}},
        {"beside subgroups of Props only",
         {grouped_asset("x", "Props/A"), grouped_asset("y", "Props/B/C")},
         {"object_1@Props/A", "object_2@Props/A", "object_3@Props/B/C", "object_4@Props"}},
    };
    for (const load_case& t : cases) {
        SCOPED_TRACE(t.what);
        mesh_rig into("mesh_group_load", project_with(t.before));
        expect_one_undoable_step(into, [&] { into.w->load_mesh_preset(file, true); });
        const std::vector<engine::object_asset>& now = into.assets();
        ASSERT_EQ(now.size(), t.before.size() + 4);
        const std::vector<engine::object_asset> imported(now.begin() + static_cast<std::ptrdiff_t>(t.before.size()),
                                                         now.end());
        EXPECT_EQ(ids_and_groups(imported), t.imported);
        EXPECT_EQ(into.w->current_object_asset_index, t.before.size());
        // The link follows its source's new id; the operands follow too, the one from outside the group
        // to its imported copy.
        EXPECT_EQ(imported[2].source_object_id, imported[0].id);
        ASSERT_EQ(imported[2].recipe.operators.size(), 1u);
        EXPECT_EQ(imported[2].recipe.operators[0].secondary_mesh_id, imported[3].id);
        EXPECT_EQ(imported[2].recipe.operators[0].operand_operators[0].secondary_mesh_id, imported[1].id);
        // The load, its undo and its redo each refresh the editors.
        EXPECT_EQ(into.w->take_calls(), (std::vector<std::string>{"editors", "editors", "editors"}));
    }
}

TEST(MeshPresets, SingleSavesAndLoadsAreUngroupedAndGroupLoadsNameTheGroup) {
    preset_folder folder;
    mesh_rig r("mesh_single_presets", project_with(props_assets()));
    const fs::path single = folder.path / "tree.qdmesh.txt";
    r.w->request_mesh_save(1);
    r.w->save_mesh_preset(single, false);
    engine::mesh_library written;
    std::string error;
    ASSERT_TRUE(engine::load_mesh_library_file(single, &written, &error)) << error;
    EXPECT_EQ(written.name, "tree");
    EXPECT_EQ(ids_and_groups(written.objects), std::vector<std::string>{"tree@"});

    // "Load Mesh..." of a two-mesh group file imports only its first mesh, ungrouped.
    const fs::path group_file = folder.path / "a.qdmeshgroup.txt";
    r.w->request_mesh_group_save("Props/A");
    r.w->save_mesh_preset(group_file, true);
    mesh_rig into("mesh_single_load", project_with({grouped_asset("object_4", "")}));
    into.w->load_mesh_preset(group_file, false);
    EXPECT_EQ(ids_and_groups(into.assets()), (std::vector<std::string>{"object_4@", "object_5@"}));
    EXPECT_EQ(into.assets()[1].name, "rock");

    // "Load Mesh Group..." of a single-mesh file files it under a group named after the mesh; a group
    // file with an empty library name goes under "Imported Group".
    into.w->load_mesh_preset(single, true);
    EXPECT_EQ(ids_and_groups(into.assets()).back(), "object_6@tree");
    engine::mesh_library unnamed = written;
    unnamed.name.clear();
    const fs::path unnamed_file = folder.path / "unnamed.txt";
    ASSERT_TRUE(engine::save_mesh_library_file(unnamed, unnamed_file, &error)) << error;
    into.w->load_mesh_preset(unnamed_file, true);
    EXPECT_EQ(ids_and_groups(into.assets()).back(), "object_7@Imported Group");
}

TEST(MeshPresets, RepeatedIdsInAFileMapToTheLaterMesh) {
    preset_folder folder;
    engine::mesh_library library;
    library.name = "Twins";
    engine::object_asset first = grouped_asset("twin", "");
    engine::object_asset second = grouped_asset("twin", "");
    engine::object_asset user = grouped_asset("user", "");
    user.source_object_id = "twin";
    library.objects = {first, second, user};
    const fs::path file = folder.path / "twins.txt";
    std::string error;
    ASSERT_TRUE(engine::save_mesh_library_file(library, file, &error)) << error;

    mesh_rig r("mesh_repeated_ids", project_with({}));
    r.w->load_mesh_preset(file, true);
    ASSERT_EQ(r.assets().size(), 3u);
    EXPECT_EQ(r.assets()[2].source_object_id, "object_2");
}

// A single mesh's file holds the meshes it uses, and "Load Mesh..." brings them along, so no import
// points at whatever mesh of the project happens to carry an old id.
TEST(MeshPresets, AMeshTravelsWithTheMeshesItUses) {
    preset_folder folder;
    mesh_rig r("mesh_preset_used", project_with(props_assets()));
    const fs::path file = folder.path / "link.qdmesh.txt";
    r.w->request_mesh_save(2);
    r.w->save_mesh_preset(file, false);
    engine::mesh_library written;
    std::string error;
    ASSERT_TRUE(engine::load_mesh_library_file(file, &written, &error)) << error;
    EXPECT_EQ(ids_and_groups(written.objects),
              (std::vector<std::string>{"link@", "rock@", "outside@", "tree@"}));

    // Into a project that has meshes named like the old ids: the imports use their own copies.
    mesh_rig into("mesh_preset_used_load", project_with({grouped_asset("rock", ""), grouped_asset("outside", "")}));
    expect_one_undoable_step(into, [&] { into.w->load_mesh_preset(file, false); });
    ASSERT_EQ(into.assets().size(), 6u);
    const engine::object_asset& link = into.assets()[2];
    EXPECT_EQ(link.name, "link");
    EXPECT_EQ(link.source_object_id, into.assets()[3].id);
    EXPECT_EQ(into.assets()[3].name, "rock");
    EXPECT_EQ(link.recipe.operators[0].secondary_mesh_id, into.assets()[4].id);
    EXPECT_EQ(link.recipe.operators[0].operand_operators[0].secondary_mesh_id, into.assets()[5].id);
}

// The line of a text on which its `nth` (0-based) occurrence of `needle` starts.
int line_of(const std::string& text, const std::string& needle, int nth) {
    std::size_t at = text.find(needle);
    for (int k = 0; k < nth && at != std::string::npos; ++k) at = text.find(needle, at + 1);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << needle;
        return 0;
    }
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// An import is checked as an apply is: a reference the file does not hold, a mesh block without an id or
// an object the checks refuse leaves the project as it was, with a message that names the file, the line
// of the mesh at fault and the ids as the file holds them, not the ones the import would have given.
TEST(MeshPresets, ImportsThatWouldLeaveTheProjectInvalidAreRefused) {
    preset_folder folder;
    struct refused_case {
        const char* what;
        std::vector<engine::object_asset> objects;
        std::string shown;  // after the file's name; "<line N>" stands for the line of the Nth mesh block
    };
    engine::object_asset dangling = grouped_asset("user", "");
    dangling.source_kind = engine::object_source_kind::linked_object;
    dangling.source_object_id = "box_mesh";
    engine::object_asset bad = grouped_asset("bad", "");
    bad.source_kind = engine::object_source_kind::recipe;
    bad.recipe.source.primitive = "cube";
    bad.recipe.source.params = {{"segments_x", 5000}};
    engine::object_asset itself = grouped_asset("mesh_6", "");
    itself.source_kind = engine::object_source_kind::linked_object;
    itself.source_object_id = "mesh_6";
    engine::object_asset nameless = dangling;
    nameless.name.clear();
    nameless.id = std::string("us\0er", 5);
    nameless.source_object_id = "box\nmesh";
    const std::vector<refused_case> cases = {
        {"a linked source not in the file, though the project has that id",
         {dangling},
         "<line 0>Mesh 'user' uses mesh 'box_mesh', which the file does not hold; nothing was loaded."},
        {"an unnamed one, its id and the missing one escaped",
         {grouped_asset("mesh_1", ""), nameless},
         "<line 1>Mesh 'us\\0er' uses mesh 'box\\nmesh', which the file does not hold; nothing was loaded."},
        {"a segment count the builder refuses",
         {bad},
         "<line 0>Object asset 'bad' recipe source has 5000 'segments_x'; at most 1024 segments can be built"},
        {"a mesh linked to itself",
         {grouped_asset("mesh_1", ""), itself},
         "<line 1>Object asset 'mesh_6' linked source 'mesh_6' creates a dependency cycle"},
    };
    for (const refused_case& t : cases) {
        SCOPED_TRACE(t.what);
        engine::mesh_library library;
        library.name = "Lib";
        library.objects = t.objects;
        const fs::path file = folder.path / "refused.txt";
        std::string error;
        ASSERT_TRUE(engine::save_mesh_library_file(library, file, &error)) << error;
        std::string shown = t.shown;
        const int block = shown[6] - '0';
        shown.replace(0, 8, fmt::format("line {}: ", line_of(engine::write_mesh_library(library), "object_asset {", block)));
        mesh_rig r("mesh_preset_refused", project_with({engine::testing::cube("box_mesh")}));
        const std::string before = text_of(r.project());
        r.w->load_mesh_preset(file, true);
        EXPECT_EQ(r.w->take_calls(),
                  (std::vector<std::string>{"message MESH LOAD FAILED: " + file.string() + ": " + shown, "front"}));
        EXPECT_EQ(text_of(r.project()), before);
        EXPECT_TRUE(r.history().undo.empty());
    }

    // A mesh block without an id gets a fresh one that no empty reference follows.
    engine::mesh_library library;
    library.name = "Anon";
    engine::object_asset anonymous = grouped_asset("", "");
    anonymous.name = "anonymous";
    engine::object_asset plain = grouped_asset("plain", "");
    plain.source_kind = engine::object_source_kind::recipe;
    plain.recipe.source.primitive = "cube";
    engine::mesh_recipe_operator moved;
    moved.id = "op_1";
    moved.type = "translate";
    plain.recipe.operators = {moved};
    library.objects = {anonymous, plain};
    const fs::path file = folder.path / "anon.txt";
    std::string error;
    ASSERT_TRUE(engine::save_mesh_library_file(library, file, &error)) << error;
    mesh_rig r("mesh_preset_anonymous", project_with({}));
    r.w->load_mesh_preset(file, true);
    ASSERT_EQ(r.assets().size(), 2u);
    EXPECT_EQ(r.assets()[0].id, "object_1");
    EXPECT_TRUE(r.assets()[1].source_object_id.empty());
    ASSERT_EQ(r.assets()[1].recipe.operators.size(), 1u);
    EXPECT_TRUE(r.assets()[1].recipe.operators[0].secondary_mesh_id.empty());
}

TEST(MeshPresets, FailuresShowTheirTextAndChangeNothing) {
    preset_folder folder;
    mesh_rig r("mesh_preset_failures", project_with(props_assets()));
    const std::string before = text_of(r.project());

    struct failure_case {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> shown;
    };
    const fs::path missing = folder.path / "missing.txt";
    const fs::path blocked = folder.path / "file" / "x.txt";
    {
        std::ofstream(folder.path / "file") << "not a folder";
    }
    const std::vector<failure_case> cases = {
        {"nothing in the group",
         [&] {
             r.w->mesh_preset_group = "Nowhere";
             r.w->save_mesh_preset(folder.path / "n.txt", true);
         },
         {"message MESH SAVE FAILED: No meshes were available to save", "front"}},
        {"an index past the list",
         [&] {
             r.w->mesh_preset_index = 40;
             r.w->save_mesh_preset(folder.path / "n.txt", false);
         },
         {"message MESH SAVE FAILED: No meshes were available to save", "front"}},
        {"a missing file",
         [&] { r.w->load_mesh_preset(missing, true); },
         {fmt::format("message MESH LOAD FAILED: Failed to open '{}' for reading: No such file or directory", missing.string()), "front"}},
    };
    for (const failure_case& t : cases) {
        SCOPED_TRACE(t.what);
        t.run();
        EXPECT_EQ(r.w->take_calls(), t.shown);
        EXPECT_FALSE(fs::exists(folder.path / "n.txt"));
    }
    // A save under a path that cannot be made shows the writer's text.
    r.w->mesh_preset_index = 0;
    r.w->save_mesh_preset(blocked, false);
    const std::vector<std::string> shown = r.w->take_calls();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind("message MESH SAVE FAILED: ", 0), 0u) << shown[0];

    // Without a message dialog a failure is silent.
    r.w->messages_shown = false;
    r.w->load_mesh_preset(missing, false);
    EXPECT_TRUE(r.w->take_calls().empty());
    EXPECT_EQ(text_of(r.project()), before);
    EXPECT_EQ(r.history().undo.size(), 0u);
}

}  // namespace
}  // namespace workspace_test
