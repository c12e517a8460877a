#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/components/toolkit.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::gui {
class gui_dropdown;
class gui_input_box;
class gui_label;
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::assets {
class TemplateRegistry;
}

namespace velmar::gamedev::engine::gui {

// One parameter of a primitive: its stored name, whether it is an integer, its range and default.
struct primitive_parameter_spec {
    std::string name;
    bool integer = false;
    float min = 0.0f;
    float max = 0.0f;
    float default_value = 0.0f;
};

// The parameters of "cube", "torus", "cylinder", "cone" or "sphere" in their order; empty for any other id.
std::vector<primitive_parameter_spec> primitive_parameter_specs(std::string_view primitive_id);

// True for exactly the three boolean operator types, which take an operand.
bool is_boolean_operator(std::string_view type);

// The primitive of the source ("Primitive" row) or of a boolean operand ("Operand" row) and up to eight
// parameter fields from the primitive's schema.
struct mesh_primitive_component {
    static constexpr int k_rows = 8;

    toolkit::gui_label* primitive_caption = nullptr;
    toolkit::gui_dropdown* primitive_dropdown = nullptr;
    toolkit::gui_label* operand_caption = nullptr;
    toolkit::gui_dropdown* operand_dropdown = nullptr;
    std::array<toolkit::gui_label*, k_rows> parameter_labels{};
    std::array<toolkit::gui_input_box*, k_rows> parameter_boxes{};
    std::vector<std::string> primitive_ids{"cube", "torus", "cylinder", "cone", "sphere"};
    std::vector<primitive_parameter_spec> parameter_specs;
    // Where the builder takes a value the mesh does not store; a row shows the schema's default only when
    // this is unset or has no template for the primitive.
    const assets::TemplateRegistry* templates = nullptr;
    // Each row's text as shown, to tell a typed value from a displayed one.
    std::array<std::string, k_rows> shown_texts;
    std::function<void(const std::string&)> on_primitive_changed;
    std::function<void(const std::string&)> on_operand_changed;
    std::function<void()> on_parameters_changed;

    void build(toolkit::gui_panel& panel);
    void set_on_primitive_changed(std::function<void(const std::string&)> callback);
    void set_on_operand_changed(std::function<void(const std::string&)> callback);
    void set_on_parameters_changed(std::function<void()> callback);
    // Shows the schema of the primitive with the list's values; a row the list lacks shows the value the
    // builder takes for it. No callback.
    void sync_parameter_fields(const std::string& primitive_id, const parameter_list& params);
    // Writes the rows the user typed into the list; untouched rows and every other parameter stay as
    // stored. A typed row the builder cannot take (a count above its bound, a text that is no number)
    // refuses the whole read: nothing is written, the typed text stays, and the returned text says why
    // ("" when every typed row was taken).
    std::string read_parameters(parameter_list& params);
    // After a pick of another primitive: the old schema's parameters the new one lacks go, and the new
    // schema's missing parameters get the values the builder would take (what the rows show).
    void switch_primitive(parameter_list& params, std::string_view from, std::string_view to) const;
    // Position of the id in primitive_ids, 0 when absent.
    int primitive_index(const std::string& id) const;
};

}  // namespace velmar::gamedev::engine::gui
