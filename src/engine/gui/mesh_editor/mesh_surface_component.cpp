/*
 * Shows a parameter list's texture, UV projection, UV axis, texture size and base colour in a
 * panel, and writes back only what differs from what was shown. show_parameters records what it
 * gave the widgets; apply_to_parameters compares the widgets with that record, stores the
 * differences and moves the record forward. A widget change merely fires on_change, so the
 * receiver decides when to apply. Textures are tracked by id rather than by list position, which
 * lets the list be refilled before or after show_parameters without losing the choice.
 */
#include "engine/gui/mesh_editor/mesh_surface_component.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
#include "engine/gui/mesh_editor/typed_box.h"
#include "gui/callback_copy.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr float k_min_texture_size = 0.001f;
constexpr const char* k_size_names[3] = {"texture_size_x", "texture_size_y", "texture_size_z"};
constexpr const char* k_color_names[3] = {"base_color_r", "base_color_g", "base_color_b"};

toolkit::gui_label* add_caption(toolkit::gui_panel& panel, float y, const char* text) {
    toolkit::gui_label* label = panel.add_label(0.0f, y);
    label->set_size(90.0f, 18.0f);
    label->set_text(text);
    label->draw_background = false;
    return label;
}

// Raised to the floor when not above it, NaN included.
float at_least_floor(float size) { return size > k_min_texture_size ? size : k_min_texture_size; }

}  // namespace

void mesh_surface_component::build(toolkit::gui_panel& panel) {
    // The widget callbacks copy this lambda, as they outlive build's locals. It holds `this`, so
    // the component must stay at its address while the widgets can still call back.
    const auto changed = [this] { toolkit::fire_copy(on_change); };
    const auto add_choice = [&](float y, std::vector<std::string> options) {
        toolkit::gui_dropdown* dropdown = panel.add_dropdown(110.0f, y);
        dropdown->set_size(250.0f, 24.0f);
        dropdown->set_options(options);
        // The new index is ignored here because apply_to_parameters reads the dropdown itself.
        dropdown->set_on_change([changed](int) { changed(); });
        return dropdown;
    };
    const auto add_boxes = [&](float y, std::array<toolkit::gui_input_box*, 3>& boxes) {
        for (std::size_t i = 0; i < 3; ++i) {
            toolkit::gui_input_box* box = panel.add_input_box(110.0f + 84.0f * static_cast<float>(i), y);
            box->set_size(72.0f, 24.0f);
            box->set_input_mode(1);
            box->set_on_commit([changed](const std::string&) { changed(); });
            boxes[i] = box;
        }
    };
    texture_label = add_caption(panel, 220.0f, "Texture");
    texture_dropdown = add_choice(216.0f, {"None"});
    // Gives the lone "None" item its empty id, so ids and items match before any textures are set.
    texture_ids.assign(1, std::string());
    uv_mapping_label = add_caption(panel, 252.0f, "UV Mapping");
    // The order must agree with uv_mapping_index and with the names in uv_mapping_to_store, which
    // link position and stored id.
    uv_mapping_dropdown = add_choice(248.0f, {"Cubic", "Spherical", "Planar", "Cylindrical"});
    uv_axis_label = add_caption(panel, 284.0f, "UV Axis");
    uv_axis_dropdown = add_choice(280.0f, {"X", "Y", "Z"});
    texture_size_label = add_caption(panel, 316.0f, "Texture Size");
    add_boxes(312.0f, texture_size_boxes);
    base_color_label = add_caption(panel, 348.0f, "Base Color");
    add_boxes(344.0f, base_color_boxes);
}

std::vector<std::string> texture_choice_items(const std::vector<texture_asset>& textures, std::vector<std::string>& ids) {
    // Drops the ids of the previous list. From here both lists grow together, so ids[i] belongs to
    // items[i].
    ids.assign(1, std::string());
    std::vector<std::string> items{"None"};
    items.reserve(textures.size() + 1);
    for (const texture_asset& texture : textures) {
        ids.push_back(texture.id);
        items.push_back(texture.name.empty() ? texture.id : texture.name);
    }
    return items;
}

int uv_mapping_index(std::string_view mapping) {
    if (mapping == "spherical") return 1;
    if (mapping == "planar" || mapping == "linear") return 2;
    if (mapping == "cylindrical" || mapping == "cylindric") return 3;
    // "cubic" and any unknown name are shown as the first item.
    return 0;
}

std::string uv_mapping_to_store(int picked, std::string_view shown) {
    static const char* const names[4] = {"cubic", "spherical", "planar", "cylindrical"};
    // A position outside the list is pulled to its nearest end, so -1 gives "cubic".
    const int index = std::clamp(picked, 0, 3);
    // With "linear" shown, picking 2 keeps "linear", since that is its own position; picking 3
    // gives "cylindrical".
    if ((shown == "linear" || shown == "cylindric") && uv_mapping_index(shown) == index) return std::string(shown);
    return names[index];
}

int texture_item_index(const std::vector<std::string>& ids, const std::string& id) {
    const auto found = std::find(ids.begin(), ids.end(), id);
    return found == ids.end() ? 0 : static_cast<int>(found - ids.begin());
}

std::string picked_texture_id(const toolkit::gui_dropdown* dropdown, const std::vector<std::string>& ids,
                              int shown_index, const std::string& shown_id) {
    // An unmoved selection returns the shown id even when the list lacks it. A stored texture that
    // is missing appears as None at index 0 yet still reads as its own id, so applying does not
    // erase it.
    if (!dropdown || dropdown->selected_index == shown_index) return shown_id;
    const int index = dropdown->selected_index;
    return index > 0 && static_cast<std::size_t>(index) < ids.size() ? ids[static_cast<std::size_t>(index)]
                                                                       : std::string();
}

void refill_texture_list(toolkit::gui_dropdown* dropdown, std::vector<std::string>& ids,
                         const std::vector<texture_asset>& textures, const std::string& shown_id, int& shown_index) {
    // A pick not written yet is kept by its id too.
    const std::string chosen = picked_texture_id(dropdown, ids, shown_index, shown_id);
    // Overwrites `ids`, so the held choice has to be read before this. Say "a" was shown at 1 and
    // "b" picked at 2: if a new texture now comes first, `shown_index` becomes 2 and the selection
    // moves to 3, leaving the pick still recognisable as a change.
    const std::vector<std::string> items = texture_choice_items(textures, ids);
    shown_index = texture_item_index(ids, shown_id);
    if (!dropdown) return;
    dropdown->set_options(items);
    dropdown->set_selected_index(chosen == shown_id ? shown_index : texture_item_index(ids, chosen));
}

void mesh_surface_component::set_texture_choices(const std::vector<texture_asset>& textures) {
    refill_texture_list(texture_dropdown, texture_ids, textures, shown_texture_id, shown_texture_index);
}

std::string mesh_surface_component::chosen_texture_id() const {
    return picked_texture_id(texture_dropdown, texture_ids, shown_texture_index, shown_texture_id);
}

void mesh_surface_component::show_parameters(const parameter_list& params) {
    shown_texture_id = parameter_string(params, "texture", "");
    shown_texture_index = texture_item_index(texture_ids, shown_texture_id);
    if (texture_dropdown) texture_dropdown->set_selected_index(shown_texture_index);
    shown_uv_mapping = parameter_string(params, "uv_mapping", "cubic");
    if (uv_mapping_dropdown) uv_mapping_dropdown->set_selected_index(uv_mapping_index(shown_uv_mapping));
    const std::string axis = parameter_string(params, "uv_axis", "y");
    // Anything other than "x" or "z" is shown as Y.
    shown_uv_axis_index = axis == "x" ? 0 : axis == "z" ? 2 : 1;
    if (uv_axis_dropdown) uv_axis_dropdown->set_selected_index(shown_uv_axis_index);
    for (std::size_t i = 0; i < 3; ++i) {
        const float size = at_least_floor(parameter_float(params, k_size_names[i], 1.0f));
        // The box holds a text rounded to four significant digits, so 1.23456 appears as "1.235".
        // Keeping that text as the record lets an untouched box leave the more exact stored value
        // alone.
        show_box_text(texture_size_boxes[i], shown_size_texts[i], fmt::format("{:.4g}", size));
        // The clamp affects only what is shown: a stored 300 appears as "255" and stays 300 until
        // the user types a value.
        const std::int32_t channel = std::clamp(parameter_int(params, k_color_names[i], 255), 0, 255);
        show_box_text(base_color_boxes[i], shown_color_texts[i], fmt::format("{}", channel));
    }
}

void mesh_surface_component::apply_to_parameters(parameter_list& params) {
    const std::string texture = chosen_texture_id();
    if (texture != shown_texture_id) {
        // Choosing None removes the parameter instead of storing an empty id.
        if (!texture.empty()) set_parameter_string(params, "texture", texture);
        else remove_parameter(params, "texture");
        shown_texture_id = texture;
        // The dropdown cannot be null here: without one, chosen_texture_id returns the shown id
        // and this branch is not entered.
        shown_texture_index = texture_dropdown->selected_index;
    }
    // Positions are compared, not names, so a stored "linear" left on Planar does not count as a
    // change.
    if (uv_mapping_dropdown && uv_mapping_dropdown->selected_index != uv_mapping_index(shown_uv_mapping)) {
        shown_uv_mapping = uv_mapping_to_store(uv_mapping_dropdown->selected_index, shown_uv_mapping);
        set_parameter_string(params, "uv_mapping", shown_uv_mapping);
    }
    if (uv_axis_dropdown && uv_axis_dropdown->selected_index != shown_uv_axis_index) {
        static const char* const axes[3] = {"x", "y", "z"};
        shown_uv_axis_index = uv_axis_dropdown->selected_index;
        set_parameter_string(params, "uv_axis", axes[std::clamp(shown_uv_axis_index, 0, 2)]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const toolkit::gui_input_box* box = texture_size_boxes[i];
        float size = 0.0f;
        // Text that does not parse skips the whole block, leaving both the parameter and the
        // recorded text as they were. A typed "0" does parse and is stored as 0.001.
        if (box_typed(box, shown_size_texts[i]) && core::parse_finite_float(box->text, size)) {
            set_parameter_float(params, k_size_names[i], at_least_floor(size));
            box_written(box, shown_size_texts[i]);
        }
        const toolkit::gui_input_box* channel_box = base_color_boxes[i];
        std::int32_t channel = 0;
        if (box_typed(channel_box, shown_color_texts[i]) && core::parse_int32(channel_box->text, channel)) {
            // A typed 300 is stored as 255 and -5 as 0.
            set_parameter_int(params, k_color_names[i], std::clamp(channel, 0, 255));
            box_written(channel_box, shown_color_texts[i]);
        }
    }
}

void mesh_surface_component::set_on_change(std::function<void()> callback) { on_change = std::move(callback); }

}  // namespace velmar::gamedev::engine::gui
