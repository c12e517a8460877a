/*
 * Checks the CPU lighting of one surface point against numbers worked out by hand, and the
 * per-light constants and colour arithmetic around it. Most tests edit a scene held by a fixture,
 * then run it through two steps: the scene's lights are first turned into a prepared list, and
 * that list is then evaluated for a point, normal and eye, giving ambient, diffuse and specular
 * sums. Some go on to blend the result into a vertex colour. Because the list is rebuilt for each
 * evaluation, a test may change the scene, normal, point or eye between two evaluations and
 * compare the results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "renderer/lighting_system.h"
#include "renderer/scene.h"

namespace r = velmar::gamedev::renderer;
namespace core = velmar::gamedev::core;

namespace {

// A surface at the origin facing +z, seen from (0, 0, 10).
struct LitPoint : ::testing::Test {
    r::scene s;
    r::LightingSystem lighting;
    core::vec3 normal{0, 0, 1};
    core::vec3 point{0, 0, 0};
    core::vec3 eye{0, 0, 10};

    // Needed by the lit tests: with this flag off, evaluation adds 1 to the ambient term, which
    // would upset their ambient sums.
    LitPoint() { s.active_lighting = true; }

    // Prepares the lights afresh on each call, so edits to `s` made since the last call take
    // effect.
    r::lighting_result eval(const r::light_visibility& vis = {}) {
        const auto lights = lighting.prepare_lights(s);
        return lighting.evaluate_prepared_shadowed(s, lights, normal, point, eye, vis);
    }

    // The result refers into `s.lights`. Set the light's fields before adding another, since
    // growing the list may move its elements.
    r::scene_light& add_point(core::vec3 pos) {
        r::scene_light l;
        l.type = 0;
        l.position = pos;
        s.lights.push_back(l);
        return s.lights.back();
    }
};

}  // namespace

TEST_F(LitPoint, AmbientOnlyScalesTheColour) {
    s.ambient = {0.2f, 0.2f, 0.2f};
    const r::lighting_result res = eval();
    EXPECT_FLOAT_EQ(res.ambient.x, 0.2f);
    EXPECT_EQ(res.diffuse.x, 0.0f);
    EXPECT_EQ(res.specular, 0.0f);
    r::vertex_pcu v;
    v.color = {200, 200, 200, 9};
    r::LightingSystem::apply_lighting(v, res, 2);
    // 200 * 0.2 = 40 in the three colour channels; the fourth byte, 9, must pass through unscaled.
    EXPECT_EQ(v.color, (r::color_u8{40, 40, 40, 9}));
}

TEST_F(LitPoint, InactiveLightingAddsOneToAmbient) {
    s.active_lighting = false;
    const r::lighting_result res = eval();
    EXPECT_FLOAT_EQ(res.ambient.y, 1.0f);
    r::vertex_pcu v;
    v.color = {200, 100, 0, 255};
    r::LightingSystem::apply_lighting(v, res, 2);
    EXPECT_EQ(v.color, (r::color_u8{200, 100, 0, 255}));
}

TEST_F(LitPoint, LightAtTheSurfacePointContributesNothing) {
    r::scene_light& l = add_point({0, 0, 0.00005f});
    // A full ambient share makes the zero below meaningful: the light is dropped as a whole, not
    // just its diffuse part, when it is too close to give a direction.
    l.ambient = 1.0f;
    const r::lighting_result res = eval();
    EXPECT_EQ(res.ambient.x, 0.0f);
    EXPECT_EQ(res.diffuse.x, 0.0f);
}

TEST_F(LitPoint, PointLightFallsOffLinearlyBeyondRadius) {
    // With radius 5 and decay 2 the light ends at 7, so distance 6 gives (7 - 6) / 2 = 0.5. The
    // last two cases put the point just past a zero or tiny decay band, where the result must be 0
    // and not a NaN or infinity from dividing by the decay.
    struct Case {
        float distance, decay, want;
    } cases[] = {{5, 2, 1.0f}, {6, 2, 0.5f}, {7, 2, 0.0f}, {8, 2, 0.0f}, {5.01f, 0, 0.0f}, {5.01f, 1e-4f, 0.0f}};
    for (const Case& c : cases) {
        // Lights add up, so the previous case's light has to go first.
        s.lights.clear();
        r::scene_light& l = add_point({0, 0, c.distance});
        l.radius = 5;
        l.decay = c.decay;
        EXPECT_NEAR(eval().diffuse.x, c.want, 1e-5f) << "distance " << c.distance << " decay " << c.decay;
    }
}

// Equal angles have equal cosines, so a fade between them would have a zero denominator; the cone
// must still give full light inside and none outside.
TEST_F(LitPoint, SpotWithEqualAnglesHasAHardEdge) {
    r::scene_light l;
    l.type = 2;
    l.position = {0, 0, 5};
    l.direction = {0, 0, -1};
    l.inner_angle = 0.5f;
    l.outer_angle = 0.5f;
    s.lights.push_back(l);
    EXPECT_FLOAT_EQ(eval().diffuse.x, 1.0f) << "on the axis";
    point = {5, 0, 0};  // about 45 degrees off the axis: outside the cone
    EXPECT_EQ(eval().diffuse.x, 0.0f);
}

TEST_F(LitPoint, SurfaceFacingAwayIsLitAsIfFacingTheEye) {
    add_point({0, 0, 5});
    const float front = eval().diffuse.x;
    // The eye is on the +z side, so this normal is turned round before the diffuse term is formed
    // and the result matches the front.
    normal = {0, 0, -1};
    EXPECT_FLOAT_EQ(eval().diffuse.x, front);
    EXPECT_GT(front, 0.0f);
}

// The average is weighted by each highlight's strength before distance attenuation. The far light
// ends at 1 + 1 = 2 and adds nothing at distance 50, yet (64 + 16) / 2 = 40; counting only the
// near light would give 16.
TEST_F(LitPoint, LightBeyondRangeStillWeighsTheShininessAverage) {
    r::scene_light& far_light = add_point({0, 0, 50});
    far_light.radius = 1;
    far_light.decay = 1;
    far_light.shininess = 64;
    r::scene_light& l = add_point({0, 0, 5});
    l.shininess = 16;
    const r::lighting_result res = eval();
    // Both highlights are at full strength on the axis, so the average lies between.
    EXPECT_NEAR(res.shininess, 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ(res.specular, 1.0f);
}

TEST_F(LitPoint, NegativeIntensityGivesNoAmbientShareAndClampsAtZero) {
    r::scene_light& l = add_point({0, 0, 5});
    // Ambient, diffuse and highlight would all turn negative with this intensity; a light must not
    // darken the sums below zero.
    l.intensity = -2;
    l.ambient = 1;
    l.shininess = 8;
    const r::lighting_result res = eval();
    EXPECT_EQ(res.ambient.x, 0.0f);
    EXPECT_EQ(res.diffuse.x, 0.0f);
    EXPECT_EQ(res.specular, 0.0f);
}

// Each of the four lights sits on the axis and gives 1 to every term. The raw sums of 4 are cut to
// 3 for ambient and diffuse and to 1 for the highlight and its colour.
TEST_F(LitPoint, SumsAreClamped) {
    for (int i = 0; i < 4; ++i) {
        r::scene_light& l = add_point({0, 0, 5});
        l.ambient = 1;
        l.shininess = 2;
    }
    const r::lighting_result res = eval();
    EXPECT_FLOAT_EQ(res.ambient.x, 3.0f);
    EXPECT_FLOAT_EQ(res.diffuse.x, 3.0f);
    EXPECT_FLOAT_EQ(res.specular, 1.0f);
    EXPECT_FLOAT_EQ(res.specular_color.x, 1.0f);
}

TEST_F(LitPoint, UnknownLightTypeIsAPointLight) {
    r::scene_light& l = add_point({0, 0, 5});
    const float as_point = eval().diffuse.x;
    l.type = 5;
    // A direction across the surface exposes a wrong branch: read as a directional light or as a
    // spot, this light would give no diffuse here.
    l.direction = {1, 0, 0};
    EXPECT_FLOAT_EQ(eval().diffuse.x, as_point);
}

// A zero vector cannot be normalised, so the light is left out entirely, its ambient share
// included.
TEST_F(LitPoint, DirectionalLightWithZeroDirectionIsSkipped) {
    r::scene_light l;
    l.type = 1;
    l.direction = {0, 0, 0};
    l.ambient = 1;
    s.lights.push_back(l);
    const r::lighting_result res = eval();
    EXPECT_EQ(res.ambient.x, 0.0f);
    EXPECT_EQ(res.diffuse.x, 0.0f);
    // Length 3 must not brighten the light: the direction is normalised, so diffuse is 1 and not
    // 3.
    s.lights[0].direction = {0, 0, -3};
    EXPECT_FLOAT_EQ(eval().diffuse.x, 1.0f);
}

TEST_F(LitPoint, VisibilityIsAskedOnlyForShadowCastersAndClamped) {
    r::scene_light& l = add_point({0, 0, 5});
    int asked = 0;
    r::light_visibility vis = [&](int index, const core::vec3&) {
        ++asked;
        EXPECT_EQ(index, 0);
        // Out of range on purpose: visibility is clamped to 1, so the diffuse term stays 1 instead
        // of becoming 7.
        return 7.0f;
    };
    EXPECT_FLOAT_EQ(eval(vis).diffuse.x, 1.0f);
    EXPECT_EQ(asked, 0);
    l.casts_shadows = true;
    EXPECT_FLOAT_EQ(eval(vis).diffuse.x, 1.0f);
    // One query for the single light in one evaluation; the earlier call, made before the light
    // cast shadows, asked nothing.
    EXPECT_EQ(asked, 1);
    vis = [](int, const core::vec3&) { return 0.25f; };
    EXPECT_FLOAT_EQ(eval(vis).diffuse.x, 0.25f);
}

TEST(PrepareLights, PrecomputesPerLightConstants) {
    r::scene s;
    r::scene_light l;
    l.type = 2;
    l.direction = {0, -2, 0};
    l.color = {255, 0, 51, 0};
    // The negative radius is raised to 0 before the range is formed, so the range is 0 + 2 = 2 and
    // not -3 + 2 = -1.
    l.radius = -3;
    l.decay = 2;
    l.wrap = 4;
    l.inner_angle = 0.6f;
    l.outer_angle = 0.3f;  // not above inner: inner is used for both
    s.lights.push_back(l);
    s.lights.push_back(r::scene_light{});
    const auto prepared = r::LightingSystem{}.prepare_lights(s);
    // Fatal on mismatch, because elements 0 and 1 are read below.
    ASSERT_EQ(prepared.size(), 2u);
    // Into a list kept from an earlier frame with more lights: the same two, nothing stale.
    std::vector<r::PreparedLight> kept(5);
    r::LightingSystem{}.prepare_lights(s, kept);
    ASSERT_EQ(kept.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(kept[i].index, prepared[i].index);
        EXPECT_EQ(kept[i].direction, prepared[i].direction);
        EXPECT_EQ(kept[i].cos_outer, prepared[i].cos_outer);
    }
    const r::PreparedLight& p = prepared[0];
    EXPECT_EQ(p.index, 0u);
    EXPECT_EQ(prepared[1].index, 1u);
    EXPECT_EQ(p.direction, (core::vec3{0, -1, 0}));
    EXPECT_EQ(p.to_light, (core::vec3{0, 1, 0}));
    EXPECT_FLOAT_EQ(p.color.x, 1.0f);
    EXPECT_FLOAT_EQ(p.color.z, 0.2f);
    EXPECT_EQ(p.radius, 0.0f);
    EXPECT_EQ(p.range, 2.0f);
    EXPECT_EQ(p.wrap, 1.0f);
    EXPECT_FLOAT_EQ(p.cos_inner, std::cos(0.6f));
    EXPECT_FLOAT_EQ(p.cos_outer, std::cos(0.6f));
    EXPECT_TRUE(p.is_spot);
    EXPECT_FALSE(p.is_directional);
}

TEST(ApplyLighting, SpecularModes) {
    r::lighting_result res;
    res.ambient = {1, 1, 1};
    res.specular = 0.5f;
    res.specular_color = {1, 0, 0};
    // Zero shininess makes the exponent 1 - 0/256 = 1, so in mode 2 the blend factor k is just the
    // specular value 0.5.
    res.shininess = 0;
    // Ambient 1 without diffuse keeps the base at 100. The lifted channel is 177.5, cut to 177 and
    // not rounded. Mode 1 ignores the red highlight colour and lifts all three channels alike.
    struct Case {
        int mode;
        r::color_u8 want;
    } cases[] = {
        {0, {100, 100, 100, 255}},  // no specular
        {1, {177, 177, 177, 255}},  // towards white: 100 + 155 * 0.5
        {2, {177, 50, 50, 255}},    // coloured: 100 + 0.5 * (255 - 100), 100 + 0.5 * (0 - 100)
    };
    for (const Case& c : cases) {
        r::vertex_pcu v;
        v.color = {100, 100, 100, 255};
        r::LightingSystem::apply_lighting(v, res, c.mode);
        EXPECT_EQ(v.color, c.want) << "mode " << c.mode;
    }
    // Glossy highlights sharpen the coloured term: k = 0.5^(1 - 128/256).
    res.shininess = 128;
    r::vertex_pcu v;
    v.color = {100, 100, 100, 255};
    r::LightingSystem::apply_lighting(v, res, 2);
    const float k = std::pow(0.5f, 0.5f);
    // k is about 0.707, so red rises to about 209.6 and is cut to 209, against 177 without the
    // gloss.
    EXPECT_EQ(v.color.r, static_cast<int>(100.0f + k * 155.0f));
}

TEST(CombineChannel, BlendsAmbientAndDiffuse) {
    EXPECT_EQ(r::LightingSystem::combine_channel(200, 0.2f, 0.0f), 40);
    // Ambient and diffuse are not simply added, which would give 150: the diffuse part displaces
    // some of the ambient.
    EXPECT_EQ(r::LightingSystem::combine_channel(100, 1.0f, 0.5f), 100);  // 0.5 * 100 + 50
    EXPECT_EQ(r::LightingSystem::combine_channel(100, 0.0f, 3.0f), 255);  // saturates
    // Converting a NaN to an integer is undefined in C++, so it has to be caught before the cast;
    // the channel becomes 0.
    EXPECT_EQ(r::LightingSystem::combine_channel(100, std::nanf(""), std::nanf("")), 0);
}

// The diffuse term is (dot(N, L) + wrap) / (1 + wrap), with wrap held to at most 1 and the result
// to at least 0.
TEST_F(LitPoint, WrapSpreadsDiffusePastTheTerminator) {
    struct Case {
        core::vec3 light;
        float wrap, want;
    } cases[] = {
        {{5, 0, 0}, 0.0f, 0.0f},          // grazing: (0 + 0) / 1
        {{5, 0, 0}, 1.0f, 0.5f},          // (0 + 1) / 2
        {{5, 0, 0}, 0.5f, 1.0f / 3.0f},   // (0 + 0.5) / 1.5
        {{5, 0, 0}, 3.0f, 0.5f},          // wrap clamped to 1
        {{0, 0, -5}, 1.0f, 0.0f},         // straight behind: (-1 + 1) / 2
        {{0, 0, -5}, 0.5f, 0.0f},         // negative, clamped
    };
    for (const Case& c : cases) {
        s.lights.clear();
        add_point(c.light).wrap = c.wrap;
        EXPECT_NEAR(eval().diffuse.x, c.want, 1e-6f) << "wrap " << c.wrap;
    }
}

TEST_F(LitPoint, AmbientShareIsAttenuatedAndAddedEvenBehindTheSurface) {
    s.ambient = {0.1f, 0.1f, 0.1f};
    r::scene_light& l = add_point({0, 0, -5});  // behind the surface: no diffuse
    l.color = {255, 51, 0, 255};
    l.intensity = 2;
    l.ambient = 0.5f;
    // Shininess and the shadow flag are set so that the missing highlight and the unasked
    // visibility below can only come from the light lying behind the surface.
    l.shininess = 8;
    l.casts_shadows = true;
    int asked = 0;
    const r::light_visibility vis = [&](int, const core::vec3&) {
        ++asked;
        return 1.0f;
    };
    r::lighting_result res = eval(vis);
    // scene + colour * (intensity * ambient * attenuation)
    EXPECT_NEAR(res.ambient.x, 0.1f + 1.0f * 1.0f, 1e-6f);
    EXPECT_NEAR(res.ambient.y, 0.1f + 0.2f * 1.0f, 1e-6f);
    EXPECT_NEAR(res.ambient.z, 0.1f, 1e-6f);
    EXPECT_EQ(res.diffuse.x, 0.0f);
    EXPECT_EQ(res.specular, 0.0f);
    EXPECT_EQ(asked, 0) << "visibility is asked only for lights that reach the surface";

    // Radius 2, decay 6 at distance 5: attenuation (8 - 5) / 6 = 0.5 scales the share too.
    s.lights[0].radius = 2;
    s.lights[0].decay = 6;
    res = eval(vis);
    EXPECT_NEAR(res.ambient.x, 0.1f + 0.5f, 1e-6f);
}

TEST_F(LitPoint, SpotFadesLinearlyInCosineBetweenInnerAndOuterAngle) {
    r::scene_light l;
    l.type = 2;
    l.position = {0, 0, 5};
    l.direction = {0, 0, -2};  // normalised when prepared
    l.inner_angle = 0.2f;
    l.outer_angle = 0.6f;
    l.ambient = 1;
    s.lights.push_back(l);
    struct Case {
        double angle;   // off the spot axis, seen from the light
        double factor;  // cone factor
    } cases[] = {
        {0.1, 1.0},
        {0.4, (std::cos(0.4) - std::cos(0.6)) / (std::cos(0.2) - std::cos(0.6))},
        {0.5, (std::cos(0.5) - std::cos(0.6)) / (std::cos(0.2) - std::cos(0.6))},
        {0.7, 0.0},
    };
    for (const Case& c : cases) {
        // The light hangs 5 above the plane, so a sideways shift of 5 * tan(angle) puts the point
        // at that angle off the spot's axis.
        point = {static_cast<float>(5.0 * std::tan(c.angle)), 0, 0};
        const r::lighting_result res = eval();
        // The light falls on the +z surface at the same angle: dot(N, L) = cos(angle).
        EXPECT_NEAR(res.diffuse.x, std::cos(c.angle) * c.factor, 2e-6) << "angle " << c.angle;
        // The ambient share takes the cone factor but not dot(N, L), so it is the bare factor.
        EXPECT_NEAR(res.ambient.x, c.factor, 2e-6) << "angle " << c.angle;
    }
}

TEST_F(LitPoint, SpecularFollowsTheHalfVectorAndTheShadow) {
    eye = {10, 0, 10};  // 45 degrees off the normal: H lies 22.5 degrees off it
    r::scene_light& l = add_point({0, 0, 5});
    l.color = {255, 128, 0, 255};
    l.intensity = 0.5f;
    l.shininess = 8;
    // H lies pi/8 off the normal, so p = cos(pi/8)^8, about 0.531; at intensity 0.5 the highlight
    // is about 0.265.
    const double p = std::pow(std::cos(3.14159265358979 / 8.0), 8.0);
    r::lighting_result res = eval();
    EXPECT_NEAR(res.diffuse.x, 0.5f, 1e-6f);
    EXPECT_NEAR(res.diffuse.y, 0.5f * 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(res.specular, 0.5 * p, 1e-5);
    EXPECT_NEAR(res.specular_color.x, 0.5 * p, 1e-5);
    EXPECT_NEAR(res.specular_color.y, 0.5 * p * 128.0 / 255.0, 1e-5);
    EXPECT_EQ(res.specular_color.z, 0.0f);
    EXPECT_FLOAT_EQ(res.shininess, 8.0f);

    // A quarter visible: diffuse and highlight dim, the shininess average does not.
    s.lights[0].casts_shadows = true;
    // Diffuse falls from 0.5 to 0.5 * 0.25 = 0.125. The shininess weight is taken before the
    // shadow, so the average stays 8.
    res = eval([](int, const core::vec3&) { return 0.25f; });
    EXPECT_NEAR(res.diffuse.x, 0.125f, 1e-6f);
    EXPECT_NEAR(res.specular, 0.125 * p, 1e-5);
    EXPECT_FLOAT_EQ(res.shininess, 8.0f);
}

TEST_F(LitPoint, EyeOnTheSurfaceLooksAlongZ) {
    // No view direction to speak of: V falls back to (0, 0, 1), so a -z normal is
    // turned to face it and a light above the surface reaches it.
    eye = point;
    normal = {0, 0, -1};
    add_point({0, 0, 5});
    // Left unturned, the normal would face away from the light and this would be 0.
    EXPECT_FLOAT_EQ(eval().diffuse.x, 1.0f);
}

// The last row tells the two readings apart: comparing with the clamped inner angle 0 would make
// the outer cosine 1, while the unclamped -0.3 gives cos(0.3), about 0.955.
TEST(PrepareLights, ConeCosinesCompareTheUnclampedInnerAngle) {
    struct Case {
        float inner, outer, cos_inner, cos_outer;
    } cases[] = {
        {0.2f, 0.6f, std::cos(0.2f), std::cos(0.6f)},
        {0.6f, 0.3f, std::cos(0.6f), std::cos(0.6f)},    // outer not wider: inner for both
        {-0.3f, 0.2f, 1.0f, std::cos(0.2f)},             // inner clamped to 0 for its own cosine
        {-0.3f, -0.5f, 1.0f, std::cos(0.3f)},            // ... but compared and used unclamped
    };
    for (const Case& c : cases) {
        r::scene s;
        r::scene_light l;
        l.type = 2;
        l.inner_angle = c.inner;
        l.outer_angle = c.outer;
        s.lights.push_back(l);
        const r::PreparedLight p = r::LightingSystem{}.prepare_lights(s)[0];
        EXPECT_FLOAT_EQ(p.cos_inner, c.cos_inner) << c.inner << " " << c.outer;
        EXPECT_FLOAT_EQ(p.cos_outer, c.cos_outer) << c.inner << " " << c.outer;
    }
}

// Radius and decay end at 2 and the position is 1000 away, so any distance falloff would bring the
// diffuse term to 0.
TEST_F(LitPoint, DirectionalLightIsNeverAttenuated) {
    r::scene_light l;
    l.type = 1;
    l.position = {0, 0, 1000};  // ignored
    l.direction = {0, 0, -1};
    l.radius = 1;
    l.decay = 1;
    s.lights.push_back(l);
    EXPECT_FLOAT_EQ(eval().diffuse.x, 1.0f);
}
