// The procedural stack (rings, flare particles, solid and wired cube particles,
// 3D blobs) on the GPU against the CPU renderers: parity over parameter tables,
// the refusals that leave the CPU to draw, hostile values and pool threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/owned_pixels.h"
#include "core/worker_pool.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/hostile_parameter_values.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/gpu/gpu_procedural_stack_shader.h"
#include "engine/project/parameter.h"
#include "platform/gpu/dx11_fullscreen_pass.h"
#include "platform/gpu/dx11_render_texture.h"
#include "platform/gpu/dx11_storage_buffer.h"
#include "gpu_effect_parity.h"

namespace velmar::gamedev::runtime {
namespace {

namespace pb = engine::playback;
using param_value = std::variant<std::int32_t, float, std::string>;
using param_list = std::vector<std::pair<const char*, param_value>>;

// Builds the layer that both renderers read. Parameters missing from the list stay unset, so an
// empty list gives the "defaults" rows.
engine::framebuffer_layer stack_layer(const char* id, const param_list& params) {
    engine::framebuffer_layer layer;
    layer.source_type = engine::framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = id;
    // The variant goes in as the table wrote it, so the literal decides the stored type: 32
    // arrives as an int32, 4.0f as a float. Keep the right literal when adding a row.
    for (const auto& [key, value] : params) engine::set_parameter(layer.params, key, value);
    return layer;
}

// Two small path textures, an environment and an image without pixels, for the textured blobs.
const engine::assets::resource_manager& blob_resources() {
    // Declared before filled, because the lambda below writes into it. Both are function statics:
    // the textures are stored once, on the first call, and every later test gets the same manager.
    static engine::assets::resource_manager resources;
    static const bool filled = [] {
        testing::store_pattern_texture(resources, "skin_a", 16, 8, 3, true);
        testing::store_pattern_texture(resources, "skin_b", 5, 7, 9, true);
        testing::store_pattern_texture(resources, "sky", 32, 16, 21, true);
        // A name that is stored but has no pixels, unlike "nowhere" or "gone", which are never
        // stored. The two must draw differently: row 26 expects the path colours, row 27 expects
        // white.
        resources.store_texture("empty", core::pixel_data{nullptr, 0, 0});
        return true;
    }();
    (void)filled;
    return resources;
}

// One row of a parity table. The name is what a failure prints; the id is used with and without
// the "effect." prefix, so both spellings get looked up.
struct parity_case {
    const char* name;
    const char* id;
    int width;
    int height;
    double time;
    param_list params;
    // Goes to the layer's source_asset_id and not into its parameters. Only row 25 sets it, to
    // give the blobs a texture by that route as well as by parameter.
    const char* source_asset = "";
};

// Every row renders on both paths; the GPU must answer true and match.
void expect_stack_parity(dx11_procedural_accelerator& acc, const parity_case& c) {
    // One layer, size, time and set of resources serves both renderers, so a difference can only
    // come from the renderers themselves.
    engine::framebuffer_layer layer = stack_layer(c.id, c.params);
    layer.source_asset_id = c.source_asset;
    bool ok = false;
    const core::owned_pixels gpu =
        testing::render_gpu_effect(acc, c.id, layer, c.width, c.height, c.time, &blob_resources(), &ok);
    // ASSERT returns from this helper only, so the loop in the calling test still runs its
    // remaining rows.
    ASSERT_TRUE(ok) << c.name << ": the GPU refused";
    const core::owned_pixels cpu = testing::render_cpu_effect(c.id, layer, c.width, c.height, c.time, &blob_resources());
    // A flat picture would prove nothing (the one-pixel case aside).
    if (c.width * c.height > 1) {
        // Compares every pixel's four bytes with the first pixel's and stops at the first
        // difference. Two renderers that both drew nothing would otherwise match perfectly. With a
        // single pixel the loop has nothing to compare and flat would stay true, hence the guard
        // around it.
        bool flat = true;
        for (int i = 1; flat && i < c.width * c.height; ++i) flat = std::memcmp(cpu->pixels + 4 * i, cpu->pixels, 4) == 0;
        EXPECT_FALSE(flat) << c.name << ": the case shows nothing";
    }
    const testing::parity_stats stats = testing::compare_parity(*gpu, *cpu);
    testing::expect_parity(stats, c.name, false);
}

// 1. Rings: defaults, the inspector's edges, odd sizes.
TEST(GpuProceduralStack, RingsMatchTheCpu) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // Row 02 pairs speed -4 with the densest settings and row 03 speed 4 with the sparsest, so
    // both directions of time and both ends of the frequency and spoke ranges are covered in two
    // rows.
    const parity_case cases[] = {
        {"01 rings, defaults", "rings", 64, 64, 0.7, {}},
        {"02 rings, fast, dense, many spokes, bright", "effect.rings", 48, 32, 2.25,
         {{"effect_speed", -4.0f}, {"effect_ring_frequency", 128.0f}, {"effect_spokes", 64.0f}, {"effect_intensity", 4.0f}}},
        {"03 rings, slowest ring, no spokes, dim", "rings", 33, 17, 1.0,
         {{"effect_speed", 4.0f}, {"effect_ring_frequency", 1.0f}, {"effect_spokes", 0.0f}, {"effect_intensity", 0.5f}}},
        {"04 rings, one pixel", "rings", 1, 1, 0.3, {}},
        {"05 rings, wide frame", "rings", 256, 144, 3.5, {}},
    };
    for (const parity_case& c : cases) expect_stack_parity(acc, c);
}

// 2. Flare particles: the placement is the CPU's, the blend order too.
TEST(GpuProceduralStack, FlaresMatchTheCpu) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // The spot count is rows times columns. Row 07 asks for 32 x 32 = 1024, the most that is
    // accepted, and row 10 for a single spot. Row 08 combines a zero direction, zero speed and
    // zero lifetime, degenerate inputs on which both paths must still agree.
    const parity_case cases[] = {
        {"06 flares, defaults", "flare_particles", 64, 64, 0.4, {}},
        {"07 flares, 32 x 32 = 1024 spots, large and bright", "effect.flare_particles", 64, 48, 1.3,
         {{"effect_rows", 32}, {"effect_columns", 32}, {"effect_radius", 64.0f}, {"effect_intensity", 4.0f}}},
        {"08 flares, no direction, no speed, lifetime 0", "flare_particles", 40, 40, 2.0,
         {{"effect_direction_x", 0.0f}, {"effect_direction_y", 0.0f}, {"effect_speed", 0.0f}, {"effect_lifetime", 0.0f},
          {"effect_emitter_x", 0.5f}, {"effect_emitter_y", 0.5f}}},
        {"09 flares, emitter on the image, time backwards, white, sizes 0 to 4", "flare_particles", 50, 30, -3.7,
         {{"effect_emitter_x", 0.2f}, {"effect_emitter_y", 0.6f}, {"effect_color_r", 255.0f}, {"effect_color_g", 255.0f},
          {"effect_color_b", 0.0f}, {"effect_size_start", 0.0f}, {"effect_size_end", 4.0f},
          {"effect_motion_distortion", 4.0f}, {"effect_motion_frequency", 24.0f}, {"effect_speed", 4.0f}}},
        {"10 flares, one row, one column, radius below a pixel", "flare_particles", 16, 16, 0.55,
         {{"effect_rows", 1}, {"effect_columns", 1}, {"effect_radius", 0.4f}, {"effect_emitter_x", 0.5f},
          {"effect_emitter_y", 0.5f}}},
        {"11 flares, wide frame", "flare_particles", 256, 144, 5.0, {}},
    };
    for (const parity_case& c : cases) expect_stack_parity(acc, c);
}

// 3. Solid cubes: the scanline walk and the depth test of the CPU fill.
TEST(GpuProceduralStack, SolidCubesMatchTheCpu) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // Row 13 asks for 0 cubes and row 14 for 96, the two ends of what the GPU accepts; 97 is
    // refused in test 6. Count 0 has to show a cube, or the flatness check fails.
    const parity_case cases[] = {
        {"12 solid cubes, defaults", "cube_particles", 64, 64, 0.9, {}},
        {"13 solid cubes, count 0 draws one, large, full specular", "effect.cube_particles", 48, 48, 1.7,
         {{"effect_count", 0}, {"effect_scale", 1.5f}, {"effect_specular", 4.0f}}},
        {"14 solid cubes, 96, reversed, wild motion", "cube_particles", 64, 40, 3.1,
         {{"effect_count", 96}, {"effect_speed", -4.0f}, {"effect_motion_distortion", 4.0f},
          {"effect_motion_frequency", 24.0f}, {"effect_size_start", 0.0f}, {"effect_size_end", 4.0f}}},
        {"15 solid cubes, frozen, small", "cube_particles", 37, 23, 12.0, {{"effect_speed", 0.0f}, {"effect_scale", 0.5f}}},
        {"16 solid cubes, wide frame", "cube_particles", 256, 144, 2.2, {}},
    };
    for (const parity_case& c : cases) expect_stack_parity(acc, c);
}

// 4. Wired cubes: the anti-aliased segments blended in order with integer "over".
TEST(GpuProceduralStack, WiredCubesMatchTheCpu) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // Row 18 has intensity 0, yet it must pass the flatness check too, so the black lines have to
    // differ from what lies behind them in at least one of the four channels.
    const parity_case cases[] = {
        {"17 wired cubes, defaults", "wired_cube_particles", 64, 64, 0.6, {}},
        {"18 wired cubes, 96, black lines", "effect.wired_cube_particles", 64, 48, 1.9,
         {{"effect_count", 96}, {"effect_intensity", 0.0f}}},
        {"19 wired cubes, count 0 draws one, large, bright", "wired_cube_particles", 40, 40, 0.25,
         {{"effect_count", 0}, {"effect_scale", 4.0f}, {"effect_intensity", 4.0f}, {"effect_size_start", 4.0f}}},
        {"20 wired cubes, tiny, reversed", "wired_cube_particles", 30, 20, 4.4,
         {{"effect_scale", 0.1f}, {"effect_speed", -4.0f}, {"effect_motion_distortion", 4.0f}}},
        {"21 wired cubes, wide frame", "wired_cube_particles", 256, 144, 1.1, {}},
    };
    for (const parity_case& c : cases) expect_stack_parity(acc, c);
}

// 5. 3D blobs: the CPU's distance grid, march, shadow, paths and textures.
TEST(GpuProceduralStack, BlobsMatchTheCpu) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // Path counts are held to 2 or 3: row 23 asks for 5 and gets 3, row 24 asks for 1 and gets 2.
    // Rows 25 to 27 take the three texture situations in turn: found, not stored, and stored
    // without pixels.
    const parity_case cases[] = {
        {"22 blobs, defaults", "blobs_3d", 64, 48, 0.8, {}},
        {"23 blobs, 32 spheres, path count 5 used as 3, large, fused", "effect.blobs_3d", 64, 64, 2.6,
         {{"effect_blob_count", 32}, {"effect_blob_path_count", 5}, {"effect_blob_radius", 0.3f},
          {"effect_blob_fusion", 1.0f}}},
        {"24 blobs, one sphere, path count 1 used as 2, no shine", "blobs_3d", 32, 32, 0.1,
         {{"effect_blob_count", 1}, {"effect_blob_path_count", 1}, {"effect_blob_shininess", 0.0f},
          {"effect_shadow_strength", 1.0f}}},
        {"25 blobs, textured paths and environment", "blobs_3d", 48, 48, 1.4,
         {{"effect_path_2_texture_id", std::string("skin_b")}, {"effect_environment_texture_id", std::string("sky")},
          {"effect_environment_mix", 1.0f}, {"effect_texture_rotation", 0.5f}},
         "skin_a"},
        {"26 blobs, missing textures draw the path colours", "blobs_3d", 40, 30, 3.3,
         {{"effect_path_1_texture_id", std::string("nowhere")}, {"effect_path_3_texture_id", std::string("gone")},
          {"effect_environment_texture_id", std::string("")}}},
        {"27 blobs, images without pixels read white", "blobs_3d", 40, 40, 2.1,
         {{"effect_path_2_texture_id", std::string("empty")}, {"effect_environment_texture_id", std::string("empty")},
          {"effect_environment_mix", 0.8f}}},
        {"28 blobs, wide frame", "blobs_3d", 256, 144, 1.9, {}},
    };
    for (const parity_case& c : cases) expect_stack_parity(acc, c);
}

// 6. What the GPU cannot hold is refused and left to the CPU: more than 1024
// flares, more than 96 cubes, no layer. The target keeps its bytes.
TEST(GpuProceduralStack, RefusesWhatTheBlockCannotHoldAndLeavesTheTarget) {
    TINDREL_SHARED_ACCELERATOR(acc);
    struct refusal {
        const char* name;
        const char* id;
        param_list params;
    };
    // Two rows sit just past a limit: 33 x 32 = 1056 flares against 1024, and 97 cubes against 96.
    // The others, 6400 flares and 200 cubes, are far beyond it.
    const refusal cases[] = {
        {"40 x 160 flares", "flare_particles", {{"effect_rows", 40}, {"effect_columns", 160}}},
        {"33 x 32 flares", "flare_particles", {{"effect_rows", 33}, {"effect_columns", 32}}},
        {"97 solid cubes", "cube_particles", {{"effect_count", 97}}},
        {"200 wired cubes", "wired_cube_particles", {{"effect_count", 200}}},
    };
    for (const refusal& r : cases) {
        engine::framebuffer_layer layer = stack_layer(r.id, r.params);
        core::owned_pixels target(9, 7);
        // 37 is odd, so the values do not repeat within 256 steps and all 252 bytes of the 9 x 7
        // image differ (5, 42, 79, 116 and so on). A cleared, filled or shifted target cannot pass
        // for the old one.
        for (int i = 0; i < 9 * 7 * 4; ++i) target->pixels[i] = static_cast<std::uint8_t>(i * 37 + 5);
        const std::vector<std::uint8_t> before(target->pixels, target->pixels + 9 * 7 * 4);
        EXPECT_FALSE(acc.render_effect(r.id, testing::effect_context(target.get(), layer, 0.5, nullptr))) << r.name;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), target->pixels)) << r.name << " touched the target";
    }
    core::owned_pixels target(4, 4);
    // Only the target is set; the layer stays as the context's default leaves it. The call has to
    // answer false before it reads any parameter.
    pb::procedural_effect_context no_layer;
    no_layer.target = target.get();
    EXPECT_FALSE(acc.render_effect("rings", no_layer));
}

// 7. The last counts the block holds are drawn, not refused.
TEST(GpuProceduralStack, DrawsUpToTheLimits) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // 1 x 1024 reaches the same total as the 32 x 32 of row 07, which shows that the limit is on
    // the product and not on rows or columns separately.
    const parity_case cases[] = {
        {"29 flares, 1 x 1024", "flare_particles", 32, 32, 0.9, {{"effect_rows", 1}, {"effect_columns", 1024}}},
        {"30 solid cubes, 96", "cube_particles", 32, 32, 0.9, {{"effect_count", 96}}},
        {"31 wired cubes, 96", "wired_cube_particles", 32, 32, 0.9, {{"effect_count", 96}}},
    };
    for (const parity_case& c : cases) expect_stack_parity(acc, c);
}

// 8. Hostile values in every parameter of the five effects (and in the time):
// no crash, no undefined cast on the CPU side (the sanitizer build checks),
// no unbounded shader loop; a refusal leaves the target as it was.
TEST(GpuProceduralStack, HostileValuesNeverFault) {
    TINDREL_SHARED_ACCELERATOR(acc);
    const auto values = pb::test::hostile_parameter_values();
    // -1e300 is finite as a double but far outside the range of a float (about 3.4e38), so it
    // tests the narrowing, while infinity tests the non-finite path.
    const double times[] = {1.5, std::numeric_limits<double>::infinity(), -1e300};
    const char* ids[] = {"rings", "flare_particles", "cube_particles", "wired_cube_particles", "blobs_3d"};
    // Texture and per-path keys of the blobs, tried in addition to the parameters the registry
    // lists for them.
    const char* extra_keys[] = {"effect_path_1_texture_id", "effect_path_2_texture_id", "effect_environment_texture_id",
                                "effect_path_1_amplitude", "effect_path_2_frequency", "effect_path_3_phase",
                                "effect_path_1_color_r", "effect_path_3_color_b"};
    for (const char* id : ids) {
        // The keys come from the registry, so a parameter added to one of these effects is tested
        // without a change here.
        const pb::procedural_effect_definition* d = pb::find_procedural_effect(pb::procedural_effect_registry(), id);
        ASSERT_NE(d, nullptr);
        std::vector<std::string> keys;
        for (const pb::procedural_effect_parameter& p : d->parameters) keys.push_back(p.key);
        if (std::string(id) == "blobs_3d") keys.insert(keys.end(), std::begin(extra_keys), std::end(extra_keys));
        for (const std::string& key : keys) {
            // Each value is tried on each key, whatever type the parameter expects. The layer
            // holds nothing else, so a failure points to one key and one value.
            for (const param_value& v : values) {
                engine::framebuffer_layer layer = stack_layer(id, {});
                engine::set_parameter(layer.params, key, v);
                for (double t : times) {
                    // Kept to 6 x 5 pixels because the body runs for every effect, key, value and
                    // time.
                    core::owned_pixels target(6, 5);
                    std::memset(target->pixels, 0x5a, 6 * 5 * 4);
                    // Either answer is accepted. A true only has to come back without a fault, and
                    // its picture is not compared; a false must leave all 120 bytes at 0x5a.
                    if (!acc.render_effect(id, testing::effect_context(target.get(), layer, t, &blob_resources()))) {
                        for (int i = 0; i < 6 * 5 * 4; ++i) ASSERT_EQ(target->pixels[i], 0x5a) << id << " " << key;
                    }
                }
            }
        }
    }
}

// 9. Eight pool threads render stack effects through one accelerator at once:
// the same bytes as one after another.
TEST(GpuProceduralStack, PoolThreadsGetTheSerialBytes) {
    TINDREL_SHARED_ACCELERATOR(acc);
    const char* ids[] = {"rings", "flare_particles", "cube_particles", "wired_cube_particles", "blobs_3d"};
    // 16 jobs over 5 effects: rings take jobs 0, 5, 10 and 15, flares 1, 6 and 11, and so on.
    // Different effects therefore run side by side, and repeats of one effect differ in time.
    constexpr int jobs = 16;
    std::vector<core::owned_pixels> serial;
    std::vector<engine::framebuffer_layer> layers;
    // All layers exist before the first render and the vector does not grow afterwards, so the
    // workers only read elements that stay in place.
    for (int i = 0; i < jobs; ++i) layers.push_back(stack_layer(ids[i % 5], {}));
    for (int i = 0; i < jobs; ++i) {
        bool ok = false;
        serial.push_back(testing::render_gpu_effect(acc, ids[i % 5], layers[i], 24, 20, 0.3 * i, nullptr, &ok));
        ASSERT_TRUE(ok) << ids[i % 5];
    }
    std::vector<core::owned_pixels> parallel;
    // The targets are allocated up front, so each worker writes to its own element and none of
    // them resizes the vector.
    for (int i = 0; i < jobs; ++i) parallel.emplace_back(24, 20);
    // A plain bool array, because std::vector<bool> packs its elements into shared words and two
    // jobs writing neighbouring answers would race.
    bool answers[jobs] = {};
    core::worker_pool& pool = core::worker_pool::instance();
    pool.ensure_threads(8);
    // Workers only store their results. The checks run afterwards on the test's thread and take no
    // lock, so they rely on every job being finished when this call returns.
    pool.parallel_for(jobs, [&](int i) {
        answers[i] = acc.render_effect(ids[i % 5], testing::effect_context(parallel[i].get(), layers[i], 0.3 * i, nullptr));
    });
    for (int i = 0; i < jobs; ++i) {
        EXPECT_TRUE(answers[i]) << i;
        // Byte equality, with no parity tolerance: both runs use the same accelerator and inputs,
        // so state leaking from one job into another would show as a difference.
        EXPECT_EQ(std::memcmp(parallel[i]->pixels, serial[i]->pixels, 24 * 20 * 4), 0) << "job " << i;
    }
}

// 10. A flare field whose tile lists would outgrow the packing's limit is packed
// as one tile listing every drawn spot in order, and the pass draws the same
// picture from it as from the tiled packing.
TEST(GpuProceduralStack, FlaresPastTheListLimitDrawAsOneTile) {
    TINDREL_SHARED_ACCELERATOR(acc);
    (void)acc;
    // The test does the packing, staging, upload, draw and read-back itself on this device,
    // instead of calling render_effect, so that it can change the packing's list limit in between.
    dx11_device& device = gpu_shared_.device;
    dx11_fullscreen_pass pass;
    std::string error;
    ASSERT_TRUE(pass.create(device, gpu_procedural_stack_pixel_source(), gpu_procedural_stack_constants_size, true,
                            &error, false))
        << error;
    // 6 x 12 = 72 spots with a radius of 20 on a 64 x 40 frame. Spots this large reach into more
    // than one tile, which makes the tile lists long.
    const engine::framebuffer_layer layer =
        stack_layer("flare_particles", {{"effect_rows", 6}, {"effect_columns", 12}, {"effect_radius", 20.0f},
                                        {"effect_emitter_x", 0.7f}, {"effect_emitter_y", 0.2f}});
    constexpr int width = 64;
    constexpr int height = 40;
    const core::owned_pixels cpu = testing::render_cpu_effect("flare_particles", layer, width, height, 0.8, nullptr);
    // The first limit, 1 << 22 = 4194304 entries, is high enough to keep the tiles; the second, 8,
    // is too low for this field and forces the single list.
    for (const std::int64_t limit : {std::int64_t{1} << 22, std::int64_t{8}}) {
        // Made anew for each limit, so nothing packed in the first round can reach the second.
        auto packing = std::make_unique<procedural_stack_packing>();
        // Has to be set before packing, which is where the choice between tiles and one list is
        // made.
        packing->tile_list_limit = limit;
        core::owned_pixels gpu(width, height);
        // The image only supplies the frame size here; its pixels are filled by the read-back at
        // the end of the round.
        ASSERT_TRUE(pack_procedural_stack(procedural_stack_kind::flares,
                                          testing::effect_context(gpu.get(), layer, 0.8, nullptr), *packing));
        const float tiles_across = packing->block.parameters[1][1];
        if (limit == 8) {
            EXPECT_EQ(tiles_across, 1.0f);
            // The one list: every drawn spot, in drawing order.
            const auto table = static_cast<std::size_t>(packing->block.parameters[1][2]);
            // The table holds a pair for each tile: where its list starts in the tail, then how
            // many entries it has. For example, a pair of 2 and 3 means the entries tail[2],
            // tail[3] and tail[4]. With one tile there is just this pair.
            const auto first = static_cast<std::size_t>(packing->tail[table]);
            const auto count = static_cast<std::size_t>(packing->tail[table + 1]);
            // More entries than the limit of 8 shows that the single list is not cut off at it. It
            // also keeps the order check below from passing on an empty list.
            ASSERT_GT(count, 8u);
            // Strictly rising indices mean that no spot is listed twice and that the blend order
            // is kept.
            for (std::size_t k = 1; k < count; ++k) EXPECT_LT(packing->tail[first + k - 1], packing->tail[first + k]);
        } else {
            // Confirms that the first round really was tiled; otherwise both rounds would draw by
            // the same route and the comparison would prove nothing.
            EXPECT_EQ(tiles_across, 2.0f);
        }
        // Must come after packing and before the buffer is made, since the buffer's size and
        // contents are both taken from packing->upload.
        stage_procedural_stack(*packing);
        dx11_storage_buffer block;
        ASSERT_TRUE(block.create(device, packing->upload.size()));
        ASSERT_TRUE(block.update(packing->upload.data(), packing->upload.size()));
        dx11_render_texture target;
        ASSERT_TRUE(target.create(device, width, height, true));
        // Zeros are enough: the flares are described by the storage buffer. The array has to match
        // the constant size the pass was created with, counted in floats of 4 bytes.
        const std::array<float, gpu_procedural_stack_constants_size / 4> constants{};
        ASSERT_TRUE(pass.draw(target.framebuffer, width, height, {0, 0, 0, 0}, constants.data(), sizeof(constants),
                              block.buffer));
        ASSERT_TRUE(target.read_back(*gpu));
        // Both rounds are compared with the same CPU picture, so tiled and single-list drawing are
        // shown to agree within the parity tolerance, not byte for byte.
        testing::expect_parity(testing::compare_parity(*gpu, *cpu), limit == 8 ? "one tile" : "tiles", false);
    }
}

// 11. A target with more tiles than the table takes (far beyond any frame) packs
// the flares as one tile; only the size is read, no pixels are needed.
TEST(GpuProceduralStack, FlaresOnAHugeTargetPackAsOneTile) {
    const engine::framebuffer_layer layer =
        stack_layer("flare_particles", {{"effect_rows", 4}, {"effect_columns", 4}, {"effect_emitter_x", 0.5f},
                                        {"effect_emitter_y", 0.5f}});
    // 40000 x 40000 is 1.6 billion pixels, 6.4 GB at four bytes each, so the pointer stays null.
    // Packing must not touch the pixels, and no GPU device is needed for this test.
    core::pixel_data huge{nullptr, 40000, 40000};
    auto packing = std::make_unique<procedural_stack_packing>();
    ASSERT_TRUE(pack_procedural_stack(procedural_stack_kind::flares, testing::effect_context(&huge, layer, 0.5, nullptr),
                                      *packing));
    // The list limit keeps its default here, so it is the number of tiles that leads to the single
    // tile.
    EXPECT_EQ(packing->block.parameters[1][1], 1.0f);
    // One list for 16 spots takes at most 16 entries plus its start and count, 18 values. A table
    // with a pair for every tile of this target would go far past 64.
    EXPECT_LT(packing->tail_floats, 64u);
}

}  // namespace
}  // namespace velmar::gamedev::runtime
