#pragma once

#include <memory>

#include "core/pixel_data.h"
#include "engine/project/project.h"
#include "engine/project/scene_record.h"

namespace velmar::gamedev::engine::playback {

struct runtime_context;

// The built texture of the first texture the scene references whose template
// is the Phong lookup generator; empty when there is none or it is not built.
std::shared_ptr<core::pixel_data> find_scene_phong_lut(const project& p, const scene_record& scene,
                                                       const runtime_context& context);

}  // namespace velmar::gamedev::engine::playback
