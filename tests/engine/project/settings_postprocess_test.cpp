/*
 * Checks that project settings are carried over into a set of postprocess values, with the fake
 * phong intensity passed in separately.
 */
#include "engine/project/settings_postprocess.h"

#include <gtest/gtest.h>

namespace velmar::gamedev::engine {
namespace {

TEST(SettingsPostprocess, TakesEachLevelFromItsOwnSettingAndLeavesTheGlitchesOff) {
    // The levels set here all differ from one another, so a level taken from the wrong setting
    // breaks the comparison of the whole struct. Both glitch levels must come out as 0 without
    // being set here.
    project_settings s;
    s.bloom_intensity = 1.5f;
    s.post_blur_level = 2.0f;
    s.post_zoom_blur_level = 3.0f;
    s.post_twirl_level = 4.0f;
    s.post_wave_level = 5.0f;
    s.post_fade_level = 0.25f;
    s.post_fade_color = 0xFF332211u;
    const postprocess_values want{.fake_phong_intensity = 0.75f,
                                  .bloom_intensity = 1.5f,
                                  .blur_level = 2.0f,
                                  .zoom_blur_level = 3.0f,
                                  .twirl_level = 4.0f,
                                  .wave_level = 5.0f,
                                  .image_displacement_level = 0.0f,
                                  .vhs_glitch_level = 0.0f,
                                  .fade_level = 0.25f,
                                  .fade_color = 0xFF332211u};
    EXPECT_EQ(settings_postprocess(s, 0.75f), want);
}

}  // namespace
}  // namespace velmar::gamedev::engine
