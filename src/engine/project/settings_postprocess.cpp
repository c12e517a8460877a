/*
 * Builds a postprocess_values from the project-wide settings, with only the fake Phong intensity
 * coming from the caller.
 */
#include "engine/project/settings_postprocess.h"

namespace velmar::gamedev::engine {

postprocess_values settings_postprocess(const project_settings& settings, float fake_phong_intensity) {
    // Designated initializers must follow the declaration order of postprocess_values, so a field
    // moved there has to move here.
    return {.fake_phong_intensity = fake_phong_intensity,
            .bloom_intensity = settings.bloom_intensity,
            .blur_level = settings.post_blur_level,
            .zoom_blur_level = settings.post_zoom_blur_level,
            .twirl_level = settings.post_twirl_level,
            .wave_level = settings.post_wave_level,
            .image_displacement_level = 0.0f,
            .vhs_glitch_level = 0.0f,
            .fade_level = settings.post_fade_level,
            .fade_color = settings.post_fade_color};
}

}  // namespace velmar::gamedev::engine
