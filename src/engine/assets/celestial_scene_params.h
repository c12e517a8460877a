#pragma once

#include "engine/assets/celestial_shading.h"
#include "engine/project/scene_settings.h"

namespace velmar::gamedev::engine::playback {

// The sky of a scene as a sanitised sky-model record; fields the settings lack keep the record defaults.
celestial::params celestial_params_from_scene_settings(const scene_settings& settings);

}  // namespace velmar::gamedev::engine::playback
