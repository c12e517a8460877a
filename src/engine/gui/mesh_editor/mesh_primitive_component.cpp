/*
 * Fills and reads the widgets through which a user picks a primitive shape and types its
 * parameters. A schema per primitive id drives both directions. On display, each schema field
 * merges its default, the builder's value and the mesh's stored value into one text, which is
 * remembered beside its box. On reading, boxes that differ from their remembered text are parsed,
 * checked and written to the parameter list. The widgets come from build, and read_parameters
 * works on the schema left by the latest sync_parameter_fields, so that sync has to be for the
 * primitive whose list is being read.
 */
#include "engine/gui/mesh_editor/mesh_primitive_component.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "engine/assets/mesh_registry.h"
#include "engine/assets/template_registry.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
#include "engine/gui/mesh_editor/typed_box.h"
#include "engine/meshes/template_parameters.h"
#include "gui/callback_copy.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

// Entry order is row order: sync_parameter_fields pairs entry i with label i and box i. The name
// is at once the label text and the key the value is stored under, so renaming an entry orphans
// values already stored. Entries past k_rows would be neither shown nor read.
std::vector<primitive_parameter_spec> primitive_parameter_specs(std::string_view primitive_id) {
    if (primitive_id == "cube") {
        return {{"size", false, 0.1f, 5.0f, 1.0f},
                {"segments_x", true, 1.0f, 32.0f, 1.0f},
                {"segments_y", true, 1.0f, 32.0f, 1.0f},
                {"segments_z", true, 1.0f, 32.0f, 1.0f}};
    }
    if (primitive_id == "torus") {
        return {{"major_radius", false, 0.1f, 4.0f, 0.6f},
                {"minor_radius", false, 0.05f, 2.0f, 0.2f},
                {"major_segments", true, 3.0f, 64.0f, 32.0f},
                {"minor_segments", true, 3.0f, 64.0f, 16.0f}};
    }
    // One shared schema means a switch between cylinder and cone drops no parameter and keeps the
    // typed sizes.
    if (primitive_id == "cylinder" || primitive_id == "cone") {
        return {{"radius", false, 0.05f, 4.0f, 0.5f},
                {"height", false, 0.1f, 6.0f, 1.0f},
                {"segments", true, 3.0f, 64.0f, 16.0f},
                {"horizontal_segments", true, 1.0f, 64.0f, 1.0f}};
    }
    if (primitive_id == "sphere") {
        return {{"radius", false, 0.05f, 4.0f, 0.5f},
                {"segments", true, 3.0f, 64.0f, 16.0f},
                {"rings", true, 3.0f, 64.0f, 8.0f}};
    }
    // With no fields, sync_parameter_fields hides all rows and read_parameters has nothing to
    // read.
    return {};
}

bool is_boolean_operator(std::string_view type) {
    return type == "boolean_union" || type == "boolean_subtract" || type == "boolean_intersect";
}

namespace {

// Must keep the order of primitive_ids, because the dropdowns report just an index and the
// callbacks look the id up by it.
const std::vector<std::string> k_primitive_captions{"Cube", "Torus", "Cylinder", "Cone", "Sphere"};

toolkit::gui_label* add_caption(toolkit::gui_panel& panel, float x, float y, float w, const char* text) {
    toolkit::gui_label* label = panel.add_label(x, y);
    label->set_size(w, 18.0f);
    label->set_text(text);
    label->draw_background = false;
    return label;
}

// The number a row stands for: the schema's default, over it what the builder takes when the mesh
// stores nothing, over that the stored value. An integer row rounds a float half away from zero; a
// string parameter leaves the value as it was.
std::variant<std::int32_t, float> row_number(const primitive_parameter_spec& field, const parameter* stored,
                                             const parameter* built) {
    if (field.integer) {
        std::int32_t value = truncate_to_int(field.default_value);
        // Stored comes last so that it wins: default 16, built 24 and stored 12.5 go 16, 24, 13.
        // Swapping the two would let the builder's value hide what the mesh holds.
        for (const parameter* p : {built, stored}) {
            if (!p) continue;
            if (const auto* i = std::get_if<std::int32_t>(&p->value)) value = *i;
            else if (const auto* f = std::get_if<float>(&p->value)) value = round_half_away_to_int(*f);
        }
        return value;
    }
    float value = field.default_value;
    for (const parameter* p : {built, stored}) {
        if (!p) continue;
        if (const auto* f = std::get_if<float>(&p->value)) value = *f;
        else if (const auto* i = std::get_if<std::int32_t>(&p->value)) value = static_cast<float>(*i);
    }
    return value;
}

// The shown text of a row: an integer in decimal, a float as "{:.4g}".
std::string field_text(const primitive_parameter_spec& field, const parameter* stored, const parameter* built) {
    const std::variant<std::int32_t, float> value = row_number(field, stored, built);
    if (const auto* i = std::get_if<std::int32_t>(&value)) return fmt::format("{}", *i);
    // Four significant digits can lose precision: a stored 0.123456 shows as 0.1235. Reading back
    // an untouched row would therefore change the mesh, which is why read_parameters skips rows
    // that still hold their shown text.
    return fmt::format("{:.4g}", std::get<float>(value));
}

// The values the primitive's builder takes for the rows a mesh leaves out; empty without a template.
parameter_list builder_defaults(const assets::TemplateRegistry* templates, std::string_view primitive) {
    if (!templates || primitive.empty()) return {};
    // A std::runtime_error from the lookup counts as having no builder values, so the rows fall
    // back to the schema's defaults instead of the error leaving the panel code. Other exception
    // types pass through.
    try {
        return assets::resolve_primitive_parameters(*templates, primitive, {});
    } catch (const std::runtime_error&) {
        return {};
    }
}

using row_value = std::variant<std::int32_t, float, std::string>;

// A row's typed text as the value it stores, or why the builder cannot take it.
std::string read_row(const primitive_parameter_spec& field, const std::string& text, row_value& out) {
    using core::typed_number_status;
    // An empty return means success, and out is assigned on success alone. A refusal reads like
    // "segments 'abc' not applied: not a number".
    const auto refuse = [&](std::string_view why) { return fmt::format("{} '{}' not applied: {}", field.name, text, why); };
    if (field.integer) {
        std::int32_t value = 0;
        double wide = 0.0;
        const typed_number_status read = core::read_leading_int32(text, value);
        if (read == typed_number_status::none) return refuse("not a number");
        // When the integer read is neither none nor number, value cannot be compared with the
        // bound, so the text is read again as a double merely for its sign. A positive one gets
        // the message naming the largest count, and the rest get "out of range".
        const bool above = read == typed_number_status::number
                               ? value > assets::max_mesh_segments
                               : core::read_leading_double(text, wide) != typed_number_status::none && wide > 0.0;
        if (above) return refuse(fmt::format("at most {} can be built", assets::max_mesh_segments));
        if (read != typed_number_status::number) return refuse("out of range");
        out = value;
        return {};
    }
    float value = 0.0f;
    const typed_number_status read = core::read_leading_float(text, value);
    if (read == typed_number_status::none) return refuse("not a number");
    // The finite check also refuses infinity and NaN when the read itself reports a number.
    if (read != typed_number_status::number || !std::isfinite(value)) return refuse("out of range");
    out = value;
    return {};
}

}  // namespace

// The callbacks set here capture this, so the component must stay at its address for as long as
// the widgets can fire them; a copy or move after build would leave them pointing at the old
// object.
void mesh_primitive_component::build(toolkit::gui_panel& panel) {
    primitive_caption = add_caption(panel, 0.0f, 72.0f, 90.0f, "Primitive");
    primitive_dropdown = panel.add_dropdown(110.0f, 68.0f);
    primitive_dropdown->set_size(250.0f, 24.0f);
    primitive_dropdown->set_options(k_primitive_captions);
    primitive_dropdown->set_on_change([this](int index) {
        // An index outside primitive_ids, such as -1, is dropped without a callback.
        if (index >= 0 && static_cast<std::size_t>(index) < primitive_ids.size()) {
            toolkit::fire_copy(on_primitive_changed, primitive_ids[static_cast<std::size_t>(index)]);
        }
    });
    // The operand row sits at the same coordinates as the primitive row and starts hidden, so just
    // one of the two should be visible at a time.
    operand_caption = add_caption(panel, 0.0f, 72.0f, 90.0f, "Operand");
    operand_caption->visible = false;
    operand_dropdown = panel.add_dropdown(110.0f, 68.0f);
    operand_dropdown->set_size(250.0f, 24.0f);
    operand_dropdown->set_options(k_primitive_captions);
    operand_dropdown->visible = false;
    operand_dropdown->set_on_change([this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < primitive_ids.size()) {
            toolkit::fire_copy(on_operand_changed, primitive_ids[static_cast<std::size_t>(index)]);
        }
    });
    // Rows are 32 units apart with the label 4 below the top of its box: row 2 has its label at y
    // 168 and its box at 164. They stay hidden until sync_parameter_fields finds a field for them.
    for (int i = 0; i < k_rows; ++i) {
        const float row = 32.0f * static_cast<float>(i);
        toolkit::gui_label* label = panel.add_label(0.0f, 104.0f + row);
        label->set_size(100.0f, 18.0f);
        label->draw_background = false;
        label->visible = false;
        parameter_labels[static_cast<std::size_t>(i)] = label;
        toolkit::gui_input_box* box = panel.add_input_box(110.0f, 100.0f + row);
        box->set_size(100.0f, 24.0f);
        box->set_input_mode(1);
        box->tab_index = i + 1;
        box->visible = false;
        // The committed text is ignored; the signal carries no row, and read_parameters finds the
        // changed rows from the boxes themselves.
        box->set_on_commit([this](const std::string&) { toolkit::fire_copy(on_parameters_changed); });
        parameter_boxes[static_cast<std::size_t>(i)] = box;
    }
}

// The widget callbacks look at the member when they fire, so a callback may be set before or after
// build, and a later one replaces the earlier.
void mesh_primitive_component::set_on_primitive_changed(std::function<void(const std::string&)> callback) {
    on_primitive_changed = std::move(callback);
}

void mesh_primitive_component::set_on_operand_changed(std::function<void(const std::string&)> callback) {
    on_operand_changed = std::move(callback);
}

void mesh_primitive_component::set_on_parameters_changed(std::function<void()> callback) {
    on_parameters_changed = std::move(callback);
}

void mesh_primitive_component::sync_parameter_fields(const std::string& primitive_id, const parameter_list& params) {
    parameter_specs = primitive_parameter_specs(primitive_id);
    const parameter_list defaults =
        parameter_specs.empty() ? parameter_list{} : builder_defaults(templates, primitive_id);
    // Runs over all k_rows and not just the schema's length, so that going from cube with four
    // fields to sphere with three hides the fourth row.
    for (std::size_t i = 0; i < k_rows; ++i) {
        const bool shown = i < parameter_specs.size();
        toolkit::gui_label* label = parameter_labels[i];
        toolkit::gui_input_box* box = parameter_boxes[i];
        if (label) label->visible = shown;
        if (box) box->visible = shown;
        if (!shown) continue;
        const primitive_parameter_spec& field = parameter_specs[i];
        if (label) label->set_text(field.name);
        show_box_text(box, shown_texts[i],
                      field_text(field, find_parameter(params, field.name), find_parameter(defaults, field.name)));
    }
}

std::string mesh_primitive_component::read_parameters(parameter_list& params) {
    const std::size_t rows = std::min<std::size_t>(parameter_specs.size(), k_rows);
    // Parsed values wait here until all typed rows have passed, so a bad third row also keeps the
    // first two out of params.
    std::vector<std::pair<std::size_t, row_value>> typed;
    for (std::size_t i = 0; i < rows; ++i) {
        const toolkit::gui_input_box* box = parameter_boxes[i];
        if (!box_typed(box, shown_texts[i])) continue;
        row_value value;
        std::string refusal = read_row(parameter_specs[i], box->text, value);
        // The first bad row ends the read, so the message names one row even if later ones are
        // wrong too.
        if (!refusal.empty()) return refusal;
        typed.emplace_back(i, value);
    }
    for (const auto& [i, value] : typed) {
        set_parameter(params, parameter_specs[i].name, value);
        // Done in the second loop so that a refused read leaves the typed rows still recognised as
        // typed.
        box_written(parameter_boxes[i], shown_texts[i]);
    }
    return {};
}

// Values carry over by name. From cylinder to sphere, height and horizontal_segments go, radius
// and segments keep their values, and rings is added. Parameters in neither schema are left alone,
// and an unknown target id removes the old fields and adds none.
void mesh_primitive_component::switch_primitive(parameter_list& params, std::string_view from,
                                                std::string_view to) const {
    const std::vector<primitive_parameter_spec> old_fields = primitive_parameter_specs(from);
    const std::vector<primitive_parameter_spec> new_fields = primitive_parameter_specs(to);
    const auto in_new = [&](const std::string& name) {
        return std::any_of(new_fields.begin(), new_fields.end(),
                           [&](const primitive_parameter_spec& f) { return f.name == name; });
    };
    for (const primitive_parameter_spec& field : old_fields)
        if (!in_new(field.name)) remove_parameter(params, field.name);
    const parameter_list defaults = builder_defaults(templates, to);
    for (const primitive_parameter_spec& field : new_fields) {
        if (find_parameter(params, field.name)) continue;
        // The visit hands over an int32 or a float as row_number chose it, so an integer field is
        // stored as an integer.
        std::visit([&](auto value) { set_parameter(params, field.name, value); },
                   row_number(field, nullptr, find_parameter(defaults, field.name)));
    }
}

// Since 0 is also the cube's position, an unknown id cannot be told from "cube" by the result;
// "cone" gives 3.
int mesh_primitive_component::primitive_index(const std::string& id) const {
    const auto found = std::find(primitive_ids.begin(), primitive_ids.end(), id);
    return found == primitive_ids.end() ? 0 : static_cast<int>(found - primitive_ids.begin());
}

}  // namespace velmar::gamedev::engine::gui
