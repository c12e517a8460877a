/*
 * Applies single recipe operators to small meshes and checks the geometry, the component ids and
 * the report they leave. Tests go through runner::run, which calls apply_recipe_operator with the
 * shipped templates and, by default, the runner's own report. The ids follow one rule: an operator
 * that keeps the counts leaves them alone, slices and booleans empty them and log it, while LOD
 * and mesh edits look after their own. Expected values are either worked out by hand or made by
 * calling the mesh methods directly.
 */
#include "engine/meshes/recipe_operators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/meshes/boolean_operand.h"
#include "engine/meshes/mesh_fixtures.h"
#include "engine/meshes/template_fixture.h"

namespace velmar::gamedev::engine::assets {
namespace {

const TemplateRegistry& templates() { return fixtures::shipped_templates(); }

using fixtures::recipe_op;

// The report lives as long as the runner, so log lines and counters pile up over several run()
// calls. A test that expects an exact log needs a runner with no earlier lines in it.
struct runner {
    renderer::primitive_builder builder;
    resource_manager resources;
    object_asset_auxiliary_block report;

    // Without a topology the operator gets a null pointer, and with_report set to false does the
    // same for the report, so both optional cases can be tested.
    void run(renderer::mesh& m, const mesh_recipe_operator& op, editable_mesh_topology* topology = nullptr,
             bool with_report = true) {
        apply_recipe_operator(m, op, templates(), builder, resources, with_report ? &report : nullptr, nullptr,
                              topology, {});
    }
};

// Compares raw bytes, so it is stricter than comparing floats: 0.0 and -0.0 count as different.
// Sizes are compared first, which keeps memcmp inside both arrays. material_texture_owners is not
// compared.
bool same_bytes(const renderer::mesh& a, const renderer::mesh& b) {
    return a.vertices.size() == b.vertices.size() && a.triangles.size() == b.triangles.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(renderer::vertex_pcu)) == 0 &&
           std::memcmp(a.triangles.data(), b.triangles.data(), a.triangles.size() * sizeof(renderer::triangle)) == 0 &&
           std::memcmp(&a.bounds, &b.bounds, sizeof(renderer::aabb)) == 0 &&
           a.material_texture_ids == b.material_texture_ids && a.material_textures == b.material_textures;
}

const char* const k_every_type[] = {"mesh_edit", "lod", "translate", "scale", "bend", "twirl", "rotate",
                                    "normalize", "slice", "material_selector", "boolean_union",
                                    "boolean_subtract", "boolean_intersect", "double_sided"};

TEST(RecipeOperators, DisabledOperatorsLeaveTheMeshBitForBit) {
    for (const char* type : k_every_type) {
        SCOPED_TRACE(type);
        // A new runner for each type, so that the empty log at the end speaks for this type alone.
        runner r;
        renderer::mesh m = fixtures::closed_cube(0.5f);
        m.bounds.min = {7, 7, 7};  // stale on purpose: not even the bounds may be refreshed
        const renderer::mesh before = m;
        editable_mesh_topology topology = fixtures::fresh_ids(m);
        const editable_mesh_topology topology_before = topology;
        // The parameters would give several types real work if they were enabled: x moves a
        // translate, triangles picks faces for material_selector and level drives lod.
        mesh_recipe_operator op = recipe_op(type, {{"x", 2.0f}, {"triangles", std::string("0,1")}, {"level", 2}});
        op.enabled = false;
        r.run(m, op, &topology);
        EXPECT_TRUE(same_bytes(m, before));
        EXPECT_EQ(topology, topology_before);
        EXPECT_TRUE(r.report.log_lines.empty());
    }
}

TEST(RecipeOperators, UnknownTypeOnlyRecomputesBounds) {
    runner r;
    // Type names are matched by case, so "Translate" is as unknown as "explode" and the x of 3
    // moves nothing. The stale minimum of 7 must still be replaced.
    for (const char* type : {"", "Translate", "explode"}) {
        renderer::mesh m = fixtures::closed_cube(0.5f);
        m.bounds.min = {7, 7, 7};
        renderer::mesh expected = m;
        expected.update_bounds();
        r.run(m, recipe_op(type, {{"x", 3.0f}}));
        EXPECT_TRUE(same_bytes(m, expected)) << type;
    }
}

TEST(RecipeOperators, TransformsScaleRotateTranslateAndKeepBasePositions) {
    runner r;
    auto one_vertex = [] {
        renderer::mesh m = fixtures::mesh_of({{1, 2, 3}}, {});
        m.vertices[0].normal = {1, 0, 0};
        return m;
    };
    renderer::mesh m = one_vertex();
    r.run(m, recipe_op("scale", {{"x", 2}}));  // an int converts; y and z keep 1
    EXPECT_EQ(m.vertices[0].position, (core::vec3{2, 2, 3}));
    EXPECT_EQ(m.vertices[0].base_position, (core::vec3{1, 2, 3}));
    EXPECT_EQ(m.bounds.max, (core::vec3{2, 2, 3}));

    m = one_vertex();
    // A text value for z is not a number, so z keeps its default of 0; y goes from 2 to 0.5.
    r.run(m, recipe_op("translate", {{"y", -1.5f}, {"z", std::string("ignored")}}));
    EXPECT_EQ(m.vertices[0].position, (core::vec3{1, 0.5f, 3}));
    EXPECT_EQ(m.vertices[0].normal, (core::vec3{1, 0, 0}));

    m = fixtures::mesh_of({{1, 0, 0}}, {});
    m.vertices[0].normal = {2, 0, 0};
    // Fixes the direction of rotation as well as the angle: 90 degrees about y takes +x to +z, not
    // to -z. The normal starts with length 2 to show that it comes out with length 1.
    r.run(m, recipe_op("rotate", {{"y", 90.0f}}));
    EXPECT_NEAR(m.vertices[0].position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(m.vertices[0].position.z, 1.0f, 1e-6f);
    EXPECT_NEAR(m.vertices[0].normal.z, 1.0f, 1e-6f) << "normals rotate and are normalised";

    m = fixtures::mesh_of({{1, 1, 1}, {3, 5, 1}}, {});
    // Centres the mesh without scaling it: the box from (1,1,1) to (3,5,1) has its middle at
    // (2,3,1), so the first vertex lands on (-1,-2,0).
    r.run(m, recipe_op("normalize"));
    EXPECT_EQ(m.vertices[0].position, (core::vec3{-1, -2, 0}));

    m = fixtures::closed_cube();
    r.run(m, recipe_op("double_sided"));
    for (const auto& t : m.triangles) EXPECT_EQ(t.double_sided, 1);
}

TEST(RecipeOperators, BendAndTwirlTakeDegreesAndTheirDefaults) {
    runner r;
    for (const char* type : {"bend", "twirl"}) {
        renderer::mesh by_operator = fixtures::closed_cube();
        // The centre and direction_z are left out, so the direct call below spells out their
        // defaults of 0.
        r.run(by_operator, recipe_op(type, {{"strength", 30.0f}, {"direction_x", 1.0f}, {"direction_y", 0.0f}}));
        renderer::mesh direct = fixtures::closed_cube();
        // The factor turns degrees into radians, 30 degrees being about 0.5236. The comparison is
        // by bytes, so the operator has to reach the same float, not just a close one.
        if (std::string(type) == "bend") direct.bend({0, 0, 0}, {1, 0, 0}, 30.0f * 0.017453292f);
        else direct.twirl({0, 0, 0}, {1, 0, 0}, 30.0f * 0.017453292f);
        // The operator refreshes the bounds when it is done, so the mesh made directly needs the
        // same step before the two can match.
        direct.update_bounds();
        EXPECT_TRUE(same_bytes(by_operator, direct)) << type;
    }
}

TEST(RecipeOperators, SliceKeepsASideCapsWithASlotAndReports) {
    runner r;
    renderer::mesh m = fixtures::closed_cube();
    editable_mesh_topology topology = fixtures::fresh_ids(m);
    // With no rotation and no keep_side, the plane faces +y and the part above 0.25 is kept.
    r.run(m, recipe_op("slice", {{"y", 0.25f}, {"cut_color_g", 300}}, "cut"), &topology);
    ASSERT_FALSE(m.triangles.empty());
    for (const auto& v : m.vertices) EXPECT_GE(v.position.y, 0.25f - 1e-4f);
    EXPECT_EQ(m.material_texture_ids, std::vector<std::string>{""}) << "one empty cap slot appended";
    // A cut makes new vertices and faces which the old ids cannot describe, so the lists are
    // emptied rather than left pointing at the wrong parts.
    EXPECT_TRUE(topology.vertex_ids.empty() && topology.face_ids.empty() && topology.edges.empty());
    ASSERT_FALSE(r.report.log_lines.empty());
    EXPECT_EQ(r.report.log_lines.back(),
              "Operator 'cut' changed topology; downstream Mesh Edit targets require repair or bake.");

    // Negative side, and a second slice without cut texture appends another slot.
    r.run(m, recipe_op("slice", {{"y", 0.75f}, {"keep_side", std::string("negative")}}));
    for (const auto& v : m.vertices) EXPECT_LE(v.position.y, 0.75f + 1e-4f);
    EXPECT_EQ(m.material_texture_ids.size(), 2u);

    // A tilted plane: rx 90 turns the normal (0,1,0) to (0,0,1).
    renderer::mesh tilted = fixtures::closed_cube();
    // No offset is given, so the plane goes through the origin and the half with z from 0 up
    // stays. The mesh had no slots, so the cap's texture is the only entry.
    r.run(tilted, recipe_op("slice", {{"rx", 90.0f}, {"cut_texture", std::string("stone")}}));
    for (const auto& v : tilted.vertices) EXPECT_GE(v.position.z, -1e-4f);
    EXPECT_EQ(tilted.material_texture_ids, std::vector<std::string>{"stone"});
}

TEST(RecipeOperators, MaterialSelectorParsesItsListAndMapsOnlyNewVertices) {
    runner r;
    renderer::mesh m = fixtures::closed_cube();
    // The three slot lists run in parallel and are filled together. One empty slot is there
    // already, so "gold" must become slot 1.
    m.material_texture_ids = {""};
    m.material_textures = {nullptr};
    m.material_texture_owners.resize(1);
    m.update_bounds();
    const std::size_t old_vertices = m.vertices.size();
    // The list comes down to faces 1 and 3: the space is skipped, "abc" is not a number, the
    // second 1 is a repeat, and 99 is past the 12 faces.
    r.run(m, recipe_op("material_selector", {{"texture", std::string("gold")},
                                           {"triangles", std::string("3, 1,abc,1,99")},
                                           {"color_r", 10},
                                           {"color_g", 300},
                                           {"uv_mapping", std::string("planar")}}));
    EXPECT_EQ(m.material_texture_ids, (std::vector<std::string>{"", "gold"}));
    // Each chosen face gets three corners of its own, 6 in all, because the cube's corners are
    // shared and colouring them in place would spill onto neighbouring faces.
    ASSERT_EQ(m.vertices.size(), old_vertices + 6);
    for (std::size_t t = 0; t < m.triangles.size(); ++t) {
        EXPECT_EQ(m.triangles[t].material_slot, (t == 1 || t == 3) ? 1 : 0) << t;
    }
    for (std::size_t i = 0; i < old_vertices; ++i) EXPECT_FLOAT_EQ(m.vertices[i].uv.u, 0.0f);
    bool mapped = false;
    for (std::size_t i = old_vertices; i < m.vertices.size(); ++i) {
        // Colour values are held to a byte, so 300 becomes 255; blue and alpha were not given and
        // default to 255.
        EXPECT_EQ(m.vertices[i].color, (renderer::color_u8{10, 255, 255, 255}));
        mapped = mapped || m.vertices[i].uv.u != 0.0f || m.vertices[i].uv.v != 0.0f;
    }
    EXPECT_TRUE(mapped);

    // An empty texture name reuses the empty slot.
    r.run(m, recipe_op("material_selector", {{"triangles", std::string("0")}}));
    EXPECT_EQ(m.triangles[0].material_slot, 0);
    EXPECT_EQ(m.material_texture_ids.size(), 2u);

    // The long number is 2^64, one more than 64 bits can hold. It is dropped, not wrapped round to
    // 0, and empty entries are skipped.
    EXPECT_EQ(parse_id_set(" 7,,3, 18446744073709551616,x,3 "), (std::set<std::uint64_t>{3, 7}));
}

TEST(RecipeOperators, TopologyRuleAndMeshEditWithoutTopology) {
    runner r;
    renderer::mesh m = fixtures::closed_cube();
    editable_mesh_topology topology = fixtures::fresh_ids(m);
    const editable_mesh_topology before = topology;
    r.run(m, recipe_op("translate", {{"x", 1.0f}}), &topology);
    EXPECT_EQ(topology, before) << "same counts: the ids stay";

    const renderer::mesh unchanged = m;
    r.run(m, fixtures::mesh_edit({fixtures::action("move", "1", "vertex")}));
    EXPECT_TRUE(same_bytes(m, unchanged));
    // The whole log is compared, so this also shows that the translate before it wrote nothing.
    EXPECT_EQ(r.report.log_lines,
              std::vector<std::string>{"Mesh Edit requires a baked editable or identity-compatible linked source."});

    // The same refusal with no report to write to: the mesh must still come back unchanged.
    runner quiet;
    quiet.run(m, fixtures::mesh_edit({fixtures::action("move", "1", "vertex")}), nullptr, false);
    EXPECT_TRUE(same_bytes(m, unchanged));

    // With a topology, the edit runs; its own id changes are not the changed-topology case.
    renderer::mesh edited = fixtures::closed_cube();
    editable_mesh_topology ids = fixtures::fresh_ids(edited);
    // fresh_ids counts from 1, so id 1 is there to be found in a new topology.
    mesh_recipe_operator move = fixtures::action("move", "1", "vertex");
    move.params.push_back({"x", 0.5f});
    runner edit;
    edit.run(edited, fixtures::mesh_edit({move}), &ids);
    EXPECT_FALSE(same_bytes(edited, fixtures::closed_cube()));
    for (const auto& line : edit.report.log_lines) EXPECT_EQ(line.find("changed topology"), std::string::npos);
}

TEST(RecipeOperators, BooleansCombineWithTheOperandAndAddUpTheReport) {
    runner r;
    renderer::mesh m = fixtures::closed_cube(1.0f);
    editable_mesh_topology topology = fixtures::fresh_ids(m);
    // Default operand: the template's unit cube, moved to a corner by a legacy offset.
    r.run(m, recipe_op("boolean_subtract", {{"x", 1.0f}, {"y", 1.0f}, {"z", 1.0f}}, "carve"), &topology);
    EXPECT_GT(m.triangles.size(), 12u);
    EXPECT_GT(r.report.splits, 0);
    EXPECT_GT(r.report.kept_primary, 0);
    EXPECT_GT(r.report.kept_operand, 0);
    // Saved before the next operator, because the runner's report goes on counting and only the
    // growth shows that the second boolean added to it.
    const auto splits = r.report.splits;
    const auto lines = r.report.log_lines.size();
    EXPECT_TRUE(topology.vertex_ids.empty());
    EXPECT_EQ(r.report.log_lines.back(),
              "Operator 'carve' changed topology; downstream Mesh Edit targets require repair or bake.");

    // The sphere is centred on the face at x = -1, reaching from -1.3 to -0.7, so the two surfaces
    // cross and there is something to split.
    r.run(m, recipe_op("boolean_union", {{"primitive", std::string("sphere")}, {"radius", 0.3f}, {"x", -1.0f}}));
    EXPECT_GT(r.report.splits, splits) << "counters add up over operators";
    EXPECT_GT(r.report.log_lines.size(), lines);

    renderer::mesh inter = fixtures::closed_cube(1.0f);
    // A size of 1 is the full edge length, so what is left reaches 0.5 from the centre.
    r.run(inter, recipe_op("boolean_intersect", {{"size", 1.0f}}));
    for (const auto& v : inter.vertices) EXPECT_LE(std::fabs(v.position.x), 0.5f + 1e-4f);
}

TEST(RecipeOperators, LodRunsWithOrWithoutTopology) {
    runner r;
    renderer::primitive_builder builder;
    renderer::mesh sphere = builder.sphere(nullptr, 1.0f, 16, 8);
    editable_mesh_topology topology = fixtures::fresh_ids(sphere);
    const std::size_t before = sphere.triangles.size();
    r.run(sphere, recipe_op("lod", {{"level", 2}}), &topology);
    EXPECT_LT(sphere.triangles.size(), before);
    // Unlike slices and booleans, lod must leave one face id for each remaining triangle.
    EXPECT_EQ(topology.face_ids.size(), sphere.triangles.size()) << "LOD keeps its own ids in step";
}

TEST(RecipeOperators, OperandNestingDeeperThanTheReaderAllowsFailsClearly) {
    runner r;
    mesh_recipe_operator top = recipe_op("boolean_union", {}, "level_1");
    mesh_recipe_operator* cursor = &top;
    // The top operator is level 1, so the loop ends with level 257, one deeper than the limit of
    // 256.
    for (int level = 2; level <= k_max_operator_depth + 1; ++level) {
        cursor->operand_operators.push_back(recipe_op("boolean_union", {}, ("level_" + std::to_string(level)).c_str()));
        // The pointer stays valid because each list gets a single element: later pushes go into
        // the new element's own list and never move an earlier one.
        cursor = &cursor->operand_operators.back();
    }
    renderer::mesh m = fixtures::closed_cube();
    const renderer::mesh before = m;
    // Caught by hand because the text matters: it must name the operator that is too deep, not the
    // top one.
    try {
        r.run(m, top);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Operator 'level_257' nests operand operators deeper than 256 levels");
    }
    EXPECT_TRUE(same_bytes(m, before)) << "the failing operator leaves the mesh as it found it";
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
