#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/project/framebuffer_layer.h"
#include "engine/project/scene_record.h"
#include "engine/project/validation_issue.h"

namespace velmar::gamedev::engine::project_validation {

// Reports a keyframe's value faults as "Scene '{}' framebuffer layer '{}'
// keyframe {:.3f}s: {detail}" at the layer's location with the keyframe time.
struct layer_keyframe_reporter {
    std::vector<issue>* issues = nullptr;
    const std::string* scene_name = nullptr;
    const std::string* layer_label = nullptr;
    double time = 0.0;
    const scene_record* scene = nullptr;
    const framebuffer_layer* layer = nullptr;

    void report(std::string_view detail) const;
};

// Opacity within 0..1, a finite transform, a scale that is not zero.
void check_layer_keyframe_state(const framebuffer_layer_state& state, const layer_keyframe_reporter& reporter);

// One layer of `scene`: id, values, size/crop/alpha-key parameters, source
// rules, the effect and its parameter ranges, keyframes and modifier ids.
// Texture references are checked by the caller.
void check_framebuffer_layer(const framebuffer_layer& layer, const scene_record& scene, std::vector<issue>& issues);

}  // namespace velmar::gamedev::engine::project_validation
