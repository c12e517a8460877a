/*
 * Checks the texture, projection, axis, size and colour controls of a mesh's surface against the
 * parameter list they edit. Each test builds the component in a test panel, shows a list with
 * show_parameters, changes controls, and writes back with apply_to_parameters. The rule behind
 * most cases is that a control left as shown writes nothing, so values displayed rounded, clamped
 * or replaced by a default keep their stored form. Filling the controls from code must not report
 * a change; edits by the user must.
 */
#include "engine/gui/mesh_editor/mesh_surface_component.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "engine/gui/mesh_editor/mesh_panel_rig.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_label.h"

namespace velmar::gamedev::engine::gui {
namespace {

using namespace mesh_panel_test;

texture_asset texture(std::string id, std::string name) {
    texture_asset t;
    t.id = std::move(id);
    t.name = std::move(name);
    return t;
}

// "texture item | mapping | axis | sizes | colours" as shown.
std::string shown(const mesh_surface_component& c) {
    // at() throws for an index outside the list, including a negative one turned into a huge
    // unsigned value, so a bad selection fails the test instead of reading stray memory.
    const auto item = [](const toolkit::gui_dropdown* d) {
        return d->items.at(static_cast<std::size_t>(d->selected_index)).label;
    };
    return fmt::format("{} | {} | {} | {} {} {} | {} {} {}", item(c.texture_dropdown), item(c.uv_mapping_dropdown),
                       item(c.uv_axis_dropdown), c.texture_size_boxes[0]->text, c.texture_size_boxes[1]->text,
                       c.texture_size_boxes[2]->text, c.base_color_boxes[0]->text, c.base_color_boxes[1]->text,
                       c.base_color_boxes[2]->text);
}

// The rig is declared before the component, so the window is created first and destroyed last. The
// middle texture has no name on purpose, to exercise the fallback to its id.
struct surface_fixture : ::testing::Test {
    panel_rig rig;
    mesh_surface_component c;
    surface_fixture() {
        c.build(*rig.window);
        c.set_texture_choices({texture("tex_a", "Marble"), texture("tex_b", ""), texture("tex_c", "Rust")});
    }
};

TEST_F(surface_fixture, BuildPlacesTheControls) {
    struct place {
        const toolkit::gui_control* control;
        float x, y, w, h;
    };
    // Rows are 32 apart and each label sits 4 below the top of its control, as 220 against 216.
    // The three boxes of a row start at 110, 194 and 278: 72 wide with a gap of 12.
    const place places[] = {
        {c.texture_label, 0, 220, 90, 18},       {c.texture_dropdown, 110, 216, 250, 24},
        {c.uv_mapping_label, 0, 252, 90, 18},    {c.uv_mapping_dropdown, 110, 248, 250, 24},
        {c.uv_axis_label, 0, 284, 90, 18},       {c.uv_axis_dropdown, 110, 280, 250, 24},
        {c.texture_size_label, 0, 316, 90, 18},  {c.texture_size_boxes[0], 110, 312, 72, 24},
        {c.texture_size_boxes[2], 278, 312, 72, 24}, {c.base_color_label, 0, 348, 90, 18},
        {c.base_color_boxes[1], 194, 344, 72, 24},
    };
    for (const place& p : places) {
        // Stops here on a missing control, because the lines below dereference it.
        ASSERT_NE(p.control, nullptr);
        EXPECT_EQ(child_position(*rig.window, p.control), (std::pair<float, float>{p.x, p.y}));
        EXPECT_EQ(p.control->w, p.w);
        EXPECT_EQ(p.control->h, p.h);
        EXPECT_TRUE(p.control->visible);
    }
    EXPECT_EQ(c.texture_label->text(), "Texture");
    EXPECT_EQ(c.uv_mapping_label->text(), "UV Mapping");
    EXPECT_EQ(c.uv_axis_label->text(), "UV Axis");
    EXPECT_EQ(c.texture_size_label->text(), "Texture Size");
    EXPECT_EQ(c.base_color_label->text(), "Base Color");
    EXPECT_FALSE(c.base_color_label->draw_background);
    EXPECT_EQ(c.texture_size_boxes[1]->input_mode, 1);
    EXPECT_EQ(c.base_color_boxes[2]->input_mode, 1);
    // Building leaves the boxes blank; show_parameters is what fills them.
    EXPECT_TRUE(c.base_color_boxes[2]->text.empty());

    std::vector<std::string> labels;
    for (const auto& item : c.texture_dropdown->items) labels.push_back(item.label);
    // "None" comes first with an empty id, and a texture without a name is listed by its id. The
    // ids run parallel to the items, so an index into one list is valid in the other.
    EXPECT_EQ(labels, (std::vector<std::string>{"None", "Marble", "tex_b", "Rust"}));
    EXPECT_EQ(c.texture_ids, (std::vector<std::string>{"", "tex_a", "tex_b", "tex_c"}));
    labels.clear();
    for (const auto& item : c.uv_mapping_dropdown->items) labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Cubic", "Spherical", "Planar", "Cylindrical"}));
    EXPECT_EQ(c.uv_axis_dropdown->items.size(), 3u);

    // A list without the picked texture shows None, not whatever took its place, without a callback.
    int changes = 0;
    c.set_on_change([&] { ++changes; });
    // Index 3 is tex_c, which the next list lacks. Neither this selection made from code nor the
    // refill may count as a change.
    c.texture_dropdown->set_selected_index(3);
    c.set_texture_choices({texture("tex_z", "Only")});
    EXPECT_EQ(c.texture_dropdown->selected_index, 0);
    EXPECT_EQ(c.texture_ids, (std::vector<std::string>{"", "tex_z"}));
    EXPECT_EQ(changes, 0);
}

// Shown as stored (with display rounding and clamps); read back untouched, nothing is written.
TEST_F(surface_fixture, ShowAndReadBackUntouched) {
    struct surface_case {
        const char* name;
        parameter_list params;
        std::string shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Stored values are bent only for display: 127.5 shows as 128, 300 as 255, -7 as 0, and a size
    // of zero or NaN as 0.001. A value of the wrong type, such as the text "7" for a colour, shows
    // the default.
    const surface_case cases[] = {
        {"nothing set", {}, "None | Cubic | Y | 1 1 1 | 255 255 255"},
        {"an older projection name shown as its own",
         {{"uv_mapping", std::string("linear")}, {"texture", std::string("tex_b")}, {"uv_axis", std::string("z")}},
         "tex_b | Planar | Z | 1 1 1 | 255 255 255"},
        {"cylindric, unknown texture, odd colours and sizes",
         {{"uv_mapping", std::string("cylindric")}, {"texture", std::string("gone")}, {"uv_axis", std::string("Y")},
          {"texture_size_x", 2}, {"texture_size_y", 0.0f}, {"texture_size_z", nan}, {"base_color_r", 127.5f},
          {"base_color_g", 300}, {"base_color_b", std::string("7")}},
         "None | Cylindrical | Y | 2 0.001 0.001 | 128 255 255"},
        {"spherical on x, negative colour, many digits",
         {{"uv_mapping", std::string("spherical")}, {"uv_axis", std::string("x")}, {"texture", 5},
          {"base_color_g", -7}, {"texture_size_x", 0.123456f}},
         "None | Spherical | X | 0.1235 1 1 | 255 0 255"},
    };
    for (const surface_case& s : cases) {
        c.show_parameters(s.params);
        EXPECT_EQ(shown(c), s.shown) << s.name;
        parameter_list params = s.params;
        c.apply_to_parameters(params);
        // Asserted first because the loop indexes both lists by the same position. An equal count
        // also shows that no default was added for a parameter the list lacked.
        ASSERT_EQ(params.size(), s.params.size()) << s.name;
        for (std::size_t i = 0; i < params.size(); ++i) {
            EXPECT_EQ(params[i].name, s.params[i].name) << s.name;
            // NaN is not equal to itself: compare the bits.
            const auto* got = std::get_if<float>(&params[i].value);
            const auto* was = std::get_if<float>(&s.params[i].value);
            // When either side is not a float the whole values are compared, which also catches a
            // parameter whose type was changed.
            if (got && was) EXPECT_EQ(std::bit_cast<std::uint32_t>(*got), std::bit_cast<std::uint32_t>(*was)) << s.name;
            else EXPECT_EQ(params[i].value, s.params[i].value) << s.name;
        }
    }
}

// An older projection name is replaced only when the user picks another projection.
TEST_F(surface_fixture, OlderProjectionNamesChangeOnlyWhenPicked) {
    struct pick_case {
        const char* stored;
        int picked;  // -1: the list left as shown
        const char* written;
    };
    // "linear" is displayed as Planar, index 2, so picking 2 is no change and the old name stays.
    // Picking 3 differs from what was shown and writes "cylindrical".
    const pick_case cases[] = {
        {"linear", -1, "linear"},          {"cylindric", -1, "cylindric"},     {"linear", 2, "linear"},
        {"linear", 3, "cylindrical"},      {"cylindric", 2, "planar"},         {"cylindric", 0, "cubic"},
        {"planar", -1, "planar"},          {"spherical", 2, "planar"},         {"odd", -1, "odd"},
        {"odd", 1, "spherical"},
    };
    for (const pick_case& k : cases) {
        const parameter_list shown_params{{"uv_mapping", std::string(k.stored)}};
        c.show_parameters(shown_params);
        if (k.picked >= 0) c.uv_mapping_dropdown->set_selected_index(k.picked);
        parameter_list params = shown_params;
        c.apply_to_parameters(params);
        EXPECT_EQ(parameter_string(params, "uv_mapping", ""), k.written) << k.stored << " picked " << k.picked;
    }
    // What was shown last decides, not what another list held.
    c.show_parameters({{"uv_mapping", std::string("linear")}});
    c.show_parameters({{"uv_mapping", std::string("cylindric")}});
    // The last list shown Cylindrical, so Planar is a real pick and is written. The target list
    // holds "linear", which would itself display as Planar, but that is not what the pick is
    // compared with.
    c.uv_mapping_dropdown->set_selected_index(2);
    parameter_list other{{"uv_mapping", std::string("linear")}};
    c.apply_to_parameters(other);
    EXPECT_EQ(parameter_string(other, "uv_mapping", ""), "planar");
}

TEST_F(surface_fixture, TypedValues) {
    struct typed_case {
        const char* name;
        std::array<const char*, 3> sizes;  // shown: 1 1 1
        std::array<const char*, 3> colours;  // shown: 255 255 255
        parameter_list stored;
    };
    // There is no y or z size here, so sizes typed for them are appended after the colours, as the
    // expected lists show.
    const parameter_list before{{"texture_size_x", 4.0f}, {"base_color_r", 10}, {"base_color_g", 20},
                                {"base_color_b", 30}};
    // Numbers are read from the front: " 3.5e1x" gives 35 and "12.9" becomes the colour 12. Finite
    // values are clamped, while "nan", "inf" and "1e39", too large for a float, are ignored. "300"
    // is stored as 255, yet an untouched "255" leaves the stored 10.
    const typed_case cases[] = {
        {"typed colours clamped, a box left as shown keeps its channel",
         {"2", "0", " 3.5e1x"},
         {"255", "128", "300"},
         {{"texture_size_x", 2.0f}, {"base_color_r", 10}, {"base_color_g", 128}, {"base_color_b", 255},
          {"texture_size_y", 0.001f}, {"texture_size_z", 35.0f}}},
        {"empty or unreadable values are left alone",
         {"", "nan", "abc"},
         {"300", "", "x"},
         {{"texture_size_x", 4.0f}, {"base_color_r", 255}, {"base_color_g", 20}, {"base_color_b", 30}}},
        {"negative colour and sizes", {"-1", "inf", "1e39"}, {"-7", "12.9", "255"},
         {{"texture_size_x", 0.001f}, {"base_color_r", 0}, {"base_color_g", 12}, {"base_color_b", 30}}},
        {"typed as shown is no change", {"1", "1", "1"}, {"255", "255", "255"}, before},
    };
    for (const typed_case& t : cases) {
        // An empty list is shown, so the boxes hold the defaults while "before" holds other
        // values. Writing a box back without an edit would then overwrite a stored value and be
        // noticed.
        c.show_parameters({});
        for (std::size_t i = 0; i < 3; ++i) {
            c.texture_size_boxes[i]->text = t.sizes[i];
            c.base_color_boxes[i]->text = t.colours[i];
        }
        parameter_list params = before;
        c.apply_to_parameters(params);
        EXPECT_EQ(params, t.stored) << t.name;
    }
}

// The chosen texture is held by its id: a list that changes under the panel never changes which id is
// written, and one missing from the list shows as None and stays stored until another is picked.
TEST_F(surface_fixture, TexturesAreHeldById) {
    c.show_parameters({{"texture", std::string("tex_c")}});
    EXPECT_EQ(c.texture_dropdown->selected_index, 3);
    // Rust moves from index 3 to 2 and the selection follows it. Keeping the index would have
    // selected tex_d.
    c.set_texture_choices({texture("tex_b", ""), texture("tex_c", "Rust"), texture("tex_d", "New")});
    EXPECT_EQ(c.texture_dropdown->selected_index, 2);
    parameter_list params{{"texture", std::string("tex_c")}};
    c.apply_to_parameters(params);
    EXPECT_EQ(parameter_string(params, "texture", ""), "tex_c");

    // A pick follows its id until written.
    c.texture_dropdown->set_selected_index(1);  // tex_b
    // tex_b is now at index 2, and index 1 belongs to tex_d, so writing by the old index would
    // store the wrong texture.
    c.set_texture_choices({texture("tex_d", "New"), texture("tex_b", "")});
    EXPECT_EQ(c.chosen_texture_id(), "tex_b");
    c.apply_to_parameters(params);
    EXPECT_EQ(parameter_string(params, "texture", ""), "tex_b");

    // Missing from the list: None shown, the id kept; None picked over another texture removes it.
    c.show_parameters({{"texture", std::string("gone")}});
    EXPECT_EQ(c.texture_dropdown->selected_index, 0);
    // None is on display here too, but it was not picked, so the unknown id must survive the
    // write.
    parameter_list missing{{"texture", std::string("gone")}};
    c.apply_to_parameters(missing);
    EXPECT_EQ(parameter_string(missing, "texture", ""), "gone");
    c.show_parameters({{"texture", std::string("tex_d")}});
    c.texture_dropdown->set_selected_index(0);
    parameter_list cleared{{"texture", std::string("tex_d")}};
    c.apply_to_parameters(cleared);
    // Picking None removes the parameter altogether instead of storing an empty id.
    EXPECT_EQ(find_parameter(cleared, "texture"), nullptr);
}

TEST_F(surface_fixture, EveryEditReportsTheChange) {
    int changes = 0;
    c.set_on_change([&] { ++changes; });
    c.show_parameters({});
    EXPECT_EQ(changes, 0);
    // The handlers are called directly, so this checks the wiring of each dropdown apart from its
    // selection.
    c.texture_dropdown->on_change(1);
    c.uv_mapping_dropdown->on_change(2);
    c.uv_axis_dropdown->on_change(0);
    EXPECT_EQ(changes, 3);
    // Two characters are typed but one change is counted, so the report comes per completed entry
    // and not per key.
    rig.type_into(c.base_color_boxes[1], "64");
    EXPECT_EQ(changes, 4);
    rig.type_into(c.texture_size_boxes[2], "2");
    EXPECT_EQ(changes, 5);
    // Starts from an empty list, so the typed values have to be added, not just updated.
    parameter_list params;
    c.apply_to_parameters(params);
    EXPECT_EQ(parameter_int(params, "base_color_g", 0), 64);
    EXPECT_EQ(parameter_float(params, "texture_size_z", 0.0f), 2.0f);

    // Setting a callback is optional, so the handlers must check for one before calling it.
    mesh_surface_component quiet;  // no callback: nothing to call
    quiet.build(*rig.window);
    quiet.uv_axis_dropdown->on_change(2);
    quiet.base_color_boxes[0]->on_commit("1");
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
