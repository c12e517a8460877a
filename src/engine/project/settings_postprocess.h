#pragma once

#include "engine/project/postprocess_values.h"
#include "engine/project/project_settings.h"

namespace velmar::gamedev::engine {

// The post-processing of the project settings with a scene's fake Phong intensity: what a scene shows
// while no post-processing track is active, and what a new track's first key holds. The image
// displacement and VHS glitch are off.
postprocess_values settings_postprocess(const project_settings& settings, float fake_phong_intensity);

}  // namespace velmar::gamedev::engine
