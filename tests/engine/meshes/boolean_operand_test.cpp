/*
 * Checks how the placement and shape parameters of a boolean operator become the second mesh that
 * it works with. The migration is tested by comparing parameter lists alone, while the remaining
 * tests build real meshes through operand_of, which makes a new primitive builder and resource
 * manager on each call so that nothing carries over. error_of runs the same path and turns the
 * exception into text, so that failures can be compared by their wording.
 */
#include "engine/meshes/boolean_operand.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/assets/mesh_registry.h"
#include "engine/meshes/template_fixture.h"

namespace velmar::gamedev::engine::assets {
namespace {

const TemplateRegistry& templates() { return fixtures::shipped_templates(); }

mesh_recipe_operator boolean(parameter_list params, const char* type = "boolean_subtract") {
    mesh_recipe_operator op;
    op.id = "op_1";
    op.type = type;
    op.params = std::move(params);
    return op;
}

renderer::mesh operand_of(const mesh_recipe_operator& op) {
    renderer::primitive_builder builder;
    resource_manager resources;
    return resolve_boolean_operand(templates(), builder, resources, op);
}

// Only std::runtime_error is turned into text; another exception type escapes and fails the test,
// and a call that succeeds shows up as "no error" in the comparison.
std::string error_of(const mesh_recipe_operator& op) {
    try {
        (void)operand_of(op);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(BooleanOperand, LegacyTransformsBecomeOperandOperatorsOnACopy) {
    mesh_recipe_operator op = boolean({{"sx", 2.0f}, {"keep", 1}, {"rx", 0.00005f}, {"x", 0}});
    // Two operators already in the list make the migrated one the third, which is where the 3 in
    // its id comes from. The rotation of 0.00005 and the translation of 0 count as no change: they
    // add no operator, yet they are still removed from the parameters.
    op.operand_operators.resize(2);
    const mesh_recipe_operator stored = op;
    const mesh_recipe_operator migrated = migrate_boolean_operand(op);
    EXPECT_EQ(op.params, stored.params) << "the stored operator keeps its parameters";
    ASSERT_EQ(migrated.operand_operators.size(), 3u);
    const mesh_recipe_operator& added = migrated.operand_operators[2];
    EXPECT_EQ(added.id, "migrated_scale_3");
    EXPECT_EQ(added.type, "scale");
    EXPECT_TRUE(added.enabled);
    EXPECT_EQ(added.params, (parameter_list{{"x", 2.0f}, {"y", 1.0f}, {"z", 1.0f}}));
    EXPECT_EQ(migrated.params, (parameter_list{{"keep", 1}}));

    // Whatever the order of the parameters, scale comes first, then rotation, then translation, so
    // that the offset is neither scaled nor turned.
    const mesh_recipe_operator all =
        migrate_boolean_operand(boolean({{"x", 1.0f}, {"rz", 45.0f}, {"sy", 0.5f}, {"x", 9.0f}}, "boolean_union"));
    ASSERT_EQ(all.operand_operators.size(), 3u);
    EXPECT_EQ(all.operand_operators[0].id, "migrated_scale_1");
    EXPECT_EQ(all.operand_operators[1].id, "migrated_rotate_2");
    EXPECT_EQ(all.operand_operators[2].id, "migrated_translate_3");
    EXPECT_EQ(all.operand_operators[2].params[0], (parameter{"x", 1.0f})) << "the first entry of a name counts";
    EXPECT_TRUE(all.params.empty()) << "every entry of the nine names goes";

    // For a translate operator x is its own parameter, so the migration must leave it where it is.
    const mesh_recipe_operator other = boolean({{"x", 3.0f}}, "translate");
    EXPECT_EQ(migrate_boolean_operand(other).params, other.params);
    EXPECT_TRUE(migrate_boolean_operand(other).operand_operators.empty());
}

TEST(BooleanOperand, DefaultCubeAndItsFallbacks) {
    renderer::primitive_builder builder;
    const parameter_list cube_defaults = templates().resolve_mesh_parameters({{"template_id", std::string("mesh.primitive.cube")}});
    renderer::mesh expected = build_generated_mesh("mesh.cube", MeshBuildContext{&cube_defaults, &builder, nullptr, 0});
    expected.update_bounds();
    // A primitive that is not a string, like the 3 here, falls back to the cube just as a missing
    // one does; a string that names no known shape throws instead.
    for (const parameter_list& params : {parameter_list{}, parameter_list{{"primitive", 3}}}) {
        const renderer::mesh m = operand_of(boolean(params));
        ASSERT_EQ(m.vertices.size(), expected.vertices.size());
        for (std::size_t i = 0; i < m.vertices.size(); ++i) EXPECT_EQ(m.vertices[i].position, expected.vertices[i].position);
        EXPECT_EQ(m.material_texture_ids, std::vector<std::string>{""});
    }
    EXPECT_EQ(error_of(boolean({{"primitive", std::string("pyramid")}})),
              "Unsupported boolean operand primitive 'pyramid'");
    EXPECT_EQ(error_of(boolean({{"primitive", std::string("sphere")}, {"rings", std::string("many")}})),
              "Param 'rings' must be numeric");
}

TEST(BooleanOperand, PrimitiveParametersColourAndOperandOperators) {
    mesh_recipe_operator op = boolean({{"primitive", std::string("sphere")},
                                       {"radius", 2.0f},
                                       {"base_color_r", 10},
                                       {"x", 5.0f},
                                       {"sy", 0.5f}});
    mesh_recipe_operator lift;
    lift.id = "operand_op_1";
    lift.type = "translate";
    lift.params = {{"z", 1.0f}};
    op.operand_operators.push_back(lift);
    const mesh_recipe_operator stored = op;

    const renderer::mesh first = operand_of(op);
    EXPECT_NEAR(first.bounds.center.x, 5.0f, 1e-4f) << "legacy translation after the operand operators";
    EXPECT_NEAR(first.bounds.center.z, 1.0f, 1e-4f);
    EXPECT_NEAR(first.bounds.max.y - first.bounds.min.y, 2.0f, 1e-3f) << "radius 2 scaled by 0.5 in y";
    EXPECT_NEAR(first.bounds.max.x - first.bounds.min.x, 4.0f, 1e-3f);
    for (const auto& v : first.vertices) EXPECT_EQ(v.color.r, 10);

    // Resolving must work on a copy: with the migrated steps written back into op and its
    // parameters left in place, a second run would scale and move the sphere twice.
    const renderer::mesh second = operand_of(op);
    ASSERT_EQ(second.vertices.size(), first.vertices.size());
    for (std::size_t i = 0; i < first.vertices.size(); ++i) EXPECT_EQ(second.vertices[i].position, first.vertices[i].position);
    EXPECT_EQ(op.params, stored.params);
    EXPECT_EQ(op.operand_operators.size(), 1u);
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
