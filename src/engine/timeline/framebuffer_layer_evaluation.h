#pragma once

#include "engine/project/framebuffer_layer.h"
#include "engine/project/modifier.h"
#include "engine/project/parameter.h"
#include "engine/project/scene_record.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmar::gamedev::engine::playback {

// The layer's values at t, or nothing when it is hidden then. A layer
// without keyframes is absent when keyframed_only, else returned unchanged.
std::optional<framebuffer_layer> evaluate_framebuffer_layer(const framebuffer_layer& layer, double t,
                                                            bool keyframed_only);

// Every layer of the scene in list order, hidden ones left out.
std::vector<framebuffer_layer> evaluate_framebuffer_layers(const scene_record& scene, double t, bool keyframed_only);

// Evaluated layers kept from frame to frame: the first `count` slots are the layers of the last
// evaluation. Each layer is assigned over the slot it had before, so a steady frame reuses the
// slots' strings and lists instead of allocating new ones.
struct evaluated_layer_list {
    std::vector<framebuffer_layer> slots;
    std::size_t count = 0;
    parameter_list interpolated;  // scratch of the keyframe blend
};
// evaluate_framebuffer_layers into `out`.
void evaluate_framebuffer_layers(const scene_record& scene, double t, bool keyframed_only, evaluated_layer_list& out);

// Floats and ints blend (ints rounded half away from zero), strings switch
// at g >= 1; entries only in b are appended.
parameter_list interpolate_parameters(const parameter_list& a, const parameter_list& b, float g);

// base with top's values laid over it by name; new names appended.
parameter_list overlay_parameters(const parameter_list& base, const parameter_list& top);
// The same in place, into `base`.
void overlay_parameters_in_place(parameter_list& base, const parameter_list& top);

const parameter* find_layer_parameter(const parameter_list& params, const std::string& name);

// One keyframe's state laid over the layer.
void apply_layer_keyframe_state(framebuffer_layer& layer, const framebuffer_layer_keyframe& key);

// The layer's modifiers at t, with freeze points and loop rules.
void apply_layer_modifiers(framebuffer_layer& layer, double t);
// One modifier at its local time s.
void apply_layer_modifier(framebuffer_layer& layer, const modifier& m, double s);
// Adds v to a channel: position x/y, rotation (rotation_z and roll) or opacity
// (intensity, held to [0, 1]); other channels have no effect on a layer.
void apply_layer_channel(framebuffer_layer& layer, int channel, float v);

}  // namespace velmar::gamedev::engine::playback
