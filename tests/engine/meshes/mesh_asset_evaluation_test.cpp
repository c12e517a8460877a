/*
 * Runs whole object assets through evaluation and checks the mesh, ids, diagnostics and cache
 * counters that come out. builder_set holds the builder, resources and cache for one run; its eval
 * passes an asset by reference, so the results are also written into that asset, while the cache
 * lets a link reuse a source already built under its id. Tests therefore take a new set, or give
 * an asset another id, when an older result must not be served. The last ones load the sample
 * project and check its meshes against the operators stored in it.
 */
#include "engine/meshes/mesh_asset_evaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/meshes/inline_snapshot.h"
#include "engine/meshes/mesh_fixtures.h"
#include "engine/meshes/template_fixture.h"
#include "engine/project/project_file.h"

namespace velmar::gamedev::engine::assets {
namespace {

object_asset generated(const char* id, const char* primitive = "mesh.primitive.cube") {
    object_asset a;
    a.id = id;
    a.params = {{"template_id", std::string(primitive)}};
    return a;
}

object_asset link_to(const char* id, const char* source) {
    object_asset a;
    a.id = id;
    a.source_kind = object_source_kind::linked_object;
    a.source_object_id = source;
    a.params = {{"template_id", std::string("mesh.snapshot.inline")}};
    return a;
}

mesh_recipe_operator op(const char* type, parameter_list params = {}, const char* id = "op_1") {
    return fixtures::recipe_op(type, std::move(params), id);
}

struct builder_set {
    renderer::primitive_builder builder;
    resource_manager resources;
    mesh_build_cache cache;

    renderer::mesh eval(object_asset& asset, const project_resources* sources) {
        return evaluate_object_asset_mesh(fixtures::shipped_templates(), builder, resources, asset, sources, cache, {});
    }
    std::string error_of(object_asset& asset, const project_resources* sources) {
        try {
            (void)eval(asset, sources);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    }
};

using fixtures::store_tiny_texture;

TEST(MeshAssetEvaluation, GeneratorAppliesOperatorsOnlyForRecipeAssets) {
    builder_set b;
    object_asset legacy = generated("a");
    legacy.recipe.operators.push_back(op("translate", {{"x", 5.0f}}));
    const renderer::mesh plain = b.eval(legacy, nullptr);
    EXPECT_NEAR(plain.bounds.center.x, 0.0f, 1e-6f) << "a legacy template ignores its operators";
    EXPECT_TRUE(legacy.evaluated_topology->vertex_ids.empty());
    EXPECT_EQ(legacy.evaluated_mesh->vertices.size(), plain.vertices.size());

    object_asset recipe;
    recipe.id = "r";
    recipe.source_kind = object_source_kind::recipe;
    recipe.recipe.source.primitive = "sphere";
    recipe.recipe.source.params = {{"radius", 2.0f}};
    // The recipe's source wins over template_id, but the colour is still read from the asset's own
    // parameters.
    recipe.params = {{"template_id", std::string("mesh.primitive.cube")}, {"base_color_g", 40}};
    recipe.recipe.operators.push_back(op("translate", {{"x", 5.0f}}));
    // Uncut, the sphere reaches from y -2 to 2. Afterwards the lowest point is y 0 while the width
    // is still 4, since the cut runs through the widest ring.
    recipe.recipe.operators.push_back(op("slice", {{"x", 5.0f}}, "half"));
    const renderer::mesh m = b.eval(recipe, nullptr);
    EXPECT_NEAR(m.bounds.center.x, 5.0f, 1e-4f);
    EXPECT_NEAR(m.bounds.max.x - m.bounds.min.x, 4.0f, 1e-3f) << "the recipe's sphere, not the asset's cube";
    EXPECT_NEAR(m.bounds.min.y, 0.0f, 1e-4f) << "sliced";
    EXPECT_EQ(m.vertices[0].color.g, 40);
    // Ids refreshed for the final mesh, after the slice emptied them.
    EXPECT_EQ(recipe.evaluated_topology->vertex_ids.size(), m.vertices.size());
    EXPECT_EQ(recipe.evaluated_topology->face_ids.size(), m.triangles.size());
    for (std::uint64_t id : recipe.evaluated_topology->vertex_ids) EXPECT_NE(id, 0u);
    EXPECT_FALSE(recipe.csg_diagnostics.log_lines.empty());
    EXPECT_EQ(b.cache.evaluations, 2u);
}

TEST(MeshAssetEvaluation, LinksShareTheirSourceThroughTheCache) {
    builder_set b;
    project_resources sources;
    sources.object_assets = {generated("src", "mesh.primitive.torus"), link_to("l1", "src"), link_to("l2", "src")};
    sources.object_assets[2].recipe.operators.push_back(op("translate", {{"y", 3.0f}}));
    object_asset l1 = sources.object_assets[1];
    object_asset l2 = sources.object_assets[2];
    const renderer::mesh m1 = b.eval(l1, &sources);
    const renderer::mesh m2 = b.eval(l2, &sources);
    // l1 builds itself and src, which makes 2; l2 builds itself, which makes 3, and finds src in
    // the cache for the single hit.
    EXPECT_EQ(b.cache.evaluations, 3u);
    EXPECT_EQ(b.cache.cache_hits, 1u);
    EXPECT_EQ(m1.vertices.size(), m2.vertices.size());
    EXPECT_NEAR(m2.bounds.center.y - m1.bounds.center.y, 3.0f, 1e-4f);
    EXPECT_TRUE(b.cache.in_progress.empty());

    // A cache hit copies the mesh and nothing else.
    object_asset again = l2;
    again.csg_diagnostics.log_lines = {"kept"};
    again.evaluated_topology.write().next_component_id = 77;
    again.evaluated_mesh = renderer::mesh{};
    b.eval(again, &sources);
    // Only one hit is added: l2 is served directly and its source is not looked up again.
    EXPECT_EQ(b.cache.cache_hits, 2u);
    EXPECT_EQ(again.csg_diagnostics.log_lines, std::vector<std::string>{"kept"});
    EXPECT_EQ(again.evaluated_topology->next_component_id, 77u);
    EXPECT_EQ(again.evaluated_mesh->vertices.size(), m2.vertices.size());

    // An asset without id is evaluated every time and never cached.
    object_asset anonymous = generated("");
    b.eval(anonymous, nullptr);
    b.eval(anonymous, nullptr);
    // The 3 evaluations from the links plus one for each anonymous run. Stored under an empty id,
    // unrelated assets would be served one another's meshes.
    EXPECT_EQ(b.cache.evaluations, 5u);
    EXPECT_EQ(b.cache.built.count(""), 0u);
}

TEST(MeshAssetEvaluation, FailuresLeaveTheAssetAsItWasAndTheChainEmpty) {
    project_resources sources;
    // A failure at the end of the chain: A links to B, B to C, and C names a template that is
    // unknown. The message from C comes out unchanged through both links.
    sources.object_assets = {link_to("A", "B"), link_to("B", "C"), generated("C", "mesh.primitive.pyramid")};
    builder_set b;
    object_asset a = sources.object_assets[0];
    // An earlier result is planted on the asset, so that the checks below would notice it being
    // cleared or half replaced.
    a.evaluated_mesh = fixtures::closed_cube();
    a.evaluated_topology = fixtures::fresh_ids(a.evaluated_mesh);
    const object_asset before = a;
    EXPECT_EQ(b.error_of(a, &sources), "Unknown mesh template 'mesh.primitive.pyramid'");
    EXPECT_EQ(a.evaluated_mesh->vertices.size(), before.evaluated_mesh->vertices.size());
    EXPECT_EQ(a.evaluated_topology, before.evaluated_topology);
    EXPECT_TRUE(b.cache.in_progress.empty());
    EXPECT_TRUE(b.cache.built.empty());
    // Failed evaluations are counted too: A, B and C make 3 although none of them was cached.
    EXPECT_EQ(b.cache.evaluations, 3u);

    // A failing operator (an operand primitive that does not exist) behaves the same.
    object_asset broken = generated("broken");
    broken.source_kind = object_source_kind::recipe;
    broken.recipe.source.primitive = "cube";
    broken.recipe.operators.push_back(op("boolean_union", {{"primitive", std::string("blob")}}));
    EXPECT_EQ(b.error_of(broken, nullptr), "Unsupported boolean operand primitive 'blob'");
    EXPECT_TRUE(broken.evaluated_mesh->vertices.empty());
    EXPECT_TRUE(b.cache.in_progress.empty());

    struct message_case {
        object_asset asset;
        const project_resources* sources;
        std::string expected;
    };
    project_resources cycle;
    cycle.object_assets = {link_to("A", "B"), link_to("B", "A")};
    object_asset no_template = generated("n");
    no_template.params.clear();
    object_asset number_template = generated("t");
    number_template.params = {{"template_id", 3}};
    // A evaluates B, which leads back to A while A is still in progress, so the cycle is reported
    // under the name A. A template_id that holds a number is treated like one that is absent.
    const std::vector<message_case> cases = {
        {link_to("A", "B"), &cycle, "Linked object asset cycle reaches 'A'"},
        {link_to("L", "B"), nullptr, "Linked object asset 'L' requires project object sources"},
        {link_to("L", "gone"), &sources, "Linked object asset 'L' references missing source 'gone'"},
        {generated("g", "mesh.nothing"), nullptr, "Unknown mesh template 'mesh.nothing'"},
        {no_template, nullptr, "Mesh asset is missing required template_id"},
        {number_template, nullptr, "Mesh asset is missing required template_id"},
    };
    for (message_case c : cases) {
        builder_set fresh;
        EXPECT_EQ(fresh.error_of(c.asset, c.sources), c.expected);
        EXPECT_TRUE(fresh.cache.in_progress.empty());
    }
}

TEST(MeshAssetEvaluation, LinkChainsDeeperThanTheBoundFailNamingTheAsset) {
    project_resources sources;
    // With the bound at 256 the chain runs from n0 to n275, and only the last asset has a mesh of
    // its own.
    const int length = k_max_operator_depth + 20;
    for (int i = 0; i < length; ++i) {
        const std::string id = "n" + std::to_string(i);
        const std::string next = "n" + std::to_string(i + 1);
        sources.object_assets.push_back(i + 1 < length ? link_to(id.c_str(), next.c_str()) : generated(id.c_str()));
    }
    builder_set b;
    object_asset top = sources.object_assets[0];
    // n256 is the 257th asset on the way down from n0. The text has the 256 written out, so
    // changing k_max_operator_depth means changing it too.
    EXPECT_EQ(b.error_of(top, &sources),
              "Linked object asset 'n256' is more than 256 links from the asset evaluated");
    EXPECT_TRUE(b.cache.in_progress.empty());

    // Exactly at the bound still evaluates.
    builder_set ok;
    // Index 276 - 256 = 20: from n20 to n275 there are 256 assets, counting the one evaluated.
    object_asset at_bound = sources.object_assets[length - k_max_operator_depth];
    EXPECT_FALSE(ok.eval(at_bound, &sources).vertices.empty());
}

TEST(MeshAssetEvaluation, SnapshotsResolveTheirSlotsAndLinksKeepCompatibleIds) {
    builder_set b;
    store_tiny_texture(b.resources, "wood");
    object_asset snap;
    snap.id = "snap";
    snap.source_kind = object_source_kind::snapshot;
    snap.params = {{"template_id", std::string("mesh.snapshot.inline")}, {"texture", std::string("wood")}};
    snap.editable_mesh = fixtures::closed_cube();
    snap.editable_mesh.write().vertices[0].uv = {0.25f, 0.75f};
    // The ids must exist before the evaluation: the result is expected to carry these same ids,
    // and the corner picked further down is named by one of them.
    snap.refresh_editable_mesh_ids();
    const renderer::mesh m = b.eval(snap, nullptr);
    EXPECT_EQ(m.material_texture_ids, std::vector<std::string>{"wood"});
    ASSERT_EQ(m.material_textures.size(), 1u);
    EXPECT_NE(m.material_textures[0], nullptr);
    EXPECT_EQ(m.texture, m.material_textures[0]);
    EXPECT_FLOAT_EQ(m.vertices[0].uv.u, 0.25f) << "no uv mapping on the snapshot path";
    EXPECT_EQ(snap.evaluated_topology, snap.editable_topology);

    // An unknown texture adds no slot name.
    object_asset bare = snap;
    // The new id is needed because snap is already cached, and a hit would bring back the mesh
    // with the wood slot.
    bare.id = "bare";
    bare.params[1].value = std::string("not_built");
    EXPECT_TRUE(b.eval(bare, nullptr).material_texture_ids.empty());

    // A link to the snapshot edits by the snapshot's ids.
    project_resources sources;
    sources.object_assets = {snap};
    object_asset link = link_to("link", "snap");
    // Vertex targets name logical ids.
    const std::string corner = std::to_string(snap.editable_topology->logical_ids[0]);
    mesh_recipe_operator move = fixtures::action("edit_translate", corner.c_str(), "vertex");
    move.params.push_back({"y", 2.0f});
    link.recipe.operators.push_back(fixtures::mesh_edit({move}));
    const renderer::mesh moved = b.eval(link, &sources);
    EXPECT_FALSE(link.evaluated_topology->vertex_ids.empty());
    EXPECT_FLOAT_EQ(moved.vertices[0].position.y, 1.0f) << "the corner at y -1 moved up by 2";

    // A source whose own operator changed its counts hands no ids on.
    builder_set c;
    store_tiny_texture(c.resources, "wood");
    project_resources cut;
    cut.object_assets = {snap};
    cut.object_assets[0].recipe.operators.push_back(op("slice", {{"y", 0.5f}}));
    object_asset follower = link_to("follower", "snap");
    follower.recipe.operators.push_back(fixtures::mesh_edit({move}));
    c.eval(follower, &cut);
    // The refused edit does not throw: evaluation goes on and leaves this one line in the log.
    EXPECT_EQ(follower.csg_diagnostics.log_lines,
              std::vector<std::string>{"Mesh Edit requires a baked editable or identity-compatible linked source."});
    EXPECT_TRUE(follower.evaluated_topology->vertex_ids.empty());
}

TEST(InlineSnapshots, ConvertedAssetsEvaluateToTheSameGeometryWithFreshIds) {
    builder_set b;
    store_tiny_texture(b.resources, "wood");
    object_asset source = generated("src", "mesh.primitive.sphere");
    source.params.push_back({"texture", std::string("wood")});
    source.params.push_back({"uv_mapping", std::string("spherical")});
    source.shader_id = "shiny";
    source.group = "props";
    // This has to come first: the snapshot and link functions below get no builder or sources and
    // work from the mesh that the evaluation left on the asset.
    const renderer::mesh original = b.eval(source, nullptr);

    object_asset copy = make_inline_snapshot_asset(source, "copy", "Copy");
    EXPECT_EQ(copy.source_kind, object_source_kind::snapshot);
    // The texture and the spherical mapping are no longer parameters. Their effect is kept in the
    // mesh, as a slot name and finished uvs, so the mapping must not run a second time.
    EXPECT_EQ(copy.params, (parameter_list{{"template_id", std::string("mesh.snapshot.inline")}}));
    EXPECT_TRUE(copy.recipe.operators.empty());
    EXPECT_EQ(copy.editable_mesh->material_texture_ids, std::vector<std::string>{"wood"});
    // A snapshot stores textures by name and leaves the pointers null; the next evaluation fills
    // them in.
    EXPECT_EQ(copy.editable_mesh->material_textures, std::vector<const core::pixel_data*>{nullptr});
    EXPECT_EQ(copy.editable_mesh->texture, nullptr);
    EXPECT_TRUE(copy.editable_mesh_ids_consistent());
    EXPECT_EQ(copy.editable_mesh->vertices[3].base_position, (core::vec3{0, 0, 0}));

    const renderer::mesh again = b.eval(copy, nullptr);
    ASSERT_EQ(again.vertices.size(), original.vertices.size());
    for (std::size_t i = 0; i < again.vertices.size(); ++i) {
        EXPECT_EQ(again.vertices[i].position, original.vertices[i].position);
        EXPECT_FLOAT_EQ(again.vertices[i].uv.u, original.vertices[i].uv.u);
    }
    ASSERT_EQ(again.material_textures.size(), 1u);
    EXPECT_EQ(again.material_textures[0], original.material_textures[0]) << "textures resolved again";

    // An asset that was never evaluated has no mesh to copy, and the conversion gives an empty
    // snapshot instead of throwing.
    object_asset empty;
    convert_to_inline_snapshot(empty);
    EXPECT_TRUE(empty.editable_mesh->vertices.empty());
    EXPECT_TRUE(empty.editable_topology->vertex_ids.empty());

    const object_asset link = make_linked_object_asset(source, "l", "Link");
    EXPECT_EQ(link.source_kind, object_source_kind::linked_object);
    EXPECT_EQ(link.source_object_id, "src");
    EXPECT_EQ(link.group, "props");
    EXPECT_EQ(link.shader_id, "shiny");
    // The link starts out with the source's last result, so it has geometry before its own first
    // evaluation.
    EXPECT_EQ(link.evaluated_mesh->vertices.size(), original.vertices.size());
    EXPECT_TRUE(link.recipe.operators.empty());
    EXPECT_TRUE(link.editable_mesh->vertices.empty());
}

TEST(MeshAssetEvaluation, EverySampleProjectAssetEvaluates) {
    project p;
    std::string error;
    // The path is relative, so the test depends on the working directory it is started in.
    ASSERT_TRUE(read_project_file("Resources/projects/sample_demo.qdy.txt", &p, &error)) << error;
    builder_set b;
    for (const char* name : {"texture_1", "texture_2"}) store_tiny_texture(b.resources, name);
    // By reference, so that the diagnostics and meshes stay in the project and can be read from
    // mesh_7 below.
    for (object_asset& asset : p.resources.object_assets) {
        SCOPED_TRACE(asset.id);
        const renderer::mesh m = b.eval(asset, &p.resources);
        EXPECT_FALSE(m.triangles.empty());
    }
    EXPECT_EQ(b.cache.evaluations, p.resources.object_assets.size());
    EXPECT_EQ(b.cache.cache_hits, 1u) << "the link finds its source built";
    EXPECT_TRUE(b.cache.in_progress.empty());

    // The workshop piece runs a mesh edit and an LOD on the generator's ids, then a boolean with an
    // operand operator, a slice and a material selector.
    const object_asset* piece = p.resources.find_object_asset("mesh_7");
    ASSERT_NE(piece, nullptr);
    const object_asset_auxiliary_block& report = piece->csg_diagnostics;
    EXPECT_GT(report.splits, 0);
    EXPECT_GT(report.kept_primary, 0);
    EXPECT_GT(report.kept_operand, 0);
    EXPECT_FALSE(report.cut_segments.empty());
    const std::vector<std::string>& lines = report.log_lines;
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("Operator 'op_3' changed topology; downstream Mesh Edit targets require repair or bake."));
    EXPECT_TRUE(has("Operator 'op_4' changed topology; downstream Mesh Edit targets require repair or bake."));
    EXPECT_TRUE(has("Operator 'op_5' changed topology; downstream Mesh Edit targets require repair or bake."));
    // Had the generator's ids not reached the mesh edit, it would have been refused with this
    // line.
    EXPECT_FALSE(has("Mesh Edit requires a baked editable or identity-compatible linked source."));
    const renderer::mesh& m = piece->evaluated_mesh;
    // Half of 1.2 times 1.25 is 0.75, so the piece reached from -0.75 to 0.75 before the slice
    // raised its lower end to -0.4.
    EXPECT_NEAR(m.bounds.min.y, -0.4f, 1e-4f) << "sliced";
    EXPECT_NEAR(m.bounds.max.y, 0.75f, 1e-4f) << "the mesh edit stretched the 1.2 cube by 1.25 in y";
    // The primary's slot, the operand's, the cap's and the selector's.
    EXPECT_EQ(m.material_texture_ids, (std::vector<std::string>{"", "", "texture_2", "texture_1"}));
    EXPECT_EQ(piece->evaluated_topology->face_ids.size(), m.triangles.size());
}

// Whether a triangle of the mesh lying in the plane where coordinate `axis` is `at` covers the point of that
// plane whose other two coordinates are 0.
bool plane_centre_covered(const renderer::mesh& m, int axis, float at) {
    const auto coordinate = [](const core::vec3& p, int a) { return a == 0 ? p.x : (a == 1 ? p.y : p.z); };
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    for (const renderer::triangle& t : m.triangles) {
        float pu[3], pv[3];
        bool in_plane = true;
        for (int k = 0; k < 3; ++k) {
            const core::vec3& p = m.vertices[t.indices[k]].position;
            in_plane = in_plane && std::fabs(coordinate(p, axis) - at) < 1e-4f;
            pu[k] = coordinate(p, u);
            pv[k] = coordinate(p, v);
        }
        if (!in_plane) continue;
        float side[3];
        for (int k = 0; k < 3; ++k) {
            const int n = (k + 1) % 3;
            // Cross product of edge k with the line from corner k to the point (0, 0); its sign
            // tells on which side of the edge the point lies. For corners (-1, -1), (1, -1) and
            // (0, 1) the three values are 2, 1 and 1, so the point is inside.
            side[k] = (pu[n] - pu[k]) * (0.0f - pv[k]) - (pv[n] - pv[k]) * (0.0f - pu[k]);
        }
        // Both signs are accepted because the triangle may wind either way in the plane. Zero
        // counts as covered: on a whole square face cut along its diagonal the centre lies exactly
        // on the shared edge, and a strict test would miss it in both triangles.
        if ((side[0] >= 0.0f && side[1] >= 0.0f && side[2] >= 0.0f) ||
            (side[0] <= 0.0f && side[1] <= 0.0f && side[2] <= 0.0f))
            return true;
    }
    return false;
}

// The sample's Carved Block is its 1.5 cube less the sphere its boolean operator describes (radius 0.95):
// every face is open at its centre, and through the openings the cavity's wall lies on that sphere.
TEST(MeshAssetEvaluation, TheSampleCarvedBlockIsOpenedByItsOperatorsSphere) {
    project p;
    std::string error;
    ASSERT_TRUE(read_project_file("Resources/projects/sample_demo.qdy.txt", &p, &error)) << error;
    builder_set b;
    for (const char* name : {"texture_1", "texture_2"}) store_tiny_texture(b.resources, name);
    object_asset* block = p.resources.find_object_asset("mesh_3");
    ASSERT_NE(block, nullptr);
    const renderer::mesh m = b.eval(*block, &p.resources);
    // The faces of the 1.5 cube are 0.75 from the centre, and the sphere of 0.95 reaches past
    // them: it opens a circle of radius sqrt(0.9025 - 0.5625), about 0.58, around the middle of
    // each.
    for (int axis = 0; axis < 3; ++axis)
        for (const float at : {-0.75f, 0.75f}) {
            SCOPED_TRACE(::testing::Message() << "axis " << axis << " at " << at);
            EXPECT_FALSE(plane_centre_covered(m, axis, at)) << "the face is whole";
        }
    const bool on_sphere = std::any_of(m.vertices.begin(), m.vertices.end(), [](const renderer::vertex_pcu& v) {
        const core::vec3& q = v.position;
        // The largest coordinate by size tells how close the vertex is to the nearest face plane.
        // Keeping it below 0.74 leaves out the rims of the openings, which lie on the faces at
        // 0.75 as well as on the sphere.
        const float inside = std::max({std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
        return inside < 0.74f && std::fabs(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z) - 0.95f) < 0.02f;
    });
    EXPECT_TRUE(on_sphere) << "no wall of the cavity inside the block";
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
