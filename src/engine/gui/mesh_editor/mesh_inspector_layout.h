#pragma once
// Where the modeler's inspector rows go below the recipe tree, and which of them show for the selected
// recipe node.

#include <array>
#include <cstddef>
#include <vector>

#include "engine/gui/components/toolkit.h"
#include "engine/project/object_asset.h"

namespace velmar::gamedev::gui {
class gui_control;
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

struct mesh_operator_component;
struct mesh_primitive_component;
struct mesh_surface_component;

// One layout request, filled on the stack by the editor's layout.
struct mesh_inspector_layout {
    toolkit::gui_panel* window = nullptr;
    // texture label and list, projection label and list, axis label and list, size label, three size
    // boxes, colour label, three colour boxes.
    std::array<toolkit::gui_control*, 14> surface_controls{};
    // primitive caption and list, operand caption and list, eight parameter labels, eight parameter boxes.
    std::array<toolkit::gui_control*, 20> primitive_controls{};
    std::size_t primitive_row_count = 0;
    // The operator panel's head, slice, texture and material selector controls, then nine row labels,
    // nine row boxes and nine row sliders (the order of operator_controls_of).
    std::array<toolkit::gui_control*, 59> operator_controls{};
    float top = 0.0f;
    bool editing = false;
    bool show_surface = false;
    bool show_primitive = false;
    bool show_operand = false;
    bool show_operator = false;
    bool single_column = false;
    bool material_selector = false;
    bool transform_action = false;
};

std::array<toolkit::gui_control*, 14> surface_controls_of(const mesh_surface_component& panel);
std::array<toolkit::gui_control*, 20> primitive_controls_of(const mesh_primitive_component& panel);
std::array<toolkit::gui_control*, 59> operator_controls_of(const mesh_operator_component& panel);

// Places every inspector row and shows those the request's flags ask for.
void layout_mesh_editor_panels(const mesh_inspector_layout& request);

// Rows of the recipe tree for an operator list: one per operator, and for a boolean or a mesh edit two
// more (its operand source and list) with the rows of its operands.
int count_recipe_rows(const std::vector<mesh_recipe_operator>& operators);

// Operator types laid out in one column of wide rows.
bool is_single_column_operator(std::string_view type);

}  // namespace velmar::gamedev::engine::gui
