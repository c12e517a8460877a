#pragma once

#include "engine/project/property_editor_values.h"

#include <cstdint>

namespace velmar::gamedev::engine {

struct framebuffer_layer;
struct framebuffer_layer_state;

// Writes the property inspector's values for a compositing layer back into its
// own values or into one keyframe's values: blend mode (`interpolation`),
// filter, opacity percent (`alpha`), z order (`glow`), enabled and
// post-processing (flags 0 and 1), position, scale and crop percent, framebuffer
// size, alpha key, warp, loop, fit and the effect's "effect_*" parameters.
// Whatever the user left as the inspector showed it keeps its stored bits;
// a value that is missing, non-finite or of the wrong type keeps the stored one;
// everything written meets its clamp. Id, name, source, anchor, interpolation,
// keyframes and modifiers are not touched.
//
// A layer without its own framebuffer size follows the output size; the
// inspector shows it the project's default render size instead. Given that
// size, an unchanged width or height leaves such a layer following the output.
struct layer_default_size {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
void apply_framebuffer_layer_values(framebuffer_layer& layer, const gui::property_editor_values& values,
                                    layer_default_size shown_default = {});
void apply_framebuffer_layer_state_values(framebuffer_layer_state& state, const gui::property_editor_values& values,
                                          layer_default_size shown_default = {});

}  // namespace velmar::gamedev::engine
