/*
 * Checks the small rules of the records a scene is made of, without rendering anything: resetting
 * and saturating performance counters, validity of a bump height cache, when an instance counts as
 * having its own material, and per-vertex fog. Each test builds its record by hand, calls one
 * operation and compares exact values. The fog tests alter a vertex colour in place, so they keep
 * copies where an unchanged colour must be proved.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/owned_pixels.h"
#include "renderer/mesh_instance.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/scene.h"

namespace r = velmar::gamedev::renderer;
namespace core = velmar::gamedev::core;

TEST(RenderPerfBreakdown, ResetZeroesEverythingButMaxWorkers) {
    r::render_perf_breakdown perf;
    perf.lighting_ms = 3.5;
    perf.max_workers = 9;
    perf.tile_occupancy[4] = 7;
    perf.bin_growth_steady = 2;
    perf.scratch_peak_bytes = 11;
    perf.pool_wall_ms = 1.0;
    perf.reset();
    EXPECT_EQ(perf.lighting_ms, 0.0);
    // The worker count returns to 1 rather than 0.
    EXPECT_EQ(perf.max_workers, 1);
    EXPECT_EQ(perf.tile_occupancy[4], 0);
    EXPECT_EQ(perf.bin_growth_steady, 0);
    EXPECT_EQ(perf.scratch_peak_bytes, 0);
    EXPECT_EQ(perf.pool_wall_ms, 0.0);
}

TEST(RenderPerfBreakdown, AddedCountsSaturateAtIntMax) {
    int field = 5;
    r::add_count(field, 10);
    EXPECT_EQ(field, 15);
    // The low 32 bits of 2^40 are all zero, so narrowing the amount to int before clamping would
    // add nothing and leave 15.
    r::add_count(field, 1ull << 40);
    EXPECT_EQ(field, 2147483647);
    r::add_count(field, 1);
    EXPECT_EQ(field, 2147483647);
}

TEST(BumpHeightCache, ValidOnlyWithBothSidesAboveOneAndExactValueCount) {
    struct Case {
        int w, h;
        std::size_t n;
        bool valid;
    } cases[] = {{1, 7, 7, false}, {4, 4, 15, false}, {4, 4, 16, true}, {2, 2, 5, false}, {0, 0, 0, false}};
    // 1x7 with 7 values and 0x0 with none have matching counts, so only the side rule rejects
    // them; 15 and 5 values miss the product by one in either direction.
    for (const Case& c : cases) {
        r::bump_height_cache cache{c.w, c.h, core::float_values(c.n, 0.5f)};
        EXPECT_EQ(cache.is_valid(), c.valid) << c.w << "x" << c.h << " with " << c.n;
    }
}

TEST(MeshInstance, OwnMaterialNeedsShaderKindOrCausticsWithImage) {
    r::mesh_instance inst;
    EXPECT_FALSE(inst.has_material());
    inst.material.caustics_enabled = true;
    EXPECT_FALSE(inst.has_material()) << "caustics without an image";
    inst.material.shader_kind = 2;
    EXPECT_TRUE(inst.has_material());
    // Clearing the shader kind again leaves caustics with an image as the sole reason for the next
    // result.
    inst.material.shader_kind = 0;
    inst.material.caustics_texture = core::make_shared_pixels(2, 2);
    EXPECT_TRUE(inst.has_material());
}

TEST(SceneFog, RampsLinearlyBetweenStartAndEnd) {
    r::scene s;
    s.fog_enabled = true;
    s.fog_color = {255, 0, 100};
    s.fog_start = 10.0f;
    s.fog_end = 20.0f;
    r::vertex_pcu v;
    v.color = {0, 200, 100, 77};
    v.position.z = 15.0f;
    s.apply_vertex_fog(v);
    // Depth 15 is halfway from 10 to 20, so red goes from 0 to 127.5 and is cut to 127, green
    // falls from 200 to 100, and blue already equals the fog colour.
    EXPECT_EQ(v.color.r, 127);
    EXPECT_EQ(v.color.g, 100);
    EXPECT_EQ(v.color.b, 100);
    EXPECT_EQ(v.color.a, 77) << "alpha untouched";

    // Starts from the colour already fogged above; only equality with this copy matters from here
    // on.
    r::vertex_pcu before = v;
    before.position.z = 5.0f;
    r::vertex_pcu near_vertex = before;
    s.apply_vertex_fog(near_vertex);
    EXPECT_EQ(near_vertex.color, before.color) << "before the fog start nothing changes";

    s.fog_enabled = false;
    r::vertex_pcu far_vertex = before;
    // Well past the fog end, where enabled fog would replace the colour fully, so only the flag
    // can keep it unchanged.
    far_vertex.position.z = 100.0f;
    s.apply_vertex_fog(far_vertex);
    EXPECT_EQ(far_vertex.color, before.color) << "fog off";
}

TEST(SceneFog, StartEqualToEndRampsOverATenThousandth) {
    r::scene s;
    s.fog_enabled = true;
    s.fog_color = {255, 255, 255};
    s.fog_start = 10.0f;
    s.fog_end = 10.0f;
    r::vertex_pcu v;
    v.color = {0, 0, 0, 255};
    // 0.001 past the start is ten times the 0.0001 ramp, so the fog amount clamps to 1 and black
    // turns fully white. The vertex exactly at the start gets none.
    v.position.z = 10.001f;
    s.apply_vertex_fog(v);
    EXPECT_EQ(v.color.r, 255);
    r::vertex_pcu at_start;
    at_start.color = {0, 0, 0, 255};
    at_start.position.z = 10.0f;
    s.apply_vertex_fog(at_start);
    EXPECT_EQ(at_start.color.r, 0);
}

TEST(SceneFog, NanDepthLeavesColourUnfogged) {
    r::scene s;
    s.fog_enabled = true;
    s.fog_color = {255, 255, 255};
    r::vertex_pcu v;
    v.color = {10, 20, 30, 255};
    // NaN passes through ordinary min and max clamps unpredictably, and converting it to an
    // integer channel is undefined, so the colour must come back exactly as it was.
    v.position.z = std::numeric_limits<float>::quiet_NaN();
    s.apply_vertex_fog(v);
    EXPECT_EQ(v.color, (r::color_u8{10, 20, 30, 255}));
}
