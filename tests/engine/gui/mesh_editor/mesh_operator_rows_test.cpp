/*
 * Turns the row tables of each operator type into one line of text and compares it with the
 * expected line. Names, captions, slider ranges and defaults come from separate functions and are
 * joined by row index or name, so a table that falls out of step shows as a wrong line. A second
 * test covers captions of types without rows and row numbers outside a type.
 */
#include "engine/gui/mesh_editor/mesh_operator_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

namespace velmar::gamedev::engine::gui {
namespace {

// One "caption=name:control:default" per row, "|" between rows; the control is "box" or
// "min..max" with "~" for an unclamped slider.
std::string rows(const std::string& type) {
    const std::vector<std::string> names = operator_parameter_names(type);
    const std::vector<std::string> labels = operator_parameter_labels(type);
    std::string out;
    // The names decide how many rows there are. A missing caption prints "?" instead of reading
    // past the end, while surplus captions go unnoticed here.
    for (std::size_t j = 0; j < names.size(); ++j) {
        const operator_slider_spec s = operator_slider_spec_for(type, static_cast<int>(j));
        const std::string control = s.slider ? fmt::format("{}{}..{}", s.unclamped ? "~" : "", s.min, s.max) : "box";
        // The first row of scale, for example, becomes "Scale X=x:~0..5:1": an unclamped slider
        // from 0 to 5 with default 1.
        out += fmt::format("{}{}={}:{}:{}", j ? "|" : "", j < labels.size() ? labels[j] : "?", names[j], control,
                           operator_row_default(type, names[j]));
    }
    return out;
}

TEST(mesh_operator_rows, RowsOfEachType) {
    struct type_case {
        const char* type;
        std::string rows;
    };
    const std::string bend_centre = "Center X=center_x:~-1..1:0|Center Y=center_y:~-1..1:0|Center Z=center_z:~-1..1:0|";
    // The prefix "edit_" alone already makes a type without rows, while "edit" lacks the
    // underscore and is treated as unknown.
    const type_case cases[] = {
        {"translate", "Move X=x:~-1..1:0|Move Y=y:~-1..1:0|Move Z=z:~-1..1:0"},
        {"edit_translate", "Move X=x:~-1..1:0|Move Y=y:~-1..1:0|Move Z=z:~-1..1:0"},
        {"rotate", "Rotate X (deg)=x:-180..180:0|Rotate Y (deg)=y:-180..180:0|Rotate Z (deg)=z:-180..180:0"},
        {"edit_rotate", "Rotate X (deg)=x:-180..180:0|Rotate Y (deg)=y:-180..180:0|Rotate Z (deg)=z:-180..180:0"},
        {"scale", "Scale X=x:~0..5:1|Scale Y=y:~0..5:1|Scale Z=z:~0..5:1"},
        {"edit_scale", "Scale X=x:~0..5:1|Scale Y=y:~0..5:1|Scale Z=z:~0..5:1"},
        {"bend", bend_centre + "Direction X=direction_x:box:0|Direction Y=direction_y:box:1|"
                               "Direction Z=direction_z:box:0|Strength Deg/Unit=strength:-180..180:0"},
        {"twirl", bend_centre + "Axis X=direction_x:box:0|Axis Y=direction_y:box:1|Axis Z=direction_z:box:0|"
                                "Strength Deg/Unit=strength:-180..180:0"},
        {"slice", "Plane X=x:~-1..1:0|Plane Y=y:~-1..1:0|Plane Z=z:~-1..1:0|Rotate X=rx:-180..180:0|"
                  "Rotate Y=ry:-180..180:0|Rotate Z=rz:-180..180:0"},
        {"lod", "LOD Level (0-4)=level:0..4:0"},
        {"edit_smooth", "Sphere Depth=depth:0..1:0"},
        {"edit_bevel", "Width=width:~0..0.5:0"},
        {"normalize", ""},
        {"double_sided", ""},
        {"mesh_edit", ""},
        {"material_selector", ""},
        {"boolean_union", ""},
        {"boolean_subtract", ""},
        {"boolean_intersect", ""},
        {"edit_create_face", ""},
        {"edit_", ""},
        // Types are compared exactly: unknown ones, other cases included, get three plain boxes.
        {"Rotate", "X=x:box:0|Y=y:box:0|Z=z:box:0"},
        {"edit", "X=x:box:0|Y=y:box:0|Z=z:box:0"},
        {"", "X=x:box:0|Y=y:box:0|Z=z:box:0"},
    };
    for (const type_case& k : cases) EXPECT_EQ(rows(k.type), k.rows) << k.type;
}

TEST(mesh_operator_rows, CaptionsOfRowlessEditTypesAndRowsOutsideAType) {
    // These types have no rows but still return three captions, so the number of captions must not
    // be taken as the number of rows.
    for (const char* type : {"mesh_edit", "edit_create_face", "edit_extrude"})
        EXPECT_EQ(operator_parameter_labels(type), (std::vector<std::string>{"X", "Y", "Z"})) << type;
    // The answer for any row outside a type is a plain box with the range 0 to 1, not an error.
    const operator_slider_spec box{false, false, 0.0f, 1.0f};
    struct outside {
        const char* type;
        int row;
    };
    // Rotate has rows 0 to 2 and bend 0 to 6, so 3 and 7 are the first indices past the end. A
    // mesh edit has no rows, which puts even 0 outside.
    const outside cases[] = {{"rotate", 3}, {"rotate", -1}, {"lod", 1}, {"bend", 7}, {"mesh_edit", 0},
                             {"translate", 8}, {"twirl", 9}};
    for (const outside& k : cases) EXPECT_EQ(operator_slider_spec_for(k.type, k.row), box) << k.type << " " << k.row;
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
