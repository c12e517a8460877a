#pragma once

#include <string>
#include <vector>

#include "engine/project/project.h"

namespace velmar::gamedev::engine {

// What a step changed of the records the runtime builds its textures and meshes from.
struct runtime_resource_changes {
    // Ids of the textures whose record the step changed or brought back, in the order of the list after it.
    std::vector<std::string> textures;
    // Those of them whose pixels are built from other inputs (a rename is not among them).
    std::vector<std::string> rebuilt_textures;
    // Pixels, the texture list or a mesh record differ: meshes built before may hold pixels or geometry of
    // the records before the step.
    bool any = false;
};

// Compares the resources before and after a step. Mesh geometry that both sides still share counts as
// unchanged without being read; run-time results (evaluated meshes, diagnostics) are not compared.
runtime_resource_changes find_runtime_resource_changes(const project_resources& before,
                                                       const project_resources& after);

}  // namespace velmar::gamedev::engine
