#include "engine/gui/mesh_editor/mesh_surface_component.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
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
    const auto changed = [this] { toolkit::fire_copy(on_change); };
    const auto add_choice = [&](float y, std::vector<std::string> options) {
        toolkit::gui_dropdown* dropdown = panel.add_dropdown(110.0f, y);
        dropdown->set_size(250.0f, 24.0f);
        dropdown->set_options(options);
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
    texture_ids.assign(1, std::string());
    uv_mapping_label = add_caption(panel, 252.0f, "UV Mapping");
    uv_mapping_dropdown = add_choice(248.0f, {"Cubic", "Spherical", "Planar", "Cylindrical"});
    uv_axis_label = add_caption(panel, 284.0f, "UV Axis");
    uv_axis_dropdown = add_choice(280.0f, {"X", "Y", "Z"});
    texture_size_label = add_caption(panel, 316.0f, "Texture Size");
    add_boxes(312.0f, texture_size_boxes);
    base_color_label = add_caption(panel, 348.0f, "Base Color");
    add_boxes(344.0f, base_color_boxes);
}

std::vector<std::string> texture_choice_items(const std::vector<texture_asset>& textures, std::vector<std::string>& ids) {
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
    return 0;
}

std::string uv_mapping_to_store(int picked, std::string_view shown) {
    static const char* const names[4] = {"cubic", "spherical", "planar", "cylindrical"};
    const int index = std::clamp(picked, 0, 3);
    if ((shown == "linear" || shown == "cylindric") && uv_mapping_index(shown) == index) return std::string(shown);
    return names[index];
}

void mesh_surface_component::set_texture_choices(const std::vector<texture_asset>& textures) {
    const std::vector<std::string> items = texture_choice_items(textures, texture_ids);
    if (texture_dropdown) texture_dropdown->set_options(items);
}

void mesh_surface_component::show_parameters(const parameter_list& params) {
    if (texture_dropdown) {
        const std::string id = parameter_string(params, "texture", "");
        const auto found = std::find(texture_ids.begin(), texture_ids.end(), id);
        texture_dropdown->set_selected_index(found == texture_ids.end() ? 0
                                                                        : static_cast<int>(found - texture_ids.begin()));
    }
    shown_uv_mapping = parameter_string(params, "uv_mapping", "cubic");
    if (uv_mapping_dropdown) uv_mapping_dropdown->set_selected_index(uv_mapping_index(shown_uv_mapping));
    if (uv_axis_dropdown) {
        const std::string axis = parameter_string(params, "uv_axis", "y");
        uv_axis_dropdown->set_selected_index(axis == "x" ? 0 : axis == "z" ? 2 : 1);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (texture_size_boxes[i]) {
            const float size = at_least_floor(parameter_float(params, k_size_names[i], 1.0f));
            texture_size_boxes[i]->set_text(fmt::format("{:.4g}", size));
        }
        if (base_color_boxes[i]) {
            const std::int32_t channel = std::clamp(parameter_int(params, k_color_names[i], 255), 0, 255);
            base_color_boxes[i]->set_text(fmt::format("{}", channel));
        }
    }
}

void mesh_surface_component::apply_to_parameters(parameter_list& params) const {
    if (texture_dropdown) {
        const int index = std::max(texture_dropdown->selected_index, 0);
        const auto i = static_cast<std::size_t>(index);
        if (i < texture_ids.size() && !texture_ids[i].empty()) set_parameter_string(params, "texture", texture_ids[i]);
        else remove_parameter(params, "texture");
    }
    if (uv_mapping_dropdown) {
        const int picked = uv_mapping_dropdown->selected_index;
        set_parameter_string(params, "uv_mapping", uv_mapping_to_store(picked, shown_uv_mapping));
    }
    if (uv_axis_dropdown) {
        static const char* const axes[3] = {"x", "y", "z"};
        set_parameter_string(params, "uv_axis", axes[std::clamp(uv_axis_dropdown->selected_index, 0, 2)]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const toolkit::gui_input_box* box = texture_size_boxes[i];
        float size = 0.0f;
        if (box && !box->text.empty() && core::parse_finite_float(box->text, size)) {
            set_parameter_float(params, k_size_names[i], at_least_floor(size));
        }
    }
    // Colour boxes are all present or the step is skipped.
    if (!base_color_boxes[0] || !base_color_boxes[1] || !base_color_boxes[2]) return;
    std::array<std::int32_t, 3> rgb{255, 255, 255};
    for (std::size_t i = 0; i < 3; ++i) {
        std::int32_t value = 0;
        if (!base_color_boxes[i]->text.empty() && core::parse_int32(base_color_boxes[i]->text, value)) {
            rgb[i] = std::clamp(value, 0, 255);
        }
    }
    if (rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255) {
        for (const char* name : k_color_names) remove_parameter(params, name);
    } else {
        for (std::size_t i = 0; i < 3; ++i) set_parameter_int(params, k_color_names[i], rgb[i]);
    }
}

void mesh_surface_component::set_on_change(std::function<void()> callback) { on_change = std::move(callback); }

}  // namespace velmar::gamedev::engine::gui
