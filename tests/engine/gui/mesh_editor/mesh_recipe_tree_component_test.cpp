/*
 * Checks how an object's mesh recipe becomes a tree of nodes, and how the component shows that
 * tree and its context menu. make_recipe_tree turns the asset into nested nodes whose ids spell
 * out the way through the operator lists; set_recipe puts them into the tree view together with
 * the selected id. Clicks come back through callbacks as node ids or nodes, and a callback may
 * call set_recipe again while the click is still being handled. build has to come first, because
 * it creates the tree inside the window and the menu in the manager; without it the calls do
 * nothing.
 */
#include "engine/gui/mesh_editor/mesh_recipe_tree_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/gui/mesh_editor/mesh_panel_rig.h"
#include "gui/gui_context_menu.h"

namespace velmar::gamedev::engine::gui {
namespace {

using namespace mesh_panel_test;
using node = toolkit::gui_tree_view::tree_node;

// The third argument is the enabled flag. Parameters can't be passed here, so tests that need them
// set params on the returned operator.
mesh_recipe_operator make_op(std::string id, std::string type, bool enabled = true,
                             std::vector<mesh_recipe_operator> operands = {}) {
    mesh_recipe_operator op;
    op.id = std::move(id);
    op.type = std::move(type);
    op.enabled = enabled;
    op.operand_operators = std::move(operands);
    return op;
}

// One line per node, depth first: indentation, id, label, detail, "grey" for the disabled colour.
void flatten(const node& n, int depth, std::vector<std::string>& out) {
    std::string line = fmt::format("{}{} | {} | {}", std::string(static_cast<std::size_t>(depth) * 2, ' '), n.id,
                                   n.label, n.detail);
    // The colour is written only when the node sets one, so an expected line without "rgb" also
    // checks that the node keeps the normal colour.
    if (n.has_label_color) {
        line += fmt::format(" | rgb {} {} {}", n.label_color[0], n.label_color[1], n.label_color[2]);
    }
    // Only the collapsed state is marked: a line without the suffix stands for an expanded node.
    if (!n.expanded) line += " | collapsed";
    out.push_back(line);
    // A parent comes before its children, the order in which a fully expanded tree shows its rows.
    for (const node& child : n.children) flatten(child, depth + 1, out);
}

std::vector<std::string> lines_of(const object_asset& object) {
    std::vector<std::string> out;
    flatten(make_recipe_tree(object), 0, out);
    return out;
}

TEST(MeshRecipeTree, SourceDetailsByKind) {
    struct source_case {
        std::int32_t kind;
        const char* primitive;
        const char* detail;
    };
    // A snapshot and a linked object ignore the primitive, so the "torus" given to them must not
    // appear. The other kinds show it, and an empty one is shown as "cube".
    const source_case cases[] = {
        {object_source_kind::recipe, "", "cube"},
        {object_source_kind::recipe, "torus", "torus"},
        {object_source_kind::snapshot, "torus", "editable mesh"},
        {object_source_kind::linked_object, "torus", "linked: rock"},
        {object_source_kind::legacy_template, "", "cube"},
        {object_source_kind::file, "sphere", "sphere"},
    };
    for (const source_case& c : cases) {
        object_asset object;
        object.name = "Boulder";
        object.source_kind = c.kind;
        // Set for all kinds, so the name showing up for the linked object alone proves that the
        // kind decides and not the presence of the id.
        object.source_object_id = "rock";
        object.recipe.source.primitive = c.primitive;
        EXPECT_EQ(lines_of(object), (std::vector<std::string>{
                                        "mesh | Mesh Recipe | Boulder",
                                        fmt::format("  mesh/source | Source | {}", c.detail),
                                        "  mesh/operators | Operators | 0",
                                    }))
            << c.detail;
    }
}

TEST(MeshRecipeTree, OperatorsOperandsAndActionsToAnyDepth) {
    object_asset object;
    object.name = "Rock";
    object.source_kind = object_source_kind::recipe;
    object.recipe.source.primitive = "cube";
    mesh_recipe_operator common = make_op("op_2", "boolean_intersect", true,
                                          {make_op("a", "scale"), make_op("b", "rotate", false)});
    // A boolean's operand is a small recipe of its own: this parameter names its source, and
    // operand_operators are the steps applied to it.
    common.params = {{"primitive", std::string("sphere")}};
    mesh_recipe_operator unite = make_op(
        "op_4", "boolean_union", false,
        {make_op("c", "boolean_subtract", true, {make_op("d", "bend")}), make_op("e", "mesh_edit", true, {})});
    unite.params = {{"primitive", 3}};  // not a text
    // Mixes plain operators, booleans, mesh edits and an unknown type name, with disabled entries
    // on several levels.
    object.recipe.operators = {
        make_op("op_1", "translate", false),
        common,
        make_op("op_3", "mesh_edit", true,
                {make_op("f", "edit_weld"), make_op("g", "edit_subdivide", false), make_op("h", "edit_bevel")}),
        unite,
        make_op("op_5", "lod"),
        make_op("op_6", "Translate"),
    };
    // Labels count from 1 while ids count from 0, so "1 translate" is mesh/operators/0. A boolean
    // shows its operation where others show on or off, so only the colour tells that the union is
    // disabled. The intersection reads "common", and a primitive that isn't text falls back to
    // "cube". A mesh edit has Actions and Edit Actions in place of Source and Operators, both with
    // the count. An unknown type keeps its name as written.
    EXPECT_EQ(lines_of(object), (std::vector<std::string>{
        "mesh | Mesh Recipe | Rock",
        "  mesh/source | Source | cube",
        "  mesh/operators | Operators | 6",
        "    mesh/operators/0 | 1 translate | off | rgb 155 155 165",
        "    mesh/operators/1 | 2 boolean | common",
        "      mesh/operators/1/source | Source | sphere",
        "        mesh/operators/1/source/operators | Operators | 2",
        "          mesh/operators/1/source/operators/0 | 1 scale | on",
        "          mesh/operators/1/source/operators/1 | 2 rotate | off | rgb 155 155 165",
        "    mesh/operators/2 | 3 mesh edit | on",
        "      mesh/operators/2/source | Actions | 3",
        "        mesh/operators/2/source/operators | Edit Actions | 3",
        "          mesh/operators/2/source/operators/0 | 1 weld vertices | on",
        "          mesh/operators/2/source/operators/1 | 2 subdivide faces | off | rgb 155 155 165",
        "          mesh/operators/2/source/operators/2 | 3 bevel edges | on",
        "    mesh/operators/3 | 4 boolean | union | rgb 155 155 165",
        "      mesh/operators/3/source | Source | cube",
        "        mesh/operators/3/source/operators | Operators | 2",
        "          mesh/operators/3/source/operators/0 | 1 boolean | subtract",
        "            mesh/operators/3/source/operators/0/source | Source | cube",
        "              mesh/operators/3/source/operators/0/source/operators | Operators | 1",
        "                mesh/operators/3/source/operators/0/source/operators/0 | 1 bend | on",
        "          mesh/operators/3/source/operators/1 | 2 mesh edit | on",
        "            mesh/operators/3/source/operators/1/source | Actions | 0",
        "              mesh/operators/3/source/operators/1/source/operators | Edit Actions | 0",
        "    mesh/operators/4 | 5 LOD | on",
        "    mesh/operators/5 | 6 Translate | on",
    }));
}

TEST(MeshRecipeTree, BuildAndSetRecipe) {
    panel_rig rig;
    mesh_recipe_tree_component component;
    component.build(rig.manager, *rig.window);
    ASSERT_NE(component.tree, nullptr);
    // The tree is a child of the window, placed relative to it, whereas the menu belongs to the
    // manager and can cover other panels.
    EXPECT_EQ(child_position(*rig.window, component.tree), (std::pair<float, float>{0.0f, 96.0f}));
    EXPECT_EQ(component.tree->w, 360.0f);
    EXPECT_EQ(component.tree->h, 170.0f);
    EXPECT_EQ(component.tree->row_height, 22.0f);
    EXPECT_EQ(component.tree->background, 12u | (12u << 8) | (18u << 16) | (235u << 24));
    ASSERT_NE(component.context_menu, nullptr);
    EXPECT_FALSE(component.context_menu->visible);
    // The last control in the manager's list is the topmost, so a freshly built menu lies above
    // the window.
    EXPECT_EQ(rig.manager.controls.back().get(), component.context_menu);

    object_asset object;
    object.recipe.operators = {make_op("op_1", "translate")};
    component.set_recipe(object, "mesh/operators/0");
    // Asserted, because the lines below index the root node.
    ASSERT_EQ(component.tree->nodes.size(), 1u);
    EXPECT_EQ(component.tree->nodes[0].id, "mesh");
    EXPECT_EQ(component.tree->selected_id, "mesh/operators/0");
    // A node the user collapsed stays collapsed when the recipe is shown again.
    component.tree->expanded_state["mesh/operators"] = false;
    object.recipe.operators.push_back(make_op("op_2", "scale"));
    component.set_recipe(object, "mesh/source");
    // The root's child 0 is the source and child 1 the operators list. Collapsing hides the rows
    // but doesn't drop them: the node still gets both operators.
    EXPECT_FALSE(component.tree->nodes[0].children[1].expanded);
    EXPECT_EQ(component.tree->nodes[0].children[1].children.size(), 2u);
    EXPECT_EQ(component.tree->selected_id, "mesh/source");

    mesh_recipe_tree_component unbuilt;
    unbuilt.set_recipe(object, "mesh");  // nothing to fill, no fault
    EXPECT_EQ(unbuilt.tree, nullptr);
}

TEST(MeshRecipeTree, ClicksAndRightClicksReportNodes) {
    panel_rig rig;
    mesh_recipe_tree_component component;
    component.build(rig.manager, *rig.window);
    object_asset object;
    object.recipe.operators = {make_op("op_1", "translate"), make_op("op_2", "scale")};
    component.set_recipe(object, "mesh");
    std::vector<std::string> selected;
    std::vector<std::string> context;
    // The handler replaces the tree's nodes before the click is fully handled, so the tree must
    // not go on using the clicked node, nor a reference to its id, after the callback has run.
    component.set_on_node_selected([&](const std::string& id) {
        selected.push_back(id);
        // The editor answers by showing the recipe again: the tree is rebuilt under the click.
        component.set_recipe(object, id);
    });
    component.set_on_node_context_menu([&](const node& n, float x, float y) {
        context.push_back(fmt::format("{} at {} {}", n.id, x, y));
        component.show_context_menu({{"Delete", true, [] {}}}, x, y);
    });

    // Rows: mesh, source, operators, op 0, op 1.
    rig.frame();
    // Clicks are given in screen coordinates, so the tree's place inside the window has to be
    // added up first.
    const auto [tx, ty] = screen_position({component.tree, rig.window});
    // Aims at the middle of a row: with a height of 22, row 3 is hit 3 * 22 + 11 = 77 below the
    // tree's top edge.
    const auto row_y = [&](int row) { return ty + 22.0f * static_cast<float>(row) + 11.0f; };
    click(rig.ui, rig.manager, tx + 80.0f, row_y(3));
    // A click on the row already selected is reported again, so listeners must cope with the same
    // id twice in a row.
    click(rig.ui, rig.manager, tx + 80.0f, row_y(3));
    click(rig.ui, rig.manager, tx + 80.0f, row_y(1));
    EXPECT_EQ(selected, (std::vector<std::string>{"mesh/operators/0", "mesh/operators/0", "mesh/source"}));
    EXPECT_EQ(component.tree->selected_id, "mesh/source");

    // Moving first and running a frame lets the controls see the pointer over the row before the
    // button goes down.
    rig.ui.move(tx + 60.0f, row_y(4));
    rig.frame();
    rig.ui.press(tx + 60.0f, row_y(4), 1);
    rig.frame();
    ASSERT_EQ(context.size(), 1u);
    // The callback gets the point of the press and not the corner of the row, so the menu can open
    // under the pointer.
    EXPECT_EQ(context[0], fmt::format("mesh/operators/1 at {} {}", tx + 60.0f, row_y(4)));
    // Shown from inside the frame: raised once the pass is over.
    EXPECT_TRUE(component.context_menu->visible);
    EXPECT_EQ(rig.manager.controls.back().get(), component.context_menu);
    EXPECT_EQ(component.context_menu->x, tx + 60.0f);
    EXPECT_EQ(component.context_menu->anchor_y, row_y(4));
}

TEST(MeshRecipeTree, ContextMenu) {
    panel_rig rig;
    mesh_recipe_tree_component component;
    component.build(rig.manager, *rig.window);
    toolkit::gui_panel* later = rig.manager.add_panel();  // added after the menu: on top of it

    // With no items there is nothing to open: the menu stays hidden and the panel added later
    // stays on top.
    component.show_context_menu({}, 10.0f, 20.0f);
    EXPECT_FALSE(component.context_menu->visible);
    EXPECT_EQ(rig.manager.controls.back().get(), later);

    int chosen = 0;
    component.show_context_menu({{"Enable", true, [&] { ++chosen; }}, {"Delete", false, [] {}}}, 40.0f, 50.0f);
    const toolkit::gui_context_menu& menu = *component.context_menu;
    EXPECT_TRUE(menu.visible);
    EXPECT_TRUE(menu.just_opened);
    EXPECT_TRUE(menu.front_requested);
    EXPECT_EQ(rig.manager.controls.back().get(), &menu);  // moved at once outside a frame
    EXPECT_EQ(menu.items.size(), 2u);
    EXPECT_FALSE(menu.items[1].enabled);
    // The menu opens with its corner at the given point, and the anchor keeps that same point.
    EXPECT_EQ((std::array<float, 4>{menu.anchor_x, menu.anchor_y, menu.x, menu.y}),
              (std::array<float, 4>{40.0f, 50.0f, 40.0f, 50.0f}));
    EXPECT_EQ(menu.w, 120.0f);  // without a font: the minimum width
    // Two items of 18 and a padding of 6 above and below make 48.
    EXPECT_EQ(menu.h, 2 * 18.0f + 2 * 6.0f);

    rig.frame();  // the opening press is over
    // The first item starts 6 below the top edge and is 18 high, so y = 50 + 6 + 9 = 65 hits its
    // middle.
    click(rig.ui, rig.manager, 60.0f, 50.0f + 6.0f + 9.0f);
    // The action runs once for the click, and choosing an item also closes the menu.
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(menu.visible);

    mesh_recipe_tree_component unbuilt;
    unbuilt.show_context_menu({{"Delete", true, [] {}}}, 0.0f, 0.0f);  // no menu, no fault
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
