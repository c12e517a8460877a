/*
 * Feeds hand-built evaluated scene states to the host's prepare_scene and checks what arrives in
 * the runtime context: instances, materials, lights, camera, post levels and ambient light. The
 * fixture supplies a project, a context and a host, and textures are put into the resource manager
 * before the call because materials look them up by id during preparation. Passing a sky image, or
 * nullptr for none, replaces the snapshot the host would otherwise make from the state. Several
 * tests prepare twice on one host, since the context and the host's caches carry over between
 * calls. The last tests cover timeline evaluation, the phong lookup texture and the luminance map.
 */
#include "engine/playback/luminance_map.h"
#include "engine/playback/scene_phong_lut.h"
#include "engine/playback/runtime_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace velmar::gamedev::engine::playback {
namespace {

using testing::runtime_fixture;

evaluated_object object(const std::string& name, const std::string& shader = "") {
    evaluated_object o;
    o.name = name;
    o.shader_id = shader;
    return o;
}

// Sets has_scene, because preparation drops the objects and lights of a state without it.
evaluated_scene_state scene_state(std::vector<evaluated_object> objects = {}) {
    evaluated_scene_state s;
    s.has_scene = true;
    s.objects = std::move(objects);
    return s;
}

// A sky image of one colour, or with `pattern` deciding each pixel.
std::shared_ptr<const core::pixel_data> sky_image(int w, int h, std::uint8_t value) {
    // Every byte gets the value, alpha included. The returned pointer addresses the inner pixel
    // data but shares ownership of the owned_pixels, so the image lives as long as its users.
    auto owner = std::make_shared<core::owned_pixels>(w, h);
    std::fill(owner->get()->pixels, owner->get()->pixels + static_cast<std::size_t>(w) * h * 4, value);
    return {owner, owner->get()};
}

TEST(ScenePreparation, ShadowMapSizeScalesRoundsAndClamps) {
    struct row {
        std::int32_t resolution;
        float project_scale;
        std::int32_t size;
    };
    // The scale is held to 0.25 to 2 before multiplying and the size to 64 to 8192 after. So 1024
    // at 0.1 gives 1024 * 0.25 = 256, 1024 at 3 gives 2048, and 1025 at 0.5 is 512.5, rounded up
    // to 513. A scale that is not a number counts as the low end, and the largest integer must
    // reach the upper limit without overflowing.
    const row rows[] = {
        {1024, 0.1f, 256},   {1024, 3.0f, 2048}, {32, 1.0f, 64},     {6000, 2.0f, 8192},
        {1025, 0.5f, 513},   {-40, 1.0f, 64},    {std::numeric_limits<std::int32_t>::max(), 2.0f, 8192},
        {1024, std::nanf(""), 256},
    };
    for (const row& r : rows) {
        // A new fixture for each row keeps one row's size from passing for the next one's.
        runtime_fixture f;
        f.proj.settings.shadow_map_scale = r.project_scale;
        evaluated_scene_state s = scene_state();
        s.settings.shadow_map_resolution = r.resolution;
        f.host.prepare_scene(s, nullptr);
        EXPECT_EQ(f.ctx.scene.shadow_map_resolution, r.size) << r.resolution << " x " << r.project_scale;
    }
}

TEST(ScenePreparation, PostLevelsAreClampedAndNotANumberFallsToTheLowEnd) {
    runtime_fixture f;
    evaluated_scene_state s = scene_state();
    // Each level lies outside its range or inside it on purpose. Bloom is capped at 5, the others
    // here at 1, and twirl alone may go negative, down to -1, so -3 becomes -1 where a blur of -2
    // becomes 0. The fade colour passes through unchanged.
    s.post.bloom_intensity = 9.0f;
    s.post.blur_level = -2.0f;
    s.post.zoom_blur_level = 1.5f;
    s.post.twirl_level = -3.0f;
    s.post.wave_level = 0.25f;
    s.post.image_displacement_level = std::nanf("");
    s.post.vhs_glitch_level = -0.5f;
    s.post.fade_level = 0.75f;
    s.post.fade_color = 0x80102030u;
    s.settings.fake_phong_intensity = 2.5f;
    f.host.prepare_scene(s, nullptr);
    const postprocess_values& l = f.ctx.post_levels;
    EXPECT_FLOAT_EQ(l.bloom_intensity, 5.0f);
    EXPECT_FLOAT_EQ(l.blur_level, 0.0f);
    EXPECT_FLOAT_EQ(l.zoom_blur_level, 1.0f);
    EXPECT_FLOAT_EQ(l.twirl_level, -1.0f);
    EXPECT_FLOAT_EQ(l.wave_level, 0.25f);
    EXPECT_FLOAT_EQ(l.image_displacement_level, 0.0f);
    EXPECT_FLOAT_EQ(l.vhs_glitch_level, 0.0f);
    EXPECT_FLOAT_EQ(l.fade_level, 0.75f);
    EXPECT_EQ(l.fade_color, 0x80102030u);
    // The intensity is written to the context and to the scene, and the two must agree.
    EXPECT_FLOAT_EQ(f.ctx.fake_phong_intensity, 2.5f);
    EXPECT_FLOAT_EQ(f.ctx.scene.fake_phong_intensity, 2.5f);
}

TEST(ScenePreparation, SkyAmbientSamplesASparseGridOnlyWhenAsked) {
    // 100 x 50: steps of 3 both ways, so only pixels with x and y divisible by 3
    // are read; make exactly those white.
    auto owner = std::make_shared<core::owned_pixels>(100, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            std::uint8_t* px = owner->get()->pixels + (y * 100 + x) * 4;
            const std::uint8_t v = (x % 3 == 0 && y % 3 == 0) ? 255 : 0;
            px[0] = v;
            px[1] = v;
            // Blue is a fifth of the other channels, 255 / 5 = 51, so the expected ambient is 0.35
            // for red and green and 51 * 0.35 / 255 = 0.07 for blue. A single black pixel read by
            // mistake would pull the averages below that.
            px[2] = v / 5;
            px[3] = 255;
        }
    }
    std::shared_ptr<const core::pixel_data> sky(owner, owner->get());

    runtime_fixture f;
    evaluated_scene_state s = scene_state();
    s.settings.sky_affects_ambient = true;
    f.host.prepare_scene(s, sky);
    EXPECT_FLOAT_EQ(f.ctx.scene.ambient.r, 0.35f);
    EXPECT_FLOAT_EQ(f.ctx.scene.ambient.g, 0.35f);
    EXPECT_FLOAT_EQ(f.ctx.scene.ambient.b, 51.0f * 0.35f / 255.0f);

    // The same host prepares again with the sky lighting reflections only, so the ambient left
    // from the first call has to return to zero.
    s.settings.sky_affects_ambient = false;
    s.settings.sky_affects_environment = true;
    f.host.prepare_scene(s, sky);
    EXPECT_FLOAT_EQ(f.ctx.scene.ambient.r, 0.0f);
    EXPECT_FLOAT_EQ(f.ctx.scene.ambient.b, 0.0f);
}

TEST(ScenePreparation, ReflectionsTakeTheSkyOnlyWhenItAffectsTheEnvironment) {
    struct row {
        bool affects_environment;
        bool affects_ambient;
        bool sky;
        bool own_texture;
        int expected;  // 0 no texture, 1 the sky, 2 the material's own texture
    };
    // With the environment flag and a sky present, the sky wins even over the material's own
    // texture. If either is missing the own texture is used, and the ambient flag has no say. With
    // neither texture, the object loses its reflecting shader.
    const row rows[] = {
        {true, false, true, true, 1},   {true, true, true, false, 1},  {false, true, true, true, 2},
        {false, true, true, false, 0},  {true, false, false, true, 2}, {false, false, false, false, 0},
    };
    for (const row& r : rows) {
        runtime_fixture f;
        if (r.own_texture) f.store("env", 4, 4, 0xFF0000FFu);
        const auto sky = r.sky ? sky_image(8, 4, 200) : nullptr;
        evaluated_object o = object("ball", "env_mapped_reflection");
        o.env_texture_id = "env";
        o.env_mix = 0.4f;
        evaluated_scene_state s = scene_state({o});
        s.settings.sky_affects_environment = r.affects_environment;
        s.settings.sky_affects_ambient = r.affects_ambient;
        f.host.prepare_scene(s, sky);

        SCOPED_TRACE(::testing::Message() << r.affects_environment << r.affects_ambient << r.sky << r.own_texture);
        const renderer::material_state& m = f.ctx.scene.instances.at(0).material;
        if (r.expected == 0) {
            // Without an image to reflect, the material falls back to shader kind 0 rather than
            // keeping kind 2 with a null texture.
            EXPECT_EQ(m.shader_kind, 0);
            EXPECT_EQ(m.env_texture, nullptr);
        } else if (r.expected == 1) {
            EXPECT_EQ(m.shader_kind, 2);
            EXPECT_EQ(m.env_texture, sky);
            // A sky image does not come from the resource manager and carries revision 0, while a
            // texture stored once there has revision 1.
            EXPECT_EQ(m.env_texture_revision, 0u);
            EXPECT_FLOAT_EQ(m.mix, 0.4f);
        } else {
            EXPECT_EQ(m.shader_kind, 2);
            EXPECT_EQ(m.env_texture, f.ctx.resource_manager.find_texture_with_revision("env").texture);
            EXPECT_EQ(m.env_texture_revision, 1u);
        }
        // The reflecting object is recorded by what its shader asks for, even in the rows where no
        // texture was found.
        EXPECT_EQ(f.ctx.reflection_instance, 0u);
    }
}

TEST(ScenePreparation, TheStatesOwnSkySnapshotLightsReflectionsAndAmbientAsAsked) {
    runtime_fixture f;
    f.store("env", 4, 4, 0xFF0000FFu);
    evaluated_object o = object("ball", "env_mapped_reflection");
    o.env_texture_id = "env";
    evaluated_scene_state s = scene_state({o});
    s.settings.sky_enabled = true;  // the procedural sky at its defaults: a lit daytime sky
    s.settings.sky_affects_environment = true;
    // Without a sky argument the host makes the snapshot itself and keeps it in its first cache
    // slot, and the material points straight at the pixels held there.
    f.host.prepare_scene(s);
    ASSERT_NE(f.host.sky_caches[0], nullptr);
    const renderer::material_state& m = f.ctx.scene.instances.at(0).material;
    EXPECT_EQ(m.env_texture.get(), &f.host.sky_caches[0]->pixels);
    EXPECT_EQ(m.env_texture_revision, 0u);
    EXPECT_FLOAT_EQ(f.ctx.scene.ambient.r + f.ctx.scene.ambient.g + f.ctx.scene.ambient.b, 0.0f);

    // Swapping the two flags on the same host must move the sky from the reflection to the ambient
    // light: the material returns to its own texture and the ambient sum rises above zero.
    s.settings.sky_affects_environment = false;
    s.settings.sky_affects_ambient = true;
    f.host.prepare_scene(s);
    EXPECT_EQ(f.ctx.scene.instances.at(0).material.env_texture,
              f.ctx.resource_manager.find_texture_with_revision("env").texture);
    EXPECT_GT(f.ctx.scene.ambient.r + f.ctx.scene.ambient.g + f.ctx.scene.ambient.b, 0.0f);
}

TEST(ScenePreparation, InstancesFollowObjectsAndAMissingAssetDrawsNothing) {
    runtime_fixture f;
    object_asset a;
    a.id = "cube";
    object_asset b;
    b.id = "other";
    f.proj.resources.object_assets = {a, b};
    // A cube of size 2 around its origin spans -1 to 1, so placing it at x = 10 gives world bounds
    // from 9 to 11. It is the one mesh in the scene, so mesh index 1 used below has no geometry
    // behind it.
    f.ctx.scene.meshes.push_back(f.ctx.primitive_builder.cube(nullptr, 2.0f, {1.0f, 1.0f, 1.0f}, 1, 1, 1));

    evaluated_object first = object("first", "env_mapped_reflection");
    first.mesh_asset_id = "cube";
    first.position[0] = 10.0f;
    evaluated_object lost = object("lost");
    lost.mesh_asset_id = "deleted";  // evaluation leaves index 0 for an unknown id
    evaluated_object second = object("second", "env_mapped_reflection");
    second.mesh_asset_id = "other";
    second.mesh_asset_index = 1;  // no mesh built for it
    evaluated_scene_state s = scene_state({first, lost, second});
    s.light_names = {"sun"};
    s.lights.resize(1);
    s.lights[0].type = 1;
    // The lowest byte is red, so 0x00332211 unpacks to 0x11, 0x22, 0x33 and a zero fourth byte.
    s.lights[0].color = 0x00332211u;
    s.camera.fov = 45.0f;
    f.host.prepare_scene(s, nullptr);

    const auto& inst = f.ctx.scene.instances;
    ASSERT_EQ(inst.size(), 3u);
    EXPECT_EQ(inst[0].mesh_index, 0u);
    EXPECT_FLOAT_EQ(inst[0].world_bounds.min.x, 9.0f);
    EXPECT_FLOAT_EQ(inst[0].world_bounds.max.x, 11.0f);
    // The id has to be checked against the project's assets. Trusting the index alone would draw
    // mesh 0, the cube, in place of the deleted object. The instance is still added, so instances
    // and labels stay in step with the objects.
    EXPECT_EQ(inst[1].mesh_index, no_index);
    EXPECT_EQ(inst[2].mesh_index, 1u);  // still added, without bounds
    EXPECT_EQ(f.ctx.reflection_instance, 2u);  // the last reflecting object wins
    EXPECT_EQ(f.ctx.instance_labels, (std::vector<std::string>{"first", "lost", "second"}));
    EXPECT_EQ(f.ctx.light_names, std::vector<std::string>{"sun"});
    ASSERT_EQ(f.ctx.scene.lights.size(), 1u);
    EXPECT_EQ(f.ctx.scene.lights[0].type, 1);
    EXPECT_EQ(f.ctx.scene.lights[0].color, (renderer::color_u8{0x11, 0x22, 0x33, 0x00}));
    EXPECT_FLOAT_EQ(f.ctx.camera.fov, 45.0f);
}

TEST(ScenePreparation, AStateWithoutASceneShowsNothingButKeepsCameraAndLighting) {
    runtime_fixture f;
    f.store("lut", 4, 4, 0xFFFFFFFFu);
    texture_asset lut;
    lut.id = "lut";
    // The lookup texture is recognised by this template id and reached through the texture
    // references of the project's scene, not through the evaluated state.
    lut.params = {{"template_id", std::string("texture.procedural.phong_lut")}};
    f.proj.resources.textures = {lut};
    f.proj.scenes.resize(1);
    f.proj.scenes[0].texture_refs = {"lut"};
    evaluated_scene_state s = scene_state({object("a")});
    s.lights.resize(1);
    s.light_names = {"l"};
    s.camera.fov = 30.0f;
    s.settings.fog_enabled = true;
    s.binding_stats.env_requests = 2;
    f.host.prepare_scene(s, nullptr);
    ASSERT_NE(f.ctx.scene.fake_phong_texture, nullptr);
    // The object has no reflecting shader, so preparation alone would leave no_index here. Setting
    // an index by hand makes the check after the second call meaningful.
    f.ctx.reflection_instance = 0;

    // A default state has no scene. Whatever describes scene content must be emptied, including
    // the texture pointer and its owner, while the camera and fog from the previous call stay as
    // they were.
    f.host.prepare_scene(evaluated_scene_state{}, nullptr);
    EXPECT_TRUE(f.ctx.scene.instances.empty());
    EXPECT_TRUE(f.ctx.scene.lights.empty());
    EXPECT_TRUE(f.ctx.instance_labels.empty());
    EXPECT_TRUE(f.ctx.light_names.empty());
    EXPECT_EQ(f.ctx.reflection_instance, no_index);
    EXPECT_EQ(f.ctx.binding_stats, material_binding_stats{});
    EXPECT_EQ(f.ctx.scene.fake_phong_texture, nullptr);
    EXPECT_EQ(f.ctx.scene.fake_phong_texture_owner, nullptr);
    EXPECT_FLOAT_EQ(f.ctx.camera.fov, 30.0f);
    EXPECT_TRUE(f.ctx.scene.fog_enabled);
}

TEST(ScenePreparation, BumpHeightMapsAreSharedPerTextureRevision) {
    runtime_fixture f;
    f.store("bumps", 4, 4, 0xFF808080u);
    // One texel wide, so no luminance map can be made from it, unlike the 4 x 4 texture.
    f.store("thin", 1, 64, 0xFF808080u);
    evaluated_object o = object("a", "bump");
    o.bump_texture_id = "bumps";
    o.bump_mix = 0.5f;
    o.bump_strength = 3.0f;
    evaluated_object thin = object("thin", "bump");
    thin.bump_texture_id = "thin";
    evaluated_object missing = object("missing", "bump");
    missing.bump_texture_id = "nothing";
    // Three objects share one texture and must share one height map; the other two cover a texture
    // that is too thin and one that does not exist.
    const evaluated_scene_state s = scene_state({o, o, o, thin, missing});

    f.host.prepare_scene(s, nullptr);
    const auto& inst = f.ctx.scene.instances;
    auto first = inst[0].material.bump_heights;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(inst[1].material.bump_heights, first);
    EXPECT_EQ(inst[2].material.bump_heights, first);
    EXPECT_EQ(inst[0].material.shader_kind, 3);
    EXPECT_FLOAT_EQ(inst[0].material.mix, 0.5f);
    EXPECT_FLOAT_EQ(inst[0].material.bump_strength, 3.0f);
    EXPECT_EQ(first->width, 4);
    // The grey 0x80 is 128 in each channel and the weights add up to 1, so each height is 128 /
    // 255, about 0.502.
    EXPECT_FLOAT_EQ(first->heights[5], 128.0f * (0.2126f + 0.7152f + 0.0722f) / 255.0f);
    EXPECT_EQ(inst[3].material.shader_kind, 3);  // too thin for heights, still a bump material
    EXPECT_EQ(inst[3].material.bump_heights, nullptr);
    // A missing texture drops the bump shader altogether, unlike the thin one above, which keeps
    // its shader and has no heights.
    EXPECT_EQ(inst[4].material.shader_kind, 0);
    EXPECT_EQ(f.host.bump_cache.size(), 1u);

    // The next frame reuses the map; a rebuilt texture (new revision) gets a new one.
    const renderer::bump_height_cache* before = first.get();
    // The test's own reference has to go, or it would keep the old map alive and its cache entry
    // could not expire later. The instances in the scene still hold the map, which is why the next
    // call finds it again.
    first.reset();
    f.host.prepare_scene(s, nullptr);
    EXPECT_EQ(f.ctx.scene.instances[0].material.bump_heights.get(), before);
    // Storing under the same id raises the revision, so the black image must yield new heights of
    // 0 instead of the cached grey ones.
    f.store("bumps", 4, 4, 0xFF000000u);
    f.host.prepare_scene(s, nullptr);
    const auto rebuilt = f.ctx.scene.instances[0].material.bump_heights;
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FLOAT_EQ(rebuilt->heights[0], 0.0f);
    EXPECT_EQ(f.ctx.scene.instances[2].material.bump_heights, rebuilt);
    // One more call is needed, because during the previous one the scene's old instances could
    // still be holding the old map.
    f.host.prepare_scene(s, nullptr);
    EXPECT_EQ(f.host.bump_cache.size(), 1u);  // the old revision's entry expired and went
}

TEST(ScenePreparation, CausticsTakeTheirTextureAndPhaseFromTheObjectTime) {
    struct row {
        const char* projection;
        std::int32_t code;
    };
    // The projection names map to codes, and a name that is not known is treated like uv, code 0.
    const row rows[] = {{"world_xz", 1}, {"world_xy", 2}, {"uv", 0}, {"other", 0}};
    for (const row& r : rows) {
        runtime_fixture f;
        f.store("c", 4, 4, 0xFFFFFFFFu);
        evaluated_object o = object("a");
        o.caustics_enabled = true;
        o.caustics_texture_id = "c";
        o.caustics_speed = 2.0f;
        o.caustics_scale = 3.0f;
        o.caustics_projection = r.projection;
        // The phase is the object's time multiplied by the caustics speed, here 1.25 * 2 = 2.5.
        o.time = 1.25;
        // The copies differ from the first object in one field each: one has caustics switched
        // off, the other names a texture that was not stored. Both must end up without caustics.
        evaluated_object off = o;
        off.caustics_enabled = false;
        evaluated_object missing = o;
        missing.caustics_texture_id = "none";
        f.host.prepare_scene(scene_state({o, off, missing}), nullptr);
        const auto& inst = f.ctx.scene.instances;
        EXPECT_TRUE(inst[0].material.caustics_enabled);
        EXPECT_NE(inst[0].material.caustics_texture, nullptr);
        EXPECT_EQ(inst[0].material.caustics_texture_revision, 1u);
        EXPECT_FLOAT_EQ(inst[0].material.caustics_phase, 2.5f);
        EXPECT_FLOAT_EQ(inst[0].material.caustics_scale, 3.0f);
        EXPECT_EQ(inst[0].material.caustics_projection, r.code);
        EXPECT_FALSE(inst[1].material.caustics_enabled);
        EXPECT_FALSE(inst[2].material.caustics_enabled);
    }
}

TEST(EvaluateAt, TakesTheTimelineAtTAndPreparesItsObjects) {
    runtime_fixture f;
    object_asset cube;
    cube.id = "cube";
    f.proj.resources.object_assets = {cube};
    object_track track;
    track.id = "spinner";
    track.name = "Spinner";
    track.mesh_asset_id = "cube";
    object_keyframe k0;
    object_keyframe k1;
    // The first keyframe keeps its defaults and the second raises y to 8 at time 4, so at time 1
    // the object is a quarter of the way up: 8 * 1 / 4 = 2.
    k1.time = 4.0;
    k1.position[1] = 8.0f;
    track.keyframes = {k0, k1};
    scene_record scene;
    scene.id = "s";
    scene.end_time = 10.0;
    scene.object_tracks = {track};
    f.proj.scenes = {scene};

    // The returned reference is the context's own state, so the next evaluate_at overwrites what
    // the caller sees through it.
    const evaluated_scene_state& state = f.host.evaluate_at(1.0, false, false);
    EXPECT_EQ(&state, &f.ctx.state);
    EXPECT_TRUE(f.ctx.state.has_scene);
    EXPECT_DOUBLE_EQ(f.ctx.state.timeline.time, 1.0);
    ASSERT_EQ(f.ctx.scene.instances.size(), 1u);
    EXPECT_FLOAT_EQ(f.ctx.scene.instances[0].transform.position.y, 2.0f);
    EXPECT_EQ(f.ctx.scene.instances[0].mesh_index, 0u);
    EXPECT_EQ(f.ctx.instance_labels, std::vector<std::string>{"Spinner"});

    // A project without scenes shows nothing.
    f.proj.scenes.clear();
    f.host.evaluate_at(2.0, false, false);
    EXPECT_FALSE(f.ctx.state.has_scene);
    EXPECT_TRUE(f.ctx.scene.instances.empty());
}

TEST(ScenePhongLut, TheFirstReferencedStringTemplateMatchWins) {
    runtime_fixture f;
    auto texture = [](const std::string& id, parameter_list params) {
        texture_asset t;
        t.id = id;
        t.params = std::move(params);
        return t;
    };
    f.proj.resources.textures = {
        texture("int_template", {{"template_id", std::int32_t{5}}}),
        texture("marble", {{"template_id", std::string("texture.procedural.marble")}}),
        texture("lut_a", {{"template_id", std::string("texture.procedural.phong_lut")}}),
        texture("lut_b", {{"template_id", std::string("texture.procedural.phong_lut")}}),
        texture("unbuilt", {{"template_id", std::string("texture.procedural.phong_lut")}}),
    };
    f.store("lut_a", 2, 2, 0xFF0000FFu);
    f.store("lut_b", 2, 2, 0xFF00FF00u);
    scene_record scene;
    // The order of the scene's references decides, not the order of the project's textures, so
    // lut_b wins although lut_a is declared first. The three ids before it are passed over: one
    // names no texture, one has a template id that is not a string, and one names a different
    // template.
    scene.texture_refs = {"gone", "int_template", "marble", "lut_b", "lut_a"};
    EXPECT_EQ(find_scene_phong_lut(f.proj, scene, f.ctx), f.ctx.resource_manager.find_texture_with_revision("lut_b").texture);
    // The search stops at the first matching template even when its texture has not been built, so
    // the result is null and lut_a is not tried.
    scene.texture_refs = {"unbuilt", "lut_a"};
    EXPECT_EQ(find_scene_phong_lut(f.proj, scene, f.ctx), nullptr);
    scene.texture_refs = {"marble"};
    EXPECT_EQ(find_scene_phong_lut(f.proj, scene, f.ctx), nullptr);
}

TEST(LuminanceMap, WeighsChannelsAndRefusesImagesWithoutTwoRowsAndColumns) {
    core::owned_pixels image(2, 2);
    // One pure red, green and blue pixel expose the three weights one by one. The last pixel mixes
    // them, (2.126 + 14.304 + 2.166) / 255, about 0.073, and its zero alpha shows that alpha plays
    // no part.
    const std::uint8_t bytes[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 0};
    std::copy(bytes, bytes + 16, image->pixels);
    const core::float_data map = make_luminance_map(*image);
    ASSERT_EQ(map.values.size(), 4u);
    EXPECT_FLOAT_EQ(map.values[0], 0.2126f * 255.0f / 255.0f);
    EXPECT_FLOAT_EQ(map.values[1], 0.7152f);
    EXPECT_FLOAT_EQ(map.values[2], 0.0722f);
    EXPECT_FLOAT_EQ(map.values[3], (0.2126f * 10 + 0.7152f * 20 + 0.0722f * 30) / 255.0f);

    // An image with a single column gives an empty map with width 0 instead of a failure, and so
    // does an image without pixels.
    core::owned_pixels column(1, 8);
    EXPECT_EQ(make_luminance_map(*column).width, 0);
    EXPECT_TRUE(make_luminance_map(*column).values.empty());
    EXPECT_TRUE(make_luminance_map(core::pixel_data{}).values.empty());
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
