/*
 * Maps an operator's type string to the numeric rows that edit it: the parameter names, their
 * captions, the slider setup of each row and the starting values. Every lookup first reduces the
 * type to a row family through family_of, so types that share a family share their rows. A row is
 * identified by its index in the list from operator_parameter_names, and both the captions and the
 * slider choices depend on that order. Nothing is stored between calls.
 */
#include "engine/gui/mesh_editor/mesh_operator_rows.h"

namespace velmar::gamedev::engine::gui {

namespace {

enum class row_family { xyz_box, translate, rotate, scale, bend, twirl, slice, lod, smooth, bevel, none };

// Exact names are tested before the "edit_" prefix, because edit_translate or edit_bevel would
// otherwise fall into none and lose their rows. An unlisted "edit_" type gets no rows, while any
// other unknown type, even an empty one, gets plain x, y, z boxes.
row_family family_of(std::string_view type) {
    if (type == "translate" || type == "edit_translate") return row_family::translate;
    if (type == "rotate" || type == "edit_rotate") return row_family::rotate;
    if (type == "scale" || type == "edit_scale") return row_family::scale;
    if (type == "bend") return row_family::bend;
    if (type == "twirl") return row_family::twirl;
    if (type == "slice") return row_family::slice;
    if (type == "lod") return row_family::lod;
    if (type == "edit_smooth") return row_family::smooth;
    if (type == "edit_bevel") return row_family::bevel;
    if (type == "normalize" || type == "double_sided" || type == "mesh_edit" || type == "material_selector" ||
        type == "boolean_union" || type == "boolean_subtract" || type == "boolean_intersect" ||
        type.substr(0, 5) == "edit_")
        return row_family::none;
    return row_family::xyz_box;
}

constexpr operator_slider_spec k_box{false, false, 0.0f, 1.0f};
constexpr operator_slider_spec k_unit_span{true, true, -1.0f, 1.0f};
constexpr operator_slider_spec k_degrees{true, false, -180.0f, 180.0f};

}  // namespace

std::vector<std::string> operator_parameter_names(std::string_view type) {
    switch (family_of(type)) {
        case row_family::bend:
        case row_family::twirl:
            return {"center_x", "center_y", "center_z", "direction_x", "direction_y", "direction_z", "strength"};
        case row_family::slice: return {"x", "y", "z", "rx", "ry", "rz"};
        case row_family::lod: return {"level"};
        case row_family::smooth: return {"depth"};
        case row_family::bevel: return {"width"};
        case row_family::none: return {};
        // Translate, rotate, scale and xyz_box all store their values under the same three names;
        // only captions, sliders and defaults tell them apart.
        default: return {"x", "y", "z"};
    }
}

// For a type with parameters, the caption at an index belongs to the name at that index, so
// reorder both lists together.
std::vector<std::string> operator_parameter_labels(std::string_view type) {
    switch (family_of(type)) {
        case row_family::translate: return {"Move X", "Move Y", "Move Z"};
        case row_family::rotate: return {"Rotate X (deg)", "Rotate Y (deg)", "Rotate Z (deg)"};
        case row_family::scale: return {"Scale X", "Scale Y", "Scale Z"};
        case row_family::bend:
            return {"Center X", "Center Y", "Center Z", "Direction X", "Direction Y", "Direction Z",
                    "Strength Deg/Unit"};
        case row_family::twirl:
            return {"Center X", "Center Y", "Center Z", "Axis X", "Axis Y", "Axis Z", "Strength Deg/Unit"};
        case row_family::slice: return {"Plane X", "Plane Y", "Plane Z", "Rotate X", "Rotate Y", "Rotate Z"};
        case row_family::lod: return {"LOD Level (0-4)"};
        case row_family::smooth: return {"Sphere Depth"};
        case row_family::bevel: return {"Width"};
        default: return {"X", "Y", "Z"};
    }
}

operator_slider_spec operator_slider_spec_for(std::string_view type, int row) {
    const int rows = static_cast<int>(operator_parameter_names(type).size());
    // A type without parameters has zero rows, so every index ends here.
    if (row < 0 || row >= rows) return k_box;
    switch (family_of(type)) {
        case row_family::translate: return k_unit_span;
        case row_family::rotate: return k_degrees;
        case row_family::scale: return {true, true, 0.0f, 5.0f};
        case row_family::bend:
        // Rows 0-2 are the center, 3-5 the direction and 6 the strength: for bend, row 4
        // (direction_y) gets k_box and row 6 gets k_degrees.
        case row_family::twirl: return row < 3 ? k_unit_span : row < 6 ? k_box : k_degrees;
        case row_family::slice: return row < 3 ? k_unit_span : k_degrees;
        case row_family::lod: return {true, false, 0.0f, 4.0f};
        case row_family::smooth: return {true, false, 0.0f, 1.0f};
        case row_family::bevel: return {true, true, 0.0f, 0.5f};
        default: return k_box;
    }
}

// Scale starts at 1 on each axis, which keeps the size. Bend and twirl start with direction (0, 1,
// 0), as an all-zero vector would point nowhere. Unknown names outside scale give 0.
float operator_row_default(std::string_view type, std::string_view name) {
    const row_family family = family_of(type);
    if (family == row_family::scale) return 1.0f;
    if ((family == row_family::bend || family == row_family::twirl) && name == "direction_y") return 1.0f;
    return 0.0f;
}

}  // namespace velmar::gamedev::engine::gui
