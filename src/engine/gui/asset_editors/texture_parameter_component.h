#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/gui/components/editor_component.h"
#include "engine/gui/components/texture_template_catalog.h"
#include "engine/project/parameter.h"
#include "gui/gui_control.h"

namespace velmar::gamedev::gui {
class gui_button;
class gui_dropdown;
class gui_input_box;
class gui_label;
class gui_slider;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

class TextureColorSwatchControl;

// Turns wheel motion over the parameter rows into calls of on_wheel; draws nothing.
class texture_parameter_scroll_area : public toolkit::gui_control {
public:
    void update_and_draw(const toolkit::frame_context& ctx) override;
    bool hides_siblings_beneath() const override { return false; }
    std::function<void(float)> on_wheel;
};

// The texture editor's parameter rows: per template row a caption and, by kind, a number field with a
// slider, a choice dropdown, or a colour swatch with "Edit". It fills the controls from a parameter list,
// reports edits (drags with commit false, releases, typed numbers and picks with commit true) and gives
// the values back. A row the user has not edited since it was filled gives back exactly the parameters it
// was filled from, so an apply never rounds, clamps or re-types a value nobody touched.
class texture_parameter_component : public editor_component {
public:
    // Enough for the largest schema (the sky's 40 rows).
    static constexpr std::size_t slot_count = 40;

    void build(toolkit::gui_panel& parent, const editor_component_context& context) override;
    void layout(const editor_rect&) override {}
    void set_visible(bool visible) override;
    void detach() override;
    void set_font(const core::font* font);

    // Copies the rows and fills the slots from the values (defaults where a value is missing); no callback.
    void set_rows(const std::vector<texture_parameter_row>& new_rows, const parameter_list& values);
    // The text the row's value shows; a choice row gives its current option value.
    std::string value_text(std::size_t i) const;
    // Shows v in the row's field and slider (clamped) and counts the row as edited; no callback.
    void set_value(std::size_t i, float v);
    // Stores the colour in the row and its swatch, unclamped; no callback.
    void set_color(std::size_t i, float hue, float saturation, float brightness);
    float read_float(const std::string& name, float fallback) const;
    // Sets one parameter (a colour component by its key and suffix) to the target clamped to its range;
    // true and a change line "name old->new" when it changed. A target that is not finite changes nothing.
    bool adjust_parameter(const std::string& name, float target, std::vector<std::string>* changes);
    // Every row's values in row order; false when an edited number no longer reads.
    bool collect_parameters(parameter_list& out) const;
    // The row's text for a scalar v: the nearest integer for integer rows, else "{:.4g}".
    static std::string display_text(const texture_parameter_row& row, float v);

    std::array<toolkit::gui_label*, slot_count> labels{};
    std::array<toolkit::gui_input_box*, slot_count> value_fields{};
    std::array<toolkit::gui_slider*, slot_count> sliders{};
    std::array<toolkit::gui_dropdown*, slot_count> choice_dropdowns{};
    std::array<toolkit::gui_button*, slot_count> edit_buttons{};
    std::array<TextureColorSwatchControl*, slot_count> swatches{};
    texture_parameter_scroll_area* scroll_area = nullptr;
    std::vector<texture_parameter_row> rows;
    float scroll_offset = 0.0f;
    std::function<void(bool commit)> on_value_changed;
    std::function<void(std::size_t row)> on_edit_color;
    std::function<void()> on_scrolled;

private:
    // What a row was filled from: an untouched row gives these back.
    struct row_origin {
        bool edited = false;
        float value = 0.0f;
        std::optional<parameter> scalar;
        std::array<float, 3> colour{};
        std::array<std::optional<parameter>, 3> components;
    };
    void mark_edited(std::size_t i);
    void value_typed(std::size_t i);
    void slider_moved(std::size_t i, float v);
    void committed(std::size_t i);
    int choice_value(std::size_t i) const;
    // A scalar row's value as edited: the slider's, not the field's rounded text; none when it does not read.
    std::optional<float> scalar_value(std::size_t i) const;
    void notify(bool commit);
    std::vector<row_origin> origins_;
};

}  // namespace velmar::gamedev::engine::gui
