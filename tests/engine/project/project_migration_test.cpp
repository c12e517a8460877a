/*
 * Pins down the steps that bring older projects to version 3 and the size repair that goes with
 * them. Going from 1 to 2 turns layer positions from pixels into fractions of the default render
 * size, and going from 2 to 3 gives layers a base size relative to it. The repair turns 640 by 350
 * into 640 by 360. Most tests build a project with with_size() and add_layer() and call one step
 * directly; the last two go through read_project_text to show which steps run for a version and in
 * what order.
 */
#include "engine/project/project_migration.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "engine/project/project.h"
#include "engine/project/project_file.h"

namespace velmar::gamedev::engine {
namespace {

using project_format::add_float_parameter_if_missing;
using project_format::fix_framebuffer_layer_size;
using project_format::fix_framebuffer_layer_sizes;

// Leaves exactly one scene, without layers, which add_layer relies on when it uses scenes[0].
project with_size(int w, int h) {
    project p;
    p.settings.default_render_width = w;
    p.settings.default_render_height = h;
    p.scenes.resize(1);
    return p;
}

// Use the returned reference only until the next layer is added, because growing the list may move
// its elements. Tests with several layers finish each one before adding another.
framebuffer_layer& add_layer(project& p, std::int32_t source) {
    p.scenes[0].framebuffer_layers.emplace_back();
    framebuffer_layer& layer = p.scenes[0].framebuffer_layers.back();
    layer.source_type = source;
    return layer;
}

// Gives -1 when the parameter is missing or is not a float. The ratios expected here are all
// positive, so -1 cannot pass for one, and a ratio stored as an int would fail too.
float float_param(const framebuffer_layer& layer, const char* name) {
    const parameter* p = find_parameter(layer.params, name);
    return p && std::holds_alternative<float>(p->value) ? std::get<float>(p->value) : -1.0f;
}

TEST(MigrateV1ToV2, PositionsAndLayerModifiersBecomeFractions) {
    // Width and height differ, so dividing by the wrong side shows: 640 / 1280 and 360 / 720 are
    // both 0.5, but 360 / 1280 is not.
    project p = with_size(1280, 720);
    framebuffer_layer& layer = add_layer(p, framebuffer_layer_source_type::image);
    layer.position[0] = 640;
    layer.position[1] = 360;
    layer.keyframes.resize(1);
    layer.keyframes[0].state.position[0] = 1280;
    // A modifier on a position channel carries pixel amounts. On position_y both amplitude and
    // bias are divided by the height: 72 / 720 = 0.1 and 36 / 720 = 0.05.
    modifier along_y;
    along_y.channel = modifier_channel::position_y;
    along_y.amplitude = 72;
    along_y.bias = 36;
    // Rotation is not measured in pixels, so the same 72 must come through unchanged.
    modifier turning;
    turning.channel = modifier_channel::rotation_z;
    turning.amplitude = 72;
    // An orbit is converted because of its type, although its channel is intensity. The radius is
    // divided by the width, 128 / 1280 = 0.1, and the height by the height, 72 / 720 = 0.1.
    modifier orbit;
    orbit.type = modifier_type::orbit;
    orbit.channel = modifier_channel::intensity;
    orbit.center[0] = 640;
    orbit.center[1] = 360;
    orbit.radius = 128;
    orbit.height = 72;
    // The effect is judged by its own channel, not by that of the modifier holding it: position_x
    // gives 128 / 1280 = 0.1 inside an intensity modifier.
    modifier_effect effect;
    effect.channel = modifier_channel::position_x;
    effect.distort_amplitude = 128;
    orbit.effects.push_back(effect);
    layer.modifiers = {along_y, turning, orbit};
    camera_track cam;
    cam.modifiers = {along_y};
    p.scenes[0].camera_tracks.push_back(cam);

    project_format::migrate_v1_to_v2(p);
    EXPECT_EQ(layer.position[0], 0.5f);
    EXPECT_EQ(layer.position[1], 0.5f);
    EXPECT_EQ(layer.keyframes[0].state.position[0], 1.0f);
    EXPECT_EQ(layer.modifiers[0].amplitude, 0.1f);
    EXPECT_EQ(layer.modifiers[0].bias, 0.05f);
    EXPECT_EQ(layer.modifiers[1].amplitude, 72.0f);
    EXPECT_EQ(layer.modifiers[2].center[0], 0.5f);
    EXPECT_EQ(layer.modifiers[2].center[1], 0.5f);
    EXPECT_EQ(layer.modifiers[2].radius, 0.1f);
    EXPECT_EQ(layer.modifiers[2].height, 0.1f);
    EXPECT_EQ(layer.modifiers[2].effects[0].distort_amplitude, 0.1f);
    EXPECT_EQ(p.scenes[0].camera_tracks[0].modifiers[0].amplitude, 72.0f);  // tracks are not touched
}

// A side of 0 counts as 1 in the division, so 5 stays 5.0 instead of becoming infinite.
TEST(MigrateV1ToV2, ZeroDefaultSizeDividesByOne) {
    project p = with_size(0, 0);
    framebuffer_layer& layer = add_layer(p, framebuffer_layer_source_type::image);
    layer.position[0] = 5;
    project_format::migrate_v1_to_v2(p);
    EXPECT_EQ(layer.position[0], 5.0f);
}

TEST(MigrateV2ToV3, BaseSizeRatiosFromTextureParametersOrDefaults) {
    project p = with_size(1280, 720);
    texture_asset texture;
    texture.id = "logo";
    // Sizes may be stored as int or float. 256.4 is brought to the whole number 256 before
    // dividing, hence 256 / 720 in the check below; the width gives 512 / 1280 = 0.4.
    texture.params = {{"width", std::int32_t{512}}, {"height", 256.4f}};
    p.resources.textures.push_back(texture);
    framebuffer_layer& image = add_layer(p, framebuffer_layer_source_type::image);
    image.source_asset_id = "logo";
    framebuffer_layer& missing = add_layer(p, framebuffer_layer_source_type::image);
    // No texture has this id, so the layer falls back to the default size and both ratios become
    // 1.
    missing.source_asset_id = "nothing";
    framebuffer_layer& sized = add_layer(p, framebuffer_layer_source_type::image);
    sized.source_asset_id = "nothing";
    // The layer's own size is used when there is no texture: 320 / 1280 = 0.25. Text is not a
    // size, so the height falls back to 720 and its ratio to 1.
    sized.params = {{"framebuffer_width", std::int32_t{320}}, {"framebuffer_height", std::string("big")}};
    framebuffer_layer& effect = add_layer(p, framebuffer_layer_source_type::procedural_effect);
    effect.params = {{"framebuffer_width", std::int32_t{0}}, {"fit", std::int32_t{3}}};
    framebuffer_layer& stretched = add_layer(p, framebuffer_layer_source_type::image);
    // Stretch is the one fit in this test that gets no base size; "tile" below does get one.
    stretched.params = {{"fit", std::string("stretch")}};
    framebuffer_layer& kept = add_layer(p, framebuffer_layer_source_type::image);
    // The two ratios are added independently: the width ratio already there stays 0.25, and only
    // the missing height ratio is filled in.
    kept.params = {{"fit", std::string("tile")}, {"layout_base_width_ratio", 0.25f}};
    add_layer(p, framebuffer_layer_source_type::scene_3d);

    project_format::migrate_v2_to_v3(p);
    // Fetched again from the project, since the references above may no longer be valid after the
    // later add_layer calls.
    auto& layers = p.scenes[0].framebuffer_layers;
    EXPECT_EQ(float_param(layers[0], "layout_base_width_ratio"), 0.4f);
    EXPECT_EQ(float_param(layers[0], "layout_base_height_ratio"), 256.0f / 720.0f);
    EXPECT_EQ(float_param(layers[1], "layout_base_width_ratio"), 1.0f);
    EXPECT_EQ(float_param(layers[1], "layout_base_height_ratio"), 1.0f);
    EXPECT_EQ(float_param(layers[2], "layout_base_width_ratio"), 0.25f);
    EXPECT_EQ(float_param(layers[2], "layout_base_height_ratio"), 1.0f);
    // An effect with framebuffer_width 0 keeps base width 1 (not the default width); int fit counts as original.
    EXPECT_EQ(float_param(layers[3], "layout_base_width_ratio"), 1.0f / 1280.0f);
    EXPECT_EQ(find_parameter(layers[4].params, "layout_base_width_ratio"), nullptr);
    EXPECT_EQ(float_param(layers[5], "layout_base_width_ratio"), 0.25f);
    EXPECT_EQ(float_param(layers[5], "layout_base_height_ratio"), 1.0f);
    EXPECT_TRUE(layers[6].params.empty());
}

TEST(MigrateV2ToV3, LargestDefaultSizeFallsBackWithoutLeavingTheIntRange) {
    // 2147483647 as a float is 2^31: the fallback side must come from the int, not from that float.
    project p = with_size(2147483647, 2147483647);
    add_layer(p, framebuffer_layer_source_type::procedural_effect);
    project_format::migrate_v2_to_v3(p);
    const framebuffer_layer& layer = p.scenes[0].framebuffer_layers[0];
    EXPECT_EQ(float_param(layer, "layout_base_width_ratio"), 1.0f);
    EXPECT_EQ(float_param(layer, "layout_base_height_ratio"), 1.0f);
}

TEST(FixLayerSize, SidesAreAtLeastOne) {
    project p = with_size(1280, 720);
    framebuffer_layer layer;
    layer.source_type = framebuffer_layer_source_type::scene_3d;
    EXPECT_EQ(fix_framebuffer_layer_size(p, layer, 1280, 720), (std::pair<int, int>{1280, 720}));
    // A bad number is not treated as a missing one: the fallback 1280 by 720 is not used, and both
    // sides end at 1. NaN needs care because every ordering comparison with it is false and
    // converting it to int is undefined.
    layer.params = {{"framebuffer_width", -5.0f}, {"framebuffer_height", std::numeric_limits<float>::quiet_NaN()}};
    EXPECT_EQ(fix_framebuffer_layer_size(p, layer, 1280, 720), (std::pair<int, int>{1, 1}));
}

TEST(AddFloatParameter, OnlyWhenNameIsMissing) {
    parameter_list params = {{"a", std::string("x")}};
    // Only the name counts. "a" holds text and not a float, yet it is neither replaced nor added a
    // second time.
    add_float_parameter_if_missing(params, "a", 2.0f);
    add_float_parameter_if_missing(params, "b", 2.0f);
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].value, (parameter{"a", std::string("x")}).value);
    EXPECT_EQ(params[1], (parameter{"b", 2.0f}));
}

TEST(FixLayerSizes, Repairs640By350Only) {
    // 640.4 rounds to 640 and so matches the pair. Once it matches, each entry named
    // framebuffer_height is set to 360, even the second one that holds text.
    parameter_list params = {{"framebuffer_width", 640.4f},
                             {"framebuffer_height", std::int32_t{350}},
                             {"framebuffer_height", std::string("tall")}};
    fix_framebuffer_layer_sizes(params);
    // Comparing the variants checks the type as well as the number: an int 360 is wanted, not a
    // float. The empty name plays no part, as only the values are compared.
    EXPECT_EQ(params[1].value, (parameter{"", std::int32_t{360}}).value);
    EXPECT_EQ(params[2].value, (parameter{"", std::int32_t{360}}).value);

    // The text "640" is not read as a number, so the pair does not match and the height stays a
    // float 350.
    parameter_list text_width = {{"framebuffer_width", std::string("640")}, {"framebuffer_height", 350.0f}};
    fix_framebuffer_layer_sizes(text_width);
    EXPECT_EQ(text_width[1].value, (parameter{"", 350.0f}).value);
    // A width of 640 alone changes nothing, and no height is added.
    parameter_list no_height = {{"framebuffer_width", std::int32_t{640}}};
    fix_framebuffer_layer_sizes(no_height);
    EXPECT_EQ(no_height.size(), 1u);
}

TEST(ParseMigrations, Version3FileStillGetsTheSizeRepairPerKeyframe) {
    project out;
    std::string error;
    // The layer and its first keyframe each carry the pair, once as ints and once as floats,
    // because each parameter list is repaired separately.
    ASSERT_TRUE(read_project_text(R"(project { version 3 scene {
      framebuffer_layer { id "l"
        param "framebuffer_width" int 640
        param "framebuffer_height" int 350
        keyframe { time 0 param "framebuffer_width" float 640 param "framebuffer_height" float 350 }
        keyframe { time 1 }
      } } })",
                              &out, &error))
        << error;
    const framebuffer_layer& layer = out.scenes[0].framebuffer_layers[0];
    EXPECT_EQ(std::get<std::int32_t>(find_parameter(layer.params, "framebuffer_height")->value), 360);
    // The float 350 has become an int 360; std::get would throw if the value were still a float.
    EXPECT_EQ(std::get<std::int32_t>(find_parameter(layer.keyframes[0].state.params, "framebuffer_height")->value),
              360);
    EXPECT_TRUE(layer.keyframes[1].state.params.empty());
    EXPECT_EQ(find_parameter(layer.params, "layout_base_width_ratio"), nullptr);  // no migration at version 3
}

TEST(ParseMigrations, Version1At640By350MigratesWith350ThenRepairs) {
    project out;
    std::string error;
    ASSERT_TRUE(read_project_text(R"(project { version 1
      settings { default_render_width 640 default_render_height 350 }
      scene { framebuffer_layer { id "l" source_type procedural_effect position 320 175 } } })",
                              &out, &error))
        << error;
    EXPECT_EQ(out.settings.default_render_height, 360);
    // 175 / 350 = 0.5 shows that the migration still saw the old height. Had the repair run first,
    // 175 / 360 would give about 0.486.
    EXPECT_EQ(out.scenes[0].framebuffer_layers[0].position[1], 0.5f);
    // Both migrations ran: the effect layer got its base size (default 640 by 350).
    EXPECT_EQ(float_param(out.scenes[0].framebuffer_layers[0], "layout_base_height_ratio"), 1.0f);
}

}  // namespace
}  // namespace velmar::gamedev::engine
