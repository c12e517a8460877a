/*
 * Pins down the lookups and conversions behind the inspector: how a parameter name becomes a
 * label, a range, a slider choice or a row list, and how a stored value becomes the one shown. The
 * tests call free functions directly, open no dialog and share no state, so their order does not
 * matter. Two of them need more than literals: one reads the fixture project and the effect
 * registry, another writes an image into a temporary folder. The row orders fixed here matter
 * beyond these tests, because the commit tests address some dialog slots by number.
 */
#include "engine/gui/inspector/inspector_catalogues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "engine/effects/procedural_effect_registry.h"
#include "engine/project/every_record_project.h"
#include "engine/project/modifier.h"
#include "engine/project/project.h"
#include "platform/test_png_writer.h"

namespace engine = velmar::gamedev::engine;
namespace egui = velmar::gamedev::engine::gui;
namespace fs = std::filesystem;

namespace {

// Folds a row into one string, with " I" added for an integer row, so a single vector comparison
// checks names, order and number type together. If duration became an integer row, the list would
// hold "duration I" and no longer match.
std::vector<std::string> names_of(const egui::property_editor_rows& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name + (r.integer ? " I" : ""));
    return out;
}

}  // namespace

TEST(InspectorCatalogues, LabelsFollowTableThenPrefixThenWords) {
    // A listed name must match as a whole: start_time gives "Timing Start", but clip_start_time is
    // simply split into words. The path form also needs a known ending, so color_g becomes "Path 3
    // Green" while wobble falls back to "Effect Path 3 Wobble". In that fallback each underscore
    // turns into one blank, which is why two__blanks keeps two, and letters after the first of a
    // word are lowered.
    const std::pair<const char*, const char*> cases[] = {
        {"effect_count", "Effect Count"},
        {"start_time", "Timing Start"},
        {"env_mix", "ENV MIX 0-1"},
        {"effect_path_3_color_g", "Path 3 Green"},
        {"effect_path_1_amplitude", "Path 1 Amplitude"},
        {"effect_path_2_phase", "Path 2 Phase"},
        {"effect_path_3_wobble", "Effect Path 3 Wobble"},
        {"clip_start_time", "Clip Start Time"},
        {"sky_cloud_dome_radius", "Sky Cloud Dome Radius"},
        {"two__blanks", "Two  Blanks"},
        {"MiXeD_case", "Mixed Case"},
        {"alpha_key_tolerance", "Tolerance"},
        {"effect_specular", "Specular"},
        {"", ""},
    };
    for (const auto& [name, label] : cases) EXPECT_EQ(egui::inspector_param_label(name), label) << name;
}

TEST(InspectorCatalogues, RangesAndSlidersByKind) {
    struct range_case {
        const char* name;
        float min, max;
    };
    // Names without a range of their own get 0 to 1, as effect_unlisted and effect_path_3_wobble
    // show. The label and range lookups are independent: start_time has a special label and still
    // takes the default range.
    const range_case general[] = {
        {"effect_camera_depth", -1, 1},  {"effect_specular", 0, 4},       {"effect_unlisted", 0, 1},
        {"effect_path_3_color_g", 0, 255}, {"effect_path_1_frequency", 0.05f, 4},
        {"effect_path_2_phase", -6.2832f, 6.2832f}, {"effect_path_3_wobble", 0, 1}, {"scale_x", 0, 400},
        {"warp_pinch_strength", -0.9f, 3}, {"start_time", 0, 1},  // labelled but unranged
        {"fade_g", 0, 255},
    };
    for (const range_case& c : general)
        EXPECT_EQ(egui::inspector_param_range(c.name), std::make_pair(c.min, c.max)) << c.name;
    // Audio and material names go through lookups of their own, so a range changed in the general
    // one does not have to agree with these.
    EXPECT_EQ(egui::inspector_audio_param_range("eq_mid_gain"), std::make_pair(-12.0f, 12.0f));
    EXPECT_EQ(egui::inspector_audio_param_range("gain"), std::make_pair(0.0f, 2.0f));
    EXPECT_EQ(egui::inspector_audio_param_range("active"), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(egui::inspector_material_param_range("caustics_scale"), std::make_pair(0.001f, 16.0f));
    EXPECT_EQ(egui::inspector_material_param_range("caustics_speed"), std::make_pair(-4.0f, 4.0f));

    struct slider_case {
        int kind;
        const char* name;
        bool slider;
    };
    // The answer depends on kind and name together: gain has a slider in kind 10 but not in 9, and
    // caustics_speed in 15 but not in 4. Having a range is not enough either, since active spans 0
    // to 1 and still gets no slider in kind 10.
    const slider_case sliders[] = {
        {10, "gain", true},          {10, "active", false},         {9, "gain", false},
        {11, "effect_", true},       {12, "effect", false},         {13, "fade_level", true},
        {11, "framebuffer_width", false}, {11, "alpha_key_tolerance", true}, {15, "caustics_speed", true},
        {4, "caustics_speed", false}, {14, "fog_start", false},     {0, "grid_cells", false},
    };
    for (const slider_case& c : sliders)
        EXPECT_EQ(egui::inspector_param_has_slider(c.kind, c.name), c.slider) << c.kind << " " << c.name;
}

TEST(InspectorCatalogues, ValuesFallBackAndConvertByRowType) {
    // Mixes the stored types on purpose: floats to be read by integer rows, an integer (scale) to
    // be read by a float row, and a string that no number row can use.
    const engine::parameter_list stored = {{"grid_cells", 3.5f}, {"scale", 2}, {"name", std::string("x")},
                                           {"neg", -2.5f}};
    struct value_case {
        const char* name;
        bool integer;
        engine::parameter expected;
        const char* text;
    };
    // Integer rows round halves away from zero. The -2.5 case is the telling one: it must give -3,
    // where truncation or rounding halves to even would give -2. Names that are not stored take a
    // default by name, such as 20 for hex_size and 0.008 for base_scale, and an unknown name takes
    // 0.
    const value_case cases[] = {
        {"grid_cells", true, {"grid_cells", 4}, "4"},
        {"neg", true, {"neg", -3}, "-3"},
        {"scale", false, {"scale", 2.0f}, "2"},
        {"name", false, {"name", 0.0f}, "0"},  // a stored string counts as absent
        {"hex_size", true, {"hex_size", 20}, "20"},
        {"base_scale", false, {"base_scale", 0.008f}, "0.008"},
        {"scale_y", false, {"scale_y", 1.0f}, "1"},
        {"unknown", true, {"unknown", 0}, "0"},
    };
    for (const value_case& c : cases) {
        const engine::parameter v = egui::inspector_row_value(stored, {c.name, c.integer});
        EXPECT_EQ(v, c.expected) << c.name;
        EXPECT_EQ(egui::inspector_value_text(v), c.text) << c.name;
    }
    // The text is a shortened display, so reading it back would turn 0.123456 into 0.1235. Whoever
    // writes values back has to keep the stored number beside the text.
    EXPECT_EQ(egui::inspector_value_text({"f", 0.123456f}), "0.1235");
}

TEST(InspectorCatalogues, RowListsPerKind) {
    // The order is part of what is checked, not just the set of names: position and crop rows
    // alternate, as do scale and crop size.
    EXPECT_EQ(names_of(egui::inspector_layer_general_rows()),
              (std::vector<std::string>{"framebuffer_width I", "framebuffer_height I", "position_x", "crop_u",
                                        "position_y", "crop_v", "scale_x", "crop_w", "scale_y", "crop_h",
                                        "rotation_degrees", "warp_twirl_degrees", "warp_pinch_strength",
                                        "alpha_key_tolerance I"}));
    // Index 27 is the last of the 28 rows that a scene settings commit sends; the three rows
    // behind it are shown but not sent. Inserting a row before it shifts that boundary, and the
    // commit test for scene settings fails with this one.
    EXPECT_EQ(egui::inspector_scene_settings_rows().size(), 31u);
    EXPECT_EQ(egui::inspector_scene_settings_rows()[27].name, "sky_cloud_dome_radius");
    EXPECT_EQ(names_of(egui::inspector_audio_key_rows()).back(), "active I");
    // The material's own rows come first and the four caustics rows follow.
    EXPECT_EQ(names_of(egui::inspector_material_rows("bump")),
              (std::vector<std::string>{"bump_mix", "bump_strength", "caustics_mix", "caustics_intensity",
                                        "caustics_scale", "caustics_speed"}));
    EXPECT_EQ(egui::inspector_material_rows("unlit").size(), 4u);
    EXPECT_EQ(egui::inspector_material_rows("env_mapped_reflection").front().name, "env_mix");
    EXPECT_EQ(names_of(egui::inspector_texture_rows("texture.procedural.checkerboard")),
              (std::vector<std::string>{"grid_cells I"}));
    EXPECT_EQ(egui::inspector_texture_rows("texture.procedural.caustics").size(), 10u);
    EXPECT_TRUE(egui::inspector_texture_rows("texture.file").empty());

    // The same function serves every modifier type, and the flags change the list as much as the
    // type does: type 2 with the last flag set shrinks to start_time alone, while type 1 with the
    // first flag set also carries effect timing, easing and distortion rows.
    EXPECT_EQ(names_of(egui::inspector_modifier_rows(2, false, true)), (std::vector<std::string>{"start_time"}));
    EXPECT_EQ(names_of(egui::inspector_modifier_rows(1, true, false)),
              (std::vector<std::string>{"start_time", "duration", "repeat_count I", "center_x", "center_y", "center_z",
                                        "radius", "angular_speed", "height", "effect_local_start", "effect_duration",
                                        "ease_in_duration", "ease_out_duration", "distort_amplitude",
                                        "distort_frequency", "distort_phase"}));
    // Index 3 is where the lists differ by type: center_x for type 1 above, angular_velocity_x for
    // type 0. Type 7 has no name of its own and gets amplitude there.
    EXPECT_EQ(egui::inspector_modifier_rows(0, false, false)[3].name, "angular_velocity_x");
    EXPECT_EQ(egui::inspector_modifier_rows(7, false, false)[3].name, "amplitude");
}

TEST(InspectorCatalogues, ModifierValuesAndIndexMappings) {
    engine::modifier m;
    m.duration = 4.0;
    m.radius = 9.0f;
    engine::parameter_list v = egui::inspector_modifier_values(m);
    ASSERT_EQ(v.size(), 24u);
    // With no effects in the list the modifier counts as its own single effect: the count is 1,
    // the local start 0, and the effect duration is the modifier's 4.0.
    EXPECT_EQ(*engine::find_parameter(v, "effect_count"), (engine::parameter{"effect_count", 1}));
    EXPECT_EQ(*engine::find_parameter(v, "effect_local_start"), (engine::parameter{"effect_local_start", 0.0f}));
    EXPECT_EQ(*engine::find_parameter(v, "effect_duration"), (engine::parameter{"effect_duration", 4.0f}));
    EXPECT_EQ(*engine::find_parameter(v, "radius"), (engine::parameter{"radius", 9.0f}));
    m.effects.emplace_back(m);
    m.effects.emplace_back(m);
    // The modifier itself keeps radius 9 and duration 4, so the 2.0 and 1.5 expected below show
    // that the first effect takes over once the list is not empty.
    m.effects[0].radius = 2.0f;
    m.effects[0].duration = 1.5;
    m.effects[0].local_start = 0.5;
    v = egui::inspector_modifier_values(m);
    EXPECT_EQ(*engine::find_parameter(v, "effect_count"), (engine::parameter{"effect_count", 2}));
    EXPECT_EQ(*engine::find_parameter(v, "radius"), (engine::parameter{"radius", 2.0f}));
    EXPECT_EQ(*engine::find_parameter(v, "effect_duration"), (engine::parameter{"effect_duration", 1.5f}));
    EXPECT_EQ(*engine::find_parameter(v, "effect_local_start"), (engine::parameter{"effect_local_start", 0.5f}));

    // A stored index out of range falls back to 0 for distorters but to 1 for channels, so the two
    // mappings cannot share one clamp.
    for (const auto& [stored, index] : {std::pair{1, 1}, {3, 3}, {7, 0}, {-1, 0}})
        EXPECT_EQ(egui::inspector_distorter_index(stored), index);
    for (const auto& [stored, index] : {std::pair{0, 0}, {9, 9}, {12, 1}, {-1, 1}})
        EXPECT_EQ(egui::inspector_channel_index(stored), index);
    for (const auto& [type, name] : {std::pair{0, "rotate_constant"}, {1, "orbit"}, {3, "shake"}, {4, "pulse"},
                                     {2, "sine"}, {9, "sine"}}) {
        EXPECT_EQ(egui::inspector_modifier_type_name(type), name);
        // Type 9 is left out of the way back: it is named "sine", and that name maps to 2, not 9.
        if (type <= 4) {
            EXPECT_EQ(egui::inspector_modifier_type_number(name), type);
        }
    }
    // "stop" and "sine" share the number 2, and 2 is named "sine", so the number alone cannot tell
    // them apart.
    EXPECT_EQ(egui::inspector_modifier_type_number("stop"), 2);
}

TEST(InspectorCatalogues, BlendModesEffectsAndLayerSources) {
    const std::vector<std::string> labels = egui::inspector_blend_mode_labels();
    ASSERT_EQ(labels.size(), 28u);
    // With 28 labels, 27 is the last valid choice; 99 falls back to the first entry instead of
    // being clamped to the last.
    EXPECT_EQ(egui::inspector_blend_mode_index(27), 27);
    EXPECT_EQ(egui::inspector_blend_mode_index(99), 0);

    const auto& registry = engine::playback::procedural_effect_registry();
    const auto* tunnel = engine::playback::find_procedural_effect(registry, "effect.tunnel");
    ASSERT_NE(tunnel, nullptr);
    const egui::property_editor_rows rows = egui::inspector_effect_rows(*tunnel);
    const engine::parameter_list defaults = egui::inspector_effect_defaults(*tunnel);
    ASSERT_EQ(rows.size(), defaults.size());
    // Rows and defaults are parallel lists: entry i of both names the same parameter, and the
    // row's integer flag follows the type held by the default. The size check above must be fatal,
    // because the loop indexes both lists by the rows' count.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, defaults[i].name);
        EXPECT_EQ(rows[i].integer, std::holds_alternative<std::int32_t>(defaults[i].value)) << rows[i].name;
        // Colour channels must not appear as number rows. The dialog handles the fog colour
        // through a colour group with its own swatch, so a row here would give one value two
        // editors.
        for (const char* colour : {"effect_fog_r", "effect_fog_g", "effect_fog_b", "effect_color_r", "effect_color_g",
                                   "effect_color_b"})
            EXPECT_NE(rows[i].name, colour);
    }

    const engine::project p = project_test::every_record_project();
    const auto& layers = p.scenes[1].framebuffer_layers;
    EXPECT_EQ(egui::inspector_layer_source_label(layers[0], p), "3D Scene");
    EXPECT_EQ(egui::inspector_layer_source_label(layers[1], p), "Checker");
    EXPECT_EQ(egui::inspector_layer_source_label(layers[2], p), tunnel->name);
    engine::framebuffer_layer image = layers[1];
    image.source_asset_id = "tex_marble";  // no name: its id
    EXPECT_EQ(egui::inspector_layer_source_label(image, p), "tex_marble");
    image.source_asset_id = "missing";
    EXPECT_EQ(egui::inspector_layer_source_label(image, p), "missing");
    // An unknown asset id still serves as its own label, but it has no size, so the result is 0 x
    // 0.
    EXPECT_EQ(egui::inspector_layer_source_size(image, p, {}), std::make_pair(0, 0));
    image.source_asset_id.clear();
    EXPECT_EQ(egui::inspector_layer_source_label(image, p), "None");
    // The project path is empty here, and the size of this texture is still found; a path matters
    // for textures read from a file.
    EXPECT_EQ(egui::inspector_layer_source_size(layers[1], p, {}), std::make_pair(256, 128));
    EXPECT_EQ(egui::inspector_layer_source_size(layers[0], p, {}), std::make_pair(0, 0));
}

// A file texture's path is the project's: its image is read beside the project file, whatever the working
// folder, as every other path the project holds.
TEST(InspectorCatalogues, AFileSourceIsReadBesideTheProjectNotTheWorkingFolder) {
    const fs::path folder = fs::path(::testing::TempDir()) / "inspector-source-size";
    // Clears what an earlier run may have left behind, since a fatal failure below returns before
    // the removal at the end.
    fs::remove_all(folder);
    fs::create_directories(folder / "textures");
    velmar::gamedev::testing::write_test_png(folder / "textures" / "source_logo.png", 24, 12, 6, {});
    engine::project p;
    engine::texture_asset logo;
    logo.id = "logo";
    // The stored 256 x 256 differs from the 24 x 12 image on purpose: getting 24 x 12 proves that
    // the size comes from the image and not from these parameters.
    logo.params = {{"template_id", std::string("texture.file")},
                   {"path", std::string("textures/source_logo.png")},
                   {"width", std::int32_t{256}},
                   {"height", std::int32_t{256}}};
    p.resources.textures = {logo};
    engine::framebuffer_layer layer;
    layer.source_type = engine::framebuffer_layer_source_type::image;
    layer.source_asset_id = "logo";
    // If the working folder were this one, the relative path would resolve either way and the test
    // would prove nothing.
    ASSERT_NE(fs::current_path(), folder);
    // The project file itself is not written: its path is needed just to name the folder that the
    // texture path starts from.
    EXPECT_EQ(egui::inspector_layer_source_size(layer, p, folder / "demo.qdy.txt"), std::make_pair(24, 12));
    fs::remove_all(folder);
}

TEST(InspectorCatalogues, Rgb8ToHsv) {
    struct hsv_case {
        int r, g, b;
        float h, s, v;
    };
    // Hue is a fraction of a full turn. For magenta the red maximum gives (0 - 255) / 255 = -1,
    // divided by 6 is -1/6, and adding one turn makes 5/6. Black and grey have no spread between
    // channels, so hue and saturation must come out as 0 rather than as a division by zero.
    const hsv_case cases[] = {
        {255, 0, 0, 0.0f, 1.0f, 1.0f},      {0, 255, 0, 1.0f / 3.0f, 1.0f, 1.0f}, {0, 0, 255, 2.0f / 3.0f, 1.0f, 1.0f},
        {255, 0, 255, 5.0f / 6.0f, 1.0f, 1.0f},  // red maximum, hue wraps below zero
        {0, 0, 0, 0.0f, 0.0f, 0.0f},        {128, 128, 128, 0.0f, 0.0f, 128.0f / 255.0f},
        {300, -5, 0, 0.0f, 1.0f, 1.0f},  // clamped to bytes
    };
    for (const hsv_case& c : cases) {
        const egui::inspector_hsv hsv = egui::inspector_rgb8_to_hsv(c.r, c.g, c.b);
        EXPECT_NEAR(hsv.h, c.h, 1e-6f) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(hsv.s, c.s, 1e-6f);
        EXPECT_NEAR(hsv.v, c.v, 1e-6f);
    }
}
