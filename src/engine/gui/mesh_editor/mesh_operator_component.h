#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/components/toolkit.h"
#include "engine/gui/mesh_editor/mesh_operator_rows.h"
#include "engine/project/object_asset.h"
#include "engine/project/texture_asset.h"

namespace velmar::gamedev::core {
class font;
}

namespace velmar::gamedev::gui {
class gui_button;
class gui_dropdown;
class gui_input_box;
class gui_label;
class gui_panel;
class gui_slider;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// Edits one recipe operator of the modelled object: its type or boolean mode, its numeric rows,
// the slice and create-face choices and the material selector's surface. It shows copies and
// reports edits; the editor reads the values back with apply_to_operator.
struct mesh_operator_component {
    static constexpr int k_rows = 9;

    toolkit::gui_label* title_label = nullptr;
    std::array<toolkit::gui_button*, 6> operator_buttons{};
    toolkit::gui_button* add_button = nullptr;
    toolkit::gui_button* delete_button = nullptr;
    toolkit::gui_button* up_button = nullptr;
    toolkit::gui_button* down_button = nullptr;
    toolkit::gui_button* enable_button = nullptr;
    toolkit::gui_button* impacted_faces_button = nullptr;
    toolkit::gui_dropdown* type_dropdown = nullptr;
    toolkit::gui_label* type_label = nullptr;
    toolkit::gui_label* keep_side_label = nullptr;
    toolkit::gui_dropdown* keep_side_dropdown = nullptr;
    toolkit::gui_label* normals_label = nullptr;
    toolkit::gui_dropdown* normals_dropdown = nullptr;
    toolkit::gui_label* flip_winding_label = nullptr;
    toolkit::gui_dropdown* flip_winding_dropdown = nullptr;
    toolkit::gui_label* texture_label = nullptr;
    toolkit::gui_dropdown* texture_dropdown = nullptr;
    std::vector<std::string> texture_ids;
    toolkit::gui_label* color_label = nullptr;
    std::array<toolkit::gui_input_box*, 3> color_boxes{};
    toolkit::gui_label* uv_mapping_label = nullptr;
    toolkit::gui_dropdown* uv_mapping_dropdown = nullptr;
    toolkit::gui_label* uv_axis_label = nullptr;
    toolkit::gui_dropdown* uv_axis_dropdown = nullptr;
    toolkit::gui_label* texture_size_label = nullptr;
    std::array<toolkit::gui_input_box*, 3> texture_size_boxes{};
    toolkit::gui_label* texture_shift_label = nullptr;
    std::array<toolkit::gui_input_box*, 3> texture_shift_boxes{};
    toolkit::gui_button* material_add_button = nullptr;
    toolkit::gui_button* material_remove_button = nullptr;
    toolkit::gui_button* clear_selection_button = nullptr;
    std::array<toolkit::gui_label*, k_rows> row_labels{};
    std::array<toolkit::gui_input_box*, k_rows> row_boxes{};
    std::array<toolkit::gui_slider*, k_rows> row_sliders{};
    std::function<void(std::size_t)> on_select_operator;
    std::function<void()> on_add_operator;
    std::function<void()> on_delete_operator;
    std::function<void()> on_move_up;
    std::function<void()> on_move_down;
    std::function<void()> on_toggle_enabled;
    std::function<void()> on_toggle_impacted_faces;
    std::function<void(int)> on_type_selected;
    std::function<void(int)> on_keep_side_selected;
    std::function<void(int)> on_normal_direction_selected;
    std::function<void()> on_material_add;
    std::function<void()> on_material_remove;
    std::function<void()> on_clear_selection;
    std::function<void()> on_parameters_edited;
    // A row slider moved while dragged; its release reports on_parameters_edited.
    std::function<void()> on_parameters_dragged;

    // What show_operator put on screen, so that a value the user did not touch is written back
    // as it was: a slider shows 270 degrees as 180, a box shows four digits, the projection list shows
    // "linear" as Planar, a texture missing from the list as None.
    std::array<float, k_rows> shown_row_values{};
    std::array<float, k_rows> shown_slider_positions{};
    std::array<std::string, k_rows> shown_row_texts;
    std::string shown_uv_mapping;
    int shown_uv_mapping_index = -1;
    int shown_uv_axis_index = -1;
    int shown_keep_side_index = -1;
    int shown_normals_index = -1;
    int shown_flip_winding_index = -1;
    std::string shown_texture_id;
    int shown_texture_index = 0;
    std::array<std::string, 3> shown_color_texts;
    std::array<std::string, 3> shown_size_texts;
    std::array<std::string, 3> shown_shift_texts;

    void build(toolkit::gui_panel& panel);
    // The texture chosen stays chosen by its id wherever it moved in the list.
    void set_texture_choices(const std::vector<texture_asset>& textures);
    void set_font(const core::font* font);
    void refresh_operator_list(const std::vector<mesh_recipe_operator>& operators,
                               const std::vector<std::size_t>& selected_path);
    void show_operator(const mesh_recipe_operator* op, bool show_controls, const std::vector<std::string>& type_ids);
    void hide_parameter_rows();
    void set_impacted_faces_shown(bool shown);
    // Writes what the user changed into the operator; untouched values keep their stored bits. What is
    // written becomes what the panel shows.
    void apply_to_operator(mesh_recipe_operator& op);

    void set_on_select_operator(std::function<void(std::size_t)> callback);
    void set_on_add_operator(std::function<void()> callback);
    void set_on_delete_operator(std::function<void()> callback);
    void set_on_move_up(std::function<void()> callback);
    void set_on_move_down(std::function<void()> callback);
    void set_on_toggle_enabled(std::function<void()> callback);
    void set_on_toggle_impacted_faces(std::function<void()> callback);
    void set_on_type_selected(std::function<void(int)> callback);
    void set_on_keep_side_selected(std::function<void(int)> callback);
    void set_on_normal_direction_selected(std::function<void(int)> callback);
    void set_on_material_add(std::function<void()> callback);
    void set_on_material_remove(std::function<void()> callback);
    void set_on_clear_selection(std::function<void()> callback);
    void set_on_parameters_edited(std::function<void()> callback);
    void set_on_parameters_dragged(std::function<void()> callback);
};

}  // namespace velmar::gamedev::engine::gui
