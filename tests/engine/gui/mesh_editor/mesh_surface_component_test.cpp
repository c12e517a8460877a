#include "engine/gui/mesh_editor/mesh_surface_component.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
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
    const auto item = [](const toolkit::gui_dropdown* d) {
        return d->items.at(static_cast<std::size_t>(d->selected_index)).label;
    };
    return fmt::format("{} | {} | {} | {} {} {} | {} {} {}", item(c.texture_dropdown), item(c.uv_mapping_dropdown),
                       item(c.uv_axis_dropdown), c.texture_size_boxes[0]->text, c.texture_size_boxes[1]->text,
                       c.texture_size_boxes[2]->text, c.base_color_boxes[0]->text, c.base_color_boxes[1]->text,
                       c.base_color_boxes[2]->text);
}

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
    const place places[] = {
        {c.texture_label, 0, 220, 90, 18},       {c.texture_dropdown, 110, 216, 250, 24},
        {c.uv_mapping_label, 0, 252, 90, 18},    {c.uv_mapping_dropdown, 110, 248, 250, 24},
        {c.uv_axis_label, 0, 284, 90, 18},       {c.uv_axis_dropdown, 110, 280, 250, 24},
        {c.texture_size_label, 0, 316, 90, 18},  {c.texture_size_boxes[0], 110, 312, 72, 24},
        {c.texture_size_boxes[2], 278, 312, 72, 24}, {c.base_color_label, 0, 348, 90, 18},
        {c.base_color_boxes[1], 194, 344, 72, 24},
    };
    for (const place& p : places) {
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
    EXPECT_TRUE(c.base_color_boxes[2]->text.empty());

    std::vector<std::string> labels;
    for (const auto& item : c.texture_dropdown->items) labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"None", "Marble", "tex_b", "Rust"}));
    EXPECT_EQ(c.texture_ids, (std::vector<std::string>{"", "tex_a", "tex_b", "tex_c"}));
    labels.clear();
    for (const auto& item : c.uv_mapping_dropdown->items) labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Cubic", "Spherical", "Planar", "Cylindrical"}));
    EXPECT_EQ(c.uv_axis_dropdown->items.size(), 3u);

    // A shorter list clamps the selection, without a callback.
    int changes = 0;
    c.set_on_change([&] { ++changes; });
    c.texture_dropdown->set_selected_index(3);
    c.set_texture_choices({texture("tex_z", "Only")});
    EXPECT_EQ(c.texture_dropdown->selected_index, 1);
    EXPECT_EQ(c.texture_ids, (std::vector<std::string>{"", "tex_z"}));
    EXPECT_EQ(changes, 0);
}

TEST_F(surface_fixture, ShowAndReadBack) {
    struct surface_case {
        const char* name;
        parameter_list params;
        std::string shown;
        parameter_list stored;  // apply_to_parameters on a copy of params
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const surface_case cases[] = {
        {"nothing set", {}, "None | Cubic | Y | 1 1 1 | 255 255 255",
         {{"uv_mapping", std::string("cubic")}, {"uv_axis", std::string("y")}, {"texture_size_x", 1.0f},
          {"texture_size_y", 1.0f}, {"texture_size_z", 1.0f}}},
        {"an older projection name shown as its own and written back unchanged",
         {{"uv_mapping", std::string("linear")}, {"texture", std::string("tex_b")}, {"uv_axis", std::string("z")}},
         "tex_b | Planar | Z | 1 1 1 | 255 255 255",
         {{"uv_mapping", std::string("linear")}, {"texture", std::string("tex_b")}, {"uv_axis", std::string("z")},
          {"texture_size_x", 1.0f}, {"texture_size_y", 1.0f}, {"texture_size_z", 1.0f}}},
        {"cylindric, unknown texture, colours and sizes converted",
         {{"uv_mapping", std::string("cylindric")}, {"texture", std::string("gone")}, {"uv_axis", std::string("Y")},
          {"texture_size_x", 2}, {"texture_size_y", 0.0f}, {"texture_size_z", nan}, {"base_color_r", 127.5f},
          {"base_color_g", 300}, {"base_color_b", std::string("7")}},
         "None | Cylindrical | Y | 2 0.001 0.001 | 128 255 255",
         {{"uv_mapping", std::string("cylindric")}, {"uv_axis", std::string("y")}, {"texture_size_x", 2.0f},
          {"texture_size_y", 0.001f}, {"texture_size_z", 0.001f}, {"base_color_r", 128}, {"base_color_g", 255},
          {"base_color_b", 255}}},
        {"spherical on x, negative colour",
         {{"uv_mapping", std::string("spherical")}, {"uv_axis", std::string("x")}, {"texture", 5},
          {"base_color_g", -7}, {"texture_size_x", 0.123456f}},
         "None | Spherical | X | 0.1235 1 1 | 255 0 255",
         {{"uv_mapping", std::string("spherical")}, {"uv_axis", std::string("x")}, {"base_color_g", 0},
          {"texture_size_x", 0.1235f}, {"texture_size_y", 1.0f}, {"texture_size_z", 1.0f}, {"base_color_r", 255},
          {"base_color_b", 255}}},
    };
    for (const surface_case& s : cases) {
        c.show_parameters(s.params);
        EXPECT_EQ(shown(c), s.shown) << s.name;
        parameter_list params = s.params;
        c.apply_to_parameters(params);
        EXPECT_EQ(params, s.stored) << s.name;
    }
}

// An older projection name is replaced only when the user picks another projection.
TEST_F(surface_fixture, OlderProjectionNamesChangeOnlyWhenPicked) {
    struct pick_case {
        const char* stored;
        int picked;  // -1: the list left as shown
        const char* written;
    };
    const pick_case cases[] = {
        {"linear", -1, "linear"},          {"cylindric", -1, "cylindric"},     {"linear", 2, "linear"},
        {"linear", 3, "cylindrical"},      {"cylindric", 2, "planar"},         {"cylindric", 0, "cubic"},
        {"planar", -1, "planar"},          {"spherical", 2, "planar"},         {"odd", -1, "cubic"},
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
    c.show_parameters({{"uv_mapping", std::string("planar")}});
    parameter_list other{{"uv_mapping", std::string("linear")}};
    c.apply_to_parameters(other);
    EXPECT_EQ(parameter_string(other, "uv_mapping", ""), "planar");
}

TEST_F(surface_fixture, TypedValues) {
    struct typed_case {
        const char* name;
        std::array<const char*, 3> sizes;
        std::array<const char*, 3> colours;
        parameter_list stored;
    };
    const parameter_list before{{"texture_size_x", 4.0f}, {"base_color_r", 10}, {"base_color_g", 20},
                                {"base_color_b", 30}};
    const typed_case cases[] = {
        {"colours clamped, one below 255 keeps all three",
         {"2", "0", " 3.5e1x"},
         {"255", "128", "300"},
         {{"texture_size_x", 2.0f}, {"base_color_r", 255}, {"base_color_g", 128}, {"base_color_b", 255},
          {"texture_size_y", 0.001f}, {"texture_size_z", 35.0f}}},
        {"all white removes the colour; empty or unreadable sizes are left alone",
         {"", "nan", "abc"},
         {"300", "", "x"},
         {{"texture_size_x", 4.0f}}},
        {"negative colour and sizes", {"-1", "inf", "1e39"}, {"-7", "12.9", "255"},
         {{"texture_size_x", 0.001f}, {"base_color_r", 0}, {"base_color_g", 12}, {"base_color_b", 255}}},
    };
    for (const typed_case& t : cases) {
        c.show_parameters({});
        for (std::size_t i = 0; i < 3; ++i) {
            c.texture_size_boxes[i]->text = t.sizes[i];
            c.base_color_boxes[i]->text = t.colours[i];
        }
        parameter_list params = before;
        c.apply_to_parameters(params);
        remove_parameter(params, "uv_mapping");
        remove_parameter(params, "uv_axis");
        EXPECT_EQ(params, t.stored) << t.name;
    }

    // The chosen texture is stored by id; an index past the list removes it.
    c.texture_dropdown->set_selected_index(3);
    parameter_list params{{"texture", std::string("old")}};
    c.apply_to_parameters(params);
    EXPECT_EQ(parameter_string(params, "texture", ""), "tex_c");
    c.texture_ids.pop_back();
    c.apply_to_parameters(params);
    EXPECT_EQ(find_parameter(params, "texture"), nullptr);
}

TEST_F(surface_fixture, EveryEditReportsTheChange) {
    int changes = 0;
    c.set_on_change([&] { ++changes; });
    c.show_parameters({});
    EXPECT_EQ(changes, 0);
    c.texture_dropdown->on_change(1);
    c.uv_mapping_dropdown->on_change(2);
    c.uv_axis_dropdown->on_change(0);
    EXPECT_EQ(changes, 3);
    rig.type_into(c.base_color_boxes[1], "64");
    EXPECT_EQ(changes, 4);
    rig.type_into(c.texture_size_boxes[2], "2");
    EXPECT_EQ(changes, 5);
    parameter_list params;
    c.apply_to_parameters(params);
    EXPECT_EQ(parameter_int(params, "base_color_g", 0), 64);
    EXPECT_EQ(parameter_float(params, "texture_size_z", 0.0f), 2.0f);

    mesh_surface_component quiet;  // no callback: nothing to call
    quiet.build(*rig.window);
    quiet.uv_axis_dropdown->on_change(2);
    quiet.base_color_boxes[0]->on_commit("1");
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
