// What the modeler writes back: only what the user changed, into the object it opened, by the texture ids
// the user chose; what it cannot show as a recipe it keeps, and it refuses to edit; a replaced project
// ends its editing without an apply.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_editor_rig.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {
namespace {

using editor_test_rig::editor_rig;
using editor_test_rig::fill_tiny_mesh;
using editor_test_rig::sample_object;
using recipe_test::make_op;

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void rename(MeshEditor& e, const std::string& name) {
    e.identity.name_box->set_text(name);
    e.identity.on_name_changed();
}

texture_asset texture(const std::string& id) {
    texture_asset t;
    t.id = id;
    t.name = "Texture " + id;
    return t;
}

std::vector<texture_asset> textures(std::initializer_list<const char*> ids) {
    std::vector<texture_asset> out;
    for (const char* id : ids) out.push_back(texture(id));
    return out;
}

// A recipe object of one primitive.
object_asset recipe_object(const char* id, const char* name, const char* primitive) {
    object_asset o;
    o.id = id;
    o.name = name;
    o.source_kind = object_source_kind::recipe;
    o.recipe.source.primitive = primitive;
    return o;
}

// A cube whose every value shows rounded or has no row: four-digit boxes, axis scales, a surface without
// colours or projection, a translate of many digits and CSG tolerances outside the window's ranges.
object_asset precise_cube() {
    object_asset o = recipe_object("mesh_1", "Precise", "cube");
    o.recipe.source.params = {{"size", 0.123456789f},  {"segments_x", 2.6f},    {"axis_scale_x", 1.5f},
                              {"axis_scale_y", 2.0f},   {"axis_scale_z", 0.25f}};
    o.params = {{"texture_size_x", 0.987654321f}};
    o.recipe.operators = {make_op("op_1", "translate", {{"x", 0.123456789f}, {"y", 1e-7f}, {"z", 12345.678f}}),
                          make_op("op_2", "material_selector", {{"triangles", std::string("1")}})};
    o.csg_tuning.eps = 0.5f;
    o.csg_tuning.min_area = 1.23456789e-5f;
    return o;
}

TEST(MeshEditorTrust, ACommitWritesOnlyWhatTheUserChanged) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    const object_asset stored = precise_cube();
    rig.open({stored}, 0);
    EXPECT_EQ(e.working_object.csg_tuning.eps, 0.5f) << "opening clamps nothing";

    // A rename, then visits of the operators' panels with a commit from each.
    rename(e, "Renamed");
    e.recipe_tree.on_node_selected("mesh/operators/0");
    e.operator_panel.on_parameters_edited();
    e.recipe_tree.on_node_selected("mesh/operators/1");
    e.operator_panel.on_parameters_edited();
    e.recipe_tree.on_node_selected("mesh/source");
    e.primitive_panel.on_parameters_changed();
    ASSERT_FALSE(rig.applies.empty());
    const object_asset& applied = rig.applies.back().object;
    EXPECT_EQ(applied.name, "Renamed");
    EXPECT_EQ(applied.recipe.source.params, stored.recipe.source.params);
    EXPECT_EQ(applied.params, stored.params) << "no base colour, projection or axis nobody touched";
    EXPECT_EQ(applied.recipe.operators[0].params, stored.recipe.operators[0].params);
    EXPECT_EQ(applied.recipe.operators[1].params, stored.recipe.operators[1].params);
    EXPECT_EQ(applied.csg_tuning.eps, 0.5f);
    EXPECT_EQ(applied.csg_tuning.min_area, 1.23456789e-5f);

    // Typed values are kept as typed, the rest still as stored.
    e.primitive_panel.parameter_boxes[0]->set_text("1234.5");
    e.primitive_panel.on_parameters_changed();
    e.surface_panel.base_color_boxes[1]->set_text("64");
    e.surface_panel.on_change();
    const object_asset& typed = rig.applies.back().object;
    EXPECT_EQ(parameter_float(typed.recipe.source.params, "size", 0.0f), 1234.5f);
    EXPECT_EQ(parameter_float(typed.recipe.source.params, "axis_scale_z", 0.0f), 0.25f);
    EXPECT_EQ(typed.params, (parameter_list{{"texture_size_x", 0.987654321f}, {"base_color_g", 64}}));
}

// A bent ring as the sample has it: a surface with no colour or sizes, a bend along X and a material selector.
object_asset bent_ring() {
    object_asset o = recipe_object("mesh_2", "Bent Ring", "torus");
    o.params = {{"uv_mapping", std::string("cylindrical")}};
    o.recipe.operators = {make_op("op_1", "bend", {{"direction_x", 1.0f}, {"strength", 25.0f}}),
                          make_op("op_2", "material_selector", {{"triangles", std::string("0 1")}})};
    return o;
}

void type_and_return(toolkit::gui_input_box* box, const std::string& text) {
    box->text = text;
    box->caret = text.size();
    box->commit_text();
}

// Every value typed and committed is written, the one the box first showed too: after a commit the panel's
// record of what it shows is what it wrote, so the box and the object never disagree.
TEST(MeshEditorTrust, EachCommittedValueIsWrittenAlsoWhenItIsTheOneFirstShown) {
    using commit_fn = std::function<void(MeshEditor&, const std::string&)>;
    using value = decltype(parameter::value);
    const auto box = [](toolkit::gui_input_box* (*find)(MeshEditor&)) {
        return commit_fn([find](MeshEditor& e, const std::string& text) { type_and_return(find(e), text); });
    };
    const auto slider = [](std::size_t row) {
        return commit_fn([row](MeshEditor& e, const std::string& text) {
            toolkit::gui_slider* s = e.operator_panel.row_sliders[row];
            float position = 0.0f;
            ASSERT_TRUE(core::parse_finite_float(text, position));
            s->set_value(position);
            s->on_release(s->value);
        });
    };
    const auto list = [](toolkit::gui_dropdown* (*find)(MeshEditor&)) {
        return commit_fn([find](MeshEditor& e, const std::string& text) {
            std::int32_t index = 0;
            ASSERT_TRUE(core::parse_int32(text, index));
            find(e)->set_selected_index(index);
            find(e)->on_change(index);
        });
    };
    struct step_case {
        const char* what;
        int operator_index;  // -1: the object's own surface
        commit_fn commit;
        const char* name;
        std::vector<std::pair<std::string, value>> steps;  // committed, then the value the object holds
    };
    const std::vector<step_case> cases = {
        {"bend Direction X", 0, box([](MeshEditor& e) { return e.operator_panel.row_boxes[3]; }), "direction_x",
         {{"0.5", 0.5f}, {"1", 1.0f}}},
        {"bend Strength", 0, slider(6), "strength", {{"40", 40.0f}, {"25", 25.0f}}},
        {"Base Color R", -1, box([](MeshEditor& e) { return e.surface_panel.base_color_boxes[0]; }), "base_color_r",
         {{"100", 100}, {"255", 255}}},
        {"Texture Size Y", -1, box([](MeshEditor& e) { return e.surface_panel.texture_size_boxes[1]; }),
         "texture_size_y", {{"16", 16.0f}, {"5", 5.0f}, {"16", 16.0f}}},
        {"UV Axis", -1, list([](MeshEditor& e) { return e.surface_panel.uv_axis_dropdown; }), "uv_axis",
         {{"0", std::string("x")}, {"1", std::string("y")}}},
        {"UV Mapping", -1, list([](MeshEditor& e) { return e.surface_panel.uv_mapping_dropdown; }), "uv_mapping",
         {{"2", std::string("planar")}, {"3", std::string("cylindrical")}}},
        {"selector Color R", 1, box([](MeshEditor& e) { return e.operator_panel.color_boxes[0]; }), "color_r",
         {{"100", 100}, {"255", 255}}},
        {"selector Size Y", 1, box([](MeshEditor& e) { return e.operator_panel.texture_size_boxes[1]; }),
         "texture_size_y", {{"16", 16.0f}, {"5", 5.0f}, {"16", 16.0f}}},
        {"selector UV Axis", 1, list([](MeshEditor& e) { return e.operator_panel.uv_axis_dropdown; }), "uv_axis",
         {{"2", std::string("z")}, {"1", std::string("y")}}},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.what);
        editor_rig rig(true);
        MeshEditor& e = *rig.editor;
        rig.open({bent_ring()}, 0);
        e.recipe_tree.on_node_selected(c.operator_index < 0 ? std::string("mesh/source")
                                                            : fmt::format("mesh/operators/{}", c.operator_index));
        for (const auto& [committed, held] : c.steps) {
            c.commit(e, committed);
            ASSERT_FALSE(rig.applies.empty()) << committed;
            const object_asset& applied = rig.applies.back().object;
            const parameter_list& params =
                c.operator_index < 0 ? applied.params
                                     : applied.recipe.operators[static_cast<std::size_t>(c.operator_index)].params;
            const parameter* written = find_parameter(params, c.name);
            ASSERT_NE(written, nullptr) << committed;
            EXPECT_EQ(written->value, held) << committed;
        }
    }
}

// The texture a panel shows is held by its id: a list that changes under it (a texture deleted before it,
// an undo) never turns the next commit onto another texture.
TEST(MeshEditorTrust, TexturesAreKeptByIdWhenTheListChanges) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    object_asset o = precise_cube();
    o.params = {{"texture", std::string("tex_c")}};
    set_parameter(o.recipe.operators[1].params, "texture", std::string("tex_b"));
    e.surface_panel.set_texture_choices(textures({"tex_a", "tex_b", "tex_c"}));
    e.operator_panel.set_texture_choices(textures({"tex_a", "tex_b", "tex_c"}));
    rig.open({o}, 0);

    // tex_a is deleted elsewhere; tex_d is added.
    e.surface_panel.set_texture_choices(textures({"tex_b", "tex_c", "tex_d"}));
    e.operator_panel.set_texture_choices(textures({"tex_b", "tex_c", "tex_d"}));
    rename(e, "After");
    ASSERT_EQ(rig.applies.size(), 1u);
    EXPECT_EQ(parameter_string(rig.applies[0].object.params, "texture", ""), "tex_c");

    e.recipe_tree.on_node_selected("mesh/operators/1");
    e.surface_panel.set_texture_choices(textures({"tex_c", "tex_d", "tex_b"}));
    e.operator_panel.set_texture_choices(textures({"tex_c", "tex_d", "tex_b"}));
    e.operator_panel.on_parameters_edited();
    EXPECT_EQ(parameter_string(rig.applies.back().object.recipe.operators[1].params, "texture", ""), "tex_b");
    EXPECT_EQ(e.operator_panel.texture_dropdown->selected_index, 3) << "shown where it moved";

    // A pick is a pick of the item's id, kept by id until it is written.
    e.operator_panel.texture_dropdown->set_selected_index(1);  // tex_c
    e.operator_panel.set_texture_choices(textures({"tex_d", "tex_c"}));
    e.operator_panel.on_parameters_edited();
    EXPECT_EQ(parameter_string(rig.applies.back().object.recipe.operators[1].params, "texture", ""), "tex_c");
    // A texture missing from the list shows as None and stays stored while untouched.
    e.recipe_tree.on_node_selected("mesh/source");
    e.surface_panel.set_texture_choices(textures({"tex_d"}));
    rename(e, "Missing kept");
    EXPECT_EQ(parameter_string(rig.applies.back().object.params, "texture", ""), "tex_c");
}

// What the modeler cannot show as a recipe is shown as stored and never written: no unit cube stands in
// for a file mesh or a template without a primitive.
TEST(MeshEditorTrust, MeshesTheModelerCannotRepresentAreReadOnly) {
    object_asset file;
    file.id = "mesh_file";
    file.name = "Scanned";
    file.source_kind = object_source_kind::file;
    file.params = {{"path", std::string("scan.obj")}};
    fill_tiny_mesh(file);
    object_asset custom;
    custom.id = "mesh_custom";
    custom.name = "Custom";
    custom.source_kind = object_source_kind::legacy_template;
    custom.params = {{"template_id", std::string("mesh.custom.thing")}, {"size", 3.0f}};
    const object_asset kept[] = {file, custom};
    for (const object_asset& o : kept) {
        SCOPED_TRACE(o.id);
        editor_rig rig(true);
        MeshEditor& e = *rig.editor;
        std::vector<std::string> notices;
        e.set_on_notice([&](const std::string& text) { notices.push_back(text); });
        const std::vector<object_asset> list{o, sample_object("other", "Other")};
        rig.open(list, 0);
        EXPECT_EQ(e.working_object.source_kind, o.source_kind);
        EXPECT_TRUE(e.working_object.recipe.source.primitive.empty()) << "no cube stands in";
        EXPECT_FALSE(e.read_only_reason.empty());
        EXPECT_EQ(e.preview_panel.status_label->text(), e.read_only_reason);
        EXPECT_FALSE(e.primitive_panel.parameter_boxes[0]->visible);

        rename(e, "Renamed");
        e.primitive_panel.on_primitive_changed("sphere");
        e.add_operator("translate");
        EXPECT_TRUE(rig.applies.empty());
        EXPECT_EQ(notices.size(), 3u);
        EXPECT_EQ(rig.sync_builds, 0) << "nothing is built from it";
        e.open_object(1, list[1]);
        e.show_list();
        EXPECT_TRUE(rig.applies.empty()) << "leaving applies nothing";
    }

    // A legacy primitive template is a recipe of that primitive, editable.
    object_asset torus;
    torus.id = "mesh_torus";
    torus.source_kind = object_source_kind::legacy_template;
    torus.params = {{"template_id", std::string("mesh.primitive.torus")}, {"major_radius", 0.8f}};
    editor_rig rig(true);
    rig.open({torus}, 0);
    EXPECT_TRUE(rig.editor->read_only_reason.empty());
    EXPECT_EQ(rig.editor->working_object.recipe.source.primitive, "torus");
    rename(*rig.editor, "Ring");
    ASSERT_EQ(rig.applies.size(), 1u);
    EXPECT_EQ(parameter_float(rig.applies[0].object.recipe.source.params, "major_radius", 0.0f), 0.8f);
}

// A count the builder refuses is refused where it is typed, with the reason and the text left to mend; the
// count the user then gives is the one the object holds: a template opened as a recipe keeps no second copy.
TEST(MeshEditorTrust, ACountTheBuilderRefusesIsRefusedAndTheTypedOneIsTheOnlyOne) {
    object_asset sphere;
    sphere.id = "mesh_4";
    sphere.name = "Cutter Sphere";
    sphere.source_kind = object_source_kind::legacy_template;
    sphere.params = {{"template_id", std::string("mesh.primitive.sphere")}, {"radius", 0.95f}, {"segments", 24},
                     {"rings", 12}};
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    std::vector<std::string> notices;
    e.set_on_notice([&](const std::string& text) { notices.push_back(text); });
    rig.open({sphere}, 0);
    toolkit::gui_input_box* segments = e.primitive_panel.parameter_boxes[1];
    ASSERT_EQ(e.primitive_panel.parameter_labels[1]->text(), "segments");
    EXPECT_EQ(segments->text, "24");
    const int builds = rig.sync_builds;

    segments->set_text("5000");
    e.primitive_panel.on_parameters_changed();
    const std::string refusal = "segments '5000' not applied: at most 1024 can be built";
    EXPECT_EQ(notices, (std::vector<std::string>{refusal}));
    EXPECT_EQ(e.preview_panel.status_label->text(), refusal);
    EXPECT_EQ(segments->text, "5000") << "the typed text stays";
    EXPECT_TRUE(rig.applies.empty());
    EXPECT_EQ(rig.sync_builds, builds) << "nothing built from a refused value";
    EXPECT_FALSE(e.has_unapplied_edit());
    EXPECT_EQ(parameter_int(e.working_object.recipe.source.params, "segments", 0), 24);

    segments->set_text("48");
    e.primitive_panel.on_parameters_changed();
    ASSERT_EQ(rig.applies.size(), 1u);
    const object_asset& applied = rig.applies[0].object;
    EXPECT_EQ(applied.recipe.source.params, (parameter_list{{"radius", 0.95f}, {"segments", 48}, {"rings", 12}}));
    EXPECT_EQ(applied.params, (parameter_list{{"template_id", std::string("mesh.primitive.sphere")}}));
    std::ostringstream text;
    project_format::write_object_asset(text, applied);
    EXPECT_EQ(count_of(text.str(), "\"segments\""), 1u) << text.str();
}

// Replacing the project ends editing without an apply, even when the new project has an object of the
// same id; a build still running for the old one answers nobody.
TEST(MeshEditorTrust, EndingEditingDropsTheWorkingCopyAndItsPendingEdit) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    rig.open({sample_object("mesh_1", "Old")}, 0);
    rename(e, "Old edited");
    ASSERT_TRUE(e.has_unapplied_edit());
    const editor_rig::request running = rig.requests.back();

    e.end_editing();
    e.set_objects({sample_object("mesh_1", "New project's mesh")});
    EXPECT_FALSE(e.object_open);
    EXPECT_FALSE(e.has_unapplied_edit());
    EXPECT_EQ(e.view, 0);
    object_asset built = running.object;
    fill_tiny_mesh(built);
    e.apply_async_preview_result(running.token, built, true);
    e.show_list();
    e.window->on_close();
    EXPECT_TRUE(rig.applies.empty());
    EXPECT_TRUE(e.working_object.id.empty());
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
