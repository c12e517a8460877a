/*
 * Checks what check_object_asset reports for one asset of a project, using tables of small changes
 * to a valid recipe asset. expect_cases builds a fresh project for each row, applies the change,
 * runs the check and compares the flattened issues, order included, with the expected lines. The
 * helpers op, mesh_edit and cube_corners build the operator trees and meshes that the rows plug
 * in. The tests go from source kinds and segment limits through link cycles and operator ids to
 * the rules of single operator types, and end with the depth limit of the operator tree.
 */
#include "engine/project_validation/object_asset_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/project/project.h"
#include "engine/project_validation/issue_lines.h"

namespace velmar::gamedev::engine::project_validation {
namespace {

using validation_test::issue_lines;
using lines = std::vector<std::string>;
using value = std::variant<std::int32_t, float, std::string>;

// Non-finite values appear in float parameters below. What they lead to depends on the parameter:
// most are reported, but a NaN level of detail is replaced by a fallback.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// An issue of the asset "rock": its message and an empty location.
std::string rock(const std::string& detail) { return "Object asset 'rock' " + detail + " |  |  |  |  |  |  | -"; }

// Parameters and operands are taken by value and moved into the result, so nested calls can build
// a whole tree in one expression. Fields without an argument, such as enabled and
// secondary_mesh_id, keep their defaults and are set afterwards where a case needs them.
mesh_recipe_operator op(std::string id, std::string type, std::vector<std::pair<const char*, value>> params = {},
                        std::vector<mesh_recipe_operator> operands = {}) {
    mesh_recipe_operator o;
    o.id = std::move(id);
    o.type = std::move(type);
    // The loop variable must not be const: v is moved out of the local copy of the list, and a
    // const element would be copied instead.
    for (auto& [name, v] : params) o.params.push_back({name, std::move(v)});
    o.operand_operators = std::move(operands);
    return o;
}

// The id is fixed as "edit", so that is the name to expect in a message about the container
// itself. The actions become its operands, which is where edit actions are required to sit.
mesh_recipe_operator mesh_edit(std::vector<mesh_recipe_operator> actions) {
    return op("edit", "mesh_edit", {}, std::move(actions));
}

renderer::mesh cube_corners(std::size_t triangles) {
    renderer::mesh mesh;
    mesh.vertices.resize(8);
    // The bits of i give the coordinates: bit 0 is x, bit 1 is y and bit 2 is z. For example, i =
    // 5 gives (1, 0, 1).
    for (std::size_t i = 0; i < 8; ++i) mesh.vertices[i].position = {float(i & 1), float((i >> 1) & 1), float(i >> 2)};
    mesh.triangles.resize(triangles);
    // All faces are the same valid triangle, since the cases care about face counts and vertex
    // indices and not about shape. No component identities are set here; a case that wants
    // consistent ones calls refresh_editable_mesh_ids.
    for (std::size_t i = 0; i < triangles; ++i) mesh.triangles[i] = {{0, 1, 2}};
    return mesh;
}

// The change receives the asset that already sits in the project, so it may link to "pebble", the
// other asset there, or to the texture "tex".
struct asset_case {
    const char* name;
    std::function<void(object_asset&)> change;  // recipe asset "rock" on a cube, no operators
    lines expected;
};

void expect_cases(const std::vector<asset_case>& cases) {
    for (const asset_case& c : cases) {
        project document;
        document.resources.textures.resize(1);
        document.resources.textures[0].id = "tex";
        object_asset rock_asset;
        rock_asset.id = "rock";
        rock_asset.source_kind = object_source_kind::recipe;
        rock_asset.recipe.source.primitive = "cube";
        object_asset other;
        other.id = "pebble";
        document.resources.object_assets = {rock_asset, other};
        // The change must go to the stored copy and not to rock_asset: the list above holds
        // copies, and the check resolves links through the document, so both views have to be the
        // same object.
        c.change(document.resources.object_assets[0]);
        std::vector<issue> issues;
        check_object_asset(document.resources.object_assets[0], document, issues);
        EXPECT_EQ(issue_lines(issues), c.expected) << c.name;
    }
}

TEST(ObjectAssetChecks, SourceKinds) {
    // Would cause issues if it were walked, through its empty type at the least. An empty result
    // in the cases below therefore proves that the walk was skipped for that source kind.
    const mesh_recipe_operator broken = op("", "", {}, {op("a", "bogus")});
    expect_cases({
        {"plain recipe", [](object_asset&) {}, {}},
        {"file asset with a broken recipe",
         [&](object_asset& a) {
             a.source_kind = object_source_kind::file;
             // The capital letter makes this an unsupported primitive for a recipe asset, as a
             // later case shows, so silence here means a file asset's recipe source is not
             // examined either.
             a.recipe.source.primitive = "Cube";
             a.recipe.operators = {broken};
         },
         {}},
        {"legacy template asset with a broken recipe",
         [&](object_asset& a) {
             a.source_kind = object_source_kind::legacy_template;
             a.recipe.operators = {broken};
         },
         {}},
        {"unsupported primitive",
         [](object_asset& a) { a.recipe.source.primitive = "Cube"; },
         {rock("recipe uses unsupported primitive 'Cube'")}},
        {"missing primitive, operators still walked",
         [](object_asset& a) {
             // The unknown type "spin" is there to show that a missing primitive does not end the
             // check early.
             a.recipe.source.primitive.clear();
             a.recipe.operators = {op("o1", "spin")};
         },
         {rock("recipe is missing primitive source"), rock("has unknown mesh recipe operator 'spin'")}},
        {"snapshot with vertices but no triangles: the identity check still runs",
         [](object_asset& a) {
             a.source_kind = object_source_kind::snapshot;
             // Zero triangles make the mesh count as empty although it has eight vertices. The
             // identities were never refreshed, so they do not match those vertices, and the
             // second issue proves that the first one does not stop the check.
             a.editable_mesh = cube_corners(0);
         },
         {rock("editable mesh is empty"), rock("editable mesh has invalid component identities")}},
        {"snapshot faces past the last vertex (the identities name no such vertex either)",
         [](object_asset& a) {
             a.source_kind = object_source_kind::snapshot;
             a.editable_mesh = cube_corners(4);
             // The identities have to be built while the faces are still valid; the bad indices
             // are written afterwards, which is what makes identities and mesh disagree.
             a.refresh_editable_mesh_ids();
             // The mesh has vertices 0 to 7, so 8 is the first index past the end, and the next
             // line uses the largest 32-bit value. Faces are numbered from zero in the messages,
             // and faces 0 and 1 stay valid and unmentioned.
             a.editable_mesh.write().triangles[2] = {{0, 8, 1}};
             a.editable_mesh.write().triangles[3] = {{7, 6, 0xFFFFFFFFu}};
         },
         {rock("editable mesh has invalid component identities"), rock("editable face 2 references a missing vertex"),
          rock("editable face 3 references a missing vertex")}},
        {"consistent snapshot",
         [](object_asset& a) {
             a.source_kind = object_source_kind::snapshot;
             a.editable_mesh = cube_corners(2);
             a.refresh_editable_mesh_ids();
         },
         {}},
        {"linked source empty",
         [](object_asset& a) { a.source_kind = object_source_kind::linked_object; },
         {rock("linked source is empty")}},
        {"linked source missing: no cycle test",
         [](object_asset& a) {
             a.source_kind = object_source_kind::linked_object;
             // No asset has this id, so there is nothing to follow and the missing source is the
             // one finding.
             a.source_object_id = "boulder";
         },
         {rock("references missing linked source 'boulder'")}},
        {"linked source present",
         [](object_asset& a) {
             a.source_kind = object_source_kind::linked_object;
             a.source_object_id = "pebble";
         },
         {}},
        {"linked to itself",
         [](object_asset& a) {
             a.source_kind = object_source_kind::linked_object;
             // The shortest possible cycle: the asset is present in the project, so the lookup
             // succeeds and the cycle test has to catch it.
             a.source_object_id = "rock";
         },
         {rock("linked source 'rock' creates a dependency cycle")}},
        {"linked asset's operators are walked",
         [](object_asset& a) {
             a.source_kind = object_source_kind::linked_object;
             a.source_object_id = "pebble";
             // The empty type is reported, so a linked asset's operators count, unlike those of
             // file and legacy template assets above.
             a.recipe.operators = {op("o1", "")};
         },
         {rock("has mesh recipe operator with empty type")}},
    });
}

// What the primitive generators refuse to build is refused here, so no such project is ever saved.
TEST(ObjectAssetChecks, SegmentCountsTheBuildersRefuse) {
    // The limit of 1024 is inclusive and applies after rounding: 1024.4 becomes 1024 and passes,
    // while 1024.5 becomes 1025 and is refused. The message shows the rounded count, not the
    // stored float.
    expect_cases({
        {"at the bound",
         [](object_asset& a) { a.recipe.source.params = {{"segments_x", 1024}, {"segments_y", 1024.4f}}; },
         {}},
        {"a recipe cube past it, as an int and as a float rounding past it",
         [](object_asset& a) { a.recipe.source.params = {{"segments_x", 1025}, {"segments_z", 1024.5f}}; },
         {rock("recipe source has 1025 'segments_x'; at most 1024 segments can be built"),
          rock("recipe source has 1025 'segments_z'; at most 1024 segments can be built")}},
        {"each primitive's own counts; another primitive's names are not its own",
         [](object_asset& a) {
             a.recipe.source.primitive = "sphere";
             // Only "rings" is a count that a sphere uses. "segments_x" belongs to other
             // primitives such as the cube, and "radius" is no count at all, so their 5000 goes
             // unreported.
             a.recipe.source.params = {{"rings", 5000}, {"segments_x", 5000}, {"radius", 5000.0f}};
         },
         {rock("recipe source has 5000 'rings'; at most 1024 segments can be built")}},
        {"a recipe's own count, read where the recipe names none",
         [](object_asset& a) {
             a.recipe.source.primitive = "sphere";
             a.recipe.source.params = {{"segments", 24}};
             // The recipe's own 24 hides the 5000 given here for "segments". "rings" is absent
             // from the recipe source, so its 2000 is read from this list, and the message says
             // "own parameter list" to tell where the value came from.
             a.params = {{"segments", 5000}, {"rings", 2000}};
         },
         {rock("own parameter list has 2000 'rings'; at most 1024 segments can be built")}},
        {"a boolean's primitive operand; not one naming a mesh",
         [](object_asset& a) {
             a.recipe.operators = {op("b1", "boolean_union", {{"primitive", std::string("torus")}, {"minor_segments", 2048}}),
                                   op("b2", "boolean_subtract", {{"primitive", std::string("torus")}, {"minor_segments", 2048}})};
             // Both booleans carry the same oversized torus. Naming a mesh makes the second one
             // use that mesh as its operand, so its primitive counts no longer matter and just
             // "b1" is reported.
             a.recipe.operators[1].secondary_mesh_id = "pebble";
         },
         {rock("operator 'b1' has 2048 'minor_segments'; at most 1024 segments can be built")}},
        {"a legacy primitive template",
         [](object_asset& a) {
             a.source_kind = object_source_kind::legacy_template;
             // The template id is what tells the check that this is a cylinder and so which
             // parameter names are counts.
             a.params = {{"template_id", std::string("mesh.primitive.cylinder")}, {"horizontal_segments", 4096}};
         },
         {rock("template has 4096 'horizontal_segments'; at most 1024 segments can be built")}},
    });
}

TEST(ObjectAssetChecks, LinkBackIsACycle) {
    project document;
    // Both assets are created before references to them are taken; growing the list later could
    // move them and leave a and b dangling.
    document.resources.object_assets.resize(2);
    object_asset& a = document.resources.object_assets[0];
    object_asset& b = document.resources.object_assets[1];
    a.id = "a";
    b.id = "b";
    a.source_kind = b.source_kind = object_source_kind::linked_object;
    a.source_object_id = "b";
    b.source_object_id = "a";
    std::vector<issue> issues;
    // The cycle is reported once for each asset on it, from its own side, because every asset is
    // checked separately.
    for (const object_asset& asset : document.resources.object_assets) check_object_asset(asset, document, issues);
    EXPECT_EQ(format_issues(issues),
              "Object asset 'a' linked source 'b' creates a dependency cycle\n"
              "Object asset 'b' linked source 'a' creates a dependency cycle");
}

TEST(ObjectAssetChecks, OperatorIdsAndTreeWalk) {
    expect_cases({
        {"one id set over the tree, depth first",
         [](object_asset& a) {
             // Depth first means that the nested "y" is met before the top-level one, so the later
             // top-level operator is the duplicate. For that operator the id is reported before
             // the type, which fixes the order of the three lines.
             a.recipe.operators = {op("x", "translate", {}, {op("y", "bogus_b")}), op("y", "bogus_c")};
         },
         {rock("has unknown mesh recipe operator 'bogus_b'"), rock("has duplicate mesh recipe operator id 'y'"),
          rock("has unknown mesh recipe operator 'bogus_c'")}},
        {"a top-level id repeated three levels down is reported at the nested one",
         [](object_asset& a) {
             a.recipe.operators = {
                 op("dup", "scale", {}, {op("n1", "scale", {}, {op("n2", "scale", {}, {op("dup", "scale")})})})};
         },
         {rock("has duplicate mesh recipe operator id 'dup'")}},
        {"empty ids are never duplicates",
         [](object_asset& a) {
             // Three operators with empty ids, two of them at the top level and one nested, must
             // not count as repeats of each other.
             a.recipe.operators = {op("", "scale"), op("", "scale", {}, {op("", "rotate")})};
         },
         {}},
        {"an empty type is reported once and its operands are not examined",
         [](object_asset& a) {
             // The inner operator has a repeated id and an unknown type, so it would add two more
             // issues if it were visited. The empty type ends the check of its parent before the
             // operands are reached.
             a.recipe.operators = {op("o1", "translate"), op("o1", "", {}, {op("o1", "bogus")})};
         },
         {rock("has duplicate mesh recipe operator id 'o1'"), rock("has mesh recipe operator with empty type")}},
        {"disabled operators are checked too",
         [](object_asset& a) {
             a.recipe.operators = {op("o1", "bogus")};
             a.recipe.operators[0].enabled = false;
         },
         {rock("has unknown mesh recipe operator 'bogus'")}},
        {"an unknown type goes on to the secondary mesh",
         [](object_asset& a) {
             // Type names are case sensitive, so the capital makes this unknown. The secondary
             // mesh is looked up all the same, which yields the second issue.
             a.recipe.operators = {op("o1", "Boolean_union")};
             a.recipe.operators[0].secondary_mesh_id = "boulder";
         },
         {rock("has unknown mesh recipe operator 'Boolean_union'"),
          rock("mesh recipe operator 'Boolean_union' references missing secondary mesh 'boulder'")}},
    });
}

TEST(ObjectAssetChecks, MeshEditActions) {
    // Targets are one string parameter holding a comma-separated list, so "a,b,c" counts as three
    // targets.
    const auto targets = [](const char* list) {
        return std::pair<const char*, value>{"target_ids", std::string(list)};
    };
    const auto component = [](const char* kind) {
        return std::pair<const char*, value>{"component", std::string(kind)};
    };
    expect_cases({
        {"a top-level action is outside any mesh edit and has no targets",
         [](object_asset& a) { a.recipe.operators = {op("d1", "edit_delete")}; },
         {rock("mesh edit action 'd1' must be contained by a mesh edit operator"),
          rock("mesh edit action 'd1' has no stable component targets")}},
        {"a mesh edit below the root branch",
         [&](object_asset& a) {
             // The action itself sits inside a mesh edit and has a target, so the position of the
             // container is the one thing wrong.
             a.recipe.operators = {op("t", "translate", {}, {mesh_edit({op("d1", "edit_delete", {targets("v1")})})})};
         },
         {rock("mesh edit 'edit' is only valid on the root operator branch")}},
        {"an action below a non-mesh-edit operator",
         [&](object_asset& a) {
             a.recipe.operators = {op("t", "translate", {}, {op("d1", "edit_flip", {targets("f")})})};
         },
         {rock("mesh edit action 'd1' must be contained by a mesh edit operator")}},
        {"create face with two, three and no targets",
         [&](object_asset& a) {
             // "c0" breaks two rules and gets both lines, the general one about missing targets
             // first. "c3" with exactly three targets stays silent, and its place between the
             // others shows that the rest are still checked.
             a.recipe.operators = {
                 mesh_edit({op("c2", "edit_create_face", {targets("a,b")}),
                            op("c3", "edit_create_face", {targets("a,b,c")}), op("c0", "edit_create_face")})};
         },
         {rock("create-face action 'c2' requires exactly three vertex targets"),
          rock("mesh edit action 'c0' has no stable component targets"),
          rock("create-face action 'c0' requires exactly three vertex targets")}},
        {"clean-ups and whole-object actions need no targets",
         [&](object_asset& a) {
             // The first two types need no targets by their nature. "edit_smooth" escapes the rule
             // because its component is "object", meaning the whole mesh.
             a.recipe.operators = {mesh_edit({op("o", "edit_remove_orphans"), op("g", "edit_remove_degenerate"),
                                              op("s", "edit_smooth", {component("object")})})};
         },
         {}},
        {"invalid component kind",
         [&](object_asset& a) {
             a.recipe.operators = {mesh_edit({op("w", "edit_weld", {targets("a"), component("Vertex")})})};
         },
         {rock("mesh edit action 'w' has invalid component kind 'Vertex'")}},
        {"transform actions need finite axes; scale defaults to 1",
         [&](object_asset& a) {
             // Axes that are not given take finite defaults, so "y" of the first action and all
             // axes of the scale pass. The text "oops" where a number is expected is not reported
             // either.
             a.recipe.operators = {mesh_edit({op("m", "edit_translate", {targets("a"), {"x", nan_f}, {"z", inf_f}}),
                                              op("s", "edit_scale", {targets("a")}),
                                              op("r", "edit_rotate", {targets("a"), {"y", std::string("oops")}})})};
         },
         {rock("mesh edit action 'm' has non-finite parameter 'x'"),
          rock("mesh edit action 'm' has non-finite parameter 'z'")}},
        {"subdivide needs faces, bevel edges or the object",
         [&](object_asset& a) {
             // "sd" names no component, and that does not count as faces, so it is refused. For
             // the bevel, faces are the wrong kind, while edges pass and "object" passes even
             // without targets.
             a.recipe.operators = {mesh_edit({op("sd", "edit_subdivide", {targets("a")}),
                                              op("sf", "edit_subdivide", {targets("a"), component("face")}),
                                              op("bf", "edit_bevel", {targets("a"), component("face")}),
                                              op("be", "edit_bevel", {targets("a"), component("edge")}),
                                              op("bo", "edit_bevel", {component("object")})})};
         },
         {rock("subdivide action 'sd' requires face targets"),
          rock("bevel action 'bf' requires edge or object targets")}},
        {"an unknown edit_ type is still an action",
         [&](object_asset& a) { a.recipe.operators = {mesh_edit({op("x", "edit_", {targets("a")})})}; },
         {rock("has unknown mesh recipe operator 'edit_'")}},
    });
}

TEST(ObjectAssetChecks, LevelOfDetail) {
    const auto lod = [](std::vector<std::pair<const char*, value>> params) {
        // The parameters are captured by value because the returned function runs later, inside
        // expect_cases, when the argument of the outer call is gone.
        return [params](object_asset& a) { a.recipe.operators = {op("l", "lod", params)}; };
    };
    // Levels 0 to 4 are valid, and floats are rounded first: 4.4 gives 4, while 4.5 goes away from
    // zero to 5 and fails. 1e30 does not fit an integer and must saturate to something out of
    // range, not wrap into it. NaN gives the fallback level, which is valid. Scope names are case
    // sensitive, and just "selection" demands targets.
    expect_cases({
        {"defaults", lod({}), {}},
        {"level 4 and a whole scope", lod({{"level", 4}, {"scope", std::string("whole")}}), {}},
        {"level 5", lod({{"level", 5}}), {rock("LOD operator 'l' has level outside 0-4")}},
        {"level -1", lod({{"level", -1}}), {rock("LOD operator 'l' has level outside 0-4")}},
        {"float level 4.4 rounds to 4", lod({{"level", 4.4f}}), {}},
        {"float level 4.5 rounds away to 5", lod({{"level", 4.5f}}), {rock("LOD operator 'l' has level outside 0-4")}},
        {"huge float level saturates", lod({{"level", 1e30f}}), {rock("LOD operator 'l' has level outside 0-4")}},
        {"NaN level takes the fallback", lod({{"level", nan_f}}), {}},
        {"scope spelled with a capital",
         lod({{"scope", std::string("Selection")}}),
         {rock("LOD operator 'l' has invalid scope 'Selection'")}},
        {"selection without targets",
         lod({{"scope", std::string("selection")}}),
         {rock("selected-fragment LOD operator 'l' has no face targets")}},
        {"selection with targets", lod({{"scope", std::string("selection")}, {"target_ids", std::string("f1")}}), {}},
    });
}

TEST(ObjectAssetChecks, MaterialSelector) {
    const auto selector = [](std::vector<std::pair<const char*, value>> params) {
        // Captured by value for the same reason as in the level of detail test: the function
        // outlives the call that makes it.
        return [params](object_asset& a) { a.recipe.operators = {op("m", "material_selector", params)}; };
    };
    // Colours are valid from 0 to 255 after rounding, so 255.4 passes while 256, -1 and infinity
    // fail. A texture size has to be finite and above zero, whereas a shift merely has to be
    // finite. The row with all faults leaves "texture_shift_y" out, and its default causes no
    // line.
    expect_cases({
        {"defaults", selector({}), {}},
        {"present texture and edge colours",
         selector({{"texture", std::string("tex")}, {"color_r", 0}, {"color_g", 255}, {"color_b", 255.4f}}),
         {}},
        {"below the root branch",
         [](object_asset& a) { a.recipe.operators = {op("t", "scale", {}, {op("m", "material_selector")})}; },
         {rock("material selector 'm' is only valid on the root operator branch")}},
        {"every row at once",
         selector({{"texture", std::string("gone")},
                   {"color_r", 256},
                   {"color_g", -1},
                   {"color_b", inf_f},
                   {"uv_mapping", std::string("box")},
                   {"uv_axis", std::string("w")},
                   {"texture_size_x", 0.0f},
                   {"texture_size_y", nan_f},
                   {"texture_size_z", -2},
                   {"texture_shift_x", inf_f},
                   {"texture_shift_z", nan_f}}),
         {rock("material selector 'm' references missing texture 'gone'"),
          rock("material selector 'm' has invalid color component 'color_r'"),
          rock("material selector 'm' has invalid color component 'color_g'"),
          rock("material selector 'm' has invalid color component 'color_b'"),
          rock("material selector 'm' has invalid UV mapping 'box'"),
          rock("material selector 'm' has invalid UV axis 'w'"),
          rock("material selector 'm' has invalid texture size 'texture_size_x'"),
          rock("material selector 'm' has invalid texture size 'texture_size_y'"),
          rock("material selector 'm' has invalid texture size 'texture_size_z'"),
          rock("material selector 'm' has non-finite texture shift 'texture_shift_x'"),
          rock("material selector 'm' has non-finite texture shift 'texture_shift_z'")}},
    });
}

TEST(ObjectAssetChecks, DeformersSliceAndBooleans) {
    // Holds its own copy of the operator, so one operator built up front can be handed to a table
    // row without lifetime concerns.
    const auto one = [](mesh_recipe_operator o) { return [o](object_asset& a) { a.recipe.operators = {o}; }; };
    mesh_recipe_operator self_boolean = op("b", "boolean_intersect");
    // The secondary mesh is a field of the operator and not a parameter, so op cannot set it and
    // it is filled in afterwards.
    self_boolean.secondary_mesh_id = "rock";
    mesh_recipe_operator present_boolean = op("b", "boolean_union");
    present_boolean.secondary_mesh_id = "pebble";
    // A bend without direction parameters passes, so the zero case has to set all three
    // components. Negative zero counts as zero, while 0.00001 does not. Issues follow the check's
    // own order and not that of the parameters: the twirl reports "center_x" before "strength",
    // and the slice reports "z" before "rx". A cut material is looked up as a texture, but just
    // when no cut texture is given.
    expect_cases({
        {"bend with its default direction", one(op("b", "bend")), {}},
        {"bend with a zero direction",
         one(op("b", "bend", {{"direction_x", 0.0f}, {"direction_y", 0}, {"direction_z", -0.0f}})),
         {rock("bend operator 'b' has zero direction")}},
        {"a direction just above the threshold", one(op("b", "bend", {{"direction_y", 0.00001f}})), {}},
        {"twirl with non-finite values: a NaN direction is not zero",
         one(op("t", "twirl", {{"strength", nan_f}, {"direction_y", nan_f}, {"center_x", inf_f}})),
         {rock("twirl operator 't' has non-finite parameter 'center_x'"),
          rock("twirl operator 't' has non-finite parameter 'direction_y'"),
          rock("twirl operator 't' has non-finite parameter 'strength'")}},
        {"slice defaults", one(op("s", "slice")), {}},
        {"slice cut material stands in for the cut texture",
         one(op("s", "slice", {{"cut_material", std::string("mat_gone")}})),
         {rock("slice operator 's' references missing cut texture 'mat_gone'")}},
        {"slice cut texture wins over the cut material",
         one(op("s", "slice", {{"cut_texture", std::string("tex")}, {"cut_material", std::string("mat_gone")}})),
         {}},
        {"slice rows",
         one(op("s", "slice",
                {{"rx", inf_f},
                 {"z", nan_f},
                 {"keep_side", std::string("both")},
                 {"normal_direction", std::string("flip")},
                 {"cut_color_g", 300}})),
         {rock("slice operator 's' has non-finite parameter 'z'"),
          rock("slice operator 's' has non-finite parameter 'rx'"),
          rock("slice operator 's' has invalid keep_side 'both'"),
          rock("slice operator 's' has invalid normal_direction 'flip'"),
          rock("slice operator 's' has invalid color component 'cut_color_g'")}},
        {"boolean with a primitive and no secondary mesh",
         one(op("b", "boolean_subtract", {{"primitive", std::string("sphere")}})),
         {}},
        {"boolean without a secondary mesh",
         one(op("b", "boolean_union")),
         {rock("boolean operator 'boolean_union' is missing secondary_mesh_id")}},
        {"boolean on itself",
         one(self_boolean),
         {rock("mesh recipe operator 'boolean_intersect' cannot reference itself as secondary mesh")}},
        {"boolean on another asset", one(present_boolean), {}},
    });
}

TEST(ObjectAssetChecks, DeepTreesAreWalkedToTheReadersBound) {
    const auto chain = [](int levels) {
        mesh_recipe_operator root = op("level_1", "scale");
        mesh_recipe_operator* at = &root;
        for (int level = 2; level <= levels; ++level) {
            // Each operator receives exactly one operand, so no list grows after a pointer into it
            // has been taken, and the pointer can step down to the new element.
            at->operand_operators.push_back(op(fmt::format("level_{}", level), "scale"));
            at = &at->operand_operators.back();
        }
        at->type = "bogus";  // the deepest operator's own finding shows it was reached
        return root;
    };
    // The limit is 256 levels. With 256 the last operator is still examined and its "bogus" type
    // reported. With 257, "level_256" has an operand beyond the limit, so it is named instead, and
    // "bogus" on the level below is never reached. With 519 the result is the same single line,
    // since the walk stops at that point.
    expect_cases({
        {"deepest operator the reader accepts",
         [&](object_asset& a) { a.recipe.operators = {chain(k_max_operator_depth)}; },
         {rock("has unknown mesh recipe operator 'bogus'")}},
        {"one level deeper",
         [&](object_asset& a) { a.recipe.operators = {chain(k_max_operator_depth + 1)}; },
         {rock("mesh recipe operator 'level_256' nests operand operators deeper than 256 levels")}},
        {"far deeper",
         [&](object_asset& a) { a.recipe.operators = {chain(2 * k_max_operator_depth + 7)}; },
         {rock("mesh recipe operator 'level_256' nests operand operators deeper than 256 levels")}},
    });
}

}  // namespace
}  // namespace velmar::gamedev::engine::project_validation
