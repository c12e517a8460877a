/*
 * Keeps the four CSG tolerances in step between a slider and a text box per row. A moved slider
 * changes one field of `values`, while a committed box goes through read_fields; both then call
 * set_values to refresh all rows and report through on_change. build has to run first, since it
 * creates the controls and installs these handlers. The handlers hold `this`, so the component
 * must stay at its address afterwards.
 */
#include "engine/gui/mesh_editor/mesh_csg_tuning_component.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "engine/gui/mesh_editor/typed_box.h"
#include "gui/callback_copy.h"
#include "gui/gui_button.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

namespace {

using renderer::csg::tuning_parameters;

struct row_spec {
    const char* label;
    float slider_min;
    float slider_max;
};

// The row order is shared by slider_position, float_field, the texts in set_values and the limits
// in read_fields, so a row can't be moved here alone. Apart from the depth, the ranges are
// exponents: -6 to -2 stands for 1e-6 to 0.01, the same limits read_fields applies to typed
// values.
constexpr row_spec k_rows[4] = {
    {"Boundary Epsilon", -6.0f, -2.0f},
    {"Min Fragment Area (log10)", -8.0f, -3.0f},
    {"Max Refine Depth", 1.0f, 10.0f},
    {"Cut Segment Epsilon", -6.0f, -2.0f},
};

constexpr int k_depth_row = 2;

// Any row other than 0 and 1 yields cut_eps, the depth row included, so callers must deal with
// k_depth_row before calling this.
float& float_field(tuning_parameters& p, int row) {
    return row == 0 ? p.eps : row == 1 ? p.min_area : p.cut_eps;
}

float power_of_ten(float exponent) { return std::pow(10.0f, exponent); }

// The slider's position for a row's value: the floors only keep the logarithm finite.
float slider_position(const tuning_parameters& p, int row) {
    // An epsilon of 1e-5 sits at -5. Zero gives -8 for an epsilon and -9 for the area, both below
    // the slider's own range.
    switch (row) {
        case 0: return std::log10(std::max(p.eps, 1e-8f));
        case 1: return std::log10(std::max(p.min_area, 1e-9f));
        case k_depth_row: return static_cast<float>(p.max_depth);
        default: return std::log10(std::max(p.cut_eps, 1e-8f));
    }
}

// 2.5 becomes 3 and 14 becomes 10. Both bounds are tested before the cast, because converting a
// float that doesn't fit the integer type is undefined.
std::int32_t depth_of_slider(float value) {
    const float rounded = std::round(value);  // halves away from zero
    if (!(rounded >= 1.0f)) return 1;         // NaN too
    return rounded >= 10.0f ? 10 : static_cast<std::int32_t>(rounded);
}

}  // namespace

void mesh_csg_tuning_component::build(toolkit::gui_panel& host) {
    parent = &host;
    panel = host.add_panel(760.0f, 84.0f);
    // 274 rather than 246: below the title bar and padding, a shorter window cuts Reset off at its
    // lower edge, where it can be neither seen nor clicked.
    panel->set_size(320.0f, k_csg_tuning_height);
    panel->set_min_size(320.0f, k_csg_tuning_height);
    panel->padding = 8.0f;
    panel->background = {10, 10, 14, 248};
    panel->border_color = {120, 150, 180, 255};
    panel->resizable = false;
    panel->movable = true;
    panel->set_scrollable(false);
    panel->set_title("CSG TUNING");
    panel->visible = false;
    panel->set_on_close([this] {
        if (panel) panel->visible = false;
        toolkit::fire_copy(on_close);
    });
    for (int i = 0; i < 4; ++i) {
        const float y = 18.0f + 48.0f * static_cast<float>(i);
        toolkit::gui_label* caption = panel->add_label(10.0f, y - 2.0f);
        caption->set_size(290.0f, 16.0f);
        caption->set_text(k_rows[i].label);
        caption->draw_background = false;
        caption->padding_x = 2.0f;
        caption->padding_y = 0.0f;
        captions[static_cast<std::size_t>(i)] = caption;
        toolkit::gui_slider* slider = panel->add_slider(10.0f, y + 14.0f);
        slider->set_size(220.0f, 28.0f);
        slider->set_range(k_rows[i].slider_min, k_rows[i].slider_max);
        // The stored value is shown again after each move, so the box follows the slider and the
        // depth slider is set to a whole number: dragged to 4.4, it stores 4 and is put back to 4.
        slider->set_on_change([this, i](float value) {
            if (i == k_depth_row) values.max_depth = depth_of_slider(value);
            else float_field(values, i) = power_of_ten(value);
            set_values(values);
            toolkit::fire_copy(on_change, values);
        });
        sliders[static_cast<std::size_t>(i)] = slider;
        toolkit::gui_input_box* box = panel->add_input_box(236.0f, y + 14.0f);
        box->set_size(74.0f, 24.0f);
        box->set_input_mode(1);
        // The committed text is ignored because read_fields looks at all four boxes; a number
        // typed into another box and not yet committed is taken over in the same step.
        box->set_on_commit([this](const std::string&) {
            values = read_fields(values);
            set_values(values);
            toolkit::fire_copy(on_change, values);
        });
        value_boxes[static_cast<std::size_t>(i)] = box;
    }
    // The last row's slider starts at 176 and is 28 high, so it ends at 204, just above this
    // button.
    reset_button = panel->add_button(10.0f, 208.0f);
    reset_button->set_size(96.0f, 24.0f);
    reset_button->set_text("Reset");
    reset_button->set_on_click([this] { toolkit::fire_copy(on_reset); });
}

void mesh_csg_tuning_component::set_values(const tuning_parameters& shown) {
    values = shown;
    for (int i = 0; i < 4; ++i) {
        if (toolkit::gui_slider* slider = sliders[static_cast<std::size_t>(i)]) slider->set_value(slider_position(values, i));
    }
    // Six significant digits can lose precision: 0.0000123456789 is shown as 1.23457e-05. The
    // shown texts are remembered so that read_fields can keep the full value of a box nobody has
    // typed into.
    const std::string texts[4] = {fmt::format("{:.6g}", values.eps), fmt::format("{:.6g}", values.min_area),
                                  fmt::format("{}", values.max_depth), fmt::format("{:.6g}", values.cut_eps)};
    for (std::size_t i = 0; i < 4; ++i) show_box_text(value_boxes[i], shown_texts[i], texts[i]);
}

tuning_parameters mesh_csg_tuning_component::read_fields(const tuning_parameters& base) const {
    tuning_parameters read = base;
    // The zeros at the depth row are placeholders; the depth has its own clamp to 1..10 below.
    constexpr float floors[4] = {1e-6f, 1e-8f, 0.0f, 1e-6f};
    constexpr float ceilings[4] = {0.01f, 0.001f, 0.0f, 0.01f};
    for (int i = 0; i < 4; ++i) {
        const toolkit::gui_input_box* box = value_boxes[static_cast<std::size_t>(i)];
        if (!box_typed(box, shown_texts[static_cast<std::size_t>(i)])) continue;
        if (i == k_depth_row) {
            std::int32_t depth = 0;
            if (core::parse_int32(box->text, depth)) read.max_depth = std::clamp(depth, 1, 10);
        } else {
            float value = 0.0f;
            // Text that can't be read leaves the base's value in place, while a readable number
            // out of range is clamped: 0.5 typed as an epsilon becomes 0.01.
            if (core::parse_finite_float(box->text, value)) {
                float_field(read, i) = std::clamp(value, floors[i], ceilings[i]);
            }
        }
    }
    return read;
}

void mesh_csg_tuning_component::set_on_change(std::function<void(const tuning_parameters&)> callback) {
    on_change = std::move(callback);
}

void mesh_csg_tuning_component::set_on_close(std::function<void()> callback) { on_close = std::move(callback); }

}  // namespace velmar::gamedev::engine::gui
