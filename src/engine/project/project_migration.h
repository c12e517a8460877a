#pragma once

#include <string_view>
#include <utility>

#include "engine/project/framebuffer_layer.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine {
struct project;
}

// Bringing documents of older format versions up to version 3. Version 1 kept
// layer positions in pixels of the default render size, version 2 as fractions;
// version 3 adds the base size of fitted and tiled layers as ratios.
namespace velmar::gamedev::engine::project_format {

void migrate_v1_to_v2(project& document);
void migrate_v2_to_v3(project& document);

// Source size of a layer in pixels, each side at least 1.
std::pair<int, int> fix_framebuffer_layer_size(const project& document, const framebuffer_layer& layer,
                                               int default_width, int default_height);

void add_float_parameter_if_missing(parameter_list& params, std::string_view name, float value);

// A 640 by 350 framebuffer size becomes 640 by 360 (one parameter list).
void fix_framebuffer_layer_sizes(parameter_list& params);

// The repair on every parse: the settings' default size, then every layer's and
// every layer keyframe's parameters.
void repair_640x350_sizes(project& document);

}  // namespace velmar::gamedev::engine::project_format
