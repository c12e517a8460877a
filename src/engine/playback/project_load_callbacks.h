#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/pixel_data.h"
#include "engine/playback/asset_origin.h"
#include "engine/playback/playback_state.h"
#include "engine/timeline/evaluated_scene_state.h"

namespace velmar::gamedev::engine::playback {

// How the project loader reaches the runtime. All seven are required.
struct project_load_runtime_callbacks {
    std::function<void(playback_state)> set_playback_state;
    std::function<void()> reset_runtime;
    std::function<void(core::pixel_data*, const std::string&)> texture_built;
    std::function<void(const core::pixel_data*, TextureOrigin)> texture_origin;
    std::function<void(std::uint64_t, MeshOrigin)> mesh_built;
    std::function<evaluated_scene_state(double)> evaluate_scene;
    std::function<void(const evaluated_scene_state&)> apply_scene_state;
};

// What a load reports to the application; any of them may be empty.
struct project_load_callbacks {
    std::function<void(const std::string&, float)> on_progress;
    std::function<void()> on_started;
    std::function<void()> on_loaded;
    std::function<void(const std::string&)> on_failed;
    std::function<void()> on_finished;
    // A part of the project that did not load (a texture that failed to build), in words; the load goes on.
    std::function<void(const std::string&)> on_warning;
    // Draws frames ahead of playback while the load still shows, the runtime ready: the runner's
    // first showing of each scene then finds its buffers made instead of stalling on fresh memory.
    // Called once a step while it returns true (more to draw), so no step holds up the window long.
    std::function<bool()> on_prepare_frames;
};

}  // namespace velmar::gamedev::engine::playback
