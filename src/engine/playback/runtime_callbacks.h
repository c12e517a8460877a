#pragma once

#include <filesystem>
#include <functional>

#include "engine/playback/playback_state.h"
#include "engine/playback/project_load_callbacks.h"
#include "engine/playback/runtime_host_callbacks.h"

namespace velmar::gamedev::engine {
struct project;
}

namespace velmar::gamedev::engine::playback {

// What the application hands to the runtime it owns.
struct runtime_callbacks {
    engine::project* project = nullptr;
    std::filesystem::path* project_path = nullptr;
    runtime_host_callbacks host;
    std::function<void(playback_state)> on_playback_state;
    bool rewind_on_stop = false;  // true in the editor
    project_load_runtime_callbacks load_runtime;
    project_load_callbacks load;
};

}  // namespace velmar::gamedev::engine::playback
