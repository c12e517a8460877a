#pragma once

#include <cstdint>

#include "engine/assets/celestial_shading.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::playback {

// The sky-model record a celestial effect layer renders with, read from its parameters (the
// seed falls back to context_seed; seeds below 1 become 0) and clamped as the effects clamp
// them, not yet sanitised. The nebula raises the cloud coverage to at least 0.45.
celestial::params celestial_effect_params(const parameter_list& params, std::int32_t context_seed, bool nebula);

}  // namespace velmar::gamedev::engine::playback
