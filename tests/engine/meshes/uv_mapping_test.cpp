#include "engine/meshes/uv_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/meshes/template_parameters.h"

namespace velmar::gamedev::engine::assets {
namespace {

renderer::vertex_pcu vertex(core::vec3 p, core::vec3 n, float u = 0.0f) {
    renderer::vertex_pcu v;
    v.position = v.base_position = p;
    v.normal = n;
    v.uv.u = u;
    return v;
}

renderer::mesh mesh_of(std::vector<renderer::vertex_pcu> vertices) {
    renderer::mesh m;
    m.vertices = std::move(vertices);
    m.update_bounds();
    return m;
}

// Bounds (0,0,0)..(2,4,1): one vertex facing each axis.
renderer::mesh three_facings() {
    return mesh_of({vertex({0, 0, 0}, {1, 0, 0}), vertex({2, 4, 1}, {0, 0, 1}), vertex({1, 2, 0.5f}, {0, 1, 0})});
}

struct uv_case {
    const char* name;
    parameter_list params;
    std::vector<renderer::texcoord> expected;
};

TEST(UvMapping, ProjectionsGiveTheFormulasOnAFixture) {
    const std::vector<uv_case> cases = {
        {"cubic picks the axis by the normal", {{"texture", std::string("t")}}, {{0, 1}, {1, 0}, {0.5f, 0.5f}}},
        {"an unknown mode word is cubic",
         {{"texture", std::string("t")}, {"uv_mapping", std::string("sideways")}},
         {{0, 1}, {1, 0}, {0.5f, 0.5f}}},
        {"texture_id alone enables mapping", {{"texture_id", std::string("t")}}, {{0, 1}, {1, 0}, {0.5f, 0.5f}}},
        {"size 0 acts as 0.001 and shifts add",
         {{"texture", std::string("t")}, {"texture_size_x", 0.0f}, {"texture_shift_y", 0.25f}},
         {{0, 1.25f}, {1000, 0.25f}, {500, 0.5f}}},
        {"planar along x uses z and y for every vertex",
         {{"texture", std::string("t")}, {"uv_mapping", std::string("planar")}, {"uv_axis", std::string("x")}},
         {{0, 1}, {1, 0}, {0.5f, 0.5f}}},
        {"linear is planar; an unknown axis acts as y",
         {{"texture", std::string("t")}, {"uv_mapping", std::string("linear")}, {"uv_axis", std::string("w")}},
         {{0, 1}, {1, 0}, {0.5f, 0.5f}}},
        {"planar along z uses x and y",
         {{"texture", std::string("t")}, {"uv_mapping", std::string("planar")}, {"uv_axis", std::string("z")}},
         {{0, 1}, {1, 0}, {0.5f, 0.5f}}},
    };
    for (const uv_case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer::mesh m = three_facings();
        apply_uv_mapping(m, parse_uv_mapping_mode(c.params, "uv_mapping"), c.params, 0);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(m.vertices[i].uv.u, c.expected[i].u) << i;
            EXPECT_FLOAT_EQ(m.vertices[i].uv.v, c.expected[i].v) << i;
        }
    }
}

TEST(UvMapping, ModeWordsAndWhenNothingIsMapped) {
    auto mode = [](const char* word) {
        return parse_uv_mapping_mode({{"uv_mapping", std::string(word)}}, "uv_mapping");
    };
    EXPECT_EQ(mode("cubic"), uv_cubic);
    EXPECT_EQ(mode("spherical"), uv_spherical);
    EXPECT_EQ(mode("planar"), uv_planar);
    EXPECT_EQ(mode("linear"), uv_planar);
    EXPECT_EQ(mode("cylindrical"), uv_cylindrical);
    EXPECT_EQ(mode("cylindric"), uv_cylindrical);
    EXPECT_EQ(mode("Planar"), uv_cubic);
    EXPECT_EQ(parse_uv_mapping_mode({{"uv_mapping", 2}}, "uv_mapping"), uv_cubic);

    // Without a texture the generator's uvs stay whatever the mode says; so for a mode out of range.
    renderer::mesh m = three_facings();
    m.vertices[0].uv = {0.3f, 0.7f};
    apply_uv_mapping(m, uv_planar, {{"uv_mapping", std::string("planar")}}, 0);
    apply_uv_mapping(m, 7, {{"texture", std::string("t")}}, 0);
    EXPECT_FLOAT_EQ(m.vertices[0].uv.u, 0.3f);
    EXPECT_FLOAT_EQ(m.vertices[0].uv.v, 0.7f);

    // Mapping from a first vertex leaves the earlier ones alone; a first past the end maps nothing.
    apply_uv_mapping(m, uv_cubic, {{"texture", std::string("t")}}, 2);
    EXPECT_FLOAT_EQ(m.vertices[0].uv.u, 0.3f);
    EXPECT_FLOAT_EQ(m.vertices[2].uv.u, 0.5f);
    apply_uv_mapping(m, uv_planar, {{"texture", std::string("t")}}, 99);
    EXPECT_FLOAT_EQ(m.vertices[2].uv.v, 0.5f);
}

TEST(UvMapping, FlatMeshTakesTheMiddleOfItsFlatAxis) {
    renderer::mesh m = mesh_of({vertex({0, 1, 0}, {0, 1, 0}), vertex({3, 1, 2}, {0, 1, 0})});
    apply_uv_mapping(m, uv_planar,
                     {{"texture", std::string("t")}, {"uv_axis", std::string("x")}, {"texture_size_y", 2.0f},
                      {"texture_shift_y", 0.1f}},
                     0);
    for (const renderer::vertex_pcu& v : m.vertices) EXPECT_FLOAT_EQ(v.uv.v, 1.0f - 0.5f / 2.0f + 0.1f);
    EXPECT_FLOAT_EQ(m.vertices[1].uv.u, 1.0f);
}

TEST(UvMapping, CylindricalSidesCapsAndTheSeam) {
    // Bounds (-1,0,-1)..(1,2,1), centre (0,1,0).
    renderer::mesh m = mesh_of({vertex({0, 0, 1}, {0, 0, 1}), vertex({-1, 0, 0}, {-1, 0, 0}),
                                vertex({0, 0, -1}, {0, 0, -1}), vertex({1, 0, 0}, {1, 0, 0}, 0.0f),
                                vertex({1, 2, 0}, {1, 0, 0}, 1.0f), vertex({1, 2, 0}, {0, 1, 0})});
    const parameter_list params{{"texture", std::string("t")}, {"uv_mapping", std::string("cylindric")}};
    apply_uv_mapping(m, parse_uv_mapping_mode(params, "uv_mapping"), params, 0);
    EXPECT_FLOAT_EQ(m.vertices[0].uv.u, 0.25f);
    EXPECT_FLOAT_EQ(m.vertices[1].uv.u, 0.5f);
    EXPECT_FLOAT_EQ(m.vertices[2].uv.u, 0.75f);
    EXPECT_FLOAT_EQ(m.vertices[3].uv.u, 0.0f);  // on the seam with u 0: the angle, 0
    EXPECT_FLOAT_EQ(m.vertices[4].uv.u, 1.0f);  // on the seam with u past the middle: kept
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m.vertices[i].uv.v, 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[4].uv.v, 0.0f);
    // The cap vertex takes the planar projection about y.
    EXPECT_FLOAT_EQ(m.vertices[5].uv.u, 1.0f);
    EXPECT_FLOAT_EQ(m.vertices[5].uv.v, 0.5f);

    // About x with sizes: u divides by the mean of the z and y sizes and adds the mean shift.
    renderer::mesh side = mesh_of({vertex({0, 0, 1}, {0, 0, 1}), vertex({2, 0, -1}, {0, 0, -1}),
                                   vertex({1, 1, 0}, {0, 1, 0})});
    apply_uv_mapping(side, uv_cylindrical,
                     {{"texture", std::string("t")}, {"uv_axis", std::string("x")}, {"texture_size_y", 3.0f},
                      {"texture_shift_z", 0.5f}},
                     0);
    // Centre (1, 0.5, 0): vertex 0 has d1 = -0.5, d2 = 1.
    const float turn = std::atan2(1.0f, -0.5f) / (2.0f * 3.1415927f);
    EXPECT_FLOAT_EQ(side.vertices[0].uv.u, turn / 2.0f + 0.25f);
    EXPECT_FLOAT_EQ(side.vertices[0].uv.v, 1.0f);
    EXPECT_FLOAT_EQ(side.vertices[1].uv.v, 0.0f);
}

TEST(UvMapping, SphericalAnglesPolesAndSeam) {
    // Bounds (-1,0,-1)..(1,2,1), centre (0,1,0).
    renderer::mesh m = mesh_of({vertex({1, 1, 0}, {1, 0, 0}), vertex({0, 2, 0}, {0, 1, 0}, 0.3f),
                                vertex({0, 1, 1}, {0, 0, 1}), vertex({1, 1, 0}, {1, 0, 0}, 0.9f),
                                vertex({-1, 0, -1}, {0, -1, 0})});
    apply_uv_mapping(m, uv_spherical, {{"texture", std::string("t")}, {"texture_shift_y", 0.5f}}, 0);
    EXPECT_FLOAT_EQ(m.vertices[0].uv.u, 0.0f);
    EXPECT_FLOAT_EQ(m.vertices[0].uv.v, 1.0f);   // acos(0) / pi + 0.5
    EXPECT_FLOAT_EQ(m.vertices[1].uv.u, 0.3f);   // on the pole: kept
    EXPECT_FLOAT_EQ(m.vertices[1].uv.v, 0.5f);   // acos(1) = 0
    EXPECT_FLOAT_EQ(m.vertices[2].uv.u, 0.25f);
    EXPECT_FLOAT_EQ(m.vertices[3].uv.u, 0.9f);   // on the seam past the middle: kept
    const core::vec3 d = core::normalize(core::vec3{-1, -1, -1});
    float turn = std::atan2(d.z, d.x);
    turn += 2.0f * 3.1415927f;
    EXPECT_FLOAT_EQ(m.vertices[4].uv.u, turn / (2.0f * 3.1415927f));
    EXPECT_FLOAT_EQ(m.vertices[4].uv.v, std::acos(d.y) / 3.1415927f + 0.5f);
}

TEST(UvMapping, BaseColourChannelsAndMainTexture) {
    struct colour_case {
        parameter_list params;
        renderer::color_u8 expected;
    };
    const std::vector<colour_case> cases = {
        {{}, {10, 20, 30, 40}},
        {{{"base_color_g", 40}}, {255, 40, 255, 40}},
        {{{"base_color_g", 300}}, {255, 255, 255, 40}},
        {{{"base_color_r", std::string("red")}, {"base_color_b", -5}}, {255, 255, 0, 40}},
        {{{"base_color_r", 12.6f}}, {13, 255, 255, 40}},
    };
    for (const colour_case& c : cases) {
        renderer::mesh m = three_facings();
        for (auto& v : m.vertices) v.color = {10, 20, 30, 40};
        apply_base_color(m, c.params);
        for (const auto& v : m.vertices) EXPECT_EQ(v.color, c.expected);
    }

    std::uint8_t texel[4] = {1, 2, 3, 4};
    auto image = std::make_shared<const core::pixel_data>(core::pixel_data{texel, 1, 1});
    renderer::mesh m = three_facings();
    m.material_texture_ids = {"a", "b"};
    m.material_textures = {nullptr, nullptr};
    m.material_texture_owners.resize(2);
    set_mesh_texture(m, image, "wood");
    EXPECT_EQ(m.texture, image.get());
    EXPECT_EQ(m.material_texture_ids, std::vector<std::string>{"wood"});
    ASSERT_EQ(m.material_textures.size(), 1u);
    EXPECT_EQ(m.material_textures[0], image.get());
    set_mesh_texture(m, nullptr, "missing");
    EXPECT_EQ(m.texture, nullptr);
    EXPECT_EQ(m.material_texture_ids, std::vector<std::string>{""});
    EXPECT_EQ(m.material_textures, std::vector<const core::pixel_data*>{nullptr});
}

TEST(TemplateParameters, PrimitiveIdsAndTheRecipeOrder) {
    EXPECT_EQ(primitive_template_id("cube"), "mesh.primitive.cube");
    EXPECT_EQ(primitive_template_id("sphere"), "mesh.primitive.sphere");
    EXPECT_EQ(primitive_template_id("cone"), "mesh.primitive.cone");
    EXPECT_EQ(primitive_template_id("Cube"), "");
    EXPECT_EQ(primitive_template_id(""), "");

    object_asset asset;
    asset.params = {{"template_id", std::string("mesh.primitive.cube")}, {"texture", std::string("t")},
                    {"major_radius", 9.0f}};
    asset.recipe.source.primitive = "torus";
    asset.recipe.source.params = {{"major_radius", 2.0f}};
    EXPECT_EQ(collect_template_parameters(asset), asset.params) << "not a recipe: its own parameters";

    asset.source_kind = object_source_kind::recipe;
    const parameter_list expected{{"template_id", std::string("mesh.primitive.torus")},
                                  {"major_radius", 2.0f},
                                  {"texture", std::string("t")}};
    EXPECT_EQ(collect_template_parameters(asset), expected);
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
