/*
 * Checks how procedural effects are registered and found, and the drawing and sampling helpers
 * their renderers get through the context. The registry tests cover ids with and without the
 * "effect." prefix, refused entries and the built-in order. The context tests pin blend_pixel to
 * straight-alpha arithmetic, and then follow a texture lookup from the layer's parameters through
 * the resource manager to a texel. Small images that store their column number as a colour make
 * the sampled position readable from one byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/owned_pixels.h"
#include "effects_test_util.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/effect_texture_source.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::pixel;

// Registration only asks for a renderer that is not null, so one that draws nothing will do.
class null_renderer : public procedural_effect_renderer {
public:
    void render(const procedural_effect_context&) const override {}
};

procedural_effect_definition definition(const char* id, bool with_renderer = true) {
    return procedural_effect_definition(id, "n", "d", with_renderer ? std::make_shared<null_renderer>() : nullptr, {});
}

TEST(ProceduralEffectRegistry, LookupTogglesThePrefix) {
    const procedural_effect_list& registry = procedural_effect_registry();
    struct lookup_case {
        const char* id;
        const char* found;  // null: nothing
    };
    // An id is matched as given or with the "effect." prefix added or removed: "tunnel" finds
    // "effect.tunnel", and "effect.twirl" finds "twirl". A bare prefix leaves an empty id and
    // finds nothing, and case matters.
    const lookup_case cases[] = {
        {"tunnel", "effect.tunnel"}, {"effect.tunnel", "effect.tunnel"}, {"twirl", "twirl"},
        {"effect.twirl", "twirl"},   {"effect.", nullptr},               {"", nullptr},
        {"EFFECT.TUNNEL", nullptr},  {"Tunnel", nullptr},
    };
    for (const lookup_case& c : cases) {
        const procedural_effect_definition* d = find_procedural_effect(registry, c.id);
        if (c.found == nullptr) {
            EXPECT_EQ(d, nullptr) << c.id;
        } else {
            // Stops the test here on null, as the next line dereferences d.
            ASSERT_NE(d, nullptr) << c.id;
            EXPECT_EQ(d->id, c.found);
        }
    }
}

TEST(ProceduralEffectRegistry, RejectsEmptyIdsNullRenderersAndTakenIds) {
    procedural_effect_list list;
    EXPECT_TRUE(add_procedural_effect(list, definition("rings")));
    // Ids that differ only by the prefix count as the same one, because lookup could not keep them
    // apart. The tunnel pair below checks the opposite order.
    EXPECT_FALSE(add_procedural_effect(list, definition("effect.rings")));
    EXPECT_FALSE(add_procedural_effect(list, definition("")));
    // The id is still free at this point, so the missing renderer alone causes the refusal.
    EXPECT_FALSE(add_procedural_effect(list, definition("plasma", false)));
    EXPECT_TRUE(add_procedural_effect(list, definition("effect.tunnel")));
    EXPECT_FALSE(add_procedural_effect(list, definition("tunnel")));
    // Refused entries leave nothing behind: two of six attempts were accepted, and they keep the
    // order in which they were added.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].id, "effect.tunnel");
}

TEST(ProceduralEffectRegistry, AllTwentyTwoBuiltInsInTheirPlaces) {
    const char* places[] = {"effect.caustics", "effect.blobs_2d", "effect.blobs_3d", "effect.starfield",
                            "effect.star_trails", "effect.meteor_shower", "effect.nebula", "effect.aurora",
                            "effect.clouds", "effect.celestial_glow", "twirl", "effect.tunnel", "plasma",
                            "flare_particles", "effect.glitch_vhs", "effect.glitch_breakup", "rings",
                            "cube_particles", "wired_cube_particles", "model_particles", "checker_scroll",
                            "textured_sphere"};
    const procedural_effect_list& registry = procedural_effect_registry();
    // Has to hold before the loop, which uses the registry's size to index places.
    ASSERT_EQ(registry.size(), std::size(places));
    for (std::size_t i = 0; i < registry.size(); ++i) {
        const procedural_effect_definition& d = registry[i];
        EXPECT_EQ(d.id, places[i]) << "place " << i + 1;
        EXPECT_EQ(d.category, "Framebuffer") << d.id;
        EXPECT_NE(d.renderer, nullptr) << d.id;
        EXPECT_FALSE(d.name.empty()) << d.id;
        for (const procedural_effect_parameter& p : d.parameters) EXPECT_EQ(p.group, "Effect") << p.key;
        // Comparing addresses shows that each id leads back to its own entry and is not caught by
        // an earlier one with a toggled prefix.
        EXPECT_EQ(find_procedural_effect(registry, places[i]), &d) << d.id;
    }
}

TEST(ProceduralEffectParameter, ConstructorsFillKindAndStep) {
    // The argument types pick the constructor: floats give kind 0 with an explicit step, and
    // integers give kind 1 with a step of 1. Integer bounds and defaults are stored as floats.
    const procedural_effect_parameter f("k", "L", 0.5f, -1.0f, 2.0f, 0.1f);
    EXPECT_EQ(f.kind, 0);
    EXPECT_EQ(f.step, 0.1f);
    EXPECT_EQ(f.group, "Effect");
    const procedural_effect_parameter i("k", "L", 3, 0, 8);
    EXPECT_EQ(i.kind, 1);
    EXPECT_EQ(i.default_value, 3.0f);
    EXPECT_EQ(i.max_value, 8.0f);
    EXPECT_EQ(i.step, 1.0f);
}

TEST(ProceduralEffectContext, BlendPixelIsStraightAlphaOver) {
    core::owned_pixels target(2, 2);
    procedural_effect_context context;
    context.target = target.get();
    context.blend_pixel(0, 0, 255, 10, 20, 128);  // over transparent
    EXPECT_EQ(pixel(*target, 0, 0)[0], 254);     // float division leaves 255 one below
    EXPECT_EQ(pixel(*target, 0, 0)[1], 10);
    EXPECT_EQ(pixel(*target, 0, 0)[3], 128);
    context.blend_pixel(1, 0, 1, 2, 3, 255);
    EXPECT_EQ(pixel(*target, 1, 0)[2], 3);
    EXPECT_EQ(pixel(*target, 1, 0)[3], 255);
    context.blend_pixel(1, 0, 200, 200, 200, 0);  // a = 0
    context.blend_pixel(-1, 0, 200, 200, 200, 255);
    // Taken as a plain index, (2, 1) would be pixel 2 + 1 * 2 = 4, one past the end of the 2 x 2
    // image, and (-1, 0) would lie before its start. Both have to be dropped.
    context.blend_pixel(2, 1, 200, 200, 200, 255);
    EXPECT_EQ(pixel(*target, 1, 0)[0], 1);
    EXPECT_EQ(pixel(*target, 1, 1)[3], 0);
}

TEST(ProceduralEffectContext, OpaqueBlendGivesWhatTheFloatOverGives) {
    // Opaque colours are written straight; the general straight-alpha over must agree over every
    // destination alpha and a spread of channels.
    const auto over = [](std::uint8_t dst, float da, std::uint8_t src) {
        // With source alpha 1, inv is 0 and oa is 1, so the formula comes down to the source
        // channel whatever the destination holds. That is why a direct write can agree with it.
        const float sa = 255.0f / 255.0f;
        const float inv = 1.0f - sa;
        const float oa = da * inv + sa;
        float c = (static_cast<float>(dst) * da * inv + static_cast<float>(src) * sa) / oa;
        c = c > 0.0f ? (c < 255.0f ? c : 255.0f) : 0.0f;
        // The cast truncates and does not round, so a result even slightly below a whole number
        // would lose one.
        return static_cast<std::uint8_t>(c);
    };
    core::owned_pixels target(1, 1);
    procedural_effect_context context;
    context.target = target.get();
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (const int dst : {0, 1, 127, 254, 255}) {
            for (const int src : {0, 1, 128, 254, 255}) {
                // Refilled for every combination, since the blend overwrites the destination it is
                // tested against.
                std::uint8_t* p = pixel(*target, 0, 0);
                p[0] = static_cast<std::uint8_t>(dst);
                p[1] = static_cast<std::uint8_t>(255 - dst);
                p[2] = static_cast<std::uint8_t>(dst);
                p[3] = static_cast<std::uint8_t>(alpha);
                const float da = static_cast<float>(alpha) / 255.0f;
                const std::uint8_t want0 = over(static_cast<std::uint8_t>(dst), da, static_cast<std::uint8_t>(src));
                const std::uint8_t want1 = over(static_cast<std::uint8_t>(255 - dst), da, 7);
                context.blend_pixel(0, 0, static_cast<std::uint8_t>(src), 7, static_cast<std::uint8_t>(255 - src), 255);
                ASSERT_EQ(p[0], want0) << alpha << " " << dst << " " << src;
                ASSERT_EQ(p[1], want1) << alpha << " " << dst << " " << src;
                ASSERT_EQ(p[2], 255 - src) << alpha << " " << dst << " " << src;
                ASSERT_EQ(p[3], 255) << alpha << " " << dst << " " << src;
            }
        }
    }
}

// Makes the first channel equal to the column, so masking a sample with 0xFF gives the column that
// was hit. Only row 0 is filled, which suits images one pixel high. The returned pointer still
// belongs to image.
core::pixel_data* columns_image(core::owned_pixels& image) {
    for (int x = 0; x < image->width; ++x) {
        std::uint8_t* p = pixel(*image, x, 0);
        p[0] = static_cast<std::uint8_t>(x);
        p[3] = 255;
    }
    return image.get();
}

TEST(ProceduralEffectContext, NearestAndMirroredSampling) {
    core::owned_pixels image(4, 1);
    columns_image(image);
    // The fraction of -0.25 is 0.75, and 0.75 * 4 gives column 3.
    EXPECT_EQ(sample_nearest_wrap(image.get(), -0.25f, 0.0f) & 0xFF, 3u);
    EXPECT_EQ(sample_nearest_wrap(image.get(), 1.0f, 0.0f) & 0xFF, 0u);
    // Its fraction rounds up to 1: the column past the last wraps to the first.
    EXPECT_EQ(sample_nearest_wrap(image.get(), -1.0e-9f, 0.0f) & 0xFF, 0u);
    EXPECT_EQ(sample_nearest_wrap(image.get(), 0.999f, 0.0f) & 0xFF, 3u);
    // Non-finite coordinates fall back to texel 0, so no undefined float to integer conversion
    // decides the index.
    EXPECT_EQ(sample_nearest_wrap(image.get(), NAN, INFINITY) & 0xFF, 0u);
    EXPECT_EQ(sample_nearest_wrap(nullptr, 0.5f, 0.5f), 0xFFFFFFFFu);
    // Mirroring folds 1.25 back to 0.75, which is column 3. Likewise 2.0 folds to 0, and -0.3 to
    // 0.3, where 0.3 * 4 = 1.2 is column 1.
    EXPECT_EQ(effect_texture_source::mirrored_texel(image.get(), 1.25f, 0.0f) & 0xFF, 3u);
    EXPECT_EQ(effect_texture_source::mirrored_texel(image.get(), 2.0f, 0.0f) & 0xFF, 0u);
    EXPECT_EQ(effect_texture_source::mirrored_texel(image.get(), -0.3f, 0.0f) & 0xFF, 1u);
}

// The context holds pointers to its sibling members, so a fixture must stay where it was built; a
// copy would still point into the original.
struct texture_fixture {
    assets::resource_manager resources;
    engine::project project;
    framebuffer_layer layer;
    procedural_effect_context context;

    texture_fixture() {
        core::owned_pixels image(4, 1);
        columns_image(image);
        resources.store_texture("wall", std::move(*image));
        layer.source_type = framebuffer_layer_source_type::procedural_effect;
        // Names the texture used as long as the layer has no effect_texture_id parameter.
        layer.source_asset_id = "wall";
        context.layer = &layer;
        context.resources = &resources;
        context.project = &project;
    }
};

TEST(ProceduralEffectContext, EffectTextureSourcesAndWrapModes) {
    texture_fixture f;
    EXPECT_EQ(f.context.effect_texture_wrap_mode(), 1);
    EXPECT_EQ(f.context.sample_effect_texture(0.3f, 0.0f, 1) & 0xFF, 1u);
    // A float mode is rounded, not truncated, so 1.6 becomes 2.
    set_parameter(f.layer.params, "effect_texture_wrap_mode", 1.6f);
    EXPECT_EQ(f.context.effect_texture_wrap_mode(), 2);
    set_parameter(f.layer.params, "effect_texture_wrap_mode", std::string("2"));
    EXPECT_EQ(f.context.effect_texture_wrap_mode(), 1);  // a string is ignored
    texture_asset wall;
    wall.id = "wall";
    // The layer's string value is still set but ignored, which leaves the mode to the project's
    // texture with the same id.
    set_parameter(wall.params, "post_warp_mode", 2);
    f.project.resources.textures.push_back(wall);
    EXPECT_EQ(f.context.effect_texture_wrap_mode(), 2);  // the texture's post warp decides

    // An id the manager lacks samples opaque white; no manager gives the checkerboard.
    set_parameter(f.layer.params, "effect_texture_id", std::string("missing"));
    EXPECT_EQ(f.context.sample_effect_texture(0.5f, 0.5f, 1), 0xFFFFFFFFu);
    f.context.resources = nullptr;
    EXPECT_EQ(f.context.sample_effect_texture(0.0f, 0.0f, 1), 0xFFFFF0F0u);
    // The checkerboard has 16 cells per unit, so 1/16 is the start of cell 1. At -1/32 the cell is
    // floor(-0.5) = -1, which wraps to 15, odd as well and therefore the same colour.
    EXPECT_EQ(f.context.sample_effect_texture(1.0f / 16.0f, 0.0f, 1), 0xFF501414u);
    EXPECT_EQ(f.context.sample_effect_texture(-1.0f / 32.0f, 0.0f, 1), 0xFF501414u);  // cell 15
}

TEST(ProceduralEffectContext, ResolvedSourceSamplesLikeTheContext) {
    texture_fixture f;
    // The setups build on each other: first the stored texture, then an id the manager lacks, then
    // no manager at all.
    for (int setup = 0; setup < 3; ++setup) {
        if (setup == 1) set_parameter(f.layer.params, "effect_texture_id", std::string("nothing"));
        if (setup == 2) f.context.resources = nullptr;
        // Built anew after each change, so that it resolves the texture from the state the context
        // has now.
        const effect_texture_source source(f.context);
        for (int wrap : {1, 2}) {
            // Spans more than two periods on either side of zero, so wrapping and mirroring are
            // compared for negative coordinates and for those above 1.
            for (float u = -2.1f; u < 2.2f; u += 0.173f) {
                for (float v : {-0.7f, 0.0f, 0.33f, 1.9f}) {
                    ASSERT_EQ(source.sample(u, v, wrap), f.context.sample_effect_texture(u, v, wrap))
                        << setup << " " << wrap << " " << u << " " << v;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
