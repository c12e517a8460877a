/*
 * Checks the shipped sample project as a whole: what it contains after loading, how a recipe with
 * clashing operand ids is repaired, and that saving reproduces the file. The first test loads from
 * the path, while the others read the text themselves so they can edit it or compare it. The
 * expected counts, names and ids mirror the sample file, so an edit to that file usually means an
 * edit here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/project/project_file.h"
#include "engine/project_validation/validated_project_file.h"
#include "engine/project/resource_usage.h"

namespace velmar::gamedev::engine {
namespace {

std::filesystem::path sample_path() {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "Resources/projects/sample_demo.qdy.txt";
}

// Binary mode keeps line endings untouched, which the exact comparison in the round-trip test
// depends on.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SampleProject, LoadsWithEveryKindOfRecord) {
    project p;
    std::string error;
    ASSERT_TRUE(load_project_file(sample_path(), &p, &error)) << error;
    EXPECT_EQ(p.name, "Tindrel Sample Demo");
    ASSERT_EQ(p.scenes.size(), 3u);
    EXPECT_EQ(p.resources.textures.size(), 4u);
    EXPECT_EQ(p.resources.audio_tracks.size(), 1u);
    const scene_record& garden = p.scenes[0];
    EXPECT_FALSE(garden.camera_tracks.empty());
    EXPECT_EQ(garden.light_tracks.size(), 2u);
    EXPECT_EQ(garden.object_tracks.size(), 6u);
    EXPECT_EQ(garden.framebuffer_layers.size(), 2u);
    EXPECT_FALSE(garden.postprocess_tracks.empty());
    EXPECT_EQ(garden.audio_clips.size(), 1u);
    EXPECT_EQ(p.scenes[1].transition_in_type, scene_transition_type::crossfade);

    int recipes = 0;
    const object_asset* snapshot = nullptr;
    for (const object_asset& a : p.resources.object_assets) {
        if (a.source_kind == object_source_kind::recipe) ++recipes;
        if (a.source_kind == object_source_kind::snapshot) snapshot = &a;
    }
    EXPECT_EQ(recipes, 3);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_FALSE(snapshot->editable_mesh->triangles.empty());
    // The topology keeps one id per mesh vertex, so the two lists must have the same length.
    EXPECT_EQ(snapshot->editable_topology->vertex_ids.size(), snapshot->editable_mesh->vertices.size());

    EXPECT_EQ(p.scenes[1].audio_clips[0].path, "audio/sample_theme.wav");
    EXPECT_EQ(p.scenes[1].audio_clips[0].source_offset, 12.0);
    // Every resource is used somewhere.
    EXPECT_TRUE(project_validation::find_unused_resources(p).empty());
}

// Operand ids numbered list by list repeat across operators; the loader's repair must make
// them unique over the recipe, or such a file could never load.
TEST(SampleProject, OperandIdsRepeatedAcrossOperatorsAreRenumberedAndLoad) {
    std::string text = read_file(sample_path());
    const std::string second = "id \"operand_op_2\"";
    const std::size_t at = text.find(second);
    ASSERT_NE(at, std::string::npos);
    // Creates the clash: two operand operators in different operators now share operand_op_1.
    text.replace(at, second.size(), "id \"operand_op_1\"");
    project p;
    std::string error;
    ASSERT_TRUE(parse_project(text, &p, &error)) << error;
    const object_asset* workshop = nullptr;
    for (const object_asset& a : p.resources.object_assets)
        if (a.id == "mesh_7") workshop = &a;
    ASSERT_NE(workshop, nullptr);
    // The first holder keeps its id, and the later one, under operators[2], is given operand_op_2,
    // the name the edit above had freed. Indexing is by position because the ids are what the
    // repair changes.
    EXPECT_EQ(workshop->recipe.operators[0].operand_operators[0].id, "operand_op_1");
    EXPECT_EQ(workshop->recipe.operators[2].operand_operators[0].id, "operand_op_2");
}

TEST(SampleProject, RoundTripsToTheSameText) {
    const std::string text = read_file(sample_path());
    project first;
    std::string error;
    ASSERT_TRUE(parse_project(text, &first, &error)) << error;
    // Compares with the file itself, so the sample must be stored exactly as write_project lays it
    // out; even a change of spacing by hand fails here.
    EXPECT_EQ(write_project(first), text);
}

}  // namespace
}  // namespace velmar::gamedev::engine
