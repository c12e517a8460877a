#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/pixel_data.h"
#include "engine/playback/asset_origin.h"

namespace velmar::gamedev::engine::playback {

// How the runtime host tells its owner what a rebuild made. The three
// notifications run in this order at the end of every rebuild.
struct runtime_host_callbacks {
    std::function<void(core::pixel_data*, const std::string&)> texture_built;
    std::function<void(const core::pixel_data*, TextureOrigin)> texture_origin;
    std::function<void(std::uint64_t, MeshOrigin)> mesh_origin;
    std::function<void()> rebuild_timeline_entries;
    std::function<void()> refresh_editors;
    std::function<void()> refresh_stats;
};

}  // namespace velmar::gamedev::engine::playback
