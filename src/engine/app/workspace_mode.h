#pragma once

#include <cstdint>

namespace velmar::gamedev::engine {

// The editor's workspaces; the playback preview shows only in the layout.
enum class workspace_mode : std::int32_t { layout = 0, materials = 1, modeler = 2, composer = 3 };

}  // namespace velmar::gamedev::engine
