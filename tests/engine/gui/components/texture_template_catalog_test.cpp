// The template catalog and every template's parameter rows, checked against a table of the expected rows.

#include "engine/gui/components/texture_template_catalog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace {

namespace eg = velmar::gamedev::engine::gui;

// "f name lo hi default" float, "i name lo hi default" integer, "c caption key h s v" colour (caption with
// blanks replaced by '_'), "choice name default caption=value,...".
std::string describe(const eg::texture_parameter_row& r) {
    // Each kind of row has its own text form, and the checks along the way make sure that fields
    // belonging to another kind are unset, which the text alone would not show. They are EXPECT
    // and not ASSERT because ASSERT returns without a value and does not compile in a function
    // returning a string.
    if (r.is_color) {
        std::string caption = r.name;
        // Without the replacement a caption such as "Color A" would split into two words and blur
        // the border between caption and key.
        for (char& c : caption)
            if (c == ' ') c = '_';
        EXPECT_FALSE(r.integer || r.is_choice) << r.name;
        return fmt::format("c {} {} {} {} {}", caption, r.color_key, r.hue, r.saturation, r.brightness);
    }
    EXPECT_TRUE(r.color_key.empty()) << r.name;
    if (r.is_choice) {
        // A choice is flagged as integer too and keeps the range 0..1 however many options it has:
        // the projection row offers values 0 to 6. The range of a choice therefore says nothing
        // about its valid values.
        EXPECT_TRUE(r.integer) << r.name;
        EXPECT_EQ(r.min_value, 0.0f) << r.name;
        EXPECT_EQ(r.max_value, 1.0f) << r.name;
        EXPECT_EQ(r.options.size(), r.option_values.size()) << r.name;
        std::string text = fmt::format("choice {} {}", r.name, r.value);
        // The size check above does not stop the function, so the loop ends at the shorter list to
        // keep both indexes in range.
        for (std::size_t i = 0; i < r.options.size() && i < r.option_values.size(); ++i)
            text += fmt::format("{}{}={}", i ? "," : " ", r.options[i], r.option_values[i]);
        return text;
    }
    EXPECT_TRUE(r.options.empty() && r.option_values.empty()) << r.name;
    // fmt prints a float in the shortest form that reads back as the same value, so 0.05f appears
    // as 0.05 and 1.0f as 1. The tables can hold plain decimals and still compare exactly.
    return fmt::format("{} {} {} {} {}", r.integer ? "i" : "f", r.name, r.min_value, r.max_value, r.value);
}

// These ten rows are expected at the end of every template's list, so they are kept apart from the
// schemas and appended by the test. Their order matters, because the lists are compared element by
// element.
const std::vector<std::string> post_warp = {
    "f post_bump_strength 0 4 0",   "f post_bump_x 0 1 0.5",       "f post_bump_y 0 1 0.5",
    "f post_blur_strength 0 12 0",  "f post_bloom_strength 0 4 0", "f post_rotate_angle -180 180 0",
    "f post_twirl_angle -360 360 0", "f post_wave_angle -64 64 0", "f post_pinch_strength -0.9 3 0",
    "choice post_warp_mode 1 Free Warp=0,Tile Safe=1,Mirror Safe=2",
};

// This string and output_mode are copied into schemas while the file's globals are initialised.
// That runs from top to bottom within one source file, so both have to stay above the map.
const std::string projection = "choice projection 0 Equirectangular=0,+X=1,-X=2,+Y=3,-Y=4,+Z=5,-Z=6";
const std::string output_mode = "choice output_mode 0 RGB=0,Luminance=1,Alpha Mask=2";

// Holds each template's own rows without the post-warp ones. The output mode is not the same
// everywhere: caustics has no Alpha Mask option, and the cloud layer starts at 2 where the shared
// row starts at 0. A new template needs an entry here as well as in the expected catalog and the
// table of lengths.
const std::map<std::string, std::vector<std::string>> schemas = {
    {"texture.procedural.checkerboard", {"i grid_cells 1 64 8", "c Color_A color_a 0 0 0", "c Color_B color_b 0 0 1"}},
    {"texture.procedural.marble_tileable",
     {"f base_scale 0.001 0.05 0.008", "f detail_scale 0.001 0.1 0.03", "f vein_frequency 1 40 12",
      "f tint_strength 0 1 0.1", "c Base_Color color_a 0.1 0.05 0.82", "c Vein_Color color_b 0.62 0.18 0.22",
      "c Accent_Color color_c 0.08 0.25 0.35"}},
    {"texture.procedural.wood_grain",
     {"f grain_scale 0.005 1.5 0.15", "f flow_scale 0.0001 0.08 0.005", "f knot_strength 0 2 0.3",
      "f color_variation 0 2 0.15", "c Wood_Base color_a 0.08 0.75 0.86", "c Dark_Grain color_b 0.07 0.82 0.28",
      "c Highlight color_c 0.1 0.45 1"}},
    {"texture.procedural.hex_grid",
     {"i hex_size 8 128 20", "f line_width 1 12 2", "c Background color_a 0 0 0.8", "c Line_Color color_b 0 0 0.18"}},
    {"texture.procedural.plasma",
     {"i plasma_mode 0 2 0", "f color_shift 0 1 0", "f scale_x 0.005 0.15 0.04", "f scale_y 0.005 0.15 0.03",
      "f diagonal_scale 0.005 0.15 0.02", "f radial_scale 0.001 0.08 0.01", "c Color_A color_a 0.92 1 1",
      "c Color_B color_b 0.5 1 1", "c Color_C color_c 0.2 1 1"}},
    {"texture.procedural.sandstone",
     {"f layer_scale 0.005 0.2 0.05", "f grain_scale 0.05 0.5 0.15", "f rust_strength 0 4 1",
      "c Sand_Base color_a 0.1 0.5 0.82", "c Grain_Color color_b 0.12 0.28 0.45", "c Rust_Color color_c 0.05 0.82 0.78"}},
    {"texture.procedural.granite",
     {"f grain_scale 0.005 0.08 0.01", "f crystal_scale 0.005 0.1 0.02", "f speckle_strength 0 1 1",
      "c Quartz color_a 0.08 0.04 0.92", "c Feldspar color_b 0.04 0.36 0.86", "c Mica color_c 0.6 0.08 0.32"}},
    {"texture.procedural.phong_lut", {"f falloff 0.5 64 8", "f center_x 0 1 0.5", "f center_y 0 1 0.5"}},
    {"texture.procedural.caustics",
     {"f scale 0.25 64 6", "f speed -8 8 0.35", "f intensity 0 4 1", "f contrast 0.1 8 2", "f turbulence 0 2 0.65",
      "f distortion 0 2 0.4", "i seed 0 65535 0", "c Color_Tint color_tint 0.53 0.28 1",
      "f time_offset -10000 10000 0", "f preview_time 0 3600 0",
      "choice mode 0 Pool=0,Deep Water=1,Liquid Glass=2,Stylized Energy=3", "choice output_mode 0 RGB=0,Luminance=1"}},
    {"texture.procedural.sky",
     {"f time_of_day 0 24 12", "f exposure 0 8 1", "f haze 0 1 0.2", "c Horizon_Color horizon_color 0.56 0.42 1",
      "c Zenith_Color zenith_color 0.61 0.9 0.78", "f sun_azimuth -180 180 0", "f sun_elevation -90 90 45",
      "f sun_size 0.05 20 1.2", "f sun_intensity 0 16 2", "f moon_azimuth -180 180 180",
      "f moon_elevation -90 90 35", "f moon_size 0.05 20 1", "f moon_intensity 0 8 0.8", "i star_seed 0 65535 0",
      "f star_density 0 1 0.35", "f star_intensity 0 8 1", "f star_twinkle 0 1 0.08",
      "f galactic_intensity 0 8 0", "f galactic_width 0.01 1 0.18", "i cloud_seed 0 65535 0",
      "f cloud_coverage 0 1 0", "f cloud_scale 0.25 32 3", "f cloud_softness 0.01 1 0.25",
      "f cloud_speed -4 4 0.02", "f cloud_detail 1 8 5", "f cloud_variance 0 2 0.65", "f preview_time 0 3600 0",
      "choice mode 0 Clear Day=0,Golden Hour=1,Twilight=2,Moonlit Night=3,Deep Space=4,Stylized=5", projection,
      output_mode}},
    {"texture.procedural.starfield",
     {"i star_seed 0 65535 0", "f star_density 0 1 0.55", "f star_intensity 0 8 1.4", "f star_twinkle 0 1 0.08",
      "f galactic_intensity 0 8 0.35", "f galactic_width 0.01 1 0.18",
      "c Galactic_Color galactic_color 0.62 0.46 1", "f preview_time 0 3600 0", projection, output_mode}},
    {"texture.procedural.nebula",
     {"i star_seed 0 65535 17", "f star_density 0 1 0.25", "f star_intensity 0 8 1", "f galactic_intensity 0 8 1.2",
      "f galactic_width 0.01 1 0.35", "c Nebula_Color galactic_color 0.78 0.68 1", "i cloud_seed 0 65535 29",
      "f cloud_coverage 0 1 0.62", "f cloud_scale 0.25 32 2.5", "f cloud_softness 0.01 1 0.35",
      "f cloud_speed -4 4 0.04", "f cloud_detail 1 8 6", "f cloud_variance 0 2 1.1", "f preview_time 0 3600 0",
      projection, output_mode}},
    {"texture.procedural.cloud_layer",
     {"i cloud_seed 0 65535 0", "f cloud_coverage 0 1 0.5", "f cloud_scale 0.25 32 3",
      "f cloud_softness 0.01 1 0.25", "f cloud_speed -4 4 0.02", "f cloud_detail 1 8 5",
      "f cloud_variance 0 2 0.65", "c Cloud_Color cloud_color 0 0 1", "f preview_time 0 3600 0", projection,
      "choice output_mode 2 RGB=0,Luminance=1,Alpha Mask=2"}},
};

// Keeps the order in which the rows were built, so comparing the result also checks the order of
// the rows.
std::vector<std::string> described(const std::string& id) {
    std::vector<std::string> out;
    for (const eg::texture_parameter_row& r : eg::build_texture_parameter_rows(id)) out.push_back(describe(r));
    return out;
}

TEST(texture_template_catalog, fourteen_templates_in_display_order) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"texture.file", "File"},
        {"texture.procedural.checkerboard", "Checkerboard"},
        {"texture.procedural.marble_tileable", "Marble"},
        {"texture.procedural.wood_grain", "Wood Grain"},
        {"texture.procedural.hex_grid", "Hex Grid"},
        {"texture.procedural.plasma", "Plasma"},
        {"texture.procedural.sandstone", "Sandstone"},
        {"texture.procedural.granite", "Granite"},
        {"texture.procedural.caustics", "Caustics"},
        {"texture.procedural.sky", "Procedural Sky"},
        {"texture.procedural.starfield", "Starfield"},
        {"texture.procedural.nebula", "Nebula"},
        {"texture.procedural.cloud_layer", "Cloud Layer"},
        {"texture.procedural.phong_lut", "Phong LUT"},
    };
    const auto& catalog = eg::texture_template_catalog();
    // ASSERT ends the test on a size mismatch, before the loop could index past the end of a
    // shorter catalog.
    ASSERT_EQ(catalog.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(catalog[i].id, expected[i].first) << i;
        EXPECT_EQ(catalog[i].display_name, expected[i].second) << i;
    }
}

TEST(texture_template_catalog, one_list_for_every_caller_and_thread) {
    // Addresses are compared and not contents: a copy made for each call or each thread would hold
    // equal entries but fail here.
    const auto* first = &eg::texture_template_catalog();
    const std::vector<eg::texture_template_entry>* seen[4] = {};
    std::vector<std::thread> threads;
    // The capture refers to the array element and not to the loop variable, so it remains valid
    // after the iteration ends, and each thread writes a slot of its own.
    for (auto& s : seen) threads.emplace_back([&s] { s = &eg::texture_template_catalog(); });
    // Joining comes before the slots are read; it makes the threads' writes visible here, and
    // destroying a thread that is still joinable would end the program.
    for (std::thread& t : threads) t.join();
    for (const auto* s : seen) EXPECT_EQ(s, first);
    EXPECT_EQ(&eg::texture_template_catalog(), first);
}

TEST(texture_parameter_rows, every_template_row_then_the_post_warp_rows) {
    // The map is walked in id order, not display order. This loop finds wrong rows for the listed
    // ids, and the one after it finds catalog entries that have no schema.
    for (const auto& [id, rows] : schemas) {
        // A copy, since the table is const and shared with other tests. The checkerboard's 3 rows
        // become 3 + 10 = 13.
        std::vector<std::string> expected = rows;
        expected.insert(expected.end(), post_warp.begin(), post_warp.end());
        EXPECT_EQ(described(id), expected) << id;
    }
    // Every template of the catalog but the file one has a schema in the table.
    for (const auto& entry : eg::texture_template_catalog())
        EXPECT_EQ(schemas.count(entry.id), entry.id == "texture.file" ? 0u : 1u) << entry.id;
}

TEST(texture_parameter_rows, list_lengths) {
    // Each length is the template's own rows plus the ten post-warp rows: sky has 30 + 10 = 40,
    // caustics 12 + 10 = 22, and the file template has none of its own, which leaves 10.
    const std::map<std::string, std::size_t> lengths = {
        {"texture.procedural.checkerboard", 13}, {"texture.procedural.marble_tileable", 17},
        {"texture.procedural.wood_grain", 17},   {"texture.procedural.hex_grid", 14},
        {"texture.procedural.plasma", 19},       {"texture.procedural.sandstone", 16},
        {"texture.procedural.granite", 16},      {"texture.procedural.phong_lut", 13},
        {"texture.procedural.caustics", 22},     {"texture.procedural.sky", 40},
        {"texture.procedural.starfield", 20},    {"texture.procedural.nebula", 26},
        {"texture.procedural.cloud_layer", 21},  {"texture.file", 10},
    };
    for (const auto& [id, n] : lengths) EXPECT_EQ(eg::build_texture_parameter_rows(id).size(), n) << id;
    // Index 39 is the last of the 40 rows, so the post-warp block closes the list.
    EXPECT_EQ(eg::build_texture_parameter_rows("texture.procedural.sky")[39].name, "post_warp_mode");
}

TEST(texture_parameter_rows, unknown_ids_compare_exactly_and_give_post_warp_alone) {
    // Letter case, a trailing blank and a left-out "procedural" each make an id unknown. An
    // unknown id still gets the ten post-warp rows, not an empty list.
    for (const char* id : {"texture.file", "texture.marble_tileable", "Texture.procedural.sky",
                           "texture.procedural.sky ", "", "texture.procedural.SKY"})
        EXPECT_EQ(described(id), post_warp) << id;
    std::vector<std::string> built;
    for (const auto& r : eg::build_post_warp_rows()) built.push_back(describe(r));
    EXPECT_EQ(built, post_warp);
    // Starts with one row to show that appending keeps what is there: 1 + 10 = 11, with the first
    // new row at index 1.
    std::vector<eg::texture_parameter_row> rows(1);
    eg::append_post_warp_rows(rows);
    EXPECT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[1].name, "post_bump_strength");
}

TEST(texture_parameter_rows, row_makers_and_defaults) {
    const eg::texture_parameter_row plain;
    // The two blanks after "f" surround an empty name.
    EXPECT_EQ(describe(plain), "f  0 1 0");
    // Checked by itself because the text of a float row leaves out the colour fields.
    EXPECT_EQ(plain.brightness, 1.0f);
    EXPECT_EQ(describe(eg::make_texture_color_row("Fade Color", "fade", 0.25f, 0.5f, 0.75f)),
              "c Fade_Color fade 0.25 0.5 0.75");
    // The argument sets only the selected value; the options and their numbers stay the same.
    EXPECT_EQ(describe(eg::make_sky_mode_row(3.0f)),
              "choice mode 3 Clear Day=0,Golden Hour=1,Twilight=2,Moonlit Night=3,Deep Space=4,Stylized=5");
    EXPECT_EQ(describe(eg::make_output_mode_row(1.0f)), "choice output_mode 1 RGB=0,Luminance=1,Alpha Mask=2");
    EXPECT_EQ(describe(eg::make_projection_row()), projection);
}

}  // namespace
