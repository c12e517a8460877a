/*
 * Creates the operator panel's controls, fills them from the selected operator and writes the
 * user's changes back into its parameters. show_operator records what it put into each control
 * (texts, list positions, slider positions), and apply_to_operator compares the controls with
 * these records, so a control left alone writes nothing. Each write moves its record along, so
 * applying twice does not write twice. build comes first; its lambdas hold this, so the component
 * has to stay at its address while the controls can call back.
 */
#include "engine/gui/mesh_editor/mesh_operator_component.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "engine/gui/mesh_editor/mesh_primitive_component.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
#include "engine/gui/mesh_editor/mesh_surface_component.h"
#include "engine/gui/mesh_editor/typed_box.h"
#include "gui/callback_copy.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr float k_min_texture_size = 0.001f;
// Entry i names the parameter of box i, here and in the three lists below, so the order has to
// match the boxes on screen.
constexpr const char* k_size_names[3] = {"texture_size_x", "texture_size_y", "texture_size_z"};
constexpr const char* k_shift_names[3] = {"texture_shift_x", "texture_shift_y", "texture_shift_z"};
constexpr const char* k_color_names[3] = {"color_r", "color_g", "color_b"};
constexpr const char* k_cut_color_names[3] = {"cut_color_r", "cut_color_g", "cut_color_b"};

// The comparison is written so that NaN takes the floor too. Examples: 0 and -2 give 0.001, while
// 0.5 stays 0.5.
float at_least_floor(float size) { return size > k_min_texture_size ? size : k_min_texture_size; }

// A type shorter than five characters just gives a shorter piece that does not match; substr at
// position 0 does not throw.
bool is_edit_type(std::string_view type) { return type.substr(0, 5) == "edit_"; }

// A number the user typed over the shown text.
bool read_typed_float(const toolkit::gui_input_box* box, const std::string& shown, float& out) {
    // The value in out counts only when this returns true. Text that does not parse as a finite
    // number leads to no write, so the stored parameter survives a half-typed entry.
    return box_typed(box, shown) && core::parse_finite_float(box->text, out);
}

// Typed colour channels, clamped, each into its parameter.
void write_typed_channels(parameter_list& params, const std::array<toolkit::gui_input_box*, 3>& boxes,
                          std::array<std::string, 3>& shown, const char* const* names) {
    // The channels are independent: one that is untouched or unreadable is skipped and the others
    // are still written. Typing 300 stores 255, and typing -5 stores 0.
    for (std::size_t i = 0; i < 3; ++i) {
        std::int32_t value = 0;
        if (!box_typed(boxes[i], shown[i]) || !core::parse_int32(boxes[i]->text, value)) continue;
        set_parameter_int(params, names[i], std::clamp(value, 0, 255));
        box_written(boxes[i], shown[i]);
    }
}

// The list moved off the position it was shown at; the record moves on to it, as it is written.
bool picked(const toolkit::gui_dropdown* dropdown, int& shown_index) {
    // A true result has already moved the record, so the caller has to write the parameter at
    // once: a second call would report no change.
    if (!dropdown || dropdown->selected_index == shown_index) return false;
    shown_index = dropdown->selected_index;
    return true;
}

void show(toolkit::gui_control* control, bool visible) {
    if (control) control->visible = visible;
}

}  // namespace

// Creates each control once at a starting position; show_operator and hide_parameter_rows later
// change what is visible. Some controls share a place, such as a row's box and its slider, and
// depend on only one of them being shown at a time.
void mesh_operator_component::build(toolkit::gui_panel& panel) {
    // Holds only this, so copies of it can go into many controls, and on_parameters_edited is
    // looked up at the moment an edit happens.
    const auto edited = [this] { toolkit::fire_copy(on_parameters_edited); };
    const auto label = [&](float x, float y, float w, const char* text, bool visible) {
        toolkit::gui_label* l = panel.add_label(x, y);
        l->set_size(w, 18.0f);
        l->set_text(text);
        l->draw_background = false;
        l->visible = visible;
        return l;
    };
    const auto button = [&](float x, float y, float w, const char* text, bool visible, std::function<void()> click) {
        toolkit::gui_button* b = panel.add_button(x, y);
        b->set_size(w, 24.0f);
        b->set_text(text);
        b->visible = visible;
        b->set_on_click(std::move(click));
        return b;
    };
    const auto dropdown = [&](float x, float y, float w, std::vector<std::string> items, bool visible,
                              std::function<void(int)> change) {
        toolkit::gui_dropdown* d = panel.add_dropdown(x, y);
        d->set_size(w, 24.0f);
        d->set_options(items);
        d->visible = visible;
        d->set_on_change(std::move(change));
        return d;
    };
    const auto box = [&](float x, float y, float w, const char* text, bool visible) {
        toolkit::gui_input_box* b = panel.add_input_box(x, y);
        b->set_size(w, 24.0f);
        b->set_input_mode(1);
        b->set_text(text);
        b->visible = visible;
        // The committed text is not passed on; apply_to_operator reads it from the box.
        b->set_on_commit([edited](const std::string&) { edited(); });
        return b;
    };
    const auto boxes = [&](float y, const char* text, std::array<toolkit::gui_input_box*, 3>& out) {
        // Three boxes 72 wide at x = 110, 194 and 278, which leaves gaps of 12.
        for (std::size_t i = 0; i < 3; ++i) out[i] = box(110.0f + 84.0f * static_cast<float>(i), y, 72.0f, text, false);
    };
    const auto edited_by_index = [edited](int) { edited(); };

    title_label = label(0.0f, 250.0f, 200.0f, "Operators", true);
    // Button i reports position i in the top-level operator list. The buttons are stacked 28
    // apart: button 0 at y = 278, button 2 at y = 334.
    for (std::size_t i = 0; i < operator_buttons.size(); ++i)
        operator_buttons[i] = button(0.0f, 278.0f + 28.0f * static_cast<float>(i), 240.0f, "-", false,
                                     [this, i] { toolkit::fire_copy(on_select_operator, i); });
    add_button = button(248.0f, 278.0f, 52.0f, "Add", false, [this] { toolkit::fire_copy(on_add_operator); });
    delete_button = button(308.0f, 278.0f, 52.0f, "Del", true, [this] { toolkit::fire_copy(on_delete_operator); });
    up_button = button(248.0f, 306.0f, 52.0f, "Up", true, [this] { toolkit::fire_copy(on_move_up); });
    down_button = button(308.0f, 306.0f, 52.0f, "Down", true, [this] { toolkit::fire_copy(on_move_down); });
    enable_button =
        button(248.0f, 334.0f, 112.0f, "Disable", true, [this] { toolkit::fire_copy(on_toggle_enabled); });
    impacted_faces_button = button(110.0f, 576.0f, 260.0f, "Show Impacted Faces", false,
                                   [this] { toolkit::fire_copy(on_toggle_impacted_faces); });
    type_label = label(0.0f, 452.0f, 90.0f, "Op Type", true);
    // Captions are taken in the order of operator_types, so the position this list reports is a
    // position in that table.
    std::vector<std::string> captions;
    for (const mesh_operator_type& t : operator_types) captions.emplace_back(t.caption);
    type_dropdown = dropdown(110.0f, 448.0f, 160.0f, captions, true,
                             [this](int index) { toolkit::fire_copy(on_type_selected, index); });
    for (int j = 0; j < k_rows; ++j) {
        const auto row = static_cast<std::size_t>(j);
        const float y = 480.0f + 32.0f * static_cast<float>(j);
        // These captions are placeholders; show_operator sets each used row's own caption and
        // hides the rows an operator has no parameter for.
        row_labels[row] = label(0.0f, y + 4.0f, 90.0f, j == 0 ? "X" : j == 1 ? "Y" : "Z", true);
        row_boxes[row] = box(110.0f, y, 100.0f, "", true);
        toolkit::gui_slider* slider = panel.add_slider(110.0f, y);
        slider->set_size(260.0f, 24.0f);
        // A starting range only: show_operator sets the range of each used row from its
        // operator_slider_spec.
        slider->set_range(-180.0f, 180.0f);
        slider->visible = false;
        // A drag previews each step; only the release is an edit to keep.
        slider->set_on_change([this, row](float value) {
            // Keeps the box of the same row in step with the slider. apply_to_operator reads a
            // slider row from the slider itself, so rounding to four digits here affects only the
            // text.
            if (row_boxes[row]) row_boxes[row]->set_text(fmt::format("{:.4g}", value));
            toolkit::fire_copy(on_parameters_dragged);
        });
        slider->set_on_release([this, row, edited](float value) {
            if (row_boxes[row]) row_boxes[row]->set_text(fmt::format("{:.4g}", value));
            edited();
        });
        row_sliders[row] = slider;
    }
    keep_side_label = label(220.0f, 516.0f, 72.0f, "Keep Side", false);
    // This list and the normals list have callbacks of their own, whereas the lists further down
    // report through the common on_parameters_edited.
    keep_side_dropdown = dropdown(296.0f, 512.0f, 108.0f, {"Positive", "Negative"}, false,
                                  [this](int index) { toolkit::fire_copy(on_keep_side_selected, index); });
    normals_label = label(220.0f, 548.0f, 72.0f, "Normals", false);
    normals_dropdown = dropdown(296.0f, 544.0f, 108.0f, {"Preserve", "Inverted"}, false,
                                [this](int index) { toolkit::fire_copy(on_normal_direction_selected, index); });
    flip_winding_label = label(10.0f, 484.0f, 100.0f, "Flip Winding", false);
    flip_winding_dropdown = dropdown(110.0f, 480.0f, 260.0f, {"Automatic", "Reversed"}, false, edited_by_index);
    texture_label = label(10.0f, 580.0f, 90.0f, "Cut Texture", false);
    texture_dropdown = dropdown(110.0f, 576.0f, 260.0f, {"None"}, false, edited_by_index);
    // texture_ids runs parallel to the items of the list, so "None" at position 0 needs an entry
    // as well.
    texture_ids.assign(1, std::string());
    color_label = label(10.0f, 612.0f, 90.0f, "Cut Color", false);
    boxes(608.0f, "255", color_boxes);
    uv_mapping_label = label(10.0f, 640.0f, 90.0f, "UV Mapping", false);
    uv_mapping_dropdown =
        dropdown(110.0f, 636.0f, 260.0f, {"Cubic", "Spherical", "Planar", "Cylindrical"}, false, edited_by_index);
    uv_axis_label = label(10.0f, 672.0f, 90.0f, "UV Axis", false);
    uv_axis_dropdown = dropdown(110.0f, 668.0f, 260.0f, {"X (YZ plane)", "Y (XZ plane)", "Z (XY plane)"}, false,
                                edited_by_index);
    texture_size_label = label(10.0f, 704.0f, 90.0f, "Size X/Y/Z", false);
    boxes(700.0f, "1", texture_size_boxes);
    texture_shift_label = label(10.0f, 736.0f, 90.0f, "Shift X/Y/Z", false);
    boxes(732.0f, "0", texture_shift_boxes);
    material_add_button =
        button(110.0f, 640.0f, 124.0f, "Add", false, [this] { toolkit::fire_copy(on_material_add); });
    material_remove_button =
        button(246.0f, 640.0f, 124.0f, "Remove", false, [this] { toolkit::fire_copy(on_material_remove); });
    clear_selection_button = button(110.0f, 672.0f, 260.0f, "Clear Selection", false,
                                    [this] { toolkit::fire_copy(on_clear_selection); });
}

void mesh_operator_component::set_texture_choices(const std::vector<texture_asset>& textures) {
    // The list, its ids and the record of what is shown go in together, because a position means
    // something only against the ids it was taken from.
    refill_texture_list(texture_dropdown, texture_ids, textures, shown_texture_id, shown_texture_index);
}

void mesh_operator_component::set_font(const core::font* font) {
    const auto all_labels = {title_label, type_label, keep_side_label, normals_label, flip_winding_label,
                             texture_label, color_label, uv_mapping_label, uv_axis_label, texture_size_label,
                             texture_shift_label};
    for (toolkit::gui_label* l : all_labels)
        if (l) l->font = font;
    for (toolkit::gui_label* l : row_labels)
        if (l) l->font = font;
    for (toolkit::gui_button* b : operator_buttons)
        if (b) b->font = font;
    for (toolkit::gui_button* b : {add_button, delete_button, up_button, down_button, enable_button,
                                   impacted_faces_button, material_add_button, material_remove_button,
                                   clear_selection_button})
        if (b) b->font = font;
    for (toolkit::gui_dropdown* d : {type_dropdown, keep_side_dropdown, normals_dropdown, flip_winding_dropdown,
                                     texture_dropdown, uv_mapping_dropdown, uv_axis_dropdown})
        if (d) d->font = font;
    for (const auto* set : {&color_boxes, &texture_size_boxes, &texture_shift_boxes})
        for (toolkit::gui_input_box* b : *set)
            if (b) b->font = font;
    for (toolkit::gui_input_box* b : row_boxes)
        if (b) b->font = font;
    // A slider has a value box with a font of its own, which has to be set along with the
    // slider's.
    for (toolkit::gui_slider* s : row_sliders) {
        if (!s) continue;
        s->font = font;
        s->value_box.font = font;
    }
}

void mesh_operator_component::refresh_operator_list(const std::vector<mesh_recipe_operator>& operators,
                                                    const std::vector<std::size_t>& selected_path) {
    for (std::size_t i = 0; i < operator_buttons.size(); ++i) {
        toolkit::gui_button* b = operator_buttons[i];
        if (!b) continue;
        b->visible = false;
        // Operators past the last button have no button, and buttons past the last operator keep
        // their old text but stay hidden.
        if (i >= operators.size()) continue;
        // Only a path of length one names a top-level operator; a longer one leads into an
        // operand. Example: the path {2} marks button 2 with "> ", while {2, 0} marks none.
        const bool selected = selected_path.size() == 1 && selected_path[0] == i;
        b->set_text(fmt::format("{}{} [{}]", selected ? "> " : "", operators[i].type,
                                operators[i].enabled ? "on" : "off"));
    }
}

// Used by show_operator when no operator is selected. The head controls and the type list are not
// handled here, since show_operator sets those itself. A new parameter control has to be added to
// these lists, or it stays on screen after the selection is cleared.
void mesh_operator_component::hide_parameter_rows() {
    show(impacted_faces_button, false);
    for (int j = 0; j < k_rows; ++j) {
        const auto row = static_cast<std::size_t>(j);
        show(row_labels[row], false);
        show(row_boxes[row], false);
        show(row_sliders[row], false);
    }
    // The element type is spelled out because the pointers differ in type, and a bare braced list
    // could not deduce a common one.
    for (toolkit::gui_control* c :
         std::initializer_list<toolkit::gui_control*>{keep_side_label, keep_side_dropdown, normals_label,
                                                      normals_dropdown, flip_winding_label, flip_winding_dropdown,
                                                      texture_label, texture_dropdown, color_label, uv_mapping_label,
                                                      uv_mapping_dropdown, uv_axis_label, uv_axis_dropdown,
                                                      texture_size_label, texture_shift_label, material_add_button,
                                                      material_remove_button, clear_selection_button})
        show(c, false);
    for (const auto* set : {&color_boxes, &texture_size_boxes, &texture_shift_boxes})
        for (toolkit::gui_input_box* b : *set) show(b, false);
}

// Sets only the text and the active mark; whether the button is visible is decided by
// show_operator.
void mesh_operator_component::set_impacted_faces_shown(bool shown) {
    if (!impacted_faces_button) return;
    impacted_faces_button->set_text(shown ? "Hide Impacted Faces" : "Show Impacted Faces");
    impacted_faces_button->active = shown;
}

// Fills the controls from op, or hides the parameter rows when op is null. show_controls governs
// only the head buttons and the type label. type_ids has to follow the order of operator_types,
// since a position found in it is selected in a list of that table's captions. Wherever a position
// or text is set here, its shown_ record has to get the same value, or apply_to_operator would
// take the difference for a user's edit.
void mesh_operator_component::show_operator(const mesh_recipe_operator* op, bool show_controls,
                                            const std::vector<std::string>& type_ids) {
    for (toolkit::gui_control* c : std::initializer_list<toolkit::gui_control*>{
             delete_button, up_button, down_button, enable_button, type_label})
        show(c, show_controls);
    if (op && enable_button) enable_button->set_text(op->enabled ? "Disable" : "Enable");
    const std::string_view type = op ? std::string_view(op->type) : std::string_view();
    // Testing op first also hides the button when nothing is selected.
    show(impacted_faces_button, op && (type == "edit_translate" || type == "edit_rotate" || type == "edit_scale"));
    if (op && type_label) {
        if (is_boolean_operator(type)) type_label->set_text("Boolean Mode");
        else if (type == "material_selector") type_label->set_text("Material Selector");
        else if (type == "lod")
            type_label->set_text(parameter_string(op->params, "scope", "whole") == "selection"
                                     ? "LOD (Selected Fragment)"
                                     : "LOD (Whole Mesh)");
        else type_label->set_text(fmt::format("Op: {}", type));
        type_label->set_size(240.0f, 18.0f);
    }
    // Hidden first and shown again by one of the two branches below, so a material selector and
    // the "edit_" types end up without the list.
    show(type_dropdown, false);
    // With no operator the record stays at no name and position -1; otherwise it is filled again
    // further down.
    shown_uv_mapping.clear();
    shown_uv_mapping_index = -1;
    if (!op) {
        hide_parameter_rows();
        return;
    }
    const parameter_list& params = op->params;
    if (type_dropdown) {
        if (is_boolean_operator(type)) {
            type_dropdown->set_options({"Union", "Subtract", "Common"});
            type_dropdown->visible = true;
            // The positions follow the options set above: union 0, subtract 1, and a boolean of
            // another type 2.
            type_dropdown->set_selected_index(type == "boolean_union" ? 0 : type == "boolean_subtract" ? 1 : 2);
        } else if (type != "material_selector" && !is_edit_type(type)) {
            std::vector<std::string> captions;
            for (const mesh_operator_type& t : operator_types) captions.emplace_back(t.caption);
            type_dropdown->set_options(captions);
            type_dropdown->visible = true;
            const auto found = std::find(type_ids.begin(), type_ids.end(), type);
            // A type that type_ids does not hold selects the first item.
            type_dropdown->set_selected_index(found == type_ids.end() ? 0 : static_cast<int>(found - type_ids.begin()));
        }
    }
    const bool slice = type == "slice";
    const bool material = type == "material_selector";
    const bool create_face = type == "edit_create_face";

    show(keep_side_label, slice);
    show(keep_side_dropdown, slice);
    show(normals_label, slice);
    show(normals_dropdown, slice);
    // Read for other operator types too, although the list shows only for a slice. A missing
    // parameter counts as "positive", which is position 0.
    shown_keep_side_index = parameter_string(params, "keep_side", "positive") == "negative" ? 1 : 0;
    if (keep_side_dropdown) keep_side_dropdown->set_selected_index(shown_keep_side_index);
    shown_normals_index = parameter_string(params, "normal_direction", "preserve") == "inverted" ? 1 : 0;
    if (normals_dropdown) normals_dropdown->set_selected_index(shown_normals_index);

    show(flip_winding_label, create_face);
    show(flip_winding_dropdown, create_face);
    // Zero or a missing parameter shows as "Automatic", a value other than zero as "Reversed".
    shown_flip_winding_index = parameter_int(params, "flip_winding", 0) != 0 ? 1 : 0;
    if (flip_winding_dropdown) flip_winding_dropdown->set_selected_index(shown_flip_winding_index);

    show(texture_label, slice || material);
    show(texture_dropdown, slice || material);
    if (texture_label) texture_label->set_text(material ? "Texture" : "Cut Texture");
    if (material) {
        shown_texture_id = parameter_string(params, "texture", "");
    } else {
        // The cut texture can be stored under two names. A string under "cut_texture" wins, even
        // an empty one; "cut_material" is read only when the first is missing or holds no string.
        const parameter* cut = find_parameter(params, "cut_texture");
        shown_texture_id = cut && std::holds_alternative<std::string>(cut->value)
                               ? std::get<std::string>(cut->value)
                               : parameter_string(params, "cut_material", "");
    }
    shown_texture_index = texture_item_index(texture_ids, shown_texture_id);
    if (texture_dropdown) texture_dropdown->set_selected_index(shown_texture_index);

    show(color_label, slice || material);
    if (color_label) color_label->set_text(material ? "Color R/G/B" : "Cut R/G/B");
    for (std::size_t i = 0; i < 3; ++i) {
        toolkit::gui_input_box* b = color_boxes[i];
        if (!b) continue;
        b->visible = slice || material;
        const char* name = material ? k_color_names[i] : k_cut_color_names[i];
        // Clamping affects only what is shown: a stored 300 appears as 255 and stays 300 until the
        // user types in the box.
        show_box_text(b, shown_color_texts[i], fmt::format("{}", std::clamp(parameter_int(params, name, 255), 0, 255)));
    }

    for (toolkit::gui_control* c : std::initializer_list<toolkit::gui_control*>{
             uv_mapping_label, uv_mapping_dropdown, uv_axis_label, uv_axis_dropdown, texture_size_label,
             texture_shift_label, material_add_button, material_remove_button, clear_selection_button})
        show(c, material);
    // The name is kept beside the position because uv_mapping_to_store needs both when another
    // item is picked.
    shown_uv_mapping = parameter_string(params, "uv_mapping", "cubic");
    shown_uv_mapping_index = uv_mapping_index(shown_uv_mapping);
    if (uv_mapping_dropdown) uv_mapping_dropdown->set_selected_index(shown_uv_mapping_index);
    const std::string axis = parameter_string(params, "uv_axis", "y");
    // An axis other than "x" or "z" selects Y, which is also the default for a missing one.
    shown_uv_axis_index = axis == "x" ? 0 : axis == "z" ? 2 : 1;
    if (uv_axis_dropdown) uv_axis_dropdown->set_selected_index(shown_uv_axis_index);
    for (std::size_t i = 0; i < 3; ++i) {
        show(texture_size_boxes[i], material);
        // The floor applies to the shown text only: a stored size of 0 appears as 0.001 and is not
        // rewritten until a size is typed.
        show_box_text(texture_size_boxes[i], shown_size_texts[i],
                      fmt::format("{:.4g}", at_least_floor(parameter_float(params, k_size_names[i], 1.0f))));
        show(texture_shift_boxes[i], material);
        show_box_text(texture_shift_boxes[i], shown_shift_texts[i],
                      fmt::format("{:.4g}", parameter_float(params, k_shift_names[i], 0.0f)));
    }

    const std::vector<std::string> names = operator_parameter_names(type);
    const std::vector<std::string> captions = operator_parameter_labels(type);
    for (int j = 0; j < k_rows; ++j) {
        const auto row = static_cast<std::size_t>(j);
        // The number of names decides how many rows are used; names beyond k_rows get no row.
        const bool used = row < names.size();
        if (row_labels[row]) {
            row_labels[row]->visible = used;
            if (used && row < captions.size()) row_labels[row]->set_text(captions[row]);
        }
        if (!used) {
            show(row_boxes[row], false);
            show(row_sliders[row], false);
            continue;
        }
        const operator_slider_spec range = operator_slider_spec_for(type, j);
        const float value = parameter_float(params, names[row], operator_row_default(type, names[row]));
        shown_row_values[row] = value;
        // A row shows either its box or its slider, as they occupy the same place;
        // apply_to_operator makes the same choice from the same spec.
        show(row_boxes[row], !range.slider);
        show_box_text(row_boxes[row], shown_row_texts[row], fmt::format("{:.4g}", value));
        if (toolkit::gui_slider* s = row_sliders[row]) {
            // An empty or reversed range is widened so that the upper end lies above the lower: 5
            // to 5 becomes 5 to 6.
            const float max = range.max > range.min ? range.max : range.min + 1.0f;
            s->set_range(range.min, max);
            if (range.unclamped) {
                s->clamp_to_range = false;
                s->layout_value_box();
            }
            s->visible = range.slider;
            s->set_value(value);
            // Read back from the slider rather than copied from value, because the slider may have
            // clamped it. Example with a range of -180 to 180: a stored 200 leaves the slider at
            // 180. Were 200 recorded, the next apply would take 180 for a user's move and
            // overwrite the stored value.
            shown_slider_positions[row] = s->value;
        }
    }
}

// Expects op to be the operator that show_operator last displayed, because the records it compares
// with come from there. The rows are handled in two passes, first collecting the values and then
// writing them, so that the direction of a bend or twirl can be judged as a whole before a part of
// it is stored.
void mesh_operator_component::apply_to_operator(mesh_recipe_operator& op) {
    const std::string_view type = op.type;
    parameter_list& params = op.params;
    const std::vector<std::string> names = operator_parameter_names(type);
    // Bounded by both counts, so neither the row arrays nor names is indexed past its end.
    const std::size_t rows = std::min<std::size_t>(k_rows, names.size());
    // The value each row would write; a row with nothing to write keeps the parameter.
    std::array<float, k_rows> values{};
    std::array<bool, k_rows> written{};
    for (std::size_t j = 0; j < rows; ++j) {
        if (operator_slider_spec_for(type, static_cast<int>(j)).slider) {
            const toolkit::gui_slider* s = row_sliders[j];
            // A slider left where it was shown writes nothing: the stored value (or its absence) stays,
            // not the slider's clamped position.
            if (!s || s->value == shown_slider_positions[j]) continue;
            values[j] = s->value;
            written[j] = true;
        } else {
            written[j] = read_typed_float(row_boxes[j], shown_row_texts[j], values[j]);
        }
    }
    if (type == "bend" || type == "twirl") {
        // An all-zero direction has no meaning: the stored one stays.
        bool all_zero = true;
        // Parameters 3 to 5 form the direction, so both types need at least six names. A component
        // that was not edited counts with its stored value: with (0, 1, 0) stored and 0 typed for
        // the second, the sum of it is (0, 0, 0), nothing is written and (0, 1, 0) stays. Other
        // rows edited at the same time are still written.
        for (std::size_t j = 3; j < 6; ++j) {
            const float v = written[j] ? values[j] : parameter_float(params, names[j], operator_row_default(type, names[j]));
            all_zero = all_zero && v == 0.0f;
        }
        if (all_zero)
            for (std::size_t j = 3; j < 6; ++j) written[j] = false;
    }
    for (std::size_t j = 0; j < rows; ++j) {
        if (!written[j]) continue;
        set_parameter_float(params, names[j], values[j]);
        // The record follows the write, so the next apply sees no change in this row.
        if (operator_slider_spec_for(type, static_cast<int>(j)).slider) shown_slider_positions[j] = values[j];
        else box_written(row_boxes[j], shown_row_texts[j]);
    }

    const bool slice = type == "slice";
    // The type is tested first because picked moves the record; the other order would use up a
    // change without writing it.
    if (slice && picked(keep_side_dropdown, shown_keep_side_index))
        set_parameter_string(params, "keep_side", keep_side_dropdown->selected_index == 1 ? "negative" : "positive");
    if (slice && picked(normals_dropdown, shown_normals_index))
        set_parameter_string(params, "normal_direction",
                             normals_dropdown->selected_index == 1 ? "inverted" : "preserve");
    // The comparison stores 1 for "Reversed" and 0 for "Automatic", the two values show_operator
    // tells apart.
    if (type == "edit_create_face" && picked(flip_winding_dropdown, shown_flip_winding_index))
        set_parameter_int(params, "flip_winding", flip_winding_dropdown->selected_index == 1);
    const bool material = type == "material_selector";
    // What follows is for a slice or a material selector: both have a texture and a colour, and
    // the slice leaves before the mapping, size and shift.
    if (!slice && !material) return;
    const std::string texture = picked_texture_id(texture_dropdown, texture_ids, shown_texture_index, shown_texture_id);
    // Ids decide here, not list positions, so the parameter is touched only when the texture
    // itself differs.
    if (texture != shown_texture_id) {
        const char* name = slice ? "cut_texture" : "texture";
        // An empty id removes the parameter instead of storing an empty name. For a slice,
        // show_operator would then fall back to "cut_material", so the choice of no texture holds
        // only if that is removed too.
        if (!texture.empty()) set_parameter_string(params, name, texture);
        else remove_parameter(params, name);
        // The older name of the cut texture goes once another is picked.
        if (slice) remove_parameter(params, "cut_material");
        shown_texture_id = texture;
        shown_texture_index = texture_dropdown->selected_index;
    }
    write_typed_channels(params, color_boxes, shown_color_texts, slice ? k_cut_color_names : k_color_names);
    if (slice) return;
    if (picked(uv_mapping_dropdown, shown_uv_mapping_index)) {
        // picked has already moved the position, but shown_uv_mapping still holds the earlier name
        // at this point, and that is the one passed in.
        shown_uv_mapping = uv_mapping_to_store(uv_mapping_dropdown->selected_index, shown_uv_mapping);
        set_parameter_string(params, "uv_mapping", shown_uv_mapping);
    }
    if (picked(uv_axis_dropdown, shown_uv_axis_index)) {
        static const char* const axes[3] = {"x", "y", "z"};
        // The clamp keeps the index inside the array: a list without a selection, at -1, would
        // store "x".
        set_parameter_string(params, "uv_axis", axes[std::clamp(uv_axis_dropdown->selected_index, 0, 2)]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        float v = 0.0f;
        if (read_typed_float(texture_size_boxes[i], shown_size_texts[i], v)) {
            // A typed size is stored with the floor applied, so 0 is kept as 0.001. The shift
            // below has no floor and may be zero or negative.
            set_parameter_float(params, k_size_names[i], at_least_floor(v));
            box_written(texture_size_boxes[i], shown_size_texts[i]);
        }
        if (read_typed_float(texture_shift_boxes[i], shown_shift_texts[i], v)) {
            set_parameter_float(params, k_shift_names[i], v);
            box_written(texture_shift_boxes[i], shown_shift_texts[i]);
        }
    }
}

// These setters replace the stored callback. The lambdas made in build read the member when they
// fire, so a new callback takes effect without building the panel again.
void mesh_operator_component::set_on_select_operator(std::function<void(std::size_t)> callback) {
    on_select_operator = std::move(callback);
}
void mesh_operator_component::set_on_add_operator(std::function<void()> callback) { on_add_operator = std::move(callback); }
void mesh_operator_component::set_on_delete_operator(std::function<void()> callback) {
    on_delete_operator = std::move(callback);
}
void mesh_operator_component::set_on_move_up(std::function<void()> callback) { on_move_up = std::move(callback); }
void mesh_operator_component::set_on_move_down(std::function<void()> callback) { on_move_down = std::move(callback); }
void mesh_operator_component::set_on_toggle_enabled(std::function<void()> callback) {
    on_toggle_enabled = std::move(callback);
}
void mesh_operator_component::set_on_toggle_impacted_faces(std::function<void()> callback) {
    on_toggle_impacted_faces = std::move(callback);
}
// The index counts in whichever list is shown: the three boolean modes for a boolean operator,
// otherwise the captions of operator_types.
void mesh_operator_component::set_on_type_selected(std::function<void(int)> callback) {
    on_type_selected = std::move(callback);
}
// Receives 0 for "Positive" and 1 for "Negative", the order of the items in build.
void mesh_operator_component::set_on_keep_side_selected(std::function<void(int)> callback) {
    on_keep_side_selected = std::move(callback);
}
void mesh_operator_component::set_on_normal_direction_selected(std::function<void(int)> callback) {
    on_normal_direction_selected = std::move(callback);
}
void mesh_operator_component::set_on_material_add(std::function<void()> callback) { on_material_add = std::move(callback); }
void mesh_operator_component::set_on_material_remove(std::function<void()> callback) {
    on_material_remove = std::move(callback);
}
void mesh_operator_component::set_on_clear_selection(std::function<void()> callback) {
    on_clear_selection = std::move(callback);
}
// Called for each step of a slider drag, so it can run many times before the one edit that the
// release reports.
void mesh_operator_component::set_on_parameters_dragged(std::function<void()> callback) {
    on_parameters_dragged = std::move(callback);
}

// Called when a box is committed, when a slider is released, and when an item is picked in the
// winding, texture, UV mapping or UV axis list.
void mesh_operator_component::set_on_parameters_edited(std::function<void()> callback) {
    on_parameters_edited = std::move(callback);
}

}  // namespace velmar::gamedev::engine::gui
