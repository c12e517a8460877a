#pragma once

#include <vector>

#include "engine/gui/timeline/timeline_entry.h"

namespace velmar::gamedev::engine {
struct project;
}

namespace velmar::gamedev::engine::gui {

// The timeline rows of a whole project, scene by scene: range row, cameras, lights, objects (each with its
// material channel row), animation and material clips, layers, post-processing, textures, audio clips (each
// with its automation channel row). Records are addressed by effective id; reads the project only.
std::vector<timeline_entry> build_timeline_entries(const project& p);
// The same written over `rows`, reusing the memory of the rows already there.
void build_timeline_entries(const project& p, std::vector<timeline_entry>& rows);

}  // namespace velmar::gamedev::engine::gui
