#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/hardware_threads.h"
#include "engine/effects/final_postprocess.h"
#include "engine/effects/framebuffer_blend.h"
#include "engine/playback/playback_frame.h"
#include "engine/playback/scratch_pixels.h"
#include "engine/timeline/scene_evaluation.h"
#include "frame_fakes.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::bytes_of;
using test::fake_accelerator;
using test::fake_render_driver;
using test::effect_layer;
using test::image_layer;
using test::rgba;
using test::runtime_fixture;
using test::scene_layer;

const std::vector<int> red{255, 0, 0, 255};
const std::vector<int> green{0, 255, 0, 255};
const std::vector<int> blue{0, 0, 255, 255};
const std::vector<int> white{255, 255, 255, 255};
const std::vector<int> clear{0, 0, 0, 0};

// Solid textures: a frame-covering red, a 2x2 red, 1x1 green and white.
void store_textures(assets::resource_manager& resources) {
    test::store_solid(resources, "red", 4, 2, 255, 0, 0);
    test::store_solid(resources, "red2", 2, 2, 255, 0, 0);
    test::store_solid(resources, "green1", 1, 1, 0, 255, 0);
    test::store_solid(resources, "white1", 1, 1, 255, 255, 255);
}

struct frame_fixture : runtime_fixture {
    fake_render_driver driver;
    std::vector<std::vector<std::uint8_t>> groups;  // what on_frame_rendered saw
    playback_frame_callbacks callbacks;

    explicit frame_fixture(int width = 4, int height = 2) : runtime_fixture(width, height) {
        store_textures(context.resource_manager);
        add_scene(0.0, 10.0);
        context.render_driver = &driver;
        callbacks.on_frame_rendered = [this](core::pixel_data* group) { groups.push_back(bytes_of(*group)); };
    }
    scene_record& scene() { return project.scenes[0]; }
    void render_at(float t) { render(t, callbacks); }
};

std::vector<std::uint8_t> image_bytes(std::initializer_list<std::vector<int>> pixels) {
    std::vector<std::uint8_t> out;
    for (const std::vector<int>& p : pixels) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(PlaybackFrame, PostProcessedRunsAreHandedOnAndBlendedInOrder) {
    // The implicit 3D layer (blue) and A open a run; B breaks it; C opens another.
    frame_fixture f;
    f.scene().framebuffer_layers = {image_layer("A", "red2", 0, true, "original"),
                                    image_layer("B", "green1", 1, false, "original", 0.5f, 0.0f),
                                    image_layer("C", "white1", 2, true, "original", 0.75f, 0.5f)};
    f.render_at(1.0f);
    ASSERT_EQ(f.groups.size(), 2u);
    EXPECT_EQ(f.groups[0], image_bytes({red, red, blue, blue, red, red, blue, blue}));
    EXPECT_EQ(f.groups[1], image_bytes({clear, clear, clear, clear, clear, clear, clear, white}));
    EXPECT_EQ(bytes_of(*f.frame), image_bytes({red, red, green, blue, red, red, blue, white}));
    EXPECT_EQ(f.driver.scene_calls, 1);
    EXPECT_EQ(f.context.layer_stats.layers_sampled, 3);
    EXPECT_EQ(f.context.last_scene_stats.meshes_total, 77u);
}

TEST(PlaybackFrame, AGroupOpeningOnTheClearedFrameLeavesWhatItsBlendOverClearPixelsWould) {
    // The group is drawn straight into the frame. Whatever the post chain leaves there (every
    // alpha from 0 to 255 under varied colours, in runs of opaque and of other pixels across a
    // row wider than the pass takes at once) must come out as blending it over a cleared frame.
    const int w = 600;
    frame_fixture f(w, 3);
    f.scene().framebuffer_layers = {image_layer("A", "red2", 0, true, "original"),
                                    image_layer("B", "green1", 1, false, "original")};
    std::vector<std::uint8_t> settled;
    f.callbacks.on_frame_rendered = [&](core::pixel_data* group) {
        for (int y = 0; y < group->height; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = group->pixels + (static_cast<std::size_t>(y) * w + x) * 4u;
                const bool opaque_run = (x / 100 + y) % 3 == 0;
                p[0] = static_cast<std::uint8_t>(x * 7 + y);
                p[1] = static_cast<std::uint8_t>(255 - x);
                p[2] = static_cast<std::uint8_t>(x * 13);
                p[3] = opaque_run ? 255 : static_cast<std::uint8_t>(x + y * 91);
            }
        }
        core::owned_pixels copy(w, 3);
        std::copy(group->pixels, group->pixels + bytes_of(*group).size(), copy->pixels);
        core::owned_pixels over_clear(w, 3);
        core::blend_scaled(copy.get(), over_clear.get(), 1.0f);
        settled = bytes_of(*over_clear);
    };
    f.render_at(1.0f);
    ASSERT_EQ(settled.size(), static_cast<std::size_t>(w) * 3u * 4u);
    // B (not post-processed) then draws its green pixel over the settled group.
    std::vector<std::uint8_t> expected = settled;
    expected[0] = 0;
    expected[1] = 255;
    expected[2] = 0;
    expected[3] = 255;
    EXPECT_EQ(bytes_of(*f.frame), expected);
    EXPECT_TRUE(f.host.layer_scratch.empty());  // no buffer of its own
}

TEST(PlaybackFrame, ImplicitSceneLayerSitsFirstAtZeroAfterNegativeOrders) {
    frame_fixture f;
    // Below: a frame-covering red at -1 (not post-processed); at 0 a white pixel.
    f.scene().framebuffer_layers = {image_layer("under", "red", -1, false),
                                    image_layer("dot", "white1", 0, true, "original")};
    f.render_at(1.0f);
    EXPECT_EQ(bytes_of(*f.frame), image_bytes({white, blue, blue, blue, blue, blue, blue, blue}));
    EXPECT_EQ(f.groups.size(), 1u);  // the implicit layer is post-processed
}

TEST(PlaybackFrame, SceneLayerRecordsDecideWhetherTheScenesPictureIsDrawn) {
    struct row {
        const char* name;
        std::vector<framebuffer_layer> layers;
        int scene_calls;
        std::vector<int> corner;
    };
    framebuffer_layer unkeyed = scene_layer(0, true);
    unkeyed.keyframes.clear();
    const std::vector<row> rows = {
        {"explicit, not post-processed", {scene_layer(0, false)}, 1, blue},
        {"explicit above a layer", {image_layer("r", "red", 0, false), scene_layer(1, false)}, 1, blue},
        {"disabled record and no visible one", {scene_layer(0, true, false)}, 0, clear},
        {"record without keyframes", {unkeyed}, 0, clear},
    };
    for (const row& r : rows) {
        frame_fixture f;
        f.scene().framebuffer_layers = r.layers;
        f.render_at(1.0f);
        EXPECT_EQ(f.driver.scene_calls, r.scene_calls) << r.name;
        EXPECT_EQ(rgba(*f.frame, 3, 1), r.corner) << r.name;
    }
}

TEST(PlaybackFrame, FaintLayersAreSkipped) {
    for (const float opacity : {0.00005f, 0.0001f, 0.0002f}) {
        frame_fixture f;
        framebuffer_layer layer = image_layer("faint", "red", 1, false);
        layer.keyframes[0].state.opacity = opacity;
        f.scene().framebuffer_layers = {layer};
        f.render_at(1.0f);
        EXPECT_EQ(f.context.layer_stats.layers_sampled, opacity > 1e-4f ? 1 : 0) << opacity;
    }
}

TEST(PlaybackFrame, AcceleratedLayersGoInBatchesPerBuffer) {
    auto accelerator = std::make_shared<fake_accelerator>();
    scoped_thread_accelerator scope({accelerator, true});
    frame_fixture f;
    f.scene().framebuffer_layers = {
        image_layer("g1", "red", 1, false),  image_layer("g2", "red", 2, false),
        image_layer("c3", "white1", 3, false, "original"), image_layer("g4", "red", 4, false),
        image_layer("g5", "red", 5, true),   image_layer("g6", "red", 6, true)};
    for (framebuffer_layer& l : f.scene().framebuffer_layers) {
        if (l.id[0] == 'g') l.name = "gpu " + l.id;
    }
    f.render_at(1.0f);
    ASSERT_EQ(accelerator->batches.size(), 3u);
    EXPECT_EQ(accelerator->batches[0].ids, (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(accelerator->batches[1].ids, (std::vector<std::string>{"g4"}));
    EXPECT_EQ(accelerator->batches[2].ids, (std::vector<std::string>{"g5", "g6"}));
    EXPECT_EQ(accelerator->batches[0].target, f.frame.get());
    EXPECT_EQ(accelerator->batches[1].target, f.frame.get());
    EXPECT_NE(accelerator->batches[2].target, f.frame.get());
    const framebuffer_layer_render_stats& s = f.context.layer_stats;
    EXPECT_EQ(s.gpu_layers, 5);
    EXPECT_EQ(s.layers_sampled, 6);
    EXPECT_EQ(s.image_layers, 6);
    EXPECT_EQ(s.gpu_passes, 3);
    EXPECT_DOUBLE_EQ(s.gpu_ms, 0.75);
    // Over the implicit 3D picture only c3 reached the frame on the CPU; the
    // fake drew nothing for the rest.
    EXPECT_EQ(bytes_of(*f.frame), image_bytes({white, blue, blue, blue, blue, blue, blue, blue}));
    // The run of g5 and g6 was still handed on and blended, though empty.
    EXPECT_EQ(f.groups.size(), 2u);
}

TEST(PlaybackFrame, DeclinedBatchIsDrawnOnTheCpuAloneAndLooksLikeNoAccelerator) {
    const auto layers = [] {
        std::vector<framebuffer_layer> out = {image_layer("g1", "red", 1, false),
                                              image_layer("c2", "white1", 2, false, "original"),
                                              image_layer("g3", "green1", 3, false, "original", 0.75f, 0.5f)};
        out[0].name = "gpu g1";
        out[2].name = "gpu g3";
        return out;
    };
    frame_fixture plain;
    plain.scene().framebuffer_layers = layers();
    plain.render_at(1.0f);
    EXPECT_EQ(bytes_of(*plain.frame), image_bytes({white, red, red, red, red, red, red, green}));

    auto declines = std::make_shared<fake_accelerator>();
    declines->script = {false, false};
    {
        scoped_thread_accelerator scope({declines, true});
        frame_fixture f;
        f.scene().framebuffer_layers = layers();
        f.render_at(1.0f);
        EXPECT_EQ(bytes_of(*f.frame), bytes_of(*plain.frame));
        EXPECT_EQ(declines->batches.size(), 2u);
        EXPECT_EQ(f.context.layer_stats.gpu_layers, 0);
        EXPECT_EQ(f.context.layer_stats.layers_sampled, 3);
    }

    // Declining the first batch only: g1 falls back, g3 stays with the accelerator.
    auto first_only = std::make_shared<fake_accelerator>();
    first_only->script = {false, true};
    scoped_thread_accelerator scope({first_only, true});
    frame_fixture f;
    f.scene().framebuffer_layers = layers();
    f.render_at(1.0f);
    EXPECT_EQ(bytes_of(*f.frame), image_bytes({white, red, red, red, red, red, red, red}));
    EXPECT_EQ(f.context.layer_stats.gpu_layers, 1);
}

TEST(PlaybackFrame, SceneFallsBackToSoftwarePerDraw) {
    struct row {
        const char* name;
        bool with_driver;
        bool renders_scenes;
        bool scene_ok;
        int driver_calls;
        bool software;
    };
    const row rows[] = {
        {"driver draws", true, true, true, 1, false},
        {"driver fails", true, true, false, 1, true},
        {"driver without 3D", true, false, true, 0, true},
        {"no driver", false, true, true, 0, true},
    };
    for (const row& r : rows) {
        frame_fixture f;
        f.driver.caps.renders_scenes = r.renders_scenes;
        f.driver.scene_ok = r.scene_ok;
        if (!r.with_driver) f.context.render_driver = nullptr;
        const std::uint64_t before = f.context.software_renderer.frame_counter.load();
        f.render_at(1.0f);
        EXPECT_EQ(f.driver.scene_calls, r.driver_calls) << r.name;
        EXPECT_EQ(f.context.software_renderer.frame_counter.load() - before, r.software ? 1u : 0u) << r.name;
        EXPECT_EQ(rgba(*f.frame, 0, 0), r.software ? clear : blue) << r.name;
        EXPECT_EQ(f.context.last_scene_stats.meshes_total, r.software ? 0u : 77u) << r.name;
    }
}

TEST(PlaybackFrame, CrossfadeClampsItsProgress) {
    runtime_fixture f;
    store_textures(f.context.resource_manager);
    test::store_solid(f.context.resource_manager, "green", 4, 2, 0, 255, 0);
    f.add_scene(0.0, 10.0).framebuffer_layers = {image_layer("r", "red", 1, false)};
    f.add_scene(0.0, 10.0).framebuffer_layers = {image_layer("g", "green", 1, false)};
    core::owned_pixels red_frame(4, 2);
    test::fill(*red_frame, 255, 0, 0, 255);
    core::owned_pixels green_frame(4, 2);
    test::fill(*green_frame, 0, 255, 0, 255);
    core::owned_pixels half(4, 2);
    core::crossfade_scaled(red_frame.get(), green_frame.get(), half.get(), 0.5f);

    struct row {
        double progress;
        const core::pixel_data* expected;
    };
    for (const row r : {row{-0.2, red_frame.get()}, row{0.5, half.get()}, row{1.3, green_frame.get()}}) {
        f.context.state = evaluated_scene_state{};
        f.context.state.has_scene = true;
        f.context.state.camera.fov = 45.0f;
        f.context.state.transition = {true, scene_transition_type::crossfade, 0, 1, r.progress, 0, 0, 1, ""};
        test::fill(*f.frame, 9, 9, 9, 9);
        ASSERT_TRUE(f.host.render_scene_transition(f.frame.get(), {}, 1.0)) << r.progress;
        EXPECT_EQ(bytes_of(*f.frame), bytes_of(*r.expected)) << r.progress;
        EXPECT_EQ(f.context.camera.fov, 45.0f);  // the current state is prepared again
    }

    // Nothing to draw: a cut, a missing scene, or no transition.
    for (const scene_transition_state& t : {scene_transition_state{true, scene_transition_type::cut, 0, 1, 0.5},
                                           scene_transition_state{true, scene_transition_type::crossfade, 0, 2, 0.5},
                                           scene_transition_state{false, scene_transition_type::crossfade, 0, 1, 0.5}}) {
        f.context.state.transition = t;
        EXPECT_FALSE(f.host.render_scene_transition(f.frame.get(), {}, 1.0));
    }
}

TEST(PlaybackFrame, AScenePostFadedFullyIsItsFadeColourWithoutBeingDrawn) {
    // A crossfade out of a scene whose post chain fades it fully: that chain leaves its fade colour
    // whatever the layers drew, so they are not drawn, and the frame is still the two scenes drawn
    // on their own and blended. Below a full fade, or with a layer outside the post-processed
    // group, the scene is drawn. A frame large enough for the pool to split its rows.
    constexpr int w = 480;
    constexpr int h = 270;
    struct row {
        const char* name;
        float fade;
        bool layer_outside_post;
        bool drawn;
    };
    for (const row r : {row{"full fade", 1.0f, false, false}, row{"almost full", 0.99f, false, true},
                        row{"a layer outside the post", 1.0f, true, true}}) {
        for (const int workers : {1, 4}) {
            core::set_hardware_thread_count_override(workers);
            frame_fixture f(w, h);
            test::store_solid(f.context.resource_manager, "green", 4, 2, 0, 255, 0);
            scene_record& out = f.scene();
            out.transition_out_type = scene_transition_type::crossfade;
            out.transition_out_duration = 2.0;
            out.framebuffer_layers = {image_layer("r", "red2", 1, true, "original", 0.25f, 0.5f)};
            if (r.layer_outside_post) out.framebuffer_layers.push_back(image_layer("g", "green1", 2, false, "original"));
            postprocess_keyframe key;
            key.bloom_intensity = 0.8f;
            key.fade_level = r.fade;
            key.fade_color = 0xFF1E140Au;
            out.postprocess_tracks.push_back({"post", "post", interpolation_mode::linear, {key}});
            f.add_scene(10.0, 20.0).framebuffer_layers = {image_layer("in", "green", 1, true),
                                                          image_layer("w", "white1", 2, true, "original", 0.5f, 0.5f)};
            // The real post chain at the levels the runtime holds for each scene.
            bloom_postprocess_buffers buffers;
            playback_frame_callbacks post;
            post.on_frame_rendered = [&](core::pixel_data* group) {
                apply_frame_postprocess(group, buffers, final_postprocess_values_from(f.context.post_levels, 120, 0.0f));
            };
            playback_frame_callbacks flattening = post;
            flattening.postprocess_flattens = [&](renderer::color_u8* colour) {
                return frame_postprocess_flattens(final_postprocess_values_from(f.context.post_levels, 120, 0.0f),
                                                  colour);
            };

            const double t = 9.5;  // three quarters through the crossfade
            scene_evaluation_defaults defaults;
            defaults.resources = &f.context.resource_manager;
            core::float_data depth;
            std::vector<core::owned_pixels> alone;
            for (std::uint64_t i = 0; i < 2; ++i) {
                alone.emplace_back(w, h);
                f.host.render_scene(evaluate_scene(f.project, i, t, defaults), alone.back().get(), depth, post, t,
                                    nullptr);
            }
            core::owned_pixels blended(w, h);
            core::crossfade_scaled(alone[0].get(), alone[1].get(), blended.get(), 0.75f);

            f.driver.scene_calls = 0;
            f.render(static_cast<float>(t), flattening);
            ASSERT_TRUE(f.context.state.transition.active) << r.name;
            EXPECT_EQ(bytes_of(*f.frame), bytes_of(*blended)) << r.name << " with " << workers << " workers";
            EXPECT_EQ(f.driver.scene_calls, r.drawn ? 2 : 1) << r.name << " with " << workers << " workers";
            if (!r.drawn) {
                EXPECT_EQ(rgba(*alone[0], 7, 9), (std::vector<int>{10, 20, 30, 255}));
            }
        }
    }
    core::set_hardware_thread_count_override(0);
}

TEST(PlaybackFrame, ACrossfadeIntoEffectLayersIsBothScenesDrawnAloneAndBlended) {
    // With threads to spare, the second scene's effect pictures are made by the pool's idle
    // threads while the first scene (with an effect of its own, made then and there) is drawn. The frame is still the two
    // scenes drawn on their own and blended, each picture is made once, and none is made for a
    // second scene its post chain fades out fully (it is not drawn). A frame large enough for
    // the pool to split the pictures into bands of rows.
    constexpr int w = 480;
    constexpr int h = 270;
    struct row {
        const char* name;
        float fade_in_fade_level;
        std::size_t pictures;
    };
    const auto build = [](frame_fixture& f, float fade_level) {
        scene_record& out = f.scene();
        out.transition_out_type = scene_transition_type::crossfade;
        out.transition_out_duration = 2.0;
        out.framebuffer_layers = {image_layer("r", "red", 1, true),
                                  effect_layer("rings", "effect.rings", 2, 0.5f, "half")};
        scene_record& in = f.add_scene(10.0, 20.0);
        in.framebuffer_layers = {effect_layer("tunnel", "effect.tunnel", -5, 1.0f, "half"),
                                 effect_layer("caustics", "effect.caustics", 1, 0.5f, "quarter"),
                                 effect_layer("plasma", "effect.plasma", 2, 0.6f, "full"),
                                 effect_layer("blobs", "effect.blobs_3d", 3, 0.7f, "half")};
        postprocess_keyframe key;
        key.bloom_intensity = 0.5f;
        key.fade_level = fade_level;
        key.fade_color = 0xFF1E140Au;
        in.postprocess_tracks.push_back({"post", "post", interpolation_mode::linear, {key}});
    };
    for (const row r : {row{"effects shown", 0.0f, 5}, row{"second scene faded out", 1.0f, 1}}) {
        for (const int workers : {1, 8}) {
            core::set_hardware_thread_count_override(workers);
            const double t = 9.5;  // three quarters through the crossfade
            std::vector<core::owned_pixels> alone;
            {
                frame_fixture g(w, h);
                build(g, r.fade_in_fade_level);
                bloom_postprocess_buffers buffers;
                playback_frame_callbacks post;
                post.on_frame_rendered = [&](core::pixel_data* group) {
                    apply_frame_postprocess(group, buffers, final_postprocess_values_from(g.context.post_levels, 120, 0.0f));
                };
                scene_evaluation_defaults defaults;
                defaults.resources = &g.context.resource_manager;
                core::float_data depth;
                for (std::uint64_t i = 0; i < 2; ++i) {
                    alone.emplace_back(w, h);
                    g.host.render_scene(evaluate_scene(g.project, i, t, defaults), alone.back().get(), depth, post, t,
                                        nullptr);
                }
            }
            core::owned_pixels blended(w, h);
            core::crossfade_scaled(alone[0].get(), alone[1].get(), blended.get(), 0.75f);

            frame_fixture f(w, h);
            build(f, r.fade_in_fade_level);
            bloom_postprocess_buffers buffers;
            playback_frame_callbacks flattening;
            flattening.on_frame_rendered = [&](core::pixel_data* group) {
                apply_frame_postprocess(group, buffers, final_postprocess_values_from(f.context.post_levels, 120, 0.0f));
            };
            flattening.postprocess_flattens = [&](renderer::color_u8* colour) {
                return frame_postprocess_flattens(final_postprocess_values_from(f.context.post_levels, 120, 0.0f),
                                                  colour);
            };
            f.render(static_cast<float>(t), flattening);
            ASSERT_TRUE(f.context.state.transition.active) << r.name;
            EXPECT_EQ(bytes_of(*f.frame), bytes_of(*blended)) << r.name << " with " << workers << " workers";
            EXPECT_EQ(f.context.layer_stats.cache_misses, static_cast<std::int32_t>(r.pictures))
                << r.name << " with " << workers << " workers";
            EXPECT_EQ(f.host.effect_cache.size(), r.pictures) << r.name << " with " << workers << " workers";
            // The next frame at that time finds every picture in the cache.
            f.render(static_cast<float>(t), flattening);
            EXPECT_EQ(bytes_of(*f.frame), bytes_of(*blended)) << r.name << " with " << workers << " workers";
            EXPECT_EQ(f.context.layer_stats.cache_misses, 0) << r.name << " with " << workers << " workers";
        }
    }
    core::set_hardware_thread_count_override(0);
}

TEST(PlaybackFrame, EffectPicturesMadeBesideTheScenesPictureAreTheOnesMadeBeforeIt) {
    // The pool's idle threads make the effect pictures while the 3D picture is drawn (straight
    // into the frame, or on its own and blended); they are waited for before the first layer
    // drawn after it. The frame is the same for one worker (pictures made first, on the calling
    // thread) and eight, each picture made once a time and found in the cache at the same time.
    constexpr int w = 480;
    constexpr int h = 270;
    for (const bool picture_blended : {false, true}) {
        std::vector<std::uint8_t> one_worker;
        for (const int workers : {1, 8}) {
            core::set_hardware_thread_count_override(workers);
            frame_fixture f(w, h);
            framebuffer_layer scene = scene_layer(0, true);
            if (picture_blended) {
                scene.keyframes[0].state.opacity = 0.8f;
                scene.keyframes[0].state.blend_mode = 3;
            }
            f.scene().framebuffer_layers = {scene,
                                            effect_layer("tunnel", "effect.tunnel", 1, 1.0f, "half"),
                                            effect_layer("caustics", "effect.caustics", 2, 0.5f, "quarter"),
                                            effect_layer("plasma", "effect.plasma", 3, 0.6f, "full"),
                                            effect_layer("blobs", "effect.blobs_3d", 4, 0.7f, "half")};
            const std::string trace = std::string(picture_blended ? "blended picture" : "picture in the frame") +
                                      ", " + std::to_string(workers) + " workers";
            f.render_at(2.5f);
            EXPECT_EQ(f.driver.scene_calls, 1) << trace;
            EXPECT_EQ(f.context.layer_stats.cache_misses, 4) << trace;
            const std::vector<std::uint8_t> first = bytes_of(*f.frame);
            if (workers == 1) {
                one_worker = first;
            } else {
                EXPECT_EQ(first, one_worker) << trace;
            }
            f.render_at(2.5f);
            EXPECT_EQ(f.context.layer_stats.cache_misses, 0) << trace;
            EXPECT_EQ(bytes_of(*f.frame), first) << trace;
            f.render_at(2.75f);
            EXPECT_EQ(f.context.layer_stats.cache_misses, 4) << trace;
            EXPECT_NE(bytes_of(*f.frame), first) << trace;
        }
    }
    core::set_hardware_thread_count_override(0);
}

// The whole playback frame on the fake driver, into the fixture's frame at its own size.
void play_frame(frame_fixture& f, float t) {
    core::owned_pixels scratch(f.frame->width, f.frame->height);
    playback_frame_render_request request;
    request.context = &f.context;
    request.host = &f.host;
    request.driver = &f.driver;
    request.target = f.frame.get();
    request.scratch = scratch.get();
    request.width = f.frame->width;
    request.height = f.frame->height;
    request.callbacks = f.callbacks;
    f.context.ready = true;
    ASSERT_TRUE(render_playback_frame(t, request).rendered);
}

TEST(PlaybackFrame, LayersAfterTheScenesPictureHideBehindItsGeometryWhenAsked) {
    // The 3D picture (blue) has geometry in the left two columns; a white layer over it
    // asking for occlusion shows only where the scene drew nothing. Under the picture,
    // or without the option, the layer ignores the depth.
    struct row {
        const char* name;
        int layer_z;
        bool occlude;
        std::vector<std::uint8_t> frame;
    };
    const row rows[] = {
        {"occluded above", 1, true, image_bytes({blue, blue, white, white, blue, blue, white, white})},
        {"not asked", 1, false, image_bytes({white, white, white, white, white, white, white, white})},
        {"below the picture", -1, true, image_bytes({blue, blue, blue, blue, blue, blue, blue, blue})},
    };
    for (const row& r : rows) {
        for (const bool postprocessed : {false, true}) {
            SCOPED_TRACE(testing::Message() << r.name << (postprocessed ? ", post-processed" : ""));
            frame_fixture f;
            f.driver.depth_columns = 2;
            framebuffer_layer layer = image_layer("w", "white1", r.layer_z, postprocessed);
            if (r.occlude) set_parameter(layer.keyframes[0].state.params, "occlude_by_scene", std::int32_t{1});
            f.scene().framebuffer_layers = {scene_layer(0, postprocessed), layer};
            play_frame(f, 1.0f);
            EXPECT_EQ(bytes_of(*f.frame), r.frame);
        }
    }
}

TEST(PlaybackFrame, TheDepthLeftFromBeforeIsFarWhereverTheScenesPictureDrewNothing) {
    // The procedural sky handed to the renderer clears the depth as it paints; without it the
    // frame's clear does, and so it does when no picture is drawn at all.
    struct row {
        const char* name;
        bool sky;
        float opacity;  // 0: the picture is left out; below 1: drawn on its own, then blended
        int columns;    // where the picture's geometry is
    };
    const row rows[] = {
        {"procedural sky", true, 1.0f, 2},
        {"procedural sky, picture blended", true, 0.5f, 3},
        {"procedural sky, no picture", true, 0.0f, 0},
        {"no sky", false, 1.0f, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        frame_fixture f;
        f.driver.depth_columns = r.columns;
        framebuffer_layer scene = scene_layer(0, false);
        scene.keyframes[0].state.opacity = r.opacity;
        f.scene().framebuffer_layers = {scene};
        f.scene().settings.sky_enabled = r.sky;
        f.context.depth.width = 4;
        f.context.depth.height = 2;
        f.context.depth.values.assign(8, 0.5f);
        play_frame(f, 1.0f);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(f.context.depth.values[i], i % 4 < r.columns ? 1.0f : 1e9f) << i;
    }
}

TEST(PlaybackFrame, AcceleratedLayersGetTheSceneDepthOnlyAfterThePicture) {
    auto accelerator = std::make_shared<fake_accelerator>();
    scoped_thread_accelerator scope({accelerator, true});
    frame_fixture f;
    f.scene().framebuffer_layers = {image_layer("under", "red", -1, false), scene_layer(0, false),
                                    image_layer("over", "red", 1, false)};
    for (framebuffer_layer& l : f.scene().framebuffer_layers) l.name = "gpu " + l.id;
    play_frame(f, 1.0f);
    ASSERT_EQ(accelerator->batches.size(), 2u);
    EXPECT_EQ(accelerator->batches[0].depth, nullptr);
    EXPECT_EQ(accelerator->batches[1].depth, &f.context.depth);
}

TEST(PlaybackFrame, TheScenesPictureBlendsThroughItsLayersOpacityAndMode) {
    // Blue picture over a frame-covering red layer; opacity 1 in "normal" draws the
    // picture straight, as before, and opacity 0 leaves it out.
    const renderer::color_u8 r{255, 0, 0, 255};
    const renderer::color_u8 b{0, 0, 255, 255};
    const auto expect = [](renderer::color_u8 c) { return std::vector<int>{c.r, c.g, c.b, c.a}; };
    struct row {
        float opacity;
        std::int32_t mode;
        std::vector<int> pixel;
        int scene_calls;
    };
    const row rows[] = {
        {1.0f, 0, blue, 1},
        {0.5f, 0, expect(blend_framebuffer_pixel(0, b, r, 0.5f, 0, 0)), 1},
        {0.0f, 0, red, 0},
        {1.0f, 3, {255, 0, 255, 255}, 1},  // add
        {0.5f, 4, expect(blend_framebuffer_pixel(4, b, r, 0.5f, 0, 0)), 1},  // multiply
    };
    for (const row& w : rows) {
        for (const bool postprocessed : {false, true}) {
            SCOPED_TRACE(testing::Message() << w.opacity << " mode " << w.mode << (postprocessed ? " grouped" : ""));
            frame_fixture f;
            framebuffer_layer scene = scene_layer(0, postprocessed);
            scene.keyframes[0].state.opacity = w.opacity;
            scene.keyframes[0].state.blend_mode = w.mode;
            f.scene().framebuffer_layers = {image_layer("under", "red", -1, postprocessed), scene};
            play_frame(f, 1.0f);
            EXPECT_EQ(f.driver.scene_calls, w.scene_calls);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 4; ++x) EXPECT_EQ(rgba(*f.frame, x, y), w.pixel) << x << "," << y;
            }
        }
    }
}

TEST(PlaybackFrame, TheScenesPictureTakesItsTurnAmongTheLayersAroundIt) {
    // Added at half opacity between a red layer below and a green pixel above: the green pixel
    // lies over the blend, every other pixel shows the blend over red.
    const renderer::color_u8 r{255, 0, 0, 255};
    const renderer::color_u8 b{0, 0, 255, 255};
    const renderer::color_u8 added = blend_framebuffer_pixel(3, b, r, 0.5f, 0, 0);
    for (const bool postprocessed : {false, true}) {
        SCOPED_TRACE(postprocessed ? "grouped" : "not grouped");
        frame_fixture f;
        framebuffer_layer scene = scene_layer(0, postprocessed);
        scene.keyframes[0].state.opacity = 0.5f;
        scene.keyframes[0].state.blend_mode = 3;
        f.scene().framebuffer_layers = {image_layer("under", "red", -1, postprocessed), scene,
                                        image_layer("over", "green1", 1, postprocessed, "original")};
        play_frame(f, 1.0f);
        EXPECT_EQ(f.driver.scene_calls, 1);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                const std::vector<int> pixel =
                    x == 0 && y == 0 ? green : std::vector<int>{added.r, added.g, added.b, added.a};
                EXPECT_EQ(rgba(*f.frame, x, y), pixel) << x << "," << y;
            }
        }
    }
}

TEST(PlaybackFrame, AScenePictureWithoutASkyStartsClearOnEveryFrame) {
    // The software renderer with nothing in view, added at half opacity over red: whatever the
    // picture's buffer held from before must not show through, on the first frame or the next.
    frame_fixture f;
    f.context.render_driver = nullptr;
    framebuffer_layer scene = scene_layer(0, false);
    scene.keyframes[0].state.opacity = 0.5f;
    scene.keyframes[0].state.blend_mode = 3;
    f.scene().framebuffer_layers = {image_layer("under", "red", -1, false), scene};
    for (const float t : {1.0f, 1.1f}) {
        f.host.scene_picture.assign(4u * 2u * 4u, 200);
        f.render_at(t);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) EXPECT_EQ(rgba(*f.frame, x, y), red) << t << " at " << x << "," << y;
        }
    }
}

TEST(PlaybackFrame, AFrameUnderAProceduralSkyShowsNothingOfWhatItHeld) {
    // The software renderer paints the procedural sky in its tiles. Where the 3D picture is the
    // first layer and goes straight into the frame, the sky covers every pixel and the frame is
    // not cleared first; a picture blended in (below full opacity, another mode) is drawn over a
    // cleared frame. Either way the frame's old bytes must not show.
    struct picture_case {
        const char* name;
        bool postprocess;
        float opacity;
        int blend_mode;
    };
    const picture_case cases[] = {
        {"straight in", false, 1.0f, 0},
        {"straight in, post-processed", true, 1.0f, 0},
        {"half opacity", false, 0.5f, 0},
        {"added", false, 1.0f, 3},
    };
    for (const picture_case& c : cases) {
        std::vector<std::uint8_t> over_clear;
        for (const std::uint8_t held : {std::uint8_t{0}, std::uint8_t{200}}) {
            frame_fixture f(24, 16);
            f.context.render_driver = nullptr;
            f.scene().settings.sky_enabled = true;
            framebuffer_layer picture = scene_layer(0, c.postprocess);
            picture.keyframes[0].state.opacity = c.opacity;
            picture.keyframes[0].state.blend_mode = c.blend_mode;
            f.scene().framebuffer_layers = {picture};
            std::fill_n(f.frame->pixels, 24 * 16 * 4, held);
            f.render_at(1.0f);
            if (held == 0) {
                over_clear = bytes_of(*f.frame);
            } else {
                EXPECT_EQ(bytes_of(*f.frame), over_clear) << c.name;
            }
        }
    }
}

TEST(PlaybackFrame, ACrossfadeKeepsEachScenesSkySnapshot) {
    // Two procedural skies that light their scenes: each keeps its own snapshot from frame to
    // frame within a sixth of a second instead of rendering over the other's.
    runtime_fixture f;
    for (const std::int32_t seed : {1, 2}) {
        scene_record& scene = f.add_scene(0.0, 10.0);
        scene.settings.sky_enabled = true;
        scene.settings.sky_affects_ambient = true;
        scene.settings.sky_seed = seed;
    }
    f.context.state.has_scene = true;
    f.context.state.transition = {true, scene_transition_type::crossfade, 0, 1, 0.5, 0, 0, 1, ""};
    ASSERT_TRUE(f.host.render_scene_transition(f.frame.get(), {}, 1.0));
    ASSERT_EQ(f.host.sky_caches.size(), 2u);
    const auto first = f.host.sky_caches;
    EXPECT_NE(first.at(0)->key, first.at(1)->key);
    ASSERT_TRUE(f.host.render_scene_transition(f.frame.get(), {}, 1.05));
    EXPECT_EQ(f.host.sky_caches, first);
}

TEST(PlaybackFrame, OtherActiveScenesAddOnlyTheirLayers) {
    frame_fixture f;
    f.scene().framebuffer_layers = {image_layer("below", "red", -1, false),
                                    image_layer("above", "white1", 1, false, "original"),
                                    scene_layer(0, false)};
    // The evaluated scene is the latest-starting one still running.
    f.add_scene(1.0, 10.0);
    scene_record& ended = f.add_scene(0.0, 3.0);
    ended.framebuffer_layers = {image_layer("late", "green1", 1, false, "original", 0.25f, 0.0f)};
    scene_record& disabled = f.add_scene(0.0, 10.0);
    disabled.enabled = false;
    disabled.framebuffer_layers = {image_layer("off", "green1", 1, false, "original", 0.5f, 0.0f)};
    f.render_at(5.0f);
    EXPECT_EQ(f.context.state.scene_index, 1u);
    EXPECT_EQ(f.driver.scene_calls, 1);
    EXPECT_EQ(bytes_of(*f.frame), image_bytes({white, red, red, red, red, red, red, red}));
}

TEST(PlaybackFrame, FrameTimingAndPhases) {
    frame_fixture f;
    std::vector<std::string> calls;
    f.callbacks.on_frame_phase = [&](frame_phase p, double ms, double wall) {
        calls.push_back(std::string(frame_phase_name(p)) + "@" + std::to_string(static_cast<int>(wall)));
        EXPECT_GE(ms, 0.0);
    };
    f.callbacks.on_render_perf_phase = [&](render_perf_phase p, double, double) {
        calls.push_back(render_perf_phase_name(p));
    };
    f.context.wall_seconds = 7.0f;
    f.context.playback_state = engine::playback_state::playing;
    f.context.last_frame_time = 0.0f;  // the first frame after a rewinding stop
    EXPECT_EQ(f.host.render_frame(2.0f, f.frame.get(), f.callbacks, false), 0.0f);
    f.context.ready = true;
    EXPECT_EQ(calls.size(), 0u);  // nothing evaluated while not ready
    EXPECT_EQ(bytes_of(*f.frame), std::vector<std::uint8_t>(32, 0));
    EXPECT_EQ(f.host.render_frame(2.5f, f.frame.get(), f.callbacks, false), 0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"Update@7", "Render@7", "Lighting", "Culling", "Geometry", "Raster"}));
    EXPECT_EQ(f.host.frame_counter, 1u);
    f.context.playback_state = engine::playback_state::paused;
    EXPECT_EQ(f.host.render_frame(3.0f, f.frame.get(), f.callbacks, false), 0.0f);
    EXPECT_EQ(f.context.last_frame_time, 3.0f);
}

TEST(PlaybackFrame, BuffersKeepTheirStorageWhileTheSizeHolds) {
    frame_fixture f;
    // The group opens over a layer already drawn, so it needs a buffer of its own.
    f.scene().framebuffer_layers = {image_layer("under", "red", -1, false),
                                    image_layer("A", "red2", 0, true, "original")};
    f.render_at(1.0f);
    const float* depth = f.context.depth.values.data();
    const std::uint8_t* group = f.host.layer_scratch.data();
    ASSERT_EQ(f.context.depth.values.size(), 8u);
    ASSERT_EQ(f.host.layer_scratch.size(), 32u);
    f.render_at(1.1f);
    EXPECT_EQ(f.context.depth.values.data(), depth);
    EXPECT_EQ(f.host.layer_scratch.data(), group);

    runtime_fixture other(3, 5);
    f.context.ready = true;
    f.host.render_frame(1.2f, other.frame.get(), f.callbacks, false);
    EXPECT_EQ(f.context.depth.width, 3);
    EXPECT_EQ(f.context.depth.height, 5);
    EXPECT_EQ(f.context.depth.values.size(), 15u);
    EXPECT_EQ(f.host.layer_scratch.size(), 60u);
}

TEST(ScratchPixels, ResizesAndZeroesOnlyOnAChangeOfSize) {
    core::large_bytes buffer;
    core::pixel_data view = scratch_pixels(buffer, 2, 3);
    ASSERT_EQ(buffer.size(), 24u);
    EXPECT_EQ(view.pixels, buffer.data());
    EXPECT_EQ(view.width, 2);
    view.pixels[5] = 7;
    EXPECT_EQ(scratch_pixels(buffer, 2, 3).pixels[5], 7);  // unchanged size keeps its bytes
    EXPECT_EQ(scratch_pixels(buffer, 3, 2).pixels[5], 7);  // same byte count, new shape
    EXPECT_EQ(scratch_pixels(buffer, 4, 4).pixels[5], 0);
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{-3, 2}, std::pair{4, -1}}) {
        const core::pixel_data empty = scratch_pixels(buffer, w, h);
        EXPECT_EQ(empty.pixels, nullptr);
        EXPECT_EQ(empty.width, 0);
        EXPECT_EQ(empty.height, 0);
        EXPECT_TRUE(buffer.empty());
    }
}

TEST(RenderPlaybackFrame, UnusableRequestsGiveOpaqueBlack) {
    runtime_fixture f;
    f.add_scene(0.0, 10.0);
    f.context.ready = true;
    core::owned_pixels scratch(4, 2);
    playback_frame_render_request request;
    request.context = &f.context;
    request.host = &f.host;
    request.target = f.frame.get();
    request.scratch = scratch.get();
    request.width = 4;
    request.height = 2;
    const std::vector<std::uint8_t> black = image_bytes({{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255},
                                                         {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255},
                                                         {0, 0, 0, 255}, {0, 0, 0, 255}});

    struct row {
        const char* name;
        void (*spoil)(playback_frame_render_request&, runtime_fixture&);
    };
    const row rows[] = {
        {"zero width", [](playback_frame_render_request& r, runtime_fixture&) { r.width = 0; }},
        {"negative height", [](playback_frame_render_request& r, runtime_fixture&) { r.height = -2; }},
        {"scratch of another size", [](playback_frame_render_request& r, runtime_fixture&) { r.width = 3; }},
        {"no scratch", [](playback_frame_render_request& r, runtime_fixture&) { r.scratch = nullptr; }},
        {"not ready", [](playback_frame_render_request&, runtime_fixture& g) { g.context.ready = false; }},
    };
    for (const row& r : rows) {
        playback_frame_render_request spoilt = request;
        f.context.ready = true;
        r.spoil(spoilt, f);
        test::fill(*f.frame, 1, 2, 3, 4);
        const playback_frame_render_result result = render_playback_frame(0.5f, spoilt);
        EXPECT_FALSE(result.rendered) << r.name;
        EXPECT_FLOAT_EQ(result.frame_seconds, 1.0f / 60.0f) << r.name;
        EXPECT_EQ(bytes_of(*f.frame), black) << r.name;
    }

    // No target at all: nothing happens.
    playback_frame_render_request none = request;
    none.target = nullptr;
    EXPECT_FALSE(render_playback_frame(0.5f, none).rendered);
}

TEST(RenderPlaybackFrame, ResizeMakesTheScratchAndTheDriverHostsTheFrame) {
    runtime_fixture f;
    store_textures(f.context.resource_manager);
    f.add_scene(0.0, 10.0).framebuffer_layers = {image_layer("r", "red", 1, false)};
    f.context.ready = true;
    core::owned_pixels scratch;
    fake_render_driver driver;
    int resizes = 0;
    playback_frame_render_request request;
    request.context = &f.context;
    request.host = &f.host;
    request.target = f.frame.get();
    request.scratch = scratch.get();
    request.width = 2;
    request.height = 1;
    request.resize = [&](int w, int h) {
        ++resizes;
        scratch = core::owned_pixels(w, h);
    };
    // Without a driver the 2x1 scratch is scaled into the 4x2 target.
    playback_frame_render_result r = render_playback_frame(0.5f, request);
    EXPECT_TRUE(r.rendered);
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(f.context.render_driver, nullptr);
    EXPECT_EQ(bytes_of(*f.frame), image_bytes({red, red, red, red, red, red, red, red}));

    request.driver = &driver;
    f.context.playback_state = engine::playback_state::playing;
    test::fill(*f.frame, 0, 0, 0, 0);
    r = render_playback_frame(0.75f, request);
    EXPECT_TRUE(r.rendered);
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(driver.frame_calls, 1);
    EXPECT_EQ(f.context.render_driver, &driver);
    EXPECT_FLOAT_EQ(r.frame_seconds, 0.25f);
    EXPECT_EQ(bytes_of(*f.frame), image_bytes({red, red, red, red, red, red, red, red}));

    driver.accept_frames = false;
    EXPECT_FALSE(render_playback_frame(1.0f, request).rendered);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
