// The modeler's drawn panels without a font: the recipe tree's nested rows with the selection, and the
// CSG tuning window with its sliders at the logarithms of the values.

#include <gtest/gtest.h>

#include "engine/gui/mesh_editor/mesh_csg_tuning_component.h"
#include "engine/gui/mesh_editor/mesh_panel_rig.h"
#include "engine/gui/mesh_editor/mesh_recipe_tree_component.h"

namespace velmar::gamedev::engine::gui {
namespace {

using namespace mesh_panel_test;

TEST(MeshPanelsDrawing, RecipeTreeAndTuningWindow) {
    panel_rig rig;
    mesh_recipe_tree_component tree;
    mesh_csg_tuning_component tuning;
    tree.build(rig.manager, *rig.window);
    tuning.build(*rig.window);

    object_asset object;
    object.name = "Rock";
    object.source_kind = object_source_kind::recipe;
    object.recipe.source.primitive = "torus";
    mesh_recipe_operator scale;
    scale.id = "op_1";
    scale.type = "scale";
    scale.enabled = false;
    mesh_recipe_operator cut;
    cut.id = "op_2";
    cut.type = "boolean_subtract";
    // `scale` is copied both into the operands here and into the top-level list, so op_1 shows up
    // on two levels, beside op_2 and beneath it. Its `enabled = false` has to be set before these
    // copies, or the rows would not show a disabled operator.
    cut.operand_operators = {scale};
    object.recipe.operators = {scale, cut};
    tree.set_recipe(object, "mesh/operators/1");
    renderer::csg::tuning_parameters values;
    values.eps = 1e-3f;
    values.min_area = 1e-8f;
    values.max_depth = 7;
    values.cut_eps = 2e-6f;
    tuning.set_values(values);
    // The second golden is cut from this window's pixels, so it must be visible in the frame drawn
    // below.
    tuning.panel->visible = true;

    // Both crops come from the one frame that follows; clearing first keeps pixels drawn earlier
    // out of them.
    rig.ui.clear_surface();
    rig.frame();
    // The chain runs from the control outwards to the window and yields the crop's corner on the
    // surface.
    const auto [tx, ty] = screen_position({tree.tree, rig.window});
    expect_golden(*crop(*rig.ui.surface, static_cast<int>(tx), static_cast<int>(ty), 360, 170),
                  "mesh_recipe_tree_nested_rows");
    const auto [px, py] = screen_position({tuning.panel, rig.window});
    expect_golden(*crop(*rig.ui.surface, static_cast<int>(px), static_cast<int>(py), 320, 274),
                  "mesh_csg_tuning_window");
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
