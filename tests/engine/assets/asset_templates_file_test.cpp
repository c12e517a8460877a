/*
 * Loads the shipped asset template file into a fresh registry for each test and holds it against
 * the generators registered in code. One test looks from the code's registries to the templates,
 * so a generator added in code fails here until a template names it. The other two build the
 * procedural templates with no parameters beyond the template id and, for textures, a small size,
 * so the file's own defaults must be enough.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/assets/mesh_registry.h"
#include "engine/assets/texture_asset_builder.h"
#include "engine/assets/texture_registry.h"

namespace velmar::gamedev::engine::assets {
namespace {

std::filesystem::path shipped_templates() {
    // Without the variable the path is relative, so the tests then depend on being run from the
    // source root.
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    const std::filesystem::path base = root != nullptr ? root : ".";
    return base / "Resources" / "config" / "asset_templates.qdy.txt";
}

class ShippedTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure here makes gtest skip the test body, so the tests can rely on a loaded
        // registry.
        ASSERT_TRUE(registry.load_file(shipped_templates(), &error)) << error;
    }
    TemplateRegistry registry;
};

TEST_F(ShippedTemplates, DeclareEveryGeneratorAndKind) {
    // A set, so several templates may share one generator and the count below is still 1.
    std::set<std::string> texture_generators;
    for (const auto& [id, t] : registry.texture_templates()) {
        if (t.kind != asset_template_kind_file) texture_generators.insert(t.generator_id);
        EXPECT_NE(t.kind, asset_template_kind_unspecified) << id;
    }
    for (const auto& [id, entry] : texture_registry()) EXPECT_EQ(texture_generators.count(id), 1u) << id;
    ASSERT_NE(registry.find_texture_template("texture.file"), nullptr);
    EXPECT_EQ(registry.find_texture_template("texture.file")->kind, asset_template_kind_file);

    std::set<std::string> mesh_generators;
    for (const auto& [id, t] : registry.mesh_templates()) mesh_generators.insert(t.generator_id);
    for (const auto& [id, entry] : mesh_registry()) EXPECT_EQ(mesh_generators.count(id), 1u) << id;
    ASSERT_NE(registry.find_mesh_template("mesh.snapshot.inline"), nullptr);
    EXPECT_EQ(registry.find_mesh_template("mesh.snapshot.inline")->kind, asset_template_kind_snapshot);
    for (const char* name : {"cube", "torus", "cylinder", "cone", "sphere"}) {
        const asset_template* t = registry.find_mesh_template(std::string("mesh.primitive.") + name);
        ASSERT_NE(t, nullptr) << name;
        // For example, template "mesh.primitive.cube" must name generator "mesh.cube".
        EXPECT_EQ(t->generator_id, std::string("mesh.") + name);
    }
}

// Every procedural template builds from its defaults alone (at a small size).
TEST_F(ShippedTemplates, EveryTextureTemplateBuildsFromItsDefaults) {
    resource_manager manager;
    for (const auto& [id, t] : registry.texture_templates()) {
        if (t.kind == asset_template_kind_file) continue;
        // The "tex." id differs per template, so the lookup below can't find an earlier build in
        // the shared manager. Unequal sides let the height check catch swapped dimensions.
        const texture_asset texture{"tex." + id, id, {{"template_id", id}, {"width", 12}, {"height", 10}}, 0};
        build_texture_asset(registry, manager, texture, "");
        const core::pixel_data* built = manager.find_texture(texture.id);
        ASSERT_NE(built, nullptr) << id;
        EXPECT_EQ(built->height, 10) << id;
        // Alpha is the fourth byte of each pixel: pixel 2 has it at byte 11.
        for (int i = 0; i < built->width * built->height; ++i) ASSERT_EQ(built->pixels[i * 4 + 3], 255) << id;
    }
}

TEST_F(ShippedTemplates, EveryMeshTemplateBuildsFromItsDefaults) {
    for (const auto& [id, t] : registry.mesh_templates()) {
        if (t.kind != asset_template_kind_generator) continue;
        // Kept in a local because the build context holds only a pointer to it.
        const parameter_list params = registry.resolve_mesh_parameters({{"template_id", id}});
        const renderer::mesh mesh =
            build_generated_mesh(t.generator_id, MeshBuildContext{&params, nullptr, nullptr, 0});
        EXPECT_FALSE(mesh.triangles.empty()) << id;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
