// The modeler against the application's side with the real evaluation and the real build job, on the
// sample project.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>

#include "engine/gui/mesh_editor/modeler_harness.h"
#include "engine/project/project_file.h"
#include "engine/project_validation/validated_project_file.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"

namespace velmar::gamedev::engine::gui {
namespace {

using harness::modeler_harness;

project sample_project() {
    project p;
    std::string error;
    EXPECT_TRUE(load_project_file("Resources/projects/sample_demo.qdy.txt", &p, &error)) << error;
    return p;
}

std::string string_param(const mesh_recipe_operator& op, const char* name) {
    const parameter* p = find_parameter(op.params, name);
    const std::string* s = p ? std::get_if<std::string>(&p->value) : nullptr;
    return s ? *s : "<none>";
}

void rename(MeshEditor& e, const std::string& name) {
    e.identity.name_box->set_text(name);
    e.identity.on_name_changed();
}

// Selects the first `count` faces of the editing preview; their ids, in order.
std::vector<std::uint64_t> select_faces(MeshEditor& e, std::size_t count) {
    mesh_preview& preview = *e.preview_panel.preview;
    std::vector<mesh_preview::selection_entry> entries;
    std::vector<std::uint64_t> ids;
    for (std::size_t i = 0; i < count && i < preview.face_ids.size(); ++i) {
        entries.push_back({mesh_preview::element_kind::face, preview.face_ids[i], i});
        ids.push_back(preview.face_ids[i]);
    }
    preview.apply_selection(mesh_preview::selection_op::replace, mesh_preview::element_kind::face, entries);
    return ids;
}

TEST(MeshEditorHarness, QuickEditsBuildOnlyTheNewestRequest) {
    modeler_harness h(sample_project());
    MeshEditor& e = *h.editor;
    h.open(h.index_of("mesh_2"));
    ASSERT_TRUE(h.settle());
    EXPECT_TRUE(h.applies.empty()) << "opening applies nothing";
    EXPECT_TRUE(e.preview_panel.built) << (h.dialogs.empty() ? "" : h.dialogs.back());
    const std::size_t shown = e.working_object.evaluated_mesh->triangles.size();
    EXPECT_GT(shown, 0u);

    // Four committed edits in one frame: the running build is stopped, the newer requests replace each other.
    for (const char* name : {"Ring 1", "Ring 2", "Ring 3", "Ring 4"}) rename(e, name);
    const std::uint64_t newest = e.preview_revision;
    ASSERT_TRUE(h.settle());
    EXPECT_TRUE(std::is_sorted(h.started.begin(), h.started.end()));
    ASSERT_EQ(h.started.size(), 3u) << "the open, the first edit and the newest: the two between never ran";
    EXPECT_EQ(h.dropped, std::vector<std::uint64_t>{h.started[1]});
    EXPECT_EQ(h.delivered.back(), newest);
    for (std::uint64_t token : h.delivered) EXPECT_TRUE(token == newest || token < h.started[1]) << token;
    EXPECT_TRUE(h.dialogs.empty()) << h.dialogs.front();
    ASSERT_EQ(h.applies.size(), 1u);
    EXPECT_EQ(h.object("mesh_2").name, "Ring 4");
    EXPECT_EQ(h.object("mesh_2").evaluated_mesh->triangles.size(), shown);

    // A stale answer arriving now changes nothing.
    object_asset stale = e.working_object;
    stale.name = "Stale";
    e.apply_async_preview_result(newest - 1, stale, true);
    EXPECT_EQ(e.working_object.name, "Ring 4");
    EXPECT_EQ(h.applies.size(), 1u);
}

// A boolean with its operand, a mesh edit from preview transforms and material faces, each built and
// applied; the project then saves and loads with validation.
TEST(MeshEditorHarness, RecipeEditsBuildApplyAndSaveAValidProject) {
    modeler_harness h(sample_project());
    MeshEditor& e = *h.editor;
    h.open(h.index_of("mesh_3"));
    ASSERT_TRUE(h.settle());

    e.add_operator("boolean_union");
    EXPECT_EQ(e.selected_node, "mesh/operators/2/source");
    e.primitive_panel.operand_dropdown->set_selected_index(4);
    e.primitive_panel.on_operand_changed("sphere");
    ASSERT_TRUE(h.settle());
    EXPECT_TRUE(h.dialogs.empty()) << h.dialogs.front();
    {
        const object_asset& stored = h.object("mesh_3");
        ASSERT_EQ(stored.recipe.operators.size(), 3u);
        EXPECT_EQ(stored.recipe.operators[2].type, "boolean_union");
        EXPECT_EQ(string_param(stored.recipe.operators[2], "primitive"), "sphere");
        EXPECT_FALSE(stored.evaluated_mesh->triangles.empty());
    }

    // A move of two faces becomes an action of a new mesh edit.
    const std::vector<std::uint64_t> faces = select_faces(e, 2);
    ASSERT_EQ(faces.size(), 2u);
    mesh_preview::transform_commit move;
    move.tool = mesh_preview::transform_tool::move;
    move.element_mode = mesh_preview::element_kind::face;
    move.element_ids = faces;
    move.value = {0.0f, 0.25f, 0.0f};
    e.preview_panel.preview->on_transform_commit(move);
    ASSERT_TRUE(h.settle());
    EXPECT_TRUE(h.dialogs.empty()) << h.dialogs.front();
    {
        const object_asset& stored = h.object("mesh_3");
        ASSERT_EQ(stored.recipe.operators.size(), 4u);
        const mesh_recipe_operator& edit = stored.recipe.operators[3];
        EXPECT_EQ(edit.type, "mesh_edit");
        ASSERT_EQ(edit.operand_operators.size(), 1u);
        EXPECT_EQ(edit.operand_operators[0].type, "edit_translate");
        EXPECT_EQ(string_param(edit.operand_operators[0], "target_ids"),
                  std::to_string(faces[0]) + "," + std::to_string(faces[1]));
    }

    // Material faces: the selected triangles go into a new selector.
    e.add_operator("material_selector");
    ASSERT_TRUE(h.settle());
    select_faces(e, 3);
    e.operator_panel.on_material_add();
    ASSERT_TRUE(h.settle());
    EXPECT_TRUE(h.dialogs.empty()) << h.dialogs.front();
    EXPECT_EQ(string_param(h.object("mesh_3").recipe.operators.back(), "triangles"), "0,1,2");
    EXPECT_FALSE(e.has_unapplied_edit());

    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) / "modeler_harness" / "edited.qdy.txt";
    std::string error;
    ASSERT_TRUE(save_project_file(h.document, file, &error)) << error;
    project loaded;
    EXPECT_TRUE(load_project_file(file, &loaded, &error)) << error;
    EXPECT_EQ(loaded.resources.find_object_asset("mesh_3")->recipe.operators.size(), 5u);
    std::filesystem::remove_all(file.parent_path());
}

// The rows a mesh leaves out show what the builder takes for them, from the same templates it builds with:
// the built sphere is the one the rows describe, and a commit with nothing typed writes nothing.
TEST(MeshEditorHarness, RowsTheMeshLeavesOutShowWhatIsBuilt) {
    object_asset sphere;
    sphere.id = "mesh_1";
    sphere.name = "Ball";
    sphere.source_kind = object_source_kind::recipe;
    sphere.recipe.source.primitive = "sphere";
    sphere.recipe.source.params = {{"radius", 0.75f}};
    mesh_recipe_operator cut;
    cut.id = "op_1";
    cut.type = "boolean_subtract";
    cut.params = {{"primitive", std::string("torus")}};
    object_asset with_cut = sphere;
    with_cut.id = "mesh_2";
    with_cut.recipe.operators = {cut};
    project p;
    p.resources.object_assets = {sphere, with_cut};
    modeler_harness h(p);
    MeshEditor& e = *h.editor;
    const auto rows = [&] {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < e.primitive_panel.parameter_specs.size(); ++i)
            out.push_back(e.primitive_panel.parameter_labels[i]->text() + "=" +
                          e.primitive_panel.parameter_boxes[i]->text);
        return out;
    };

    h.open(h.index_of("mesh_1"));
    ASSERT_TRUE(h.settle());
    ASSERT_TRUE(e.preview_panel.built) << (h.dialogs.empty() ? "" : h.dialogs.back());
    EXPECT_EQ(rows(), (std::vector<std::string>{"radius=0.75", "segments=24", "rings=16"}));
    const std::size_t built = e.working_object.evaluated_mesh->triangles.size();
    e.primitive_panel.on_parameters_changed();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.object("mesh_1").recipe.source.params, sphere.recipe.source.params)
        << "nothing typed, nothing written";

    // The same sphere with the shown counts stored builds the same mesh.
    e.primitive_panel.parameter_boxes[1]->set_text("24.0");
    e.primitive_panel.parameter_boxes[2]->set_text("16.0");
    e.primitive_panel.on_parameters_changed();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.object("mesh_1").recipe.source.params,
              (parameter_list{{"radius", 0.75f}, {"segments", 24}, {"rings", 16}}));
    EXPECT_EQ(h.object("mesh_1").evaluated_mesh->triangles.size(), built);

    // A boolean operand's rows too, from its own primitive's template.
    h.open(h.index_of("mesh_2"));
    ASSERT_TRUE(h.settle());
    e.recipe_tree.on_node_selected("mesh/operators/0/source");
    EXPECT_EQ(rows(), (std::vector<std::string>{"major_radius=1", "minor_radius=0.3", "major_segments=32",
                                                "minor_segments=16"}));
    e.primitive_panel.on_parameters_changed();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.object("mesh_2").recipe.operators.at(0).params, cut.params);
}

// Destroyed while a build runs: the build is stopped and joined before anything it reads goes away.
TEST(MeshEditorHarness, DestroyedMidBuild) {
    project p = sample_project();
    object_asset heavy;
    heavy.id = "heavy";
    heavy.name = "Heavy";
    heavy.source_kind = object_source_kind::recipe;
    heavy.recipe.source.primitive = "sphere";
    heavy.recipe.source.params = {{"segments", 64}, {"rings", 32}};
    for (const char* type : {"boolean_subtract", "boolean_union"}) {
        mesh_recipe_operator op;
        op.id = type;
        op.type = type;
        op.params = {{"primitive", std::string("sphere")}, {"radius", 0.3f}, {"x", 0.4f}};
        heavy.recipe.operators.push_back(op);
    }
    p.resources.object_assets.push_back(heavy);
    auto h = std::make_unique<modeler_harness>(std::move(p));
    h->open(h->index_of("heavy"));
    EXPECT_TRUE(h->busy());
    rename(*h->editor, "Renamed");  // stops the running build for the newer one
    h->poll();
    EXPECT_TRUE(h->busy());
    h.reset();
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
