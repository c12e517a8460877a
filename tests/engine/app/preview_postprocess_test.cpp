/*
 * Checks how the preview gathers its final postprocess values and how the chain is then run. The
 * first two tests look only at the values, taken from project settings or from a runtime's
 * evaluated levels. The fixture tests put a fake accelerator in a thread scope, call
 * apply_preview_postprocess on a small frame, and compare the fake's record and the resulting
 * bytes. An accepting fake ends the work there, while a declining or absent one leaves it to the
 * CPU chain, which edits the frame in place.
 */
#include "engine/app/preview_postprocess.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/playback/runtime_context.h"

namespace velmar::gamedev::engine {
namespace {

using playback::final_postprocess_values;
using rgba = std::array<std::uint8_t, 4>;

// Compares exactly, without tolerance, since values should be passed through rather than computed.
// A field added to final_postprocess_values has to be added here too, or a difference in it goes
// unnoticed.
void expect_same_values(const final_postprocess_values& a, const final_postprocess_values& b) {
    EXPECT_EQ(a.bloom_intensity, b.bloom_intensity);
    EXPECT_EQ(a.bloom_threshold, b.bloom_threshold);
    EXPECT_EQ(a.blur_level, b.blur_level);
    EXPECT_EQ(a.zoom_blur_level, b.zoom_blur_level);
    EXPECT_EQ(a.twirl_level, b.twirl_level);
    EXPECT_EQ(a.wave_level, b.wave_level);
    EXPECT_EQ(a.image_displacement_level, b.image_displacement_level);
    EXPECT_EQ(a.vhs_glitch_level, b.vhs_glitch_level);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.fade_level, b.fade_level);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((rgba{a.fade_r, a.fade_g, a.fade_b, 0}), (rgba{b.fade_r, b.fade_g, b.fade_b, 0}));
}

// Takes the post chain only; records what it was given.
class fake_accelerator : public playback::procedural_effect_accelerator {
public:
    explicit fake_accelerator(bool accept) : accept_(accept) {}
    bool render_effect(const std::string&, const playback::procedural_effect_context&) override { return false; }
    bool draw_procedural_sky(core::pixel_data*, const renderer::camera&, const scene_settings&, double) override {
        return false;
    }
    bool supports_layer(const framebuffer_layer&) override { return false; }
    playback::layer_batch_result draw_layers(core::pixel_data*, const std::vector<const framebuffer_layer*>&,
                                             const assets::resource_manager&, const engine::project&, double,
                                             const core::float_data*) override {
        return {};
    }
    bool apply_postprocess(core::pixel_data* frame, const final_postprocess_values& values) override {
        // Counted before the answer is given, so a declined call also shows that the accelerator
        // was asked.
        ++calls;
        seen = values;
        // Kept only to compare addresses. The pixels are never written, even when the call is
        // accepted.
        seen_frame = frame;
        return accept_;
    }

    int calls = 0;
    final_postprocess_values seen;
    core::pixel_data* seen_frame = nullptr;

private:
    bool accept_;
};

project_settings faded_settings() {
    project_settings s;
    s.post_blur_level = 0.3f;
    s.post_zoom_blur_level = 0.2f;
    s.post_twirl_level = 0.1f;
    s.post_wave_level = 0.4f;
    s.post_fade_level = 0.5f;
    // Red sits in the lowest byte, so this unpacks to r 0x11, g 0x22, b 0x33.
    s.post_fade_color = 0xFF332211u;
    return s;
}

// A runtime whose evaluated levels all differ from faded_settings().
void set_evaluated_levels(playback::runtime_context& rt) {
    rt.post_levels.bloom_intensity = 0.9f;
    rt.post_levels.blur_level = 0.25f;
    // Zero on purpose, as are wave and fade: the settings hold 0.2, 0.4 and 0.5 there, so treating
    // a zero level as unset and falling back to the settings would show up.
    rt.post_levels.zoom_blur_level = 0.0f;
    rt.post_levels.twirl_level = 0.05f;
    rt.post_levels.wave_level = 0.0f;
    rt.post_levels.image_displacement_level = 0.6f;
    rt.post_levels.vhs_glitch_level = 0.7f;
    rt.post_levels.fade_level = 0.0f;
    rt.post_levels.fade_color = 0xFF0A0B0Cu;
    rt.wall_seconds = 3.25f;
}

TEST(PreviewPostprocessValues, WithoutARuntimeTheProjectSettingsAndNoGlitches) {
    const project_settings settings = faded_settings();
    const final_postprocess_values v = preview_postprocess_values({nullptr, &settings, 0.7f, 90});
    final_postprocess_values expected;
    expected.bloom_intensity = 0.7f;
    expected.bloom_threshold = 90;
    expected.blur_level = 0.3f;
    expected.zoom_blur_level = 0.2f;
    expected.twirl_level = 0.1f;
    expected.wave_level = 0.4f;
    expected.fade_level = 0.5f;
    expected.fade_r = 0x11;
    expected.fade_g = 0x22;
    expected.fade_b = 0x33;
    expect_same_values(v, expected);  // displacement, VHS and time stay 0
}

TEST(PreviewPostprocessValues, WithARuntimeItsEvaluatedLevelsAndClockButTheApplicationsThreshold) {
    const project_settings settings = faded_settings();
    playback::runtime_context rt;
    set_evaluated_levels(rt);
    // The runtime's bloom intensity 0.9 wins over the 0.7 passed here, while the threshold 90 is
    // still taken from this argument.
    const final_postprocess_values v = preview_postprocess_values({&rt, &settings, 0.7f, 90});
    final_postprocess_values expected;
    expected.bloom_intensity = 0.9f;
    expected.bloom_threshold = 90;
    expected.blur_level = 0.25f;
    expected.twirl_level = 0.05f;
    expected.image_displacement_level = 0.6f;
    expected.vhs_glitch_level = 0.7f;
    expected.time = 3.25f;
    // The colour comes from the runtime's 0xFF0A0B0C even though its fade level is 0.
    expected.fade_r = 0x0C;
    expected.fade_g = 0x0B;
    expected.fade_b = 0x0A;
    expect_same_values(v, expected);
}

class PreviewPostprocess : public ::testing::Test {
protected:
    // 2 x 2: a gradient of colours with a transparent black corner.
    core::owned_pixels frame() {
        core::owned_pixels img(2, 2);
        // Four RGBA pixels of four bytes each, matching the 2 x 2 size. The copy relies on rows
        // lying back to back.
        const std::uint8_t bytes[16] = {100, 50, 20, 200, 0, 0, 0, 0, 255, 255, 255, 255, 10, 200, 30, 255};
        std::memcpy(img->pixels, bytes, sizeof bytes);
        return img;
    }
    std::vector<std::uint8_t> bytes(const core::pixel_data& p) {
        // Returns a copy, so a snapshot taken before a call is not altered by later edits to the
        // frame.
        return std::vector<std::uint8_t>(p.pixels, p.pixels + p.width * p.height * 4);
    }

    playback::bloom_postprocess_buffers buffers;
};

// With the accelerator declining, or none, the CPU chain runs. Fade 0.5 to
// red, no bloom: each channel is half the old value plus half the colour,
// truncated; alpha becomes opaque.
TEST_F(PreviewPostprocess, TheCpuChainFadesEveryPixelExactly) {
    project_settings settings;
    settings.post_fade_level = 0.5f;
    settings.post_fade_color = 0xFF0000FFu;  // red
    // First pixel: red 100 * 0.5 + 255 * 0.5 = 177.5, cut to 177; green 50 gives 25 and blue 20
    // gives 10. The transparent corner becomes 127, 0, 0, 255.
    const std::vector<std::uint8_t> expected = {177, 25, 10, 255, 127, 0, 0, 255, 255, 127, 127, 255, 132, 100, 15, 255};
    for (const bool with_declining_accelerator : {false, true}) {
        SCOPED_TRACE(with_declining_accelerator ? "declining accelerator" : "no accelerator");
        auto accelerator = std::make_shared<fake_accelerator>(false);
        // Must be a named object that outlives the call below, which is handed no accelerator and
        // finds it through this scope.
        playback::scoped_thread_accelerator scope(
            {with_declining_accelerator ? accelerator : nullptr, true});
        // A new frame for each pass, because the previous one has already been faded.
        core::owned_pixels img = frame();
        apply_preview_postprocess(img.get(), {nullptr, &settings, 0.0f, 120}, buffers);
        EXPECT_EQ(bytes(*img), expected);
        // The fake exists in both passes but is installed only in the second, so the first must
        // leave its count at 0.
        EXPECT_EQ(accelerator->calls, with_declining_accelerator ? 1 : 0);
    }
}

TEST_F(PreviewPostprocess, AnAcceptingAcceleratorDoesTheWholeChain) {
    const project_settings settings = faded_settings();
    playback::runtime_context rt;
    set_evaluated_levels(rt);
    rt.post_levels.fade_level = 1.0f;  // would change every pixel on the CPU
    auto accelerator = std::make_shared<fake_accelerator>(true);
    playback::scoped_thread_accelerator scope({accelerator, true});
    core::owned_pixels img = frame();
    const std::vector<std::uint8_t> before = bytes(*img);
    const preview_postprocess_sources sources{&rt, &settings, 0.7f, 90};
    apply_preview_postprocess(img.get(), sources, buffers);
    EXPECT_EQ(accelerator->calls, 1);
    EXPECT_EQ(accelerator->seen_frame, img.get());
    expect_same_values(accelerator->seen, preview_postprocess_values(sources));
    // The fake changes nothing, so equal bytes prove that the CPU chain did not run after the
    // acceptance.
    EXPECT_EQ(bytes(*img), before);
}

// Bloom, blur, twirl and both glitches from the runtime's levels and clock:
// the same bytes as the CPU chain run by hand with those values, and not the
// untouched frame.
TEST_F(PreviewPostprocess, ARefusedChainRunsOnTheCpuWithTheRuntimesValues) {
    const project_settings settings = faded_settings();
    playback::runtime_context rt;
    set_evaluated_levels(rt);
    auto accelerator = std::make_shared<fake_accelerator>(false);
    playback::scoped_thread_accelerator scope({accelerator, true});

    core::owned_pixels img(8, 8);
    // Gives values from 0 to 250 that vary between neighbours, for example i = 7 gives 259 % 251 =
    // 8, so that blurring and displacement have something to change.
    for (int i = 0; i < 8 * 8 * 4; ++i) img->pixels[i] = static_cast<std::uint8_t>((i * 37) % 251);
    core::owned_pixels by_hand(8, 8);
    // Copied before the call, since img is overwritten by it.
    std::memcpy(by_hand->pixels, img->pixels, 8 * 8 * 4);

    const preview_postprocess_sources sources{&rt, &settings, 0.7f, 90};
    apply_preview_postprocess(img.get(), sources, buffers);
    // Stops the test here on failure, because accelerator->seen holds the values used below only
    // if the call was made.
    ASSERT_EQ(accelerator->calls, 1);

    // Separate buffers, so the run by hand can't pick up anything left by the first run.
    playback::bloom_postprocess_buffers own;
    final_postprocess_values values = accelerator->seen;
    playback::apply_final_postprocess_chain(by_hand.get(), own, values);
    EXPECT_EQ(bytes(*img), bytes(*by_hand));
    // The pattern is built again because both other images have been processed. Without this check
    // the test would also pass if neither run did anything.
    core::owned_pixels untouched(8, 8);
    for (int i = 0; i < 8 * 8 * 4; ++i) untouched->pixels[i] = static_cast<std::uint8_t>((i * 37) % 251);
    EXPECT_NE(bytes(*img), bytes(*untouched));
}

}  // namespace
}  // namespace velmar::gamedev::engine
