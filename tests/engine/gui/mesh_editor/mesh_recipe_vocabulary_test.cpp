/*
 * Pins the words, ids and parameter edits a mesh recipe is built on, and the way a stored mesh
 * object is turned into the record the modeler opens. The vocabulary tests compare literal
 * strings, because node ids and operator types are matched as text. The migration tests follow old
 * transform parameters into operand operators with ids unused in the recipe. The opening tests
 * then pass objects of each source kind through make_opening_record, which either converts them to
 * a recipe, keeps them editable as they are, or leaves them untouched with a reason for being read
 * only.
 */
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/gui/mesh_editor/legacy_operand_transforms.h"
#include "engine/gui/mesh_editor/mesh_opening_record.h"
#include "engine/meshes/template_parameters.h"
#include "recipe_fixture.h"

namespace velmar::gamedev::engine::gui {
namespace {

using recipe_test::make_op;

// Comparing whole vectors checks the order as well as the content, so inserting an operator
// anywhere but where this list has it fails. The caption is separate from the id: boolean_union is
// offered as Merge.
TEST(MeshRecipeVocabulary, OperatorTypesInOfferedOrder) {
    std::vector<std::string> shown;
    // Id and caption are joined into one string so that a mismatch prints both together.
    for (const mesh_operator_type& t : operator_types) shown.push_back(std::string(t.id) + "=" + std::string(t.caption));
    EXPECT_EQ(shown, (std::vector<std::string>{"translate=Translate", "rotate=Rotate", "scale=Scale",
                                                "normalize=Normalize", "bend=Bend", "twirl=Twirl", "slice=Slice",
                                                "lod=LOD", "double_sided=Double Sided", "mesh_edit=Mesh Edit",
                                                "boolean_union=Merge", "boolean_subtract=Subtract",
                                                "boolean_intersect=Intersect"}));
}

// A type without a label of its own comes back unchanged, which is why unknown text, the empty
// string and a trailing space all return themselves. The three booleans share one label, so the
// label cannot be mapped back to a type.
TEST(MeshRecipeVocabulary, DisplayLabels) {
    const std::pair<const char*, const char*> cases[] = {
        {"translate", "translate"},
        {"double_sided", "double_sided"},
        {"mesh_edit", "mesh edit"},
        {"lod", "LOD"},
        {"edit_subdivide", "subdivide faces"},
        {"edit_smooth", "smooth selection"},
        {"edit_bevel", "bevel edges"},
        {"edit_translate", "move selection"},
        {"edit_rotate", "rotate selection"},
        {"edit_scale", "scale selection"},
        {"edit_delete", "delete faces"},
        {"edit_flip", "flip winding"},
        {"edit_duplicate", "duplicate faces"},
        {"edit_detach", "detach faces"},
        {"edit_create_face", "create face"},
        {"edit_weld", "weld vertices"},
        {"edit_split_vertex", "split vertices"},
        {"edit_recalculate_normals", "recalculate normals"},
        {"edit_remove_degenerate", "remove degenerate faces"},
        {"edit_remove_orphans", "remove orphans"},
        {"boolean_union", "boolean"},
        {"boolean_subtract", "boolean"},
        {"boolean_intersect", "boolean"},
        {"bend", "bend"},
        {"material_selector", "material_selector"},
        {"Translate", "Translate"},  // no case folding
        {"LOD", "LOD"},
        {"mesh_edit ", "mesh_edit "},  // whole string
        {"", ""},
    };
    for (const auto& [type, label] : cases) EXPECT_EQ(operator_display_label(type), label) << type;
    // Walks the vocabulary's own list instead of the table above. An action added there without a
    // label would fall back to its id and fail here.
    for (std::string_view action : mesh_edit_action_types) {
        EXPECT_NE(operator_display_label(action), action) << "every edit action has a label of its own";
    }
}

// The id must be the prefix followed by exactly one known primitive name, with case respected.
// Anything before, after or instead of it gives an empty name, which callers can test for.
TEST(MeshRecipeVocabulary, PrimitiveFromTemplateId) {
    const std::pair<const char*, const char*> cases[] = {
        {"mesh.primitive.cube", "cube"},         {"mesh.primitive.torus", "torus"},
        {"mesh.primitive.cylinder", "cylinder"}, {"mesh.primitive.cone", "cone"},
        {"mesh.primitive.sphere", "sphere"},     {"mesh.primitive.Sphere", ""},
        {"mesh.primitive.", ""},                 {"mesh.primitive.plane", ""},
        {"mesh.snapshot.inline", ""},            {"x.mesh.primitive.cube", ""},
        {"mesh.primitive.cube.x", ""},           {"", ""},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(primitive_from_template_id(id), name) << id;
}

// A path holds one index per nesting level: the first picks from the recipe's top list, each later
// one from the operand list of the operator before it. So {3, 1} is operand 1 of top-level
// operator 3. An empty path names the top list itself.
TEST(MeshRecipeVocabulary, NodeIdsOfPaths) {
    EXPECT_EQ(operator_node_id({}), "mesh/operators");
    EXPECT_EQ(operator_node_id({0}), "mesh/operators/0");
    EXPECT_EQ(operator_node_id({3, 1}), "mesh/operators/3/source/operators/1");
    EXPECT_EQ(operator_node_id({2, 0, 5}), "mesh/operators/2/source/operators/0/source/operators/5");
    EXPECT_EQ(operator_node_id({10, 123}), "mesh/operators/10/source/operators/123");
    // The list id is the operator's id with "/source/operators" appended. Adding "/5" to the list
    // id of {2, 0} therefore gives the operator id of {2, 0, 5} above.
    EXPECT_EQ(operand_list_node_id({2}), "mesh/operators/2/source/operators");
    EXPECT_EQ(operand_list_node_id({2, 0}), "mesh/operators/2/source/operators/0/source/operators");
    EXPECT_EQ(k_source_node_id, "mesh/source");
}

// Ids are sorted as numbers, not as text, which would put 10 before 2. They are joined by bare
// commas, and an empty set gives an empty string.
TEST(MeshRecipeVocabulary, FormatIdList) {
    EXPECT_EQ(format_id_list({10, 2, 33}), "2,10,33");
    EXPECT_EQ(format_id_list({}), "");
    EXPECT_EQ(format_id_list({7}), "7");
    // The largest 64-bit value must print in full, so the ids may not pass through a signed or
    // narrower type on the way.
    EXPECT_EQ(format_id_list({0, 18446744073709551615ull}), "0,18446744073709551615");
}

// A parameter list is ordered and may repeat a name. A setter changes the first match in place,
// including its value type, and appends when there is none; removal takes out every match.
TEST(MeshRecipeVocabulary, ParameterSettersKeepPositionAndReplaceKind) {
    // "size" appears twice on purpose: the setter must change the one at index 1 and leave the 7
    // at the end alone.
    parameter_list params{{"a", 1}, {"size", std::string("big")}, {"b", 2.0f}, {"size", 7}};
    set_parameter_float(params, "size", 2.5f);
    EXPECT_EQ(params, (parameter_list{{"a", 1}, {"size", 2.5f}, {"b", 2.0f}, {"size", 7}}));
    set_parameter_int(params, "b", 4);
    set_parameter_string(params, "a", "text");
    EXPECT_EQ(params, (parameter_list{{"a", std::string("text")}, {"size", 2.5f}, {"b", 4}, {"size", 7}}));
    set_parameter_float(params, "new", 0.5f);
    set_parameter_int(params, "Size", 3);  // exact names only
    // Four entries were there and two were appended: "new", and "Size", which does not match
    // "size".
    EXPECT_EQ(params.size(), 6u);
    EXPECT_EQ(params[4], (parameter{"new", 0.5f}));
    EXPECT_EQ(params[5], (parameter{"Size", 3}));

    // Both "size" entries go at once, 6 - 2 = 4, and the rest close up in their old order.
    remove_parameter(params, "size");
    EXPECT_EQ(params, (parameter_list{{"a", std::string("text")}, {"b", 4}, {"new", 0.5f}, {"Size", 3}}));
    remove_parameter(params, "missing");
    EXPECT_EQ(params.size(), 4u);
}

// Older unions and subtractions kept the operand's scale (sx, sy, sz), rotation (rx, ry, rz) and
// offset (x, y, z) among their own parameters. Migration turns each group that does something into
// an operand operator and strips the nine names. Intersections and other operator types are left
// alone.
TEST(MeshRecipeVocabulary, LegacyOperandTransforms) {
    // Only sx matters here: 0.00005 for x is close enough to zero to count as no movement, so no
    // translate is made, yet x is still removed. "primitive" is not a transform name and must
    // survive.
    const parameter_list legacy{{"sx", 2.0f}, {"x", 0.00005f}, {"primitive", std::string("sphere")}};
    mesh_recipe_operator unite = make_op("op_1", "boolean_union", legacy);
    migrate_legacy_operand_transforms(unite);
    // Asserted, not just expected, because the next line takes a reference to the first element.
    ASSERT_EQ(unite.operand_operators.size(), 1u);
    const mesh_recipe_operator& scale = unite.operand_operators[0];
    EXPECT_EQ(scale.id, "legacy_scale_1");
    EXPECT_EQ(scale.type, "scale");
    EXPECT_TRUE(scale.enabled);
    // The new operator holds all three axes: sx becomes x, and the absent sy and sz are filled
    // with 1, the value that leaves a scale unchanged.
    EXPECT_EQ(scale.params, (parameter_list{{"x", 2.0f}, {"y", 1.0f}, {"z", 1.0f}}));
    EXPECT_TRUE(scale.secondary_mesh_id.empty());
    EXPECT_TRUE(scale.operand_operators.empty());
    EXPECT_EQ(unite.params, (parameter_list{{"primitive", std::string("sphere")}}));

    mesh_recipe_operator common = make_op("op_1", "boolean_intersect", legacy);
    migrate_legacy_operand_transforms(common);
    EXPECT_TRUE(common.operand_operators.empty());
    // The same parameters on an intersection stay put, even the scale of 2 that a union would have
    // migrated.
    EXPECT_EQ(common.params, legacy);

    // All three, after an existing operand: ints read as floats, text as the default,
    // defaults removed too; numbering continues from the list's length.
    mesh_recipe_operator cut = make_op("op_2", "boolean_subtract",
                                       {{"x", 1}, {"y", std::string("9")}, {"z", 0.0f}, {"sx", 1.0f}, {"sy", 0.5f},
                                        {"rz", 45.0f}, {"rx", 0.00009f}, {"x", 3.0f}},
                                       {make_op("operand_op_1", "translate")});
    migrate_legacy_operand_transforms(cut);
    // One operand was there already and three are appended behind it in the order scale, rotate,
    // translate, whatever the order of the old parameters.
    ASSERT_EQ(cut.operand_operators.size(), 4u);
    EXPECT_EQ(cut.operand_operators[1].id, "legacy_scale_2");
    EXPECT_EQ(cut.operand_operators[1].params, (parameter_list{{"x", 1.0f}, {"y", 0.5f}, {"z", 1.0f}}));
    EXPECT_EQ(cut.operand_operators[2].id, "legacy_rotate_3");
    // An angle of 0.00009 would not call for a rotation by itself, but rz = 45 does, and then the
    // tiny rx is carried over exactly instead of being rounded to zero.
    EXPECT_EQ(cut.operand_operators[2].params, (parameter_list{{"x", 0.00009f}, {"y", 0.0f}, {"z", 45.0f}}));
    EXPECT_EQ(cut.operand_operators[3].id, "legacy_translate_4");
    // With x stored twice, the first entry (the int 1) is the one read, not the later 3.0. The
    // text "9" for y counts as the default 0.
    EXPECT_EQ(cut.operand_operators[3].params, (parameter_list{{"x", 1.0f}, {"y", 0.0f}, {"z", 0.0f}}));
    EXPECT_TRUE(cut.params.empty());

    // Identity everywhere: nothing appended, the nine names still removed.
    mesh_recipe_operator plain = make_op("op_3", "boolean_union", {{"sx", 1.00005f}, {"ry", -0.0001f}, {"k", 1}});
    migrate_legacy_operand_transforms(plain);
    EXPECT_TRUE(plain.operand_operators.empty());
    EXPECT_EQ(plain.params, (parameter_list{{"k", 1}}));

    // For a translate operator x is a parameter of its own, so stripping it here would destroy the
    // move.
    mesh_recipe_operator other = make_op("op_4", "translate", {{"x", 5.0f}});
    migrate_legacy_operand_transforms(other);
    EXPECT_EQ(other.params, (parameter_list{{"x", 5.0f}}));
}

TEST(MeshRecipeVocabulary, LegacyOperandIdsAreUnusedAnywhereInTheRecipe) {
    // legacy_scale_1 is taken by another operator's operand, legacy_scale_2 deep below the
    // migrated operator itself, legacy_rotate_2 at the top level.
    std::vector<mesh_recipe_operator> recipe = {
        make_op("op_1", "boolean_subtract", {}, {make_op("legacy_scale_1", "scale")}),
        make_op("legacy_rotate_2", "rotate"),
        make_op("op_3", "boolean_union", {{"sx", 2.0f}, {"rx", 10.0f}, {"y", 1.0f}},
                {make_op("operand_op_1", "boolean_union", {}, {make_op("legacy_scale_2", "scale")})}),
    };
    // The migrated operator is an element of the recipe passed along with it, so the search for
    // taken ids covers its own nested operands too.
    mesh_recipe_operator& migrated = recipe[2];
    migrate_legacy_operand_transforms(migrated, recipe);
    ASSERT_EQ(migrated.operand_operators.size(), 4u);
    // Numbers start at the operand list's length plus one. With one operand the scale tries 2,
    // finds legacy_scale_2 taken and steps to 3. The list then holds two, so the rotation starts
    // at 3, and the translation after it at 4.
    EXPECT_EQ(migrated.operand_operators[1].id, "legacy_scale_3");
    EXPECT_EQ(migrated.operand_operators[2].id, "legacy_rotate_3");
    EXPECT_EQ(migrated.operand_operators[3].id, "legacy_translate_4");
    std::set<std::string> unique;
    // emplace reports false for an id already in the set, so one repeated id at any depth fails
    // and is named.
    for (std::string_view id : operator_ids_in_tree(recipe)) EXPECT_TRUE(unique.emplace(id).second) << id;

    // An operator not yet in the recipe (completing a new boolean's defaults).
    mesh_recipe_operator fresh = make_op("op_4", "boolean_union", {{"z", 2.0f}});
    // The operand list is empty, so numbering starts at 1, but the recipe already holds
    // legacy_translate_1 and the id moves on to 2.
    migrate_legacy_operand_transforms(fresh, {make_op("legacy_translate_1", "translate")});
    ASSERT_EQ(fresh.operand_operators.size(), 1u);
    EXPECT_EQ(fresh.operand_operators[0].id, "legacy_translate_2");
}

// The kind is a plain integer so that a test can also pass a value outside the known kinds. The
// name matters, as the read-only reasons quote it.
object_asset asset_of_kind(std::int32_t kind) {
    object_asset a;
    a.id = "mesh_1";
    a.name = "Rock";
    a.source_kind = kind;
    return a;
}

// A default record must already be usable: it selects the source node and describes a cube.
TEST(MeshOpeningRecord, FreshRecord) {
    const mesh_opening_record fresh;
    EXPECT_EQ(fresh.object_index, 0u);
    EXPECT_EQ(fresh.list_item_id, "");
    EXPECT_EQ(fresh.name, "");
    EXPECT_EQ(fresh.node_id, "mesh/source");
    EXPECT_TRUE(fresh.node_path.empty());
    EXPECT_EQ(fresh.source_label, "cube");
    EXPECT_EQ(fresh.object.source_kind, object_source_kind::legacy_template);
    EXPECT_TRUE(fresh.object.recipe.operators.empty());
}

// An object whose template id names a primitive opens as a recipe. Parameters the primitive has
// rows for move to the recipe's source in their old order; the template id and the rest stay on
// the object.
TEST(MeshOpeningRecord, LegacySourcesBecomeRecipes) {
    // "own" is the object's list before opening; "source" and "own_after" are the recipe's and the
    // object's lists afterwards.
    struct source_case {
        const char* name;
        std::int32_t kind;
        parameter_list own;
        const char* primitive;
        parameter_list source;
        parameter_list own_after;
    };
    // The primitive's rows move into the recipe, which the builder reads first: the object keeps no second
    // copy of them (a saved sphere carried "segments" twice), and keeps the rest.
    const source_case cases[] = {
        {"torus template",
         object_source_kind::legacy_template,
         {{"template_id", std::string("mesh.primitive.torus")}, {"major_radius", 2.0f}},
         "torus",
         {{"major_radius", 2.0f}},
         {{"template_id", std::string("mesh.primitive.torus")}}},
        {"a sphere template with a texture",
         object_source_kind::legacy_template,
         {{"template_id", std::string("mesh.primitive.sphere")}, {"radius", 0.95f}, {"segments", 24},
          {"texture", std::string("tex_1")}, {"rings", 12}},
         "sphere",
         {{"radius", 0.95f}, {"segments", 24}, {"rings", 12}},
         {{"template_id", std::string("mesh.primitive.sphere")}, {"texture", std::string("tex_1")}}},
        {"names no row shows stay the object's",
         object_source_kind::file,
         {{"a", 1}, {"template_id", std::string("mesh.primitive.cone")}, {"b", 2}, {"template_id", 5}},
         "cone",
         {},
         {{"a", 1}, {"template_id", std::string("mesh.primitive.cone")}, {"b", 2}, {"template_id", 5}}},
    };
    for (const source_case& c : cases) {
        object_asset a = asset_of_kind(c.kind);
        a.params = c.own;
        // A leftover recipe source that must be replaced as a whole. The cone case shows it best:
        // its expected source list is empty, so a surviving radius of 9 would fail.
        a.recipe.source.primitive = "sphere";
        a.recipe.source.params = {{"radius", 9.0f}};
        // The empty node id stands for no selection, and the record then falls back to the source
        // node.
        const mesh_opening_record r = make_opening_record(2, a, "", {});
        EXPECT_EQ(r.object.source_kind, object_source_kind::recipe) << c.name;
        EXPECT_EQ(r.object.recipe.source.primitive, c.primitive) << c.name;
        EXPECT_EQ(r.object.recipe.source.params, c.source) << c.name;
        EXPECT_EQ(r.object.params, c.own_after) << c.name;
        EXPECT_EQ(r.source_label, c.primitive) << c.name;
        EXPECT_TRUE(r.read_only_reason.empty()) << c.name;
        EXPECT_EQ(r.node_id, "mesh/source") << c.name;
        EXPECT_EQ(r.list_item_id, "object/2") << c.name;
        EXPECT_EQ(r.name, "Rock") << c.name;
    }
}

// Each name the mesh builder is handed with the value it takes (the first).
std::map<std::string, parameter> read_by_builder(const object_asset& a) {
    std::map<std::string, parameter> out;
    // emplace leaves an existing key alone, which is what makes the first value win over later
    // duplicates.
    for (const parameter& p : assets::collect_template_parameters(a)) out.emplace(p.name, p);
    return out;
}

// A recipe saved with copies in both lists (as the modeler once wrote a converted template) opens with
// each held once, the builder's value kept; names only one list holds stay where they are.
TEST(MeshOpeningRecord, ARecipeHoldsEachParameterOnce) {
    struct place_case {
        const char* name;
        const char* primitive;
        parameter_list source, own;
        parameter_list source_after, own_after;
    };
    // Serves as both the input and the expected result of one case, so that the two cannot drift
    // apart.
    const parameter_list untouched{{"size", 2.0f}, {"axis_scale_x", 1.5f}};
    // Where both lists hold a name, the recipe's value wins: segments 1024 over the object's 24.
    // The name decides the list it ends in: a row of the primitive goes to the recipe, while
    // "texture" takes the object's place for it with the value "read", and the repeat "second" is
    // dropped.
    const place_case cases[] = {
        {"a row in both: the object's copy goes",
         "sphere",
         {{"radius", 0.95f}, {"segments", 1024}, {"rings", 12}},
         {{"template_id", std::string("mesh.primitive.sphere")}, {"radius", 0.95f}, {"segments", 24}, {"rings", 12}},
         {{"radius", 0.95f}, {"segments", 1024}, {"rings", 12}},
         {{"template_id", std::string("mesh.primitive.sphere")}}},
        {"a row only the object holds moves into the recipe",
         "sphere",
         {{"radius", 0.5f}},
         {{"segments", 40}, {"texture", std::string("t")}},
         {{"radius", 0.5f}, {"segments", 40}},
         {{"texture", std::string("t")}}},
        {"another name in both: the recipe's value, in the object's list",
         "cube",
         {{"size", 1.0f}, {"texture", std::string("read")}, {"texture", std::string("second")}},
         {{"texture", std::string("shown")}, {"base_color_r", 9}},
         {{"size", 1.0f}},
         {{"texture", std::string("read")}, {"base_color_r", 9}}},
        {"names one list holds stay", "cube", untouched, {{"uv_mapping", std::string("box")}}, untouched,
         {{"uv_mapping", std::string("box")}}},
        {"an unknown primitive is left alone", "pyramid", {{"size", 1.0f}}, {{"size", 2.0f}}, {{"size", 1.0f}},
         {{"size", 2.0f}}},
    };
    for (const place_case& c : cases) {
        object_asset a = asset_of_kind(object_source_kind::recipe);
        a.recipe.source.primitive = c.primitive;
        a.recipe.source.params = c.source;
        a.params = c.own;
        const mesh_opening_record r = make_opening_record(0, a, "", {});
        EXPECT_EQ(r.object.recipe.source.params, c.source_after) << c.name;
        EXPECT_EQ(r.object.params, c.own_after) << c.name;
        // Moving parameters between lists must not change the built mesh, so the values the
        // builder would take are compared with those of the object as stored.
        EXPECT_EQ(read_by_builder(r.object), read_by_builder(a)) << c.name << ": the builder reads the same";
        // Placing works in place, so it runs on a copy. A second pass must change nothing, or
        // opening an object again would make it look edited.
        object_asset twice = r.object;
        place_parameters_once(twice);
        EXPECT_TRUE(same_object_definition(twice, r.object)) << c.name << ": a placed object stays as it is";
    }
}

// No unit cube stands in for a source the modeler cannot show: the object stays as stored, read only.
TEST(MeshOpeningRecord, SourcesWithoutAPrimitiveStayAsStoredAndReadOnly) {
    struct kept_case {
        const char* name;
        std::int32_t kind;
        parameter_list own;
        const char* reason;
    };
    // The kind counts as well as the template: 9 is refused although its template names a cube. A
    // template id that is not text is quoted as empty in the reason.
    const kept_case cases[] = {
        {"snapshot template", object_source_kind::legacy_template,
         {{"template_id", std::string("mesh.snapshot.inline")}, {"size", 3.0f}},
         "Mesh 'Rock' is made by the template 'mesh.snapshot.inline', which the modeler cannot edit."},
        {"template id not a text", object_source_kind::legacy_template, {{"template_id", 3}},
         "Mesh 'Rock' is made by the template '', which the modeler cannot edit."},
        {"a file", object_source_kind::file, {{"path", std::string("rock.obj")}},
         "Mesh 'Rock' comes from a file: the modeler shows it but cannot edit it."},
        {"unknown kind", 9, {{"template_id", std::string("mesh.primitive.cube")}},
         "Mesh 'Rock' is made by the template 'mesh.primitive.cube', which the modeler cannot edit."},
    };
    for (const kept_case& c : cases) {
        object_asset a = asset_of_kind(c.kind);
        a.params = c.own;
        // Recipe data the object does not use must also come through unchanged, hence a stray
        // radius to look for afterwards.
        a.recipe.source.params = {{"radius", 9.0f}};
        const mesh_opening_record r = make_opening_record(2, a, "", {});
        EXPECT_EQ(r.object.source_kind, c.kind) << c.name;
        EXPECT_EQ(r.object.params, c.own) << c.name;
        EXPECT_EQ(r.object.recipe.source.params, a.recipe.source.params) << c.name;
        // The label stays empty instead of naming a primitive, since none describes this source.
        EXPECT_EQ(r.source_label, "") << c.name;
        EXPECT_EQ(r.read_only_reason, c.reason) << c.name;
    }
}

TEST(MeshOpeningRecord, EditableSourcesKeptAndLabelled) {
    struct label_case {
        std::int32_t kind;
        const char* primitive;
        const char* stored_primitive;
        const char* label;
    };
    // A recipe without a primitive is given "cube", and that is written into the object as well as
    // the label. Snapshots and linked objects keep the primitive empty and are labelled by their
    // kind.
    const label_case cases[] = {
        {object_source_kind::recipe, "", "cube", "cube"},
        {object_source_kind::recipe, "torus", "torus", "torus"},
        {object_source_kind::snapshot, "", "", "editable_mesh"},
        {object_source_kind::linked_object, "", "", "linked_object"},
    };
    for (const label_case& c : cases) {
        object_asset a = asset_of_kind(c.kind);
        a.source_object_id = "rock";
        // A template id naming a sphere must have no effect on these kinds; if it were read, the
        // label or the stored primitive would turn into "sphere".
        a.params = {{"template_id", std::string("mesh.primitive.sphere")}};
        a.recipe.source.primitive = c.primitive;
        a.recipe.operators = {make_op("op_1", "translate")};
        // Unlike the earlier cases this passes a selected node and its path, which must reach the
        // record as given.
        const mesh_opening_record r = make_opening_record(11, a, "mesh/operators/0", {0});
        EXPECT_EQ(r.object.source_kind, c.kind);
        EXPECT_EQ(r.object.recipe.source.primitive, c.stored_primitive);
        EXPECT_TRUE(r.object.recipe.source.params.empty());
        EXPECT_EQ(r.object.recipe.operators.size(), 1u);
        EXPECT_EQ(r.object.source_object_id, "rock");
        EXPECT_EQ(r.source_label, c.label);
        EXPECT_EQ(r.object_index, 11u);
        EXPECT_EQ(r.list_item_id, "object/11");
        EXPECT_EQ(r.node_id, "mesh/operators/0");
        EXPECT_EQ(r.node_path, (std::vector<std::size_t>{0}));
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
