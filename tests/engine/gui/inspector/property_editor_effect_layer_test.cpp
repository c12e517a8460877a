/*
 * Drives the inspector over one procedural effect layer and checks which rows it shows and which
 * parameters it sends. Each test edits the layer in the fixture project first, then opens it as
 * target kind 11, because the dialog takes its rows from the project at that moment. Results are
 * read from `applied`, which receives an entry either through an explicit commit or as soon as
 * another effect is chosen.
 */
#include "inspector_test_util.h"

#include "engine/effects/procedural_effect_registry.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "gui/gui_button.h"

using namespace inspector_test;

namespace {

// Must name the same layer as `open(11, 1, 2, 0)` below, scene 1 and layer 2; otherwise the tests
// would edit one layer and inspect another.
engine::framebuffer_layer& effect_layer(engine::project& p) { return p.scenes[1].framebuffer_layers[2]; }

}  // namespace

using InspectorEffectLayers = inspector_fixture;

TEST_F(InspectorEffectLayers, ExpandedRowsAndTheirTextureChoices) {
    struct effect_case {
        const char* effect;
        const char* first_texture_row;  // caption of the first shown texture row, "" for none
        const char* asset_label;        // caption of the shown asset row, "" for none
        float row_offset;
        const char* sent_name;  // the texture parameter the commit sends
        // A null pointer means the parameter must be absent from the commit, while "" means it
        // must be sent holding an empty string.
        const char* sent_id;
    };
    const effect_case cases[] = {
        {"effect.blobs_3d", "Path 1 Texture", "", 4.2f, "effect_path_1_texture_id", "tex_checker"},
        {"effect.glitch_vhs", "Alpha Texture", "Effect Texture", 2.6f, "alpha_source_texture_id", ""},
        {"model_particles", "", "Particle Mesh", 1.4f, "effect_mesh_id", ""},
        {"textured_sphere", "", "Effect Texture", 1.4f, "effect_texture_id", "tex_checker"},
        {"flare_particles", "", "", 1.2f, "effect_color_r", nullptr},
    };
    for (const effect_case& c : cases) {
        SCOPED_TRACE(c.effect);
        effect_layer(project).effect_id = c.effect;
        // Two cases expect this id back under an effect parameter: `effect_path_1_texture_id` for
        // the blobs and `effect_texture_id` for the sphere.
        effect_layer(project).source_asset_id = "tex_checker";
        d->expanded_view = true;
        open(11, 1, 2, 0);
        EXPECT_EQ(d->row_offset, c.row_offset);
        EXPECT_EQ(d->blob_dropdowns[0]->visible, *c.first_texture_row != '\0');
        if (*c.first_texture_row != '\0') {
            EXPECT_EQ(d->blob_labels[0]->text(), c.first_texture_row);
        }
        EXPECT_EQ(d->env_dropdown->visible, *c.asset_label != '\0');
        if (*c.asset_label != '\0') {
            EXPECT_EQ(d->env_label->text(), c.asset_label);
        }
        const auto* definition = engine::playback::find_procedural_effect(
            engine::playback::procedural_effect_registry(), c.effect);
        ASSERT_NE(definition, nullptr);
        // The dialog has 28 row slots, so an effect with 30 rows would show 28.
        EXPECT_EQ(shown_rows().size(), std::min<std::size_t>(egui::inspector_effect_rows(*definition).size(), 28));
        d->commit();
        // `back()` on an empty vector is undefined, so the test has to stop here if nothing was
        // applied.
        ASSERT_FALSE(applied.empty());
        const engine::parameter* sent = param(applied.back(), c.sent_name);
        if (c.sent_id == nullptr) {
            // The default particle colour, which the layer does not store, is not written while untouched.
            EXPECT_EQ(sent, nullptr);
            continue;
        }
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(std::get<std::string>(sent->value), c.sent_id);
    }
    d->expanded_view = false;
}

TEST_F(InspectorEffectLayers, AnotherEffectRebuildsTheRowsFromItsDefaults) {
    engine::framebuffer_layer& layer = effect_layer(project);
    // A value stored for the old effect. Were it carried over, a shown `effect_speed` row of the
    // new effect would send 3 and fail the comparison with the defaults below.
    layer.params.push_back({"effect_speed", 3.0f});
    d->expanded_view = true;
    open(11, 1, 2, 0);
    const auto& registry = engine::playback::procedural_effect_registry();
    // The position is searched by id, so the test does not depend on the order of the dropdown. A
    // missing id leaves `plasma` equal to the size, which the assertion catches.
    std::size_t plasma = 0;
    while (plasma < d->primary_options.size() && d->primary_options[plasma] != "plasma") ++plasma;
    ASSERT_LT(plasma, d->primary_options.size());
    choose(*d->primary_dropdown, static_cast<int>(plasma));
    ASSERT_EQ(applied.size(), 1u);  // the change applies at once
    EXPECT_EQ(applied[0].primary, "plasma");
    const auto* definition = engine::playback::find_procedural_effect(registry, "plasma");
    const engine::parameter_list defaults = egui::inspector_effect_defaults(*definition);
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(defaults.empty());
    for (const engine::parameter& p : defaults) {
        if (slot_of(p.name) == nullptr) continue;  // beyond the 28 rows
        const engine::parameter* sent = param(applied[0], p.name);
        ASSERT_NE(sent, nullptr) << p.name;
        EXPECT_EQ(*sent, p);
    }
    d->expanded_view = false;
}
