#pragma once

#include <string>

#include "engine/project/project.h"

namespace velmar::gamedev::engine::playback::testing {

// An 8x8 checker texture template, a unit cube mesh template and the inline
// snapshot template that every registry has: the smallest registry that builds
// real textures and meshes.
inline constexpr const char* tiny_asset_templates = R"(
texture_template { id tex.checker kind procedural generator_id texture.checkerboard
                   default width int 8 default height int 8 default grid_cells int 2 }
mesh_template { id mesh.primitive.cube kind generator generator_id mesh.cube default size float 1
                default axis_scale_x float 1 default axis_scale_y float 1 default axis_scale_z float 1
                default segments_x int 1 default segments_y int 1 default segments_z int 1 }
mesh_template { id mesh.snapshot.inline kind snapshot }
)";

// A texture asset made by the tiny registry's checker template.
inline texture_asset tiny_checker_texture(const char* id) {
    texture_asset t;
    t.id = id;
    t.name = id;
    t.params = {{"template_id", std::string("tex.checker")}};
    return t;
}

}  // namespace velmar::gamedev::engine::playback::testing
