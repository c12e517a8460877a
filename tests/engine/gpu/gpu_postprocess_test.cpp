#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/effects/final_postprocess.h"
#include "engine/gpu/gpu_postprocess_shader.h"
#include "gpu_effect_parity.h"

namespace velmar::gamedev::runtime {
namespace {

using engine::playback::bloom_postprocess_buffers;
using engine::playback::final_postprocess_values;
using testing::compare_parity;
using testing::expect_parity;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::vector<std::uint8_t> bytes(const core::pixel_data& image) {
    return {image.pixels, image.pixels + static_cast<std::size_t>(image.width) * image.height * 4};
}

// Red and green ramps (smooth areas for the blurs and samplers), noisy blue, alpha from 128 to
// 255, and a bright square so the bloom has something to find.
core::owned_pixels frame(int width, int height, std::uint32_t seed = 7) {
    core::owned_pixels image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image->pixels + (static_cast<std::size_t>(y) * width + x) * 4;
            seed = seed * 1664525u + 1013904223u;
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = static_cast<std::uint8_t>(seed >> 24);
            p[3] = static_cast<std::uint8_t>(128 + ((seed >> 16) & 127));
            if (x > width / 4 && x < width / 2 && y > height / 4 && y < height / 2) p[0] = p[1] = p[2] = 250;
        }
    }
    return image;
}

core::owned_pixels cpu_chain(int width, int height, const final_postprocess_values& values) {
    core::owned_pixels image = frame(width, height);
    bloom_postprocess_buffers buffers;
    engine::playback::apply_final_postprocess_chain(image.get(), buffers, values);
    return image;
}

// Every stage on, at the levels the CPU chain's own tests use.
final_postprocess_values whole_chain() {
    final_postprocess_values v;
    v.bloom_intensity = 0.8f;
    v.bloom_threshold = 100;
    v.blur_level = 1.0f;
    v.zoom_blur_level = 0.4f;
    v.twirl_level = 0.5f;
    v.wave_level = 0.1f;
    v.image_displacement_level = 0.5f;
    v.vhs_glitch_level = 0.5f;
    v.time = 1.3f;
    v.fade_level = 0.2f;
    v.fade_r = 30;
    v.fade_g = 60;
    v.fade_b = 90;
    return v;
}

struct chain_case {
    const char* what;
    std::function<void(final_postprocess_values&)> set;
};

// 1. Each stage alone, at its thresholds, clamps and edge values, and the whole chain: the
//    GPU's bytes against the CPU chain's. Every step reads exact bytes and truncates where the
//    CPU does, so no pixel may differ by more than 2 (no decision flips at all).
TEST(GpuPostprocess, EachStageAndTheWholeChainMatchTheCpu) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    const chain_case cases[] = {
        {"bloom", [](auto& v) { v.bloom_intensity = 0.8f; v.bloom_threshold = 100; }},
        {"bloom at full strength, every pixel bright", [](auto& v) { v.bloom_intensity = 5.0f; v.bloom_threshold = 0; }},
        {"bloom with threshold 255 finds nothing", [](auto& v) { v.bloom_intensity = 4.0f; v.bloom_threshold = 255; }},
        {"bloom just above its threshold", [](auto& v) { v.bloom_intensity = 0.011f; v.bloom_threshold = 60; }},
        {"blur 0.3: one pass", [](auto& v) { v.blur_level = 0.3f; }},
        {"blur 2.5: three passes", [](auto& v) { v.blur_level = 2.5f; }},
        {"blur 20: eight passes", [](auto& v) { v.blur_level = 20.0f; }},
        {"zoom blur", [](auto& v) { v.zoom_blur_level = 0.5f; }},
        {"zoom blur at 1 (40 taps)", [](auto& v) { v.zoom_blur_level = 1.0f; }},
        {"zoom blur just on", [](auto& v) { v.zoom_blur_level = 0.011f; }},
        {"twirl", [](auto& v) { v.twirl_level = 0.3f; }},
        {"twirl -3 held to -1", [](auto& v) { v.twirl_level = -3.0f; }},
        {"wave", [](auto& v) { v.wave_level = 0.1f; }},
        {"wave -1", [](auto& v) { v.wave_level = -1.0f; }},
        {"zoom, twirl and wave", [](auto& v) { v.zoom_blur_level = 0.4f; v.twirl_level = 0.5f; v.wave_level = 0.1f; }},
        {"displacement", [](auto& v) { v.image_displacement_level = 0.4f; }},
        {"displacement 1", [](auto& v) { v.image_displacement_level = 1.0f; }},
        {"vhs", [](auto& v) { v.vhs_glitch_level = 0.4f; }},
        {"vhs 2 held to 1", [](auto& v) { v.vhs_glitch_level = 2.0f; }},
        {"both glitches at another time", [](auto& v) { v.image_displacement_level = 0.7f; v.vhs_glitch_level = 0.3f; v.time = 100.37f; }},
        {"glitches at a negative time", [](auto& v) { v.image_displacement_level = 0.7f; v.vhs_glitch_level = 0.3f; v.time = -5.0f; }},
        {"fade", [](auto& v) { v.fade_level = 0.2f; v.fade_r = 200; v.fade_g = 10; v.fade_b = 90; }},
        {"fade 2: the fade colour", [](auto& v) { v.fade_level = 2.0f; v.fade_r = 7; v.fade_g = 8; v.fade_b = 9; }},
        {"whole chain", [](auto& v) { v = whole_chain(); }},
    };
    for (const chain_case& c : cases) {
        SCOPED_TRACE(c.what);
        final_postprocess_values values;
        values.time = 1.3f;
        c.set(values);
        const core::owned_pixels expected = cpu_chain(64, 64, values);
        core::owned_pixels image = frame(64, 64);
        ASSERT_TRUE(accelerator.apply_postprocess(image.get(), values));
        const testing::parity_stats stats = compare_parity(*image, *expected);
        expect_parity(stats, c.what, false);
        EXPECT_EQ(stats.over_two, 0) << stats;
    }
}

// 2. The family's one larger frame: the whole chain at 256 x 144, after smaller frames, so the
//    ping-pong pair and the float blur texture are made again at the new size.
TEST(GpuPostprocess, TheWholeChainAt256x144) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    const final_postprocess_values values = whole_chain();
    for (const int width : {16, 256}) {
        const int height = width == 16 ? 9 : 144;
        SCOPED_TRACE(width);
        const core::owned_pixels expected = cpu_chain(width, height, values);
        core::owned_pixels image = frame(width, height);
        ASSERT_TRUE(accelerator.apply_postprocess(image.get(), values));
        const testing::parity_stats stats = compare_parity(*image, *expected);
        expect_parity(stats, "whole chain", false);
        EXPECT_EQ(stats.over_two, 0) << stats;
    }
}

// 3. A fade above 1 gives exactly the fade colour, opaque.
TEST(GpuPostprocess, AFullFadeIsExactlyItsColour) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    final_postprocess_values values;
    values.fade_level = inf;
    values.fade_r = 7;
    values.fade_g = 8;
    values.fade_b = 9;
    core::owned_pixels image = frame(5, 3);
    ASSERT_TRUE(accelerator.apply_postprocess(image.get(), values));
    for (int i = 0; i < 15; ++i) {
        const std::uint8_t* p = image->pixels + i * 4;
        EXPECT_EQ(p[0], 7);
        EXPECT_EQ(p[1], 8);
        EXPECT_EQ(p[2], 9);
        EXPECT_EQ(p[3], 255);
    }
}

// Negligible chains: every level at or under its threshold, or NaN.
const chain_case idle_cases[] = {
    {"all zero", [](auto&) {}},
    {"twirl 0.0005", [](auto& v) { v.twirl_level = 0.0005f; }},
    {"each level exactly at its threshold",
     [](auto& v) {
         v.bloom_intensity = 0.01f;
         v.blur_level = 0.01f;
         v.zoom_blur_level = 0.01f;
         v.twirl_level = -0.001f;
         v.wave_level = 0.001f;
         v.image_displacement_level = 0.001f;
         v.vhs_glitch_level = 0.001f;
         v.fade_level = 0.01f;
     }},
    {"NaN and negative levels",
     [](auto& v) {
         v.bloom_intensity = nan;
         v.blur_level = -inf;
         v.zoom_blur_level = nan;
         v.twirl_level = nan;
         v.wave_level = nan;
         v.image_displacement_level = -3.0f;
         v.vhs_glitch_level = nan;
         v.fade_level = nan;
         v.time = nan;
     }},
};

// 4. Without an active stage the answer is true with the image untouched and no GPU work: even
//    on a lost device. An active chain on that device answers false, image untouched; so do
//    frames without pixels.
TEST(GpuPostprocess, IdleChainsAnswerTrueWithoutTheGpuAndFailuresLeaveTheImage) {
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    {
        dx11_procedural_accelerator accelerator(device);
        device.mark_lost();
        for (const chain_case& c : idle_cases) {
            SCOPED_TRACE(c.what);
            final_postprocess_values values;
            c.set(values);
            core::owned_pixels image = frame(8, 6);
            const auto before = bytes(*image);
            EXPECT_TRUE(accelerator.apply_postprocess(image.get(), values));
            EXPECT_EQ(bytes(*image), before);
        }
        core::owned_pixels image = frame(8, 6);
        const auto before = bytes(*image);
        EXPECT_FALSE(accelerator.apply_postprocess(image.get(), whole_chain()));
        EXPECT_EQ(bytes(*image), before);

        core::pixel_data no_pixels{nullptr, 8, 6};
        core::pixel_data no_size{image->pixels, 0, 6};
        EXPECT_FALSE(accelerator.apply_postprocess(&no_pixels, whole_chain()));
        EXPECT_FALSE(accelerator.apply_postprocess(&no_size, final_postprocess_values{}));
        EXPECT_FALSE(accelerator.apply_postprocess(nullptr, whole_chain()));
    }
    device.release();
}

// 5. The chain needs the layer compositor's passes as well as its own: with either broken, an
//    active chain answers false and leaves the image; an idle one still answers true.
TEST(GpuPostprocess, RefusesWhenItsOwnOrTheCompositorShaderFailed) {
    TINDREL_SHARED_ACCELERATOR(shared);
    (void)shared;
    const char* broken = "#version 450 core\nnot glsl\n";
    for (const bool compositor : {true, false}) {
        SCOPED_TRACE(compositor ? "compositor broken" : "postprocess broken");
        accelerator_shader_sources sources;
        (compositor ? sources.layer_compositor : sources.postprocess) = broken;
        ::testing::internal::CaptureStderr();
        dx11_procedural_accelerator accelerator(testing::shared_test_gpu().device, sources);
        ::testing::internal::GetCapturedStderr();
        core::owned_pixels image = frame(8, 6);
        const auto before = bytes(*image);
        EXPECT_FALSE(accelerator.apply_postprocess(image.get(), whole_chain()));
        EXPECT_EQ(bytes(*image), before);
        EXPECT_TRUE(accelerator.apply_postprocess(image.get(), final_postprocess_values{}));
    }
}

// 6. Hostile values in every field, one at a time over the whole chain: no undefined cast on
//    the CPU side (the sanitizer build checks float-to-int casts), the shader's loops stay
//    bounded, the call answers, and the bytes still follow the CPU's. Only a time beyond the
//    shared sine's exact argument reduction (1e30 s) is left out of the comparison; 1e7 s is in.
TEST(GpuPostprocess, HostileValuesAnswerAndFollowTheCpu) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    using field = float final_postprocess_values::*;
    const struct {
        const char* name;
        field member;
    } fields[] = {
        {"bloom", &final_postprocess_values::bloom_intensity},
        {"blur", &final_postprocess_values::blur_level},
        {"zoom", &final_postprocess_values::zoom_blur_level},
        {"twirl", &final_postprocess_values::twirl_level},
        {"wave", &final_postprocess_values::wave_level},
        {"displacement", &final_postprocess_values::image_displacement_level},
        {"vhs", &final_postprocess_values::vhs_glitch_level},
        {"time", &final_postprocess_values::time},
        {"fade", &final_postprocess_values::fade_level},
    };
    const float hostile[] = {nan, inf, -inf, 1e30f, -1e30f, 1e7f, -2.0f};
    for (const auto& f : fields) {
        for (const float value : hostile) {
            SCOPED_TRACE(std::string(f.name) + " = " + std::to_string(value));
            final_postprocess_values values = whole_chain();
            values.*f.member = value;
            const core::owned_pixels expected = cpu_chain(24, 16, values);
            core::owned_pixels image = frame(24, 16);
            ASSERT_TRUE(accelerator.apply_postprocess(image.get(), values));
            const bool huge_time = f.member == &final_postprocess_values::time && std::isfinite(value) &&
                                   std::fabs(value) > 1e12f;
            if (huge_time) continue;
            const testing::parity_stats stats = compare_parity(*image, *expected);
            expect_parity(stats, f.name, false);
            EXPECT_EQ(stats.over_two, 0) << stats;
        }
    }
}

// 7. Eight threads at once on one accelerator, each with its own frame and levels: the mutex
//    serialises them and each gets the bytes of a serial run.
TEST(GpuPostprocess, EightThreadsAtOnceGiveTheSerialBytes) {
    TINDREL_SHARED_ACCELERATOR(accelerator);
    constexpr int threads = 8;
    std::vector<final_postprocess_values> values(threads, whole_chain());
    std::vector<std::vector<std::uint8_t>> serial(threads);
    for (int i = 0; i < threads; ++i) {
        values[i].time = 0.25f * static_cast<float>(i);
        values[i].blur_level = static_cast<float>(i % 3);
        core::owned_pixels image = frame(20 + i, 12);
        ASSERT_TRUE(accelerator.apply_postprocess(image.get(), values[i]));
        serial[i] = bytes(*image);
    }
    std::vector<std::vector<std::uint8_t>> parallel(threads);
    std::vector<char> answered(threads, 0);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            core::owned_pixels image = frame(20 + i, 12);
            answered[i] = accelerator.apply_postprocess(image.get(), values[i]) ? 1 : 0;
            parallel[i] = bytes(*image);
        });
    }
    for (std::thread& t : workers) t.join();
    for (int i = 0; i < threads; ++i) {
        EXPECT_TRUE(answered[i]) << i;
        EXPECT_EQ(parallel[i], serial[i]) << "thread " << i;
    }
}

// 8. The packing follows the CPU chain's decisions: the stages it plans and the values the
//    shader cannot decide by itself (blur passes, zoom taps, glitch frame seeds).
TEST(GpuPostprocessConstants, PlanAndPackingFollowTheCpuDecisions) {
    final_postprocess_values v;
    EXPECT_FALSE(plan_gpu_postprocess(v).any());
    v.blur_level = 0.3f;
    EXPECT_EQ(plan_gpu_postprocess(v).blur_passes, 1);
    v.blur_level = 20.0f;
    EXPECT_EQ(plan_gpu_postprocess(v).blur_passes, 8);
    v.blur_level = inf;
    EXPECT_EQ(plan_gpu_postprocess(v).blur_passes, 8);
    v.twirl_level = 0.0005f;
    EXPECT_FALSE(plan_gpu_postprocess(v).twirl_wave);

    v = whole_chain();
    v.time = 2.5f;
    v.zoom_blur_level = 1.0f;
    v.twirl_level = -3.0f;
    const gpu_postprocess_constants c = pack_gpu_postprocess_constants(v, 64, 32);
    std::uint32_t seed8;
    std::uint32_t seed30;
    std::memcpy(&seed8, &c.rows[3][2], 4);
    std::memcpy(&seed30, &c.rows[3][3], 4);
    EXPECT_EQ(seed8, 20u);
    EXPECT_EQ(seed30, 75u);
    EXPECT_EQ(c.rows[2][3], 32.0f) << "round(24 + 8) taps";
    EXPECT_FLOAT_EQ(c.rows[2][0], 0.2f);
    EXPECT_EQ(c.rows[2][1], -1.0f);
    EXPECT_FLOAT_EQ(c.rows[1][0], 100.0f / 255.0f);

    v.time = inf;
    const gpu_postprocess_constants huge = pack_gpu_postprocess_constants(v, 64, 32);
    std::memcpy(&seed8, &huge.rows[3][2], 4);
    EXPECT_EQ(seed8, 2147483647u);
}

}  // namespace
}  // namespace velmar::gamedev::runtime
