#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/project/project.h"

namespace velmar::gamedev::engine::playback {

// Where a project load stands.
enum class project_load_stage : std::int32_t {
    idle = 0,
    parsing = 1,
    preparing_runtime = 2,
    loading_textures = 3,
    building_meshes = 4,
    rebuilding_scene = 5,
    loading_audio = 6,
    finishing = 7,
    failed = 8,
    // After loading_audio, before finishing.
    preparing_frames = 9,
};

// The state of one load; replaced whole at every start and after a success.
struct pending_load {
    bool busy = false;
    bool started = false;  // the first step has run
    project_load_stage stage = project_load_stage::idle;
    std::filesystem::path path;
    engine::project project;  // parsed, until it is installed
    std::uint64_t texture_cursor = 0;
    std::uint64_t mesh_cursor = 0;
    float progress = 0.0f;
    std::string status;
    std::string error;
};

}  // namespace velmar::gamedev::engine::playback
