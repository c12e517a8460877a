/*
 * Drives the GPU effect accelerator through its public calls: the id lookup, the layer check, and
 * render_effect, which draws a layer's effect with a texture from a resource manager and reads the
 * picture back into the caller's pixels. The upload counter is how the tests see inside, since it
 * tells whether a draw reached the texture stage. Tests on the shared accelerator read the counter
 * first and check differences, because earlier tests may have raised it. Tests that need a dead,
 * second or broken setup build their own device, which has to outlive the accelerator built on it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/worker_pool.h"
#include "engine/gpu/gpu_effect_routes.h"
#include "gpu_effect_parity.h"

namespace velmar::gamedev::runtime {
namespace {

using engine::framebuffer_layer;
using engine::playback::procedural_effect_context;
using testing::effect_context;
using testing::render_gpu_effect;
using testing::store_pattern_texture;

// The default id "wall" is the one the simpler tests store. A test that expects a picture from the
// shared accelerator passes its own texture id instead, so its upload counts do not depend on what
// another test cached.
framebuffer_layer effect_layer(const std::string& id, const std::string& texture = "wall") {
    framebuffer_layer layer;
    layer.source_type = engine::framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = id;
    layer.source_asset_id = texture;
    return layer;
}

// Copies width * height * 4 bytes, so rows must be packed without padding and an image with a size
// must have pixels. The cast comes first so that the product is computed in size_t rather than
// int.
std::vector<std::uint8_t> bytes(const core::pixel_data& image) {
    return {image.pixels, image.pixels + static_cast<std::size_t>(image.width) * image.height * 4};
}

// 1. The GPU set: 21 exact ids and where each goes; everything else, case variants and the
//    empty id included, goes nowhere.
TEST(GpuEffectRoutes, TheTwentyOneIdsAndNothingElse) {
    using k = gpu_effect_route_kind;
    // The prefix is part of the match, and dropping it is not allowed everywhere: "tunnel" and
    // "effect.tunnel" share a route, while "starfield" without its prefix has none. The trailing
    // space in "effect.tunnel " shows that ids are not trimmed.
    const struct {
        const char* id;
        k route;
        int kind;
    } cases[] = {
        {"effect.tunnel", k::tunnel, 0},          {"tunnel", k::tunnel, 0},
        {"effect.glitch_vhs", k::image_glitch, 0}, {"glitch_vhs", k::image_glitch, 0},
        {"effect.glitch_breakup", k::image_glitch, 1}, {"glitch_breakup", k::image_glitch, 1},
        {"effect.starfield", k::celestial, 0},    {"effect.meteor_shower", k::celestial, 1},
        {"effect.nebula", k::celestial, 2},       {"effect.celestial_glow", k::celestial, 3},
        {"effect.star_trails", k::celestial, 5},  {"rings", k::procedural_stack, 0},
        {"effect.rings", k::procedural_stack, 0}, {"flare_particles", k::procedural_stack, 1},
        {"effect.flare_particles", k::procedural_stack, 1}, {"cube_particles", k::procedural_stack, 2},
        {"effect.cube_particles", k::procedural_stack, 2}, {"wired_cube_particles", k::procedural_stack, 3},
        {"effect.wired_cube_particles", k::procedural_stack, 3}, {"effect.blobs_3d", k::procedural_stack, 4},
        {"blobs_3d", k::procedural_stack, 4},
        // not accelerated
        {"starfield", k::none, 0},                {"effect.aurora", k::none, 0},
        {"effect.caustics", k::none, 0},          {"effect.blobs_2d", k::none, 0},
        {"effect.clouds", k::none, 0},            {"effect.lens_flare", k::none, 0},
        {"twirl", k::none, 0},                    {"plasma", k::none, 0},
        {"model_particles", k::none, 0},          {"checker_scroll", k::none, 0},
        {"textured_sphere", k::none, 0},          {"Effect.Tunnel", k::none, 0},
        {"effect.tunnel ", k::none, 0},           {"", k::none, 0},
    };
    for (const auto& c : cases) {
        const gpu_effect_route route = find_gpu_effect_route(c.id);
        EXPECT_EQ(route.route, c.route) << '"' << c.id << '"';
        // The kind means something only together with a route, so the 0 in the rows that go
        // nowhere is filler and is not compared.
        if (c.route != k::none) {
            EXPECT_EQ(route.kind, c.kind) << c.id;
        }
    }
}

// 2. An accelerator on a device that never came up: every pass fails with its exact line (the
//    tunnel silently), the object still answers, and the operations refuse.
TEST(Dx11ProceduralAccelerator, PassesThatFailWriteTheirLinesAndTheOperationsRefuse) {
    dx11_device dead;
    ::testing::internal::CaptureStderr();
    // The constructor itself tries to build the passes and writes the failures, so the capture has
    // to be running before this line.
    dx11_procedural_accelerator accelerator(dead);
    const std::string log = ::testing::internal::GetCapturedStderr();
    const std::string why = "DX11 device or pixel shader source is unavailable";
    // Comparing the whole log fixes the order of the seven lines too, and rules out an eighth,
    // which is how the tunnel's silence is checked here.
    EXPECT_EQ(log, "[dx11] celestial shader initialization failed: " + why + "\n" +
                       "[dx11] linear image glitch shader initialization failed: " + why + "\n" +
                       "[dx11] nearest image glitch shader initialization failed: " + why + "\n" +
                       "[dx11] linear layer compositor initialization failed: " + why + "\n" +
                       "[dx11] nearest layer compositor initialization failed: " + why + "\n" +
                       "[dx11] postprocess shader initialization failed: " + why + "\n" +
                       "[dx11] procedural stack shader initialization failed: " + why + "\n");

    engine::assets::resource_manager resources;
    // The texture is present, so the refusal below cannot be blamed on a missing image.
    store_pattern_texture(resources, "wall", 8, 8, 1);
    const framebuffer_layer layer = effect_layer("effect.tunnel");
    core::owned_pixels target(4, 4);
    // 64 is 4 x 4 pixels of 4 bytes. A known fill lets the test tell an untouched target from one
    // that was cleared before the refusal.
    std::memset(target->pixels, 7, 64);
    EXPECT_FALSE(accelerator.render_effect("effect.tunnel", effect_context(target.get(), layer, 0.5, &resources)));
    EXPECT_EQ(bytes(*target), std::vector<std::uint8_t>(64, 7));
    EXPECT_EQ(accelerator.texture_uploads(), 0u);
    // supports_layer needs no GPU.
    EXPECT_TRUE(accelerator.supports_layer(layer));
}

// 3. supports_layer reads only the layer: enabled, and an image with an asset id or an effect
//    of the GPU set.
TEST(Dx11ProceduralAccelerator, SupportsLayerTable) {
    // The device is never created, which is enough here because the answer depends on the layer
    // alone. The capture only keeps the constructor's failure lines out of the test output.
    dx11_device dead;
    ::testing::internal::CaptureStderr();
    dx11_procedural_accelerator accelerator(dead);
    ::testing::internal::GetCapturedStderr();
    namespace source = engine::framebuffer_layer_source_type;
    // The last two rows fill in both an asset id and an accelerated effect id and are still turned
    // down: the source type decides which field counts, and a type that is neither image nor
    // effect has none that does.
    const struct {
        const char* what;
        bool enabled;
        int source_type;
        const char* asset;
        const char* effect;
        bool supported;
    } cases[] = {
        {"image with asset", true, source::image, "photo", "", true},
        {"image without asset", true, source::image, "", "", false},
        {"disabled image", false, source::image, "photo", "", false},
        {"tunnel effect", true, source::procedural_effect, "", "effect.tunnel", true},
        {"blobs_3d effect", true, source::procedural_effect, "", "blobs_3d", true},
        {"aurora effect", true, source::procedural_effect, "", "effect.aurora", false},
        {"empty effect id", true, source::procedural_effect, "", "", false},
        {"disabled effect", false, source::procedural_effect, "", "effect.tunnel", false},
        {"scene layer", true, source::scene_3d, "photo", "effect.tunnel", false},
        {"unknown source type", true, 7, "photo", "effect.tunnel", false},
    };
    for (const auto& c : cases) {
        framebuffer_layer layer;
        layer.enabled = c.enabled;
        layer.source_type = c.source_type;
        layer.source_asset_id = c.asset;
        layer.effect_id = c.effect;
        // This row also names a texture for the alpha source, to show that a mask id does not
        // stand in for the missing asset id.
        if (std::string(c.what) == "image without asset") {
            engine::set_parameter(layer.params, "alpha_source_texture_id", std::string("mask"));
        }
        EXPECT_EQ(accelerator.supports_layer(layer), c.supported) << c.what;
    }
}

// 4. The refusals of render_effect: each leaves the target's bytes as they were.
TEST(Dx11ProceduralAccelerator, RenderEffectRefusalsLeaveTheTargetUntouched) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    engine::assets::resource_manager resources;
    store_pattern_texture(resources, "wall", 8, 8, 2);
    // The rows cover three stages at which a draw can stop: the id has no route, the texture
    // cannot be found, or there is no manager to ask. Each row spoils one thing and leaves the
    // rest usable.
    const struct {
        const char* what;
        const char* id;
        const char* texture;
        bool with_resources;
    } cases[] = {
        {"effect outside the GPU set", "effect.aurora", "wall", true},
        {"unregistered id", "no.such.effect", "wall", true},
        {"case differs", "Effect.Tunnel", "wall", true},
        {"texture the manager does not hold", "effect.tunnel", "missing", true},
        {"effect_texture_id the manager does not hold", "effect.tunnel", "wall", true},
        {"no texture id at all", "effect.tunnel", "", true},
        {"no resource manager", "effect.tunnel", "wall", false},
    };
    for (const auto& c : cases) {
        framebuffer_layer layer = effect_layer(c.id, c.texture);
        // The layer still names the stored "wall" as its asset, so a refusal here proves that a
        // bad effect_texture_id is not quietly replaced by the asset's texture.
        if (std::string(c.what) == "effect_texture_id the manager does not hold") {
            engine::set_parameter(layer.params, "effect_texture_id", std::string("missing"));
        }
        core::owned_pixels target(6, 5);
        std::memset(target->pixels, 9, 6 * 5 * 4);
        const procedural_effect_context context =
            effect_context(target.get(), layer, 1.0, c.with_resources ? &resources : nullptr);
        EXPECT_FALSE(accelerator.render_effect(c.id, context)) << c.what;
        EXPECT_EQ(bytes(*target), std::vector<std::uint8_t>(6 * 5 * 4, 9)) << c.what;
    }
    // No target, and a target without a size.
    const framebuffer_layer layer = effect_layer("effect.tunnel");
    EXPECT_FALSE(accelerator.render_effect("effect.tunnel", effect_context(nullptr, layer, 1.0, &resources)));
    core::pixel_data empty;
    EXPECT_FALSE(accelerator.render_effect("effect.tunnel", effect_context(&empty, layer, 1.0, &resources)));
}

// 5. A target with a size but no pixels is rendered on the GPU (its texture is uploaded) and
//    refused at the read-back; one of the right size then succeeds.
TEST(Dx11ProceduralAccelerator, ReadBackRefusesATargetWithoutPixels) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    engine::assets::resource_manager resources;
    store_pattern_texture(resources, "readback_wall", 8, 8, 3, true);
    const framebuffer_layer layer = effect_layer("tunnel", "readback_wall");
    // The accelerator is shared between tests, so only the growth from this value says anything
    // about this draw.
    const std::uint64_t before = accelerator.texture_uploads();
    // Width and height without pixels: enough to size the GPU work, but with nowhere to copy the
    // result.
    core::pixel_data header;
    header.width = 16;
    header.height = 12;
    EXPECT_FALSE(accelerator.render_effect("tunnel", effect_context(&header, layer, 0.25, &resources)));
    EXPECT_EQ(accelerator.texture_uploads(), before + 1) << "the effect was not rendered before the read-back";

    // Same size, layer and time as the refused draw, now with memory behind it, so the failed
    // read-back must not have left the accelerator unusable.
    core::owned_pixels target(16, 12);
    EXPECT_TRUE(accelerator.render_effect("tunnel", effect_context(target.get(), layer, 0.25, &resources)));
    const std::vector<std::uint8_t> b = bytes(*target);
    EXPECT_NE(b, std::vector<std::uint8_t>(b.size(), 0)) << "nothing was drawn";
}

// 6. The texture cache uploads once per revision and size.
TEST(Dx11ProceduralAccelerator, TextureCacheUploadsOnlyOnANewRevisionOrSize) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    engine::assets::resource_manager resources;
    store_pattern_texture(resources, "cached_wall", 8, 8, 4, true);
    const framebuffer_layer layer = effect_layer("effect.tunnel", "cached_wall");
    core::owned_pixels target(8, 8);
    // The time changes between some draws while the texture does not, so a new frame alone must
    // not cause an upload.
    const auto render = [&](double t) {
        return accelerator.render_effect("effect.tunnel", effect_context(target.get(), layer, t, &resources));
    };
    const std::uint64_t start = accelerator.texture_uploads();
    // These draws are asserted because a failed one would make the counts that follow meaningless.
    ASSERT_TRUE(render(0.0));
    ASSERT_TRUE(render(0.5));
    EXPECT_EQ(accelerator.texture_uploads(), start + 1) << "same revision uploaded again";

    // Storing under the same id replaces the image, so the cache cannot go by id alone. The first
    // draw after this uploads and the second does not, which gives start + 2 rather than start +
    // 3.
    store_pattern_texture(resources, "cached_wall", 8, 8, 5, true);  // new revision, same size
    ASSERT_TRUE(render(0.5));
    const std::vector<std::uint8_t> second = bytes(*target);
    ASSERT_TRUE(render(0.5));
    EXPECT_EQ(accelerator.texture_uploads(), start + 2);

    // 4 x 16 holds 64 texels, just as 8 x 8 does, so a cache that compared only the amount of data
    // would see no change of size.
    store_pattern_texture(resources, "cached_wall", 4, 16, 5, true);  // another size
    ASSERT_TRUE(render(0.5));
    EXPECT_EQ(accelerator.texture_uploads(), start + 3);
    EXPECT_NE(bytes(*target), second) << "the old GPU copy was drawn";
}

// 7. Eight pool threads rendering at once queue on the mutex and give the serial bytes.
TEST(Dx11ProceduralAccelerator, PoolThreadsAtOnceGiveTheSerialBytes) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    engine::assets::resource_manager resources;
    store_pattern_texture(resources, "pool_wall", 16, 16, 6, true);
    const framebuffer_layer layer = effect_layer("effect.tunnel", "pool_wall");
    constexpr int jobs = 24;
    // Widths run from 9 to 13 and heights are 2 more, so job 7 draws 11 x 13. Neighbouring jobs
    // differ in size, and a render target left over from another thread's job would show up as
    // wrong bytes.
    const auto size_of = [](int i) { return 9 + i % 5; };
    std::vector<std::vector<std::uint8_t>> serial(jobs);
    for (int i = 0; i < jobs; ++i) {
        core::owned_pixels target(size_of(i), size_of(i) + 2);
        ASSERT_TRUE(accelerator.render_effect("effect.tunnel", effect_context(target.get(), layer, 0.1 * i, &resources)));
        serial[i] = bytes(*target);
    }
    std::vector<std::vector<std::uint8_t>> parallel(jobs);
    // Ints rather than bools: std::vector<bool> packs its elements into shared words, and threads
    // writing neighbouring flags would race.
    std::vector<int> ok(jobs, 0);
    core::worker_pool pool;
    pool.ensure_threads(8);
    // Each job writes only to its own slots, which were sized beforehand, so the vectors need no
    // lock. The loop below reads them straight away and so relies on this call returning after the
    // last job.
    pool.parallel_for(jobs, [&](int i) {
        core::owned_pixels target(size_of(i), size_of(i) + 2);
        ok[i] = accelerator.render_effect("effect.tunnel", effect_context(target.get(), layer, 0.1 * i, &resources));
        parallel[i] = bytes(*target);
    });
    for (int i = 0; i < jobs; ++i) {
        EXPECT_TRUE(ok[i]) << "job " << i;
        EXPECT_EQ(parallel[i], serial[i]) << "job " << i;
    }
}

// 8. An accelerator on a second device, working on its own thread beside the shared one, shares
//    nothing and draws the same pictures.
TEST(Dx11ProceduralAccelerator, ASecondAcceleratorOnASecondDeviceWorksBesideTheFirst) {
    TINDREL_SHARED_ACCELERATOR(first);
    engine::assets::resource_manager resources;
    store_pattern_texture(resources, "two_wall", 16, 16, 7, true);
    const framebuffer_layer layer = effect_layer("effect.tunnel", "two_wall");
    constexpr int frames = 12;
    std::vector<std::vector<std::uint8_t>> from_second(frames);
    // A plain bool is enough because the exporter thread alone writes it while running, and this
    // thread reads it only after the join.
    bool second_ok = true;
    std::thread exporter([&] {
        dx11_device device;
        std::string reason;
        if (!device.create(&reason)) {
            second_ok = false;
            return;
        }
        {
            // The inner block ends the accelerator's life before device.release() takes away the
            // device it was built on.
            dx11_procedural_accelerator second(device);
            for (int i = 0; i < frames; ++i) {
                core::owned_pixels target(20, 14);
                // The draw stands to the left of &&, so it still runs after an earlier frame has
                // failed and from_second gets its entry.
                second_ok = second.render_effect("effect.tunnel",
                                                 effect_context(target.get(), layer, 0.2 * i, &resources)) &&
                            second_ok;
                from_second[i] = bytes(*target);
            }
            // Twelve frames, one upload. The count is absolute because this accelerator is new,
            // and it also shows that the texture is not borrowed from the first one's cache.
            EXPECT_EQ(second.texture_uploads(), 1u);
        }
        device.release();
    });
    std::vector<std::vector<std::uint8_t>> from_first(frames);
    for (int i = 0; i < frames; ++i) {
        core::owned_pixels target(20, 14);
        // EXPECT, not ASSERT: an early return here would destroy a std::thread that is still
        // joinable, which terminates the program.
        EXPECT_TRUE(first.render_effect("effect.tunnel", effect_context(target.get(), layer, 0.2 * i, &resources)));
        from_first[i] = bytes(*target);
    }
    exporter.join();
    ASSERT_TRUE(second_ok);
    EXPECT_EQ(from_first, from_second);
}

// 9. A pass whose source does not compile: the tunnel stays empty without a line, a glitch pass
//    writes its line with the compiler's text; the passes that did compile keep working.
TEST(Dx11ProceduralAccelerator, ABrokenShaderOnlyDisablesItsOwnPass) {
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    accelerator_shader_sources sources;
    // Only these two sources are replaced; the others keep the values the struct starts with.
    sources.tunnel = "#version 450 core\nnot glsl at all\n";
    sources.image_glitch = "#version 450 core\nvoid main() { undefined_name = 1.0; }\n";
    ::testing::internal::CaptureStderr();
    {
        dx11_procedural_accelerator accelerator(device, sources);
        const std::string log = ::testing::internal::GetCapturedStderr();
        const std::string linear = "[dx11] linear image glitch shader initialization failed: ";
        const std::string nearest = "[dx11] nearest image glitch shader initialization failed: ";
        // rfind with position 0 is a starts-with test. The celestial line comes before this one
        // when that pass fails, so finding the glitch line first also shows that the celestial
        // pass compiled.
        ASSERT_EQ(log.rfind(linear, 0), 0u) << log;
        // The newline in front demands that the second message starts a line of its own.
        EXPECT_NE(log.find("\n" + nearest), std::string::npos) << log;
        // The two prefixes and two newlines alone would give exactly this length, so anything
        // longer must include some reason text.
        EXPECT_GT(log.size(), linear.size() + nearest.size() + 2) << "no compiler text: " << log;
        EXPECT_EQ(log.find("tunnel"), std::string::npos) << log;
        EXPECT_EQ(log.back(), '\n');

        engine::assets::resource_manager resources;
        store_pattern_texture(resources, "wall", 8, 8, 8);
        const framebuffer_layer layer = effect_layer("effect.tunnel");
        core::owned_pixels target(4, 4);
        ::testing::internal::CaptureStderr();
        // The tunnel is tried again when it is first used, so stderr is captured a second time to
        // cover that attempt as well.
        EXPECT_FALSE(accelerator.render_effect("effect.tunnel", effect_context(target.get(), layer, 0.0, &resources)));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the tunnel's late creation wrote a line";
    }
    device.release();
}

}  // namespace
}  // namespace velmar::gamedev::runtime
