#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/pixel_data.h"
#include "engine/project/parameter.h"
#include "renderer/geometry/mesh.h"
#include "renderer/geometry/primitive_builder.h"

namespace velmar::gamedev::engine::assets {

struct MeshBuildContext {
    const parameter_list* params = nullptr;
    renderer::primitive_builder* builder = nullptr;
    // Main texture image; its address becomes the mesh's texture key.
    const core::pixel_data* image = nullptr;
    int uv_mode = 0;
};

// Largest segment or ring count a generator accepts; keeps a hostile parameter from sizing a huge mesh.
constexpr int max_mesh_segments = 1024;

// The segment and ring counts a primitive's generator reads ("cube", "torus", "cylinder", "cone",
// "sphere"); empty for any other name.
std::vector<std::string_view> primitive_segment_parameters(std::string_view primitive);

using mesh_generator = std::function<renderer::mesh(const MeshBuildContext&)>;

// Generator id -> entry ("mesh.cube", "mesh.torus", "mesh.cylinder", "mesh.cone", "mesh.sphere").
const std::unordered_map<std::string, mesh_generator>& mesh_registry();

// Throws std::runtime_error for an unknown id, a missing or non-numeric parameter, or a segment count above the limit.
renderer::mesh build_generated_mesh(const std::string& generator_id, const MeshBuildContext& context);

}  // namespace velmar::gamedev::engine::assets
