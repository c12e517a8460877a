/*
 * Tests three groups of checks: template references in asset parameters, the motion values and
 * duration of modifiers, and the string predicates for recipes. The first two run tables in which
 * each row gets a new issue list, its messages are compared in order, and all_unlocated must hold
 * as well. Template rows share one registry that is loaded on first use, or pass a null pointer to
 * run without one. The predicates are called directly with accepted and rejected spellings.
 */
#include "engine/assets/template_registry.h"
#include "engine/project/object_asset.h"
#include "engine/project/texture_asset.h"
#include "engine/project_validation/identifier_checks.h"
#include "engine/project_validation/modifier_check.h"
#include "engine/project_validation/recipe_predicates.h"
#include "engine/project_validation/template_check.h"

#include "engine/project_validation/issue_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace engine = velmar::gamedev::engine;
namespace validation = velmar::gamedev::engine::project_validation;
using validation_test::messages;
using strings = std::vector<std::string>;

namespace {

// Holds one texture template and one mesh template, so that a row can also ask for an id that
// exists under the wrong kind.
const engine::assets::TemplateRegistry& registry() {
    static engine::assets::TemplateRegistry r;
    // A static initialised by a lambda loads the text once, on the first call. It must come after
    // r, which the lambda fills.
    static const bool loaded = [] {
        std::string error;
        const bool ok = r.load_text(
            "texture_template { id tex.checker kind procedural generator_id texture.checkerboard }\n"
            "mesh_template { id mesh.cube kind primitive }\n",
            &error);
        // Reports a failed load with the parser's message. ASSERT_TRUE would not compile here,
        // since it returns without a value and this lambda returns bool.
        EXPECT_TRUE(ok) << error;
        return ok;
    }();
    (void)loaded;
    return r;
}

}  // namespace

TEST(TemplateReference, MissingInvalidAndUnknownIds) {
    // is_texture selects both the asset type and the kind of template searched. with_registry set
    // to false passes a null registry.
    struct row {
        engine::parameter_list params;
        bool is_texture;
        bool with_registry;
        strings expected;
    };
    using engine::parameter;
    // A missing or badly typed id is reported even without a registry, but an unknown one such as
    // "nope" needs a registry to be noticed. An empty string gets the same message as a number.
    // Kinds are kept apart: "tex.checker" is unknown to an object asset and "mesh.cube" is unknown
    // to a texture.
    const row rows[] = {
        {{}, true, false, {"Texture 't1' is missing template_id"}},
        {{parameter{"template", std::string("tex.checker")}}, true, true, {"Texture 't1' is missing template_id"}},
        {{parameter{"template_id", 5}}, true, false, {"Texture 't1' has invalid non-string template_id"}},
        {{parameter{"template_id", 1.5f}}, true, true, {"Texture 't1' has invalid non-string template_id"}},
        {{parameter{"template_id", std::string()}}, true, true, {"Texture 't1' has invalid non-string template_id"}},
        {{parameter{"template_id", std::string("nope")}}, true, false, {}},
        {{parameter{"template_id", std::string("nope")}}, true, true,
         {"Texture 't1' references unknown template 'nope'"}},
        {{parameter{"template_id", std::string("tex.checker")}}, true, true, {}},
        // Only the first entry with the name counts.
        {{parameter{"template_id", std::string("tex.checker")}, parameter{"template_id", 3}}, true, true, {}},
        {{parameter{"template_id", std::string("tex.checker")}}, false, true,
         {"Object asset 't1' references unknown template 'tex.checker'"}},
        {{parameter{"template_id", std::string("mesh.cube")}}, false, true, {}},
        {{parameter{"template_id", std::string("mesh.cube")}}, true, true,
         {"Texture 't1' references unknown template 'mesh.cube'"}},
    };
    for (const row& r : rows) {
        std::vector<validation::issue> issues;
        const engine::assets::TemplateRegistry* templates = r.with_registry ? &registry() : nullptr;
        if (r.is_texture) {
            engine::texture_asset texture;
            texture.id = "t1";
            texture.params = r.params;
            // The flag has to agree with the asset type: true searches texture templates, and
            // false in the other branch searches mesh templates.
            validation::check_template_reference(texture.params, "Texture", texture, templates, true, issues);
        } else {
            engine::object_asset asset;
            asset.id = "t1";
            asset.params = r.params;
            validation::check_template_reference(asset.params, "Object asset", asset, templates, false, issues);
        }
        EXPECT_EQ(messages(issues), r.expected);
        EXPECT_TRUE(validation_test::all_unlocated(issues));
    }
}

namespace {

// The motion values are set to non-zero for all the types used below, so a test can zero one field
// and get just that message. Looping forever keeps the duration out of play until a test changes
// it.
engine::modifier make_modifier(std::int32_t type) {
    engine::modifier m;
    m.name = "Spin";
    m.type = type;
    m.loop = engine::modifier_loop::repeat_forever;
    m.angular_velocity[1] = 1.0f;
    m.radius = 1.0f;
    m.angular_speed = 1.0f;
    m.amplitude = 1.0f;
    m.frequency = 1.0f;
    return m;
}

}  // namespace

TEST(ModifierCheck, ZeroMotionValuesAndNegativeDuration) {
    namespace type = engine::modifier_type;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* name;
        engine::modifier m;
        strings expected;
    };
    std::vector<row> rows;
    // Types 0 to 5 must all pass with these values, so the messages in later rows come from the
    // fields changed there.
    for (std::int32_t t : {0, 1, 2, 3, 4, 5}) rows.push_back({"valid", make_modifier(t), {}});
    {
        // Each push_back copies m, so later edits build on earlier ones without changing the rows
        // already stored.
        engine::modifier m = make_modifier(type::orbit);
        m.radius = 0.0f;
        rows.push_back({"orbit radius", m, {"Modifier 'Spin' on 'object track 'Cube'' has zero orbit radius"}});
        // Negative zero equals zero, so it is reported as well, after the radius.
        m.angular_speed = -0.0f;
        rows.push_back({"orbit both, radius first", m,
                        {"Modifier 'Spin' on 'object track 'Cube'' has zero orbit radius",
                         "Modifier 'Spin' on 'object track 'Cube'' has zero orbit angular_speed"}});
        // The modifier still has a zero radius and speed, and now a negative one-shot duration
        // too. Being disabled silences all three.
        m.enabled = false;
        m.loop = engine::modifier_loop::none;
        m.duration = -1.0;
        rows.push_back({"disabled", m, {}});
    }
    {
        engine::modifier m = make_modifier(type::rotate_constant);
        m.angular_velocity[0] = 0.0f;
        m.angular_velocity[1] = 0.0f;
        // The velocity counts as zero when all three components are zero, so 0.001 on one axis is
        // enough to pass.
        m.angular_velocity[2] = 0.001f;
        rows.push_back({"tiny velocity", m, {}});
        m.angular_velocity[1] = -0.0f;
        m.angular_velocity[2] = 0.0f;
        rows.push_back({"zero velocity", m, {"Modifier 'Spin' on 'object track 'Cube'' has zero angular velocity"}});
        // NaN is not equal to zero, so the velocity no longer counts as zero.
        m.angular_velocity[0] = nan;
        rows.push_back({"NaN velocity is not zero", m, {}});
    }
    for (std::int32_t t : {type::sine, type::shake, type::pulse}) {
        engine::modifier m = make_modifier(t);
        m.amplitude = 0.0f;
        m.frequency = 0.0f;
        rows.push_back({"procedural",
                        m,
                        {"Modifier 'Spin' on 'object track 'Cube'' has zero procedural amplitude",
                         "Modifier 'Spin' on 'object track 'Cube'' has zero procedural frequency"}});
        // The comparison with zero is exact and has no tolerance, so even 1e-30 passes.
        m.amplitude = 1e-30f;
        m.frequency = nan;
        rows.push_back({"tiny amplitude and NaN frequency", m, {}});
    }
    {
        engine::modifier m = make_modifier(type::sine);
        // A looping modifier's duration is not examined. The same -1 is reported once the loop is
        // set to none.
        m.duration = -1.0;
        rows.push_back({"looping: duration untested", m, {}});
        m.loop = engine::modifier_loop::none;
        rows.push_back({"one-shot negative", m, {"Modifier 'Spin' on 'object track 'Cube'' has negative duration"}});
        // -0.0 is not less than zero, so it does not count as negative.
        m.duration = -0.0;
        rows.push_back({"one-shot -0.0", m, {}});
        m.duration = -1.0;
        // For type 5 the zero amplitude goes unreported, while the duration test still applies.
        m.type = 5;
        m.amplitude = 0.0f;
        rows.push_back({"type 5: duration only", m,
                        {"Modifier 'Spin' on 'object track 'Cube'' has negative duration"}});
    }
    for (const row& r : rows) {
        std::vector<validation::issue> issues;
        // The owner text is put in quotes as a whole, which is why the expected messages have
        // nested quotes around the track name.
        validation::check_modifier(r.m, "object track 'Cube'", issues);
        EXPECT_EQ(messages(issues), r.expected) << r.name;
        EXPECT_TRUE(validation_test::all_unlocated(issues));
    }
}

TEST(RecipePredicates, OperatorTypes) {
    for (const char* known : {"translate", "lod", "mesh_edit", "edit_bevel", "edit_create_face", "boolean_union",
                              "boolean_subtract", "boolean_intersect", "material_selector", "double_sided"}) {
        EXPECT_TRUE(validation::is_known_mesh_operator_type(known)) << known;
    }
    // Names must match exactly, including case and trailing spaces. A bare "edit_" is not a known
    // operator, although the prefix test below accepts it.
    for (const char* unknown : {"", "edit_", "boolean_xor", "boolean_difference", "Translate", "translate ", "edit"}) {
        EXPECT_FALSE(validation::is_known_mesh_operator_type(unknown)) << unknown;
    }
    // Looks at the prefix alone, underscore included, so nothing has to follow it and the rest of
    // the name is not verified.
    EXPECT_TRUE(validation::is_mesh_edit_operator_type("edit_"));
    EXPECT_TRUE(validation::is_mesh_edit_operator_type("edit_anything"));
    EXPECT_FALSE(validation::is_mesh_edit_operator_type("edit"));
    EXPECT_FALSE(validation::is_mesh_edit_operator_type("Edit_weld"));
    EXPECT_FALSE(validation::is_mesh_edit_operator_type(""));
}

TEST(RecipePredicates, ListItemsShadersAndProjections) {
    // The count is the number of commas plus one, except that an empty string gives 0. Empty items
    // count too, so "," gives 2 and "a,,b" gives 3.
    EXPECT_EQ(validation::count_list_items(""), 0u);
    EXPECT_EQ(validation::count_list_items("v1"), 1u);
    EXPECT_EQ(validation::count_list_items("v1,v2,v3"), 3u);
    EXPECT_EQ(validation::count_list_items(","), 2u);
    EXPECT_EQ(validation::count_list_items("a,,b"), 3u);
    // An empty shader id is accepted, whereas an empty caustics projection is rejected further
    // down.
    for (const char* s : {"", "default", "env_mapped_reflection", "bump"}) EXPECT_TRUE(validation::is_known_shader_id(s));
    for (const char* s : {"Default", "phong", " "}) EXPECT_FALSE(validation::is_known_shader_id(s));
    for (const char* s : {"uv", "world_xz", "world_xy"}) EXPECT_TRUE(validation::is_known_caustics_projection(s));
    for (const char* s : {"", "world_yz", "UV"}) EXPECT_FALSE(validation::is_known_caustics_projection(s));
}
