#pragma once

#include "core/pixel_data.h"
#include "core/vec3.h"
#include "core/sample_bilinear_wrap.h"

namespace velmar::gamedev::engine::assets {

// Colour of an equirectangular environment image seen along the reflection of
// `incident` about `normal`. White for a missing or empty image.
playback::rgb_bytes sample_environment_reflection(const core::pixel_data* image, const core::vec3& normal,
                                                  const core::vec3& incident);

}  // namespace velmar::gamedev::engine::assets
