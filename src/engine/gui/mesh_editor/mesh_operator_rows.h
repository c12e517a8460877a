#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmar::gamedev::engine::gui {

// How one generic parameter row of the operator panel is edited: a slider over min..max (whose
// range only sets the drag span when unclamped) or a number box.
struct operator_slider_spec {
    bool slider = false;
    bool unclamped = false;
    float min = 0.0f;
    float max = 1.0f;

    bool operator==(const operator_slider_spec&) const = default;
};

// The float parameters an operator type's rows edit, in row order; none for types without rows.
std::vector<std::string> operator_parameter_names(std::string_view type);
// The rows' captions; "X", "Y", "Z" also for the edit types, which show no row.
std::vector<std::string> operator_parameter_labels(std::string_view type);
// A row past the type's rows, or a type without sliders, gets a number box: {false, false, 0, 1}.
operator_slider_spec operator_slider_spec_for(std::string_view type, int row);
// The value a row shows while the operator lacks its parameter.
float operator_row_default(std::string_view type, std::string_view name);

}  // namespace velmar::gamedev::engine::gui
