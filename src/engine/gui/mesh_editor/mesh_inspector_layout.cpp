/*
 * Positions and shows the controls of the surface, primitive and operator panels from one request.
 * The three *_controls_of functions flatten each component into an array of pointers, and the
 * layout functions address those arrays by index, so both sides must agree on the order. The
 * panels share one top edge and overlap, which leaves it to the request's flags and the controls'
 * own visibility to decide what is seen. Two helpers work on the recipe itself: one counts its
 * rows, the other tells which operator types use a single column.
 */
#include "engine/gui/mesh_editor/mesh_inspector_layout.h"

#include <string_view>

#include "engine/gui/components/control_placement.h"
#include "engine/gui/mesh_editor/mesh_operator_component.h"
#include "engine/gui/mesh_editor/mesh_primitive_component.h"
#include "engine/gui/mesh_editor/mesh_surface_component.h"
#include "gui/gui_button.h"
#include "gui/gui_control.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Positions in operator_controls.
enum operator_slot : std::size_t {
    // Only the first box of a triple or row group is named; the next name skips the rest by adding
    // 3 or 9. k_color_boxes is 14, so its boxes take 14 to 16 and k_uv_mapping_label is 17. A slot
    // inserted here shifts all later ones.
    k_delete = 0, k_up, k_down, k_enable, k_impacted, k_type_label, k_type_dropdown, k_keep_label, k_keep_dropdown,
    k_normals_label, k_normals_dropdown, k_texture_label, k_texture_dropdown, k_color_label, k_color_boxes,
    k_uv_mapping_label = k_color_boxes + 3, k_uv_mapping_dropdown, k_uv_axis_label, k_uv_axis_dropdown,
    k_size_label, k_size_boxes, k_shift_label = k_size_boxes + 3, k_shift_boxes,
    k_material_add = k_shift_boxes + 3, k_material_remove, k_clear_selection, k_row_labels,
    k_row_boxes = k_row_labels + 9, k_row_sliders = k_row_boxes + 9,
};
// The sliders start at 50 and take nine slots, which gives 59. This checks the total only, not the
// order.
static_assert(k_row_sliders + 9 == 59, "the operator request holds 59 controls");

// The caption column holds a parameter's name whole ("horizontal_segments"); the fields end at 370 as before.
constexpr float k_label_w = 148.0f, k_label_h = 18.0f, k_field_x = 160.0f, k_field_w = 210.0f, k_field_h = 24.0f;

// Places the control and shows it when `shown`; a "kept" control keeps its own visibility when shown.
void put(toolkit::gui_panel* window, toolkit::gui_control* c, float x, float y, float w, float h, bool shown,
         bool kept = false) {
    // Null entries are skipped, so an array may have gaps.
    if (!c) return;
    place_control(window, c, x, y, w, h);
    // A hidden control has already been placed. A kept control can be hidden here but is not shown
    // again, so its component has to make it visible.
    if (!shown) c->visible = false;
    else if (!kept) c->visible = true;
}

void put_label(toolkit::gui_panel* window, toolkit::gui_control* c, float x, float y, bool shown, bool kept = false) {
    put(window, c, x, y, k_label_w, k_label_h, shown, kept);
}

void put_field(toolkit::gui_panel* window, toolkit::gui_control* c, float x, float y, bool shown, bool kept = false) {
    put(window, c, x, y, k_field_w, k_field_h, shown, kept);
}

// Boxes sit at x 160, 232 and 304; the last ends at 370, level with a single wide field.
void put_triple(toolkit::gui_panel* window, toolkit::gui_control* const* boxes, float y, bool shown, bool kept) {
    for (int i = 0; i < 3; ++i)
        put(window, boxes[i], k_field_x + 72.0f * static_cast<float>(i), y, 66.0f, 24.0f, shown, kept);
}

void layout_surface(const mesh_inspector_layout& r, float y0) {
    const bool shown = r.editing && r.show_surface;
    const auto& c = r.surface_controls;
    // Label and dropdown alternate in the array: row 2 uses entries 4 and 5, with the label at y0
    // + 64. Fields sit 4 higher than their labels because they are 24 tall against 18.
    for (int row = 0; row < 3; ++row) {
        const float dy = 32.0f * static_cast<float>(row);
        put_label(r.window, c[2 * row], 10.0f, y0 + dy, shown);
        put_field(r.window, c[2 * row + 1], k_field_x, y0 + dy - 4.0f, shown);
    }
    put_label(r.window, c[6], 10.0f, y0 + 96.0f, shown);
    put_triple(r.window, &c[7], y0 + 92.0f, shown, false);
    put_label(r.window, c[10], 10.0f, y0 + 128.0f, shown);
    put_triple(r.window, &c[11], y0 + 124.0f, shown, false);
}

// The primitive and operand dropdowns occupy the same spot, so showing both would stack them. The
// parameter rows below serve either one.
void layout_primitive(const mesh_inspector_layout& r, float y0) {
    const auto& c = r.primitive_controls;
    const bool primitive = r.editing && r.show_primitive;
    const bool operand = r.editing && r.show_operand;
    put_label(r.window, c[0], 10.0f, y0 + 160.0f, primitive);
    put_field(r.window, c[1], k_field_x, y0 + 156.0f, primitive);
    put_label(r.window, c[2], 10.0f, y0 + 160.0f, operand);
    put_field(r.window, c[3], k_field_x, y0 + 156.0f, operand);
    for (std::size_t k = 0; k < 8; ++k) {
        // With a row count of 3, rows 0 to 2 are shown and rows 3 to 7 are hidden, so rows left
        // from a longer primitive disappear.
        const bool shown = (primitive || operand) && k < r.primitive_row_count;
        const float dy = 32.0f * static_cast<float>(k);
        put_label(r.window, c[4 + k], 10.0f, y0 + 192.0f + dy, shown);
        put_field(r.window, c[12 + k], k_field_x, y0 + 188.0f + dy, shown);
    }
}

void layout_operator(const mesh_inspector_layout& r, float y0) {
    const auto& c = r.operator_controls;
    toolkit::gui_panel* w = r.window;
    const bool op = r.editing && r.show_operator;
    put(w, c[k_delete], 10.0f, y0 + 6.0f, 52.0f, 24.0f, op);
    put(w, c[k_up], 70.0f, y0 + 6.0f, 52.0f, 24.0f, op);
    put(w, c[k_down], 130.0f, y0 + 6.0f, 52.0f, 24.0f, op);
    put(w, c[k_enable], 190.0f, y0 + 6.0f, 110.0f, 24.0f, op);
    put_label(w, c[k_type_label], 10.0f, y0 + 38.0f, op);
    put_field(w, c[k_type_dropdown], k_field_x, y0 + 34.0f, op, true);
    // This height is also that of the fourth parameter row, so the button has room only while that
    // row is hidden.
    put_field(w, c[k_impacted], k_field_x, y0 + 166.0f, op && r.transform_action);

    // In one column, row 8 lands at 70 + 8 * 32 = 326. In two columns, rows 0 to 4 go left and 5
    // to 8 go right, so row 5 is back at 70 and row 8 ends up at 166.
    for (std::size_t j = 0; j < 9; ++j) {
        float lx = 10.0f, ly = 0.0f, lw = k_label_w, fx = k_field_x, fw = k_field_w;
        if (r.single_column) {
            ly = 70.0f + 32.0f * static_cast<float>(j);
        } else if (j < 5) {
            // Two columns: captions such as "LOD Level (0-4)" whole, narrower number boxes.
            ly = 70.0f + 32.0f * static_cast<float>(j);
            lw = 118.0f, fx = 132.0f, fw = 66.0f;
        } else {
            ly = 70.0f + 32.0f * static_cast<float>(j - 5);
            lx = 206.0f, lw = 118.0f, fx = 328.0f, fw = 66.0f;
        }
        // Rows depend on editing alone, not on show_operator, and keep their own visibility. Box
        // and slider share one position, so the component must leave at most one of them visible.
        put(w, c[k_row_labels + j], lx, y0 + ly, lw, 18.0f, r.editing, true);
        put(w, c[k_row_boxes + j], fx, y0 + ly - 4.0f, fw, 24.0f, r.editing, true);
        put(w, c[k_row_sliders + j], fx, y0 + ly - 4.0f, fw, 24.0f, r.editing, true);
    }

    const bool ms = r.material_selector;
    // Picks the first offset for a material selector and the second for other operators, whose
    // parameter rows take up the upper area. With y0 at 100, at(70, 262) gives 170 or 362.
    const auto at = [&](float selector, float other) { return y0 + (ms ? selector : other); };
    put_label(w, c[k_keep_label], 10.0f, at(70, 262), op, true);
    put_field(w, c[k_keep_dropdown], k_field_x, at(66, 258), op, true);
    put_label(w, c[k_normals_label], 10.0f, at(102, 294), op, true);
    put_field(w, c[k_normals_dropdown], k_field_x, at(98, 290), op, true);
    // Several groups share heights: for a selector this is also the keep-side row, and otherwise
    // the UV axis row. They are all placed as kept, so the component's visibility decides which
    // one appears.
    put_label(w, c[k_texture_label], 10.0f, at(70, 326), op, true);
    put_field(w, c[k_texture_dropdown], k_field_x, at(66, 322), op, true);
    put_label(w, c[k_uv_mapping_label], 10.0f, at(102, 294), op, true);
    put_field(w, c[k_uv_mapping_dropdown], k_field_x, at(98, 290), op, true);
    put_label(w, c[k_uv_axis_label], 10.0f, at(134, 326), op, true);
    put_field(w, c[k_uv_axis_dropdown], k_field_x, at(130, 322), op, true);
    put_label(w, c[k_size_label], 10.0f, at(166, 358), op, true);
    put_triple(w, &c[k_size_boxes], at(162, 354), op, true);
    put_label(w, c[k_shift_label], 10.0f, at(198, 390), op, true);
    put_triple(w, &c[k_shift_boxes], at(194, 386), op, true);
    put_label(w, c[k_color_label], 10.0f, at(230, 358), op, true);
    put_triple(w, &c[k_color_boxes], at(226, 354), op, true);
    // Two buttons of 99 with a gap of 12 fill the 210 of the field column.
    put(w, c[k_material_add], k_field_x, at(262, 386), 99.0f, 24.0f, op, true);
    put(w, c[k_material_remove], 271.0f, at(262, 386), 99.0f, 24.0f, op, true);
    put(w, c[k_clear_selection], k_field_x, at(294, 418), k_field_w, 24.0f, op, true);
}

}  // namespace

std::array<toolkit::gui_control*, 14> surface_controls_of(const mesh_surface_component& p) {
    // Three label and dropdown pairs, then two groups of a label with three boxes, in the order
    // layout_surface indexes them.
    return {p.texture_label,         p.texture_dropdown,      p.uv_mapping_label,   p.uv_mapping_dropdown,
            p.uv_axis_label,         p.uv_axis_dropdown,      p.texture_size_label, p.texture_size_boxes[0],
            p.texture_size_boxes[1], p.texture_size_boxes[2], p.base_color_label,   p.base_color_boxes[0],
            p.base_color_boxes[1],   p.base_color_boxes[2]};
}

std::array<toolkit::gui_control*, 20> primitive_controls_of(const mesh_primitive_component& p) {
    // The four named controls fill entries 0 to 3; the loop then puts labels in 4 to 11 and boxes
    // in 12 to 19.
    std::array<toolkit::gui_control*, 20> out{p.primitive_caption, p.primitive_dropdown, p.operand_caption,
                                              p.operand_dropdown};
    for (std::size_t k = 0; k < 8; ++k) {
        out[4 + k] = p.parameter_labels[k];
        out[12 + k] = p.parameter_boxes[k];
    }
    return out;
}

std::array<toolkit::gui_control*, 59> operator_controls_of(const mesh_operator_component& p) {
    // Starts as all null, so a slot without an assignment is skipped by the layout instead of
    // holding a stray pointer.
    std::array<toolkit::gui_control*, 59> out{};
    out[k_delete] = p.delete_button;
    out[k_up] = p.up_button;
    out[k_down] = p.down_button;
    out[k_enable] = p.enable_button;
    out[k_impacted] = p.impacted_faces_button;
    out[k_type_label] = p.type_label;
    out[k_type_dropdown] = p.type_dropdown;
    out[k_keep_label] = p.keep_side_label;
    out[k_keep_dropdown] = p.keep_side_dropdown;
    out[k_normals_label] = p.normals_label;
    out[k_normals_dropdown] = p.normals_dropdown;
    out[k_texture_label] = p.texture_label;
    out[k_texture_dropdown] = p.texture_dropdown;
    out[k_color_label] = p.color_label;
    out[k_uv_mapping_label] = p.uv_mapping_label;
    out[k_uv_mapping_dropdown] = p.uv_mapping_dropdown;
    out[k_uv_axis_label] = p.uv_axis_label;
    out[k_uv_axis_dropdown] = p.uv_axis_dropdown;
    out[k_size_label] = p.texture_size_label;
    out[k_shift_label] = p.texture_shift_label;
    for (std::size_t i = 0; i < 3; ++i) {
        out[k_color_boxes + i] = p.color_boxes[i];
        out[k_size_boxes + i] = p.texture_size_boxes[i];
        out[k_shift_boxes + i] = p.texture_shift_boxes[i];
    }
    out[k_material_add] = p.material_add_button;
    out[k_material_remove] = p.material_remove_button;
    out[k_clear_selection] = p.clear_selection_button;
    for (std::size_t j = 0; j < 9; ++j) {
        out[k_row_labels + j] = p.row_labels[j];
        out[k_row_boxes + j] = p.row_boxes[j];
        out[k_row_sliders + j] = p.row_sliders[j];
    }
    return out;
}

void layout_mesh_editor_panels(const mesh_inspector_layout& request) {
    const float y0 = request.top;
    layout_surface(request, y0);
    layout_primitive(request, y0);
    layout_operator(request, y0);
}

// Counts one row per operator, disabled ones included. Booleans and mesh edits add two more rows
// plus those of their nested operators, at any depth. A translate followed by a boolean with two
// plain operand operators gives 1 + (1 + 2 + 2) = 6; an empty list gives 0.
int count_recipe_rows(const std::vector<mesh_recipe_operator>& operators) {
    int rows = 0;
    for (const mesh_recipe_operator& op : operators) {
        ++rows;
        const std::string_view t = op.type;
        // A new type that nests operators must be added here, or its nested rows are left out of
        // the count.
        if (t == "boolean_union" || t == "boolean_subtract" || t == "boolean_intersect" || t == "mesh_edit")
            rows += 2 + count_recipe_rows(op.operand_operators);
    }
    return rows;
}

// Compares whole names, so edit_translate needs its own entry beside translate, and an unlisted
// type such as normalize gives false.
bool is_single_column_operator(std::string_view t) {
    for (std::string_view one : {"translate", "rotate", "scale", "slice", "bend", "twirl", "edit_translate",
                                 "edit_rotate", "edit_scale"})
        if (t == one) return true;
    return false;
}

}  // namespace velmar::gamedev::engine::gui
